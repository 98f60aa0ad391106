// What a receipt says, row by row, without drawing anything.
//
// A receipt is one sale or refund shown with the store's settings as they are now (so an old sale
// shows today's store name and money format; only the wording of the tax row follows the tax
// mode stored with the sale). The rows below are the receipt's format: the view paints them on
// screen, into the PDF and for print, so all three always agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/translation.h"
#include "model/records.h"

namespace varnel {

// One receipt: the sale (or refund) and the store settings current when it was opened.
struct ReceiptData {
  Sale sale;
  Settings settings;
};

// True for a cash payment.
bool isCashPayment(const Payment& payment);

// The index of the last element that passes the test, or -1 when none does.
template <class List, class Test>
int findLastIndex(const List& list, Test&& test) {
  for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
    if (test(list[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

// An amount in the currency of the receipt's settings, as the store shows money.
std::string formatReceiptMoney(const ReceiptData& receipt, int64_t amount);

// The line's unit price followed by "/" and its unit, unless the unit is exactly "pc".
std::string unitPriceText(const ReceiptData& receipt, const SaleLine& line);

// "REFUND" for a refund, "TAX INVOICE" when the store has a tax ID, otherwise "RECEIPT",
// translated.
std::string receiptTitle(const ReceiptData& receipt, const Translator& translator);

// The label of a payment method as the till and the receipt show it, translated.
std::string payMethodLabel(PayMethod method, const Translator& translator);

struct ReceiptPaymentLine {
  std::string label;
  int64_t amount = 0;
  bool operator==(const ReceiptPaymentLine&) const = default;
};

// One entry per stored payment. A completed sale keeps its cash net of the change, so the last
// cash entry gets the change added back: the receipt shows the cash actually handed over.
std::vector<ReceiptPaymentLine> receiptPaymentLines(const ReceiptData& receipt,
                                                    const Translator& translator);

enum class ReceiptTextStyle { base, bold, largeBold };

// One row of the receipt, top to bottom.
struct ReceiptRow {
  enum class Kind {
    centred,  // `label` centred over the whole width (wraps)
    start,    // `label` aligned to the start of the line (wraps)
    pair,     // `label` taking the width `value` leaves, then `value`, both top-aligned
    space,    // `height` logical pixels of nothing
    divider,  // a thin grey rule in a band 18 logical pixels high
  };
  Kind kind = Kind::space;
  std::string label;
  std::string value;
  ReceiptTextStyle style = ReceiptTextStyle::base;
  int height = 0;  // for spaces
  bool operator==(const ReceiptRow&) const = default;
};

// Every row of the receipt in its order: the store lines, the title, number and time, cashier and
// customer, the sale lines, the sums, the payments, the change and the store's message.
std::vector<ReceiptRow> buildReceiptRows(const ReceiptData& receipt, const Translator& translator);

}  // namespace varnel
