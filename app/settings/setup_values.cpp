#include "settings/setup_values.h"

#include <string>

#include "io/text_util.h"

namespace varnel {

std::optional<double> parseTaxRatePercent(std::string_view text) {
  std::string number;
  for (char c : trimText(text)) {
    if (c != '%') number.push_back(c);
  }
  std::optional<double> rate = readDecimalReal(trimText(number));
  if (!rate || !(*rate >= 0.0 && *rate <= 100.0)) return std::nullopt;
  // "-0" is a rate of 0, not a negative zero written to the settings.
  return *rate + 0.0;
}

bool garblesAmounts(std::string_view text) {
  // A digit is read as part of the number; a symbol made only of characters that may stand inside
  // a number ("." "," "+" "-" "e" "E" and blanks) would be taken out of it. A symbol that only
  // holds such characters beside letters ("kr.", "S/.", "Rs.") is taken off whole and is safe.
  bool onlyNumberCharacters = true;
  for (char c : text) {
    if (c >= '0' && c <= '9') return true;
    const bool inNumber = c == '.' || c == ',' || c == '+' || c == '-' || c == 'e' || c == 'E' || c == ' ' ||
                          c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    if (!inNumber) onlyNumberCharacters = false;
  }
  return !text.empty() && onlyNumberCharacters;
}

}  // namespace varnel
