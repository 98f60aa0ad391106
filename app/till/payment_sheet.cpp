#include "till/payment_sheet.h"

#include "frame/ui_context.h"

namespace varnel {

void payCart(UiContext& context, QWidget* anchor, std::function<void()> refocus,
             std::function<void()> afterSale) {}

}  // namespace varnel
