#include "sales/sale_receipt.h"

#include "frame/ui_context.h"
#include "receipt/completion_sheet.h"
#include "receipt/receipt_pdf.h"
#include "receipt/receipt_view.h"

namespace varnel {

namespace {

// The receipt with the store settings of this moment: an old sale shows today's store name and
// money format.
ReceiptData receiptOf(const UiContext& context, const Sale& sale) {
  return ReceiptData{sale, context.state.data().settings};
}

}  // namespace

QWidget* makeSaleReceiptCard(UiContext& context, const Sale& sale, QWidget* parent) {
  return new ReceiptCard(receiptOf(context, sale), context.state.translator(), parent);
}

void saveSaleReceiptPdf(UiContext& context, QWidget* sheet, const Sale& sale) {
  saveReceiptPdf(context, sheet, receiptOf(context, sale));
}

void printSaleReceipt(UiContext& context, QWidget* sheet, const Sale& sale) {
  printReceipt(context, sheet, receiptOf(context, sale));
}

void showRefundComplete(UiContext& context, QWidget* screen, const Sale& refund,
                        std::function<void()> closed) {
  showSaleCompleteDialog(context, screen, refund, std::move(closed));
}

}  // namespace varnel
