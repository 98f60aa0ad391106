// The payment sheet: the cashier picks a method, types or picks the amount received, may split
// the payment over several methods, and completes the sale. The sheet records nothing itself: the
// entered payments live in it until "Complete sale" succeeds, and closing it any other way leaves
// the cart and the data as they were.
#pragma once

#include <functional>
#include <optional>

#include "frame/ui_context.h"
#include "model/records.h"

class QWidget;

namespace varnel {

// What a completed payment sheet gives: the stored sale and how its saves went. A sale whose
// saves failed is still done (numbered, stock and balances changed): the sheet closes with it all
// the same, so the same sale is never completed twice.
struct PaymentResult {
  Sale sale;
  SaveOutcome save;
};

// Opens the payment sheet over `screen` for the current cart; `done` gets the result, or none
// when the sheet was closed without completing a sale.
void showPaymentSheet(UiContext& context, QWidget* screen,
                      std::function<void(std::optional<PaymentResult>)> done);

}  // namespace varnel
