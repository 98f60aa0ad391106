#include "till/checkout.h"

#include <QPointer>
#include <QWidget>
#include <stdexcept>

#include "frame/error_display.h"
#include "frame/overlay.h"
#include "frame/ui_context.h"
#include "receipt/completion_sheet.h"
#include "till/payment_sheet.h"

namespace varnel {

void payCart(UiContext& context, QWidget* anchor, std::function<void()> refocus,
             std::function<void()> afterSale, std::function<void(const QString&)> typedAfterSale) {
  // The sheets of the Pay road stand on the window's overlay host, not on the panel that opened
  // them: the narrow layout's cart page goes away when the window is widened, and the sale that
  // was completed meanwhile must still show its change, its receipt and any failed save.
  QWidget* screen = OverlayHost::of(anchor);
  if (!screen) screen = anchor;
  QPointer<QWidget> where(screen);
  UiContext* ctx = &context;
  showPaymentSheet(context, screen, [ctx, where, refocus, afterSale,
                                     typedAfterSale](std::optional<PaymentResult> result) {
    if (!result) {
      if (refocus) refocus();
      return;
    }
    auto finish = [refocus, afterSale] {
      if (afterSale) afterSale();
      if (refocus) refocus();
    };
    if (!where) {
      finish();
      return;
    }
    showSaleCompleteDialog(*ctx, where, result->sale, finish, typedAfterSale);
    // The sale is done and shown; a save that failed after it is said beside the receipt.
    if (!result->save.ok()) {
      if (result->save.blocked) {
        showMessage(where, ctx->qtr(*result->save.error), true);
      } else {
        displayFailure(where, ctx->state.translator(), ctx->log,
                       std::make_exception_ptr(std::runtime_error(*result->save.error)));
      }
    }
  });
}

}  // namespace varnel
