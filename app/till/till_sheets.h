// The till's sheets: the line editor, the discount sheet, the customer picker and the held sales.
// Each holds the key of the line or held cart it acts on, never the record, so a notification
// that arrives while it is open cannot turn it onto another line; typed text is left alone.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "frame/ui_context.h"
#include "model/records.h"

class QWidget;

namespace varnel {

// Quantity, price for this sale and the line discount of one line of the current cart; "Save"
// applies the three together, "Remove" takes the line off.
void openLineEditor(UiContext& context, QWidget* screen, CartKey line);

// A percentage or an amount off. `done` gets the new discount (none-valued for "No discount"), or
// nothing when the sheet was dismissed.
void openDiscountSheet(UiContext& context, QWidget* screen, const Discount& current,
                       const QString& title, std::function<void(std::optional<Discount>)> done);

// What the customer picker gives: a stored customer, or none to take the customer off the sale.
struct PickedCustomer {
  std::shared_ptr<Customer> customer;
};
void openCustomerPicker(UiContext& context, QWidget* screen,
                        std::function<void(std::optional<PickedCustomer>)> done);

// The held sales, oldest first, each with "Resume" and "Delete"; it follows the app state while
// open.
void openHeldSalesSheet(UiContext& context, QWidget* screen);

}  // namespace varnel
