// The currency and language choice sheets, shared by the settings screen and the first-run
// set-up. Neither stores anything: each gives its caller the choice, or none when it was closed
// without one, and the caller decides what to keep.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "frame/overlay.h"
#include "frame/ui_context.h"
#include "model/records.h"

class QWidget;

namespace varnel {

// The 20 currencies offered as chips, in the order shown; each puts its symbol before amounts.
extern const std::array<Currency, 20> BuiltInCurrencies;

// What the currency sheet's "Another currency" row holds while the sheet is open; fresh at every
// opening.
struct CustomCurrencyInput {
  QString code;
  QString symbol;
  int decimals = 2;  // 0, 2 or 3
};

// Opens the "Currency" sheet (at most 460 wide) over `screen`: the built-in currencies as chips,
// the one whose code is the current currency's selected, then a row for another currency with
// its action "Use this currency". `done` gets the chosen currency, or none when the sheet was
// closed without a choice.
void pickCurrency(QWidget* screen, UiContext& ctx, const Currency& current,
                  std::function<void(std::optional<Currency>)> done);

// The action "Use this currency": the code trimmed and in upper case, the symbol trimmed (the code
// when empty), the chosen decimals, the symbol before amounts. Refused with a message, the sheet
// staying open, when the code has fewer than two characters, or when the code or symbol holds a
// character that amounts are made of (see garblesAmounts). Gives the currency it closed the
// sheet with.
std::optional<Currency> useCustomCurrency(const SheetContext& sheet, UiContext& ctx,
                                          const CustomCurrencyInput& input);

// Opens the "Language" sheet (at most 420 wide) over `screen`: "Same as this device" (the empty
// code, with the device language's native name under it), then the 17 languages by their native
// names, the current code selected. `done` gets the chosen code, or none when the sheet was
// closed without a choice.
void pickLanguage(QWidget* screen, UiContext& ctx, const std::string& currentCode,
                  std::function<void(std::optional<std::string>)> done);

}  // namespace varnel
