// The four sheets of the customer and supplier accounts: the customer editor, the supplier editor,
// a payment from a customer and a payment to a supplier. Other tabs reach the two editors through
// the app's shared sheets (the till's customer picker, the receive-stock sheet).
//
// Every sheet names its record by id and looks it up again when its action runs, so a record that
// went away meanwhile is refused rather than saved back. A sheet closes only when its action went
// through; when the change is made in memory but its documents could not be written, the sheet
// closes all the same (so the change cannot be made a second time) and the error is shown.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "frame/ui_context.h"

class QWidget;

namespace varnel {

struct UiContext;

// Opens the customer editor over `anchor`: "New customer" when `customerId` is empty, else "Edit
// customer" filled from that customer. `done` gets the saved customer's id, or none when the sheet
// was closed without saving; it is not called once `anchor` is gone.
void openCustomerEditor(UiContext& context, QWidget* anchor, const std::string& customerId,
                        std::function<void(std::optional<std::string>)> done = {});

// The same for a supplier ("New supplier", "Edit supplier").
void openSupplierEditor(UiContext& context, QWidget* anchor, const std::string& supplierId,
                        std::function<void(std::optional<std::string>)> done = {});

// Opens "Payment from {name}" for the customer; `closed` runs when the sheet has closed, however.
void openCustomerPayment(UiContext& context, QWidget* anchor, const std::string& customerId,
                         std::function<void()> closed = {});

// Opens "Pay {name}" for the supplier; `closed` runs when the sheet has closed, however.
void openSupplierPayment(UiContext& context, QWidget* anchor, const std::string& supplierId,
                         std::function<void()> closed = {});

// The two editors as the app's shared sheets for new records (SharedSheets in frame/ui_context.h):
// each opens its editor with no record and gives the saved record's id.
SharedSheets::OpenEditor newCustomerSheet();
SharedSheets::OpenEditor newSupplierSheet();

}  // namespace varnel
