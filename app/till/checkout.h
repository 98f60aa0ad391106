// The end of the road of one sale at the till: the payment sheet, checkout and the completion
// sheet that follows it.
#pragma once

#include <functional>

class QString;
class QWidget;

namespace varnel {

struct UiContext;

// The cart panel's "Pay": opens the payment sheet over `anchor` for the current cart. After a
// sale is completed and its completion sheet closed, `afterSale` runs when given (the narrow till
// closes its cart page), then `refocus` (the wide till puts the focus back in the search field).
// Closing the payment sheet without completing a sale changes nothing and runs only `refocus`.
// A key that types text while the completion sheet is open closes it the same way and then goes
// to `typedAfterSale`: the next customer's first scan or search, for the till's search field.
void payCart(UiContext& context, QWidget* anchor, std::function<void()> refocus,
             std::function<void()> afterSale,
             std::function<void(const QString&)> typedAfterSale = {});

}  // namespace varnel
