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
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '+' || c == '-') return true;
  }
  return false;
}

}  // namespace varnel
