/*
 * Turns a sale and the store's settings into the flat list of rows that makes up a receipt.
 * buildReceiptRows appends them from top to bottom through small row makers, taking the title,
 * unit prices and payment lines from the other functions here. Wording passes through the
 * translator and amounts through the currency in the settings. The sums are added up from the sale
 * lines on each call, and nothing is kept between calls.
 */
#include "receipt/receipt_rows.h"

#include "io/money_text.h"

namespace varnel {

namespace {

ReceiptRow centred(std::string text, ReceiptTextStyle style = ReceiptTextStyle::base) {
  return {ReceiptRow::Kind::centred, std::move(text), {}, style, 0};
}
ReceiptRow pair(std::string label, std::string value,
                ReceiptTextStyle style = ReceiptTextStyle::base) {
  return {ReceiptRow::Kind::pair, std::move(label), std::move(value), style, 0};
}
ReceiptRow space(int height) { return {ReceiptRow::Kind::space, {}, {}, ReceiptTextStyle::base, height}; }
// The 18 matches the band height the header documents for dividers; it also takes part when rows
// are compared with ==.
ReceiptRow divider() { return {ReceiptRow::Kind::divider, {}, {}, ReceiptTextStyle::base, 18}; }

}  // namespace

bool isCashPayment(const Payment& payment) { return payment.method == PayMethod::cash; }

std::string formatReceiptMoney(const ReceiptData& receipt, int64_t amount) {
  return formatMoney(amount, receipt.settings.currency);
}

std::string unitPriceText(const ReceiptData& receipt, const SaleLine& line) {
  std::string text = formatReceiptMoney(receipt, line.unitPrice);
  // The unit is appended as stored, without translation: 2400 per kg reads "$24.00/kg" in dollars.
  if (line.unit != "pc") text += "/" + line.unit;
  return text;
}

std::string receiptTitle(const ReceiptData& receipt, const Translator& translator) {
  // Refunds are tested first, so a store with a tax ID still heads them "REFUND" and not "TAX
  // INVOICE".
  if (receipt.sale.kind == SaleKind::refund) return translator.translate("REFUND");
  if (!receipt.settings.taxId.empty()) return translator.translate("TAX INVOICE");
  return translator.translate("RECEIPT");
}

std::string payMethodLabel(PayMethod method, const Translator& translator) {
  // There is no default case, so a compiler that checks enum switches can point out a method added
  // later. A value outside the enum falls through to the empty label below.
  switch (method) {
    case PayMethod::cash: return translator.translateWithValues("Cash", {});
    case PayMethod::card: return translator.translateWithValues("Card", {});
    case PayMethod::mobile: return translator.translateWithValues("Mobile wallet", {});
    case PayMethod::credit: return translator.translateWithValues("Customer account", {});
    case PayMethod::other: return translator.translateWithValues("Other", {});
  }
  return {};
}

std::vector<ReceiptPaymentLine> receiptPaymentLines(const ReceiptData& receipt,
                                                    const Translator& translator) {
  const Sale& sale = receipt.sale;
  std::vector<ReceiptPaymentLine> lines;
  lines.reserve(sale.payments.size());
  for (const Payment& payment : sale.payments) {
    std::string label = payment.method == PayMethod::cash && sale.kind == SaleKind::refund
                            ? translator.translateWithValues("Cash refunded", {})
                            : payMethodLabel(payment.method, translator);
    // Each payment adds exactly one line, in stored order. The change step below relies on this,
    // as it uses an index into sale.payments to pick from lines.
    lines.push_back({std::move(label), payment.amount});
  }
  // Coffee sale: cash stored as 1188 plus change 812 shows as 2000. When no cash payment is stored
  // the index is -1 and the lines stay as they are.
  if (sale.change > 0) {
    const int last = findLastIndex(sale.payments, isCashPayment);
    if (last >= 0) lines[static_cast<size_t>(last)].amount += sale.change;
  }
  return lines;
}

std::vector<ReceiptRow> buildReceiptRows(const ReceiptData& receipt, const Translator& translator) {
  const Sale& sale = receipt.sale;
  const Settings& settings = receipt.settings;
  auto money = [&](int64_t amount) { return formatReceiptMoney(receipt, amount); };
  constexpr std::string_view kIndent = "   ";

  std::vector<ReceiptRow> rows;
  // Covers the largest receipt without regrowing: a sale line makes at most three rows (name,
  // quantity, discount), and the rows outside lines and payments come to at most 19.
  rows.reserve(24 + sale.lines.size() * 3 + sale.payments.size());
  // Added even when the name is empty, so the first row is always the store name; the other store
  // lines are left out when empty.
  rows.push_back(centred(settings.storeName, ReceiptTextStyle::largeBold));
  if (!settings.address.empty()) rows.push_back(centred(settings.address));
  if (!settings.phone.empty()) rows.push_back(centred(settings.phone));
  if (!settings.taxId.empty()) {
    // In a right-to-left language the translator isolates the ID, so it keeps its own order
    // ("12-345" would otherwise read as Arabic numbers and swap its parts).
    rows.push_back(centred(translator.translateWithValues("Tax ID: {taxId}", {{"taxId", settings.taxId}})));
  }
  rows.push_back(space(10));
  rows.push_back(centred(receiptTitle(receipt, translator), ReceiptTextStyle::bold));
  rows.push_back(pair(sale.number, formatDateTime(sale.time, translator)));
  if (!sale.cashier.empty()) rows.push_back(pair(translator.translate("Cashier"), sale.cashier));
  if (!sale.customerName.empty()) {
    rows.push_back(pair(translator.translate("Customer"), sale.customerName));
  }
  rows.push_back(divider());

  int64_t gross = 0, discount = 0, tax = 0, total = 0;
  const std::string discountLabel = std::string(kIndent) + translator.translate("Discount");
  for (const SaleLine& line : sale.lines) {
    rows.push_back({ReceiptRow::Kind::start, line.name, {}, ReceiptTextStyle::base, 0});
    rows.push_back(pair(std::string(kIndent) + formatQty(line.qty) + " \u00D7 " + unitPriceText(receipt, line),
                        money(line.gross)));
    // Discounts are stored as positive amounts and the minus is put on here: 120 shows as
    // "-$1.20".
    if (line.discount != 0) rows.push_back(pair(discountLabel, "-" + money(line.discount)));
    gross += line.gross;
    discount += line.discount;
    tax += line.tax;
    // Summed from the line totals. Working it out as gross - discount + tax would count the tax
    // twice when prices already include it.
    total += line.total;
  }
  rows.push_back(divider());

  rows.push_back(pair(translator.translate("Subtotal"), money(gross)));
  if (discount != 0) rows.push_back(pair(translator.translate("Discounts"), "-" + money(discount)));
  // A zero sum drops the row in both tax modes; the mode only picks the wording.
  if (tax != 0) {
    rows.push_back(pair(sale.taxMode == TaxMode::inclusive ? translator.translateIn("receipt", "Tax included")
                                                          : translator.translate("Tax"),
                        money(tax)));
  }
  rows.push_back(pair(sale.kind == SaleKind::refund ? translator.translate("REFUNDED")
                                                    : translator.translate("TOTAL"),
                      money(total), ReceiptTextStyle::largeBold));
  rows.push_back(space(6));
  // The returned vector lives until the loop ends, and the non-const reference lets each label be
  // moved into its row.
  for (ReceiptPaymentLine& line : receiptPaymentLines(receipt, translator)) {
    rows.push_back(pair(std::move(line.label), money(line.amount)));
  }
  // Depends on the change alone, so the row appears even when no cash payment was there to carry
  // the change.
  if (sale.change > 0) {
    rows.push_back(pair(translator.translateIn("receipt", "Change"), money(sale.change), ReceiptTextStyle::bold));
  }
  if (!settings.receiptFooter.empty()) {
    rows.push_back(space(12));
    // The message goes through the translator too: a text it knows is translated, and one the
    // owner typed comes out as typed.
    rows.push_back(centred(translator.translate(settings.receiptFooter)));
  }
  return rows;
}

}  // namespace varnel
