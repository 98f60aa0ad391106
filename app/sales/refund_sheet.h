// The refund sheet: which lines of a past sale come back and how much of each, how the money goes
// back, and whether the goods return to stock, with an estimate of the amount. "Refund" records
// the refund through the app state, closes the sheet and opens the refund's completion sheet.
//
// A refund that was recorded closes the sheet even when saving it failed (the error is shown), so
// the same refund is never recorded twice by pressing "Refund" again.
#pragma once

#include <optional>
#include <vector>

class QWidget;

namespace varnel {

struct UiContext;
struct Sale;

// Opens the sheet over `screen` (the history page) for a copy of the sale. `refunded`, the
// quantities already refunded per line, is read (days on disk included) when not given; the detail
// sheet gives what it has just read.
void showRefundDialog(UiContext& context, QWidget* screen, const Sale& sale,
                      std::optional<std::vector<double>> refunded = std::nullopt);

}  // namespace varnel
