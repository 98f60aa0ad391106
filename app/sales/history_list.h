// What the Sales tab lists: the sales and refunds in memory that match the search, newest first,
// cut to the newest 300, with the texts of their tiles. No widget here: the screen's model turns
// these rows into list rows, and the tests check them without a window.
//
// Matching runs over every sale in memory on each keystroke, so the lower-case search text of each
// sale is kept in an index that is built once per change of the data and not per keystroke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/translation.h"
#include "model/records.h"

namespace varnel {

// At most this many matching sales are listed.
inline constexpr size_t kHistoryLimit = 300;

// True when the lower-cased query is empty, or is contained in the sale's number, its customer's
// name or the name of one of its lines, each taken in lower case.
bool matchesHistoryQuery(const Sale& sale, std::string_view loweredQuery);

// The order of the list: the later time first.
bool compareNewestFirst(const Sale& a, const Sale& b);

// The first sale in memory with the id, or null.
const Sale* findSaleById(const ShopData& data, std::string_view id);

// The labels of a sale's payment methods, each once, in the order of first use ("Cash, Card").
std::string paymentMethodsText(const Sale& sale, const Translator& translator);

// The English label of a payment method ("Cash", "Card", "Mobile wallet", "Customer account",
// "Other"), untranslated.
std::string_view payMethodLabel(PayMethod method);

// The texts of one sale's tile.
struct SaleTileText {
  std::string title;     // "S-000012 · Ana"
  std::string subtitle;  // "14:05 · 3 items · Cash, Card"
  std::string amount;    // "$12.50", or "-$12.50" for a refund
  bool refund = false;
};
SaleTileText saleTileText(const Sale& sale, const Currency& currency, const Translator& translator);

// The result of one search: positions in the sales list, newest first, at most the limit, and how
// many sales matched in all.
struct SalesHistoryMatches {
  std::vector<size_t> shown;
  size_t matched = 0;
};

// The lower-case search text of every sale, kept between keystrokes. `invalidate` after anything
// that may have changed the sales; a list of another size or place is re-indexed by itself.
class SalesHistoryIndex {
 public:
  void invalidate() { dirty_ = true; }
  SalesHistoryMatches search(const std::vector<Sale>& sales, std::string_view query,
                        size_t limit = kHistoryLimit);

 private:
  void rebuild(const std::vector<Sale>& sales);

  // Per sale: its number, customer name and line names in lower case, each followed by a zero
  // byte, so a query (which never holds one) cannot match across two of them.
  std::vector<std::string> texts_;
  const Sale* base_ = nullptr;
  bool dirty_ = true;
};

// One row of the history list.
struct SalesHistoryRow {
  enum class Kind { dayHeader, sale };
  Kind kind = Kind::sale;
  std::string dayText;  // the day header's date text
  size_t position = 0;  // a sale's place in the sales list at the time of the search
};

// Day headers and sale rows for the shown sales, in order: a header before each sale whose date
// text differs from the sale's before it.
std::vector<SalesHistoryRow> historyRows(const std::vector<Sale>& sales, const std::vector<size_t>& shown,
                                    const Translator& translator);

}  // namespace varnel
