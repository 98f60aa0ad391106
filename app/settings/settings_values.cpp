/*
 * Turns text typed into settings sheets into checked numbers, and stored data into display text or
 * a yes-or-no answer. The tax-rate and low-stock readers both go through readSettingsNumber, so
 * trimming, finiteness and zero are settled there and each adds only its own range. No function
 * here keeps state.
 */
#include "settings/settings_values.h"

#include <cmath>

#include "io/text_util.h"

namespace varnel {

std::optional<double> readSettingsNumber(std::string_view text) {
  std::optional<double> value = readDecimalReal(trimText(text));
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // "-0" is stored as 0, not as a negative zero.
  return *value + 0.0;
}

std::optional<double> readTaxRateText(std::string_view text) {
  std::string number;
  for (char c : text) {
    // Dropped wherever it stands: "7.5 %" becomes "7.5 ", and readSettingsNumber trims the blank
    // left behind.
    if (c != '%') number.push_back(c);
  }
  std::optional<double> rate = readSettingsNumber(number);
  if (!rate || *rate < 0.0 || *rate > 100.0) return std::nullopt;
  return rate;
}

std::optional<double> readLowStockText(std::string_view text) {
  std::optional<double> level = readSettingsNumber(text);
  if (!level || *level < 0.0) return std::nullopt;
  return level;
}

std::string addressOnOneLine(std::string_view address) {
  std::string out;
  for (size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    if (c == '\r' || c == '\n') {
      // Skips the LF of a CR LF pair, so the pair gives a single ", ".
      if (c == '\r' && i + 1 < address.size() && address[i + 1] == '\n') ++i;
      out += ", ";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string backupFileName(LocalTime now) {
  const TimeParts parts = timeParts(now);
  auto two = [](int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
  };
  return "varnel-backup-" + std::to_string(parts.year) + "-" + two(parts.month) + "-" +
         two(parts.day) + ".json";
}

bool moneyIsStored(const ShopData& data, bool anySalesDay) {
  if (!data.products.empty() || anySalesDay || !data.sales.empty()) return true;
  if (!data.shifts.empty() || !data.held.empty()) return true;
  for (const auto& customer : data.customers) {
    // A negative balance counts as well as a positive one.
    if (customer->balance != 0) return true;
  }
  for (const auto& supplier : data.suppliers) {
    if (supplier->balance != 0) return true;
  }
  return false;
}

}  // namespace varnel
