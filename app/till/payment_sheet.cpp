#include "till/payment_sheet.h"

#include <QPointer>
#include <QWidget>
#include <stdexcept>

#include "frame/error_display.h"
#include "frame/overlay.h"
#include "frame/ui_context.h"
#include "receipt/completion_sheet.h"
#include "till/payment_dialog.h"

namespace varnel {

void payCart(UiContext& context, QWidget* anchor, std::function<void()> refocus,
             std::function<void()> afterSale) {
  QPointer<QWidget> guard(anchor);
  UiContext* ctx = &context;
  showPaymentDialog(context, anchor, [ctx, guard, refocus, afterSale](std::optional<PaymentResult> result) {
    if (!result) {
      if (refocus) refocus();
      return;
    }
    auto finish = [refocus, afterSale] {
      if (afterSale) afterSale();
      if (refocus) refocus();
    };
    if (!guard) {
      finish();
      return;
    }
    showSaleCompleteDialog(*ctx, guard, result->sale, finish);
    // The sale is done and shown; a save that failed after it is said beside the receipt.
    if (!result->save.ok()) {
      if (result->save.blocked) {
        showMessage(guard, ctx->qtr(*result->save.error), true);
      } else {
        displayFailure(guard, ctx->state.translator(), ctx->log,
                       std::make_exception_ptr(std::runtime_error(*result->save.error)));
      }
    }
  });
}

}  // namespace varnel
