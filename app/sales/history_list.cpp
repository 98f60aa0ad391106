/*
 * Turns the sales in memory into what a history list shows. A search yields positions in the sales
 * vector, historyRows() groups those under day headers, and saleTileText() words a single sale.
 * Positions rather than copies pass between the steps, so the vector must stay unchanged from
 * search() until its result has been used. SalesHistoryIndex holds the state kept between
 * searches; the free functions work from their arguments alone.
 */
#include "sales/history_list.h"

#include <algorithm>
#include <string_view>

#include "io/money_text.h"
#include "ops/text_fold.h"

namespace varnel {

namespace {

bool containsText(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

// Folds the sale's texts anew on each call, which search() avoids through its index. q is compared
// as given, so a caller must lower it first.
bool matchesHistoryQuery(const Sale& sale, std::string_view q) {
  if (q.empty()) return true;
  if (containsText(lowerText(sale.number), q)) return true;
  if (containsText(lowerText(sale.customerName), q)) return true;
  for (const SaleLine& line : sale.lines) {
    if (containsText(lowerText(line.name), q)) return true;
  }
  return false;
}

bool compareNewestFirst(const Sale& a, const Sale& b) { return a.time > b.time; }

const Sale* findSaleById(const ShopData& data, std::string_view id) {
  for (const Sale& sale : data.sales) {
    if (sale.id == id) return &sale;
  }
  return nullptr;
}

std::string_view payMethodLabel(PayMethod method) {
  switch (method) {
    case PayMethod::cash:
      return trKey("Cash");
    case PayMethod::card:
      return trKey("Card");
    case PayMethod::mobile:
      return trKey("Mobile wallet");
    case PayMethod::credit:
      return trKey("Customer account");
    case PayMethod::other:
      return trKey("Other");
  }
  return trKey("Other");
}

std::string paymentMethodsText(const Sale& sale, const Translator& translator) {
  std::vector<PayMethod> seen;
  std::string text;
  for (const Payment& payment : sale.payments) {
    // Payments by card, cash and card give "Card, Cash": the repeat is skipped before a separator
    // is added.
    if (std::find(seen.begin(), seen.end(), payment.method) != seen.end()) continue;
    seen.push_back(payment.method);
    if (!text.empty()) text += ", ";
    text += translator.translate(payMethodLabel(payment.method));
  }
  return text;
}

SaleTileText saleTileText(const Sale& sale, const Currency& currency, const Translator& translator) {
  SaleTileText tile;
  tile.refund = sale.kind == SaleKind::refund;
  tile.title = sale.number;
  // The customer's name reads in its own direction beside the number in a right-to-left language.
  if (!sale.customerName.empty()) tile.title += " · " + translator.isolated(sale.customerName);
  tile.subtitle = formatTime(sale.time) + " · " +
                  translator.translateWithValues("{n} items", {{"n", formatQty(sale.quantity())}});
  const std::string methods = paymentMethodsText(sale, translator);
  // A sale without any payment stored shows no empty last part.
  if (!methods.empty()) tile.subtitle += " · " + methods;
  // The sign comes from the kind of sale, not from the total: a refund with a total of 250 reads
  // "-$2.50".
  tile.amount = (tile.refund ? "-" : "") + formatMoney(sale.total(), currency);
  return tile;
}

void SalesHistoryIndex::rebuild(const std::vector<Sale>& sales) {
  texts_.resize(sales.size());
  for (size_t i = 0; i < sales.size(); ++i) {
    const Sale& sale = sales[i];
    std::string& text = texts_[i];
    // The string may still hold the text of an earlier build, and the calls below append to it.
    // Sale S-1 for Ana with Tea becomes "s-1", "ana" and "tea", each ended by a zero byte; an
    // empty name still leaves its zero byte.
    text.clear();
    appendLowerText(text, sale.number);
    text.push_back('\0');
    appendLowerText(text, sale.customerName);
    text.push_back('\0');
    for (const SaleLine& line : sale.lines) {
      appendLowerText(text, line.name);
      text.push_back('\0');
    }
  }
  base_ = sales.data();
  dirty_ = false;
}

SalesHistoryMatches SalesHistoryIndex::search(const std::vector<Sale>& sales, std::string_view query,
                                    size_t limit) {
  const std::string q = lowerQuery(query);
  SalesHistoryMatches result;
  std::vector<size_t> matched;
  if (q.empty()) {
    matched.resize(sales.size());
    for (size_t i = 0; i < sales.size(); ++i) matched[i] = i;
  } else if (q.find('\0') != std::string::npos) {
    // Pasted text with a zero byte: match field by field rather than over the joined index.
    for (size_t i = 0; i < sales.size(); ++i) {
      if (matchesHistoryQuery(sales[i], q)) matched.push_back(i);
    }
  } else {
    // Size and address catch a list that grew, shrank or moved. A sale edited in place changes
    // neither, so its new text is found only after invalidate().
    if (dirty_ || base_ != sales.data() || texts_.size() != sales.size()) rebuild(sales);
    for (size_t i = 0; i < sales.size(); ++i) {
      if (containsText(texts_[i], q)) matched.push_back(i);
    }
  }
  result.matched = matched.size();

  // The list is kept in time order, so the newest are at its end; a clock set back can break that
  // order, and then the matches are sorted (stably, so equal times keep the later-listed first).
  std::reverse(matched.begin(), matched.end());
  auto newer = [&](size_t a, size_t b) { return compareNewestFirst(sales[a], sales[b]); };
  // With times 12:00, 9:00 and 10:00 the reversed positions 2, 1, 0 read 10:00, 9:00, 12:00, so
  // the sort runs and gives 0, 2, 1.
  if (!std::is_sorted(matched.begin(), matched.end(), newer)) {
    std::stable_sort(matched.begin(), matched.end(), newer);
  }
  // Cut after ordering, so the newest stay; result.matched was taken earlier and still counts the
  // ones dropped.
  if (matched.size() > limit) matched.resize(limit);
  result.shown = std::move(matched);
  return result;
}

std::vector<SalesHistoryRow> historyRows(const std::vector<Sale>& sales, const std::vector<size_t>& shown,
                                    const Translator& translator) {
  std::vector<SalesHistoryRow> rows;
  rows.reserve(shown.size() + shown.size() / 8 + 1);
  std::string previous;
  for (size_t i = 0; i < shown.size(); ++i) {
    const Sale& sale = sales[shown[i]];
    std::string day = formatDate(sale.time, translator);
    // The i == 0 test gives the first sale a header whatever its date text is.
    if (i == 0 || day != previous) {
      SalesHistoryRow header;
      header.kind = SalesHistoryRow::Kind::dayHeader;
      header.dayText = day;
      rows.push_back(std::move(header));
      previous = std::move(day);
    }
    SalesHistoryRow row;
    row.kind = SalesHistoryRow::Kind::sale;
    row.position = shown[i];
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace varnel
