// The sale detail sheet: the receipt of one sale or refund as it prints, what has been refunded of
// it, and its actions ("Refund" while something is left to refund, "PDF", "Print").
//
// The quantities already refunded are read once when the sheet opens (the days from the sale's day
// on that are not in memory are looked through on disk for its refunds, on a worker thread, and
// none of them is kept) and are not refreshed while it is open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "io/translation.h"
#include "model/records.h"

class QWidget;

namespace varnel {

struct UiContext;

// What the detail sheet shows about refunds, worked out when it opens.
struct SaleRefundState {
  std::vector<double> refunded;  // per line of the sale
  bool canRefund = false;        // a sale with more than 0.0005 left of some line
  bool partlyRefunded = false;   // a sale with anything refunded
};
SaleRefundState saleRefundState(const Sale& sale, const std::vector<double>& refunded);

// The line over a refund's receipt: "Refund for {n}" with the refunded sale's number, or the
// untranslated words "an older sale" when that sale is not in memory; empty for a sale or a
// refund that names no sale.
std::string refundForText(const ShopData& data, const Sale& sale, const Translator& translator);

// Opens the sheet over `screen` (the history page) for a copy of the sale. When later days of
// the sale are on disk, they are read on a worker while the sheet shows the receipt with a busy
// bar, and no input reaches the app; `readingDisk` is told when that starts (true) and ends
// (false), so that the screen keeps its own use of the data folder away meanwhile.
void showSaleDetail(UiContext& context, QWidget* screen, const Sale& sale,
                    std::function<void(bool reading)> readingDisk = {});

}  // namespace varnel
