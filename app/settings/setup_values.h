// Reading what the set-up and settings forms are given, without a window: the store tax rate as
// typed, and the check that keeps a custom currency from changing how typed amounts read.
#pragma once

#include <optional>
#include <string_view>

#include "io/translation.h"

namespace varnel {

// Shown when a tax rate does not read as a number from 0 to 100.
inline constexpr std::string_view kTaxRateRangeText = trKey("Tax rate must be 0 to 100.");
// Shown when the custom currency's code is shorter than two characters.
inline constexpr std::string_view kCurrencyCodeMissingText = trKey("Enter a currency code.");
// Shown when the custom currency's code or symbol holds a character that amounts are made of.
inline constexpr std::string_view kCurrencyCharactersText =
    trKey("A currency code or symbol cannot contain digits or consist only of the characters . , + - e");

// A tax rate typed as a percentage: the text trimmed, every "%" removed, and the rest (blanks
// around it ignored) read as a decimal number with "." as the decimal mark; a comma is not
// accepted ("7,5" does not read). None unless it is a finite number from 0 to 100 inclusive. The
// number is not rounded ("7.5%" gives 7.5).
std::optional<double> parseTaxRatePercent(std::string_view text);

// True when the text would garble reading a typed amount: it holds a digit, or it is made only of
// characters that can stand inside a number (".", ",", "+", "-", "e", "E", blanks). Amount reading
// removes the currency's symbol and code from what is typed, so such a symbol or code would change
// the number read ("12" as a symbol turns 112.50 into 1.50).
bool garblesAmounts(std::string_view text);

}  // namespace varnel
