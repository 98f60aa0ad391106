// The receipt as the Sales tab shows it: the preview card inside the sale detail sheet and the
// refund's completion sheet, and the receipt's PDF and print. The tab reaches the receipt only
// through these few functions.
#pragma once

#include <functional>

#include "model/records.h"

class QWidget;

namespace varnel {

struct UiContext;

// The receipt preview card of the sale with the store settings of this moment.
QWidget* makeSaleReceiptCard(UiContext& context, const Sale& sale, QWidget* parent = nullptr);

// "PDF" and "Print" of a sheet that shows the sale's receipt; each shows its own failure over
// `sheet` ("Something went wrong: {e}") and leaves the sheet open.
void saveSaleReceiptPdf(UiContext& context, QWidget* sheet, const Sale& sale);
void printSaleReceipt(UiContext& context, QWidget* sheet, const Sale& sale);

// The completion sheet of a refund just recorded: its receipt with "Save PDF", "Print" and
// "Done". `closed` runs once it has been closed in any way.
void showRefundComplete(UiContext& context, QWidget* screen, const Sale& refund,
                        std::function<void()> closed = {});

}  // namespace varnel
