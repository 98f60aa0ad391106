// The intent record of an action: what the action's saves will leave in the folder, written and
// flushed before its first document and removed after its last, so that an action's saves are all
// or nothing across a crash or power cut.
//
// It holds absolute values, never changes: the records the action created (sales, stock moves,
// ledger entries), the whole records it changed (each product with its stock and cost, each
// customer or supplier with its balance), the counters, and the documents to write. Applying it to
// data that already holds it changes nothing, so a record found at start-up is applied whether the
// crash came before, between or after the action's documents. A record that does not end with its
// check (torn by the crash while it was written) is dropped: none of its documents was written yet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace varnel {

struct ActionIntent {
  // Logical names of the documents the action writes, in the order it writes them.
  std::vector<std::string> documents;
  std::vector<Product> products;  // stored in place of the record of the same id, or appended
  std::vector<std::string> removedProducts;
  std::vector<Customer> customers;
  std::vector<std::string> removedCustomers;
  std::vector<Supplier> suppliers;
  std::vector<Sale> sales;           // by id
  std::vector<StockMove> moves;      // added unless the month already holds each of them
  std::vector<LedgerEntry> entries;  // by id
  Counters counters;                 // each raised to at least this value
  std::optional<Settings> settings;
  std::optional<std::vector<Shift>> shifts;  // the whole list

  bool empty() const { return documents.empty(); }
  void addDocument(const std::string& name);
  // Folds `later` in after this one: the result leaves what applying both in turn leaves.
  void merge(ActionIntent later);
};

// A record's text on disk: its body, a line break and the check of both, so that a record cut
// short or left with stale bytes by a crash is told from a whole one.
std::string sealRecord(std::string body);
// The body of a whole record; none when the text is torn.
std::optional<std::string_view> unsealRecord(std::string_view text);

// The record's text: the JSON of the intent, a line break and the check of that JSON.
std::string encodeIntent(const ActionIntent& intent);
// None when the text is torn (no check, or a check that does not match) or does not read.
std::optional<ActionIntent> decodeIntent(std::string_view text);

// Applies the intent's records to `data` (the periods it names must be loaded already).
void applyIntent(ShopData& data, const ActionIntent& intent);

}  // namespace varnel
