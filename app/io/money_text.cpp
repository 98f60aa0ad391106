#include "io/money_text.h"

#include <array>
#include <charconv>
#include <cmath>

#include "io/text_util.h"
#include "io/translation.h"
#include "model/json.h"
#include "model/rounding.h"

namespace varnel {

namespace {

// The largest size `parseMoney` accepts, in whole currency units.
constexpr double kMaxMoneyUnits = 1e12;
// The largest quantity a user may type.
constexpr double kMaxQty = kLargestQuantity;

constexpr std::array<std::string_view, 12> kMonthAbbreviations{
    trKey("Jan"), trKey("Feb"), trKey("Mar"), trKey("Apr"), trKey("May"), trKey("Jun"),
    trKey("Jul"), trKey("Aug"), trKey("Sep"), trKey("Oct"), trKey("Nov"), trKey("Dec")};

int clampedDecimals(const Currency& currency) {
  return currency.decimals < 0 ? 0 : currency.decimals > 3 ? 3 : currency.decimals;
}

std::string intText(int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string unsignedText(uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// Number of code points of UTF-8 text (continuation bytes are not counted).
size_t codePointCount(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Every non-overlapping occurrence of `what` removed in one left-to-right pass.
void removeAll(std::string& text, std::string_view what) {
  if (what.empty()) return;
  size_t found = text.find(what);
  if (found == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  while (found != std::string::npos) {
    out.append(text, from, found - from);
    from = found + what.size();
    found = text.find(what, from);
  }
  out.append(text, from, std::string::npos);
  text.swap(out);
}

std::string translated(std::string_view text, const TranslateFn& translate) {
  return translate ? translate(text) : std::string(text);
}

}  // namespace

int64_t currencyFactor(const Currency& currency) {
  int64_t factor = 1;
  for (int i = 0; i < clampedDecimals(currency); ++i) factor *= 10;
  return factor;
}

int64_t largestMoneyAmount(const Currency& currency) {
  return static_cast<int64_t>(kMaxMoneyUnits) * currencyFactor(currency);
}

std::string formatMoney(int64_t amount, const Currency& currency, bool grouping, bool symbol) {
  // Unsigned magnitude: the negation of the smallest int64 does not fit an int64.
  const uint64_t magnitude =
      amount < 0 ? uint64_t{0} - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
  const int decimals = clampedDecimals(currency);
  const auto factor = static_cast<uint64_t>(currencyFactor(currency));
  const uint64_t whole = magnitude / factor;
  const uint64_t fraction = magnitude % factor;

  std::string number;
  const std::string digits = unsignedText(whole);
  if (grouping) {
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) number.push_back(',');
      number.push_back(digits[i]);
    }
  } else {
    number = digits;
  }
  if (decimals > 0) {
    const std::string frac = unsignedText(fraction);
    number.push_back('.');
    number.append(static_cast<size_t>(decimals) - frac.size(), '0');
    number.append(frac);
  }

  std::string result;
  if (amount < 0) result.push_back('-');
  const std::string& sym = currency.symbol;
  if (symbol && !sym.empty()) {
    if (currency.symbolAfter) {
      result.append(number).append(" ").append(sym);
    } else {
      const bool tight = codePointCount(sym) <= 1 || sym.find('$') != std::string::npos;
      result.append(sym);
      if (!tight) result.push_back(' ');
      result.append(number);
    }
  } else {
    result.append(number);
  }
  return result;
}

std::string formatMoneyPlain(int64_t amount, const Currency& currency) {
  return formatMoney(amount, currency, false, false);
}

std::optional<int64_t> parseMoney(std::string_view text, const Currency& currency) {
  std::string cleaned;
  for (char c : trimText(text)) {
    if (c != ' ') cleaned.push_back(c);
  }
  if (cleaned.empty()) return std::nullopt;
  removeAll(cleaned, currency.symbol);
  removeAll(cleaned, currency.code);
  // A symbol typed with another kind of blank ("€\u00A012") leaves it at an end. A comma is read
  // only where it stands as a grouping mark: "2,49" is refused rather than read as 249.
  const std::string_view bare = trimText(cleaned);
  const std::optional<std::string> number = withoutGroupingCommas(bare);
  if (!number) return std::nullopt;
  // With three decimals "1,250" is as likely one and a quarter written with a decimal comma as
  // twelve hundred and fifty: without a point to tell, the amount is refused rather than guessed.
  if (clampedDecimals(currency) == 3 && bare.find(',') != std::string_view::npos &&
      bare.find('.') == std::string_view::npos) {
    return std::nullopt;
  }
  std::optional<double> value = parseDecimalNumber(*number);
  if (!value || !std::isfinite(*value) || std::fabs(*value) > kMaxMoneyUnits) return std::nullopt;
  const double minor = *value * static_cast<double>(currencyFactor(currency));
  return tryRoundHalfAway(minor);
}

std::string formatQty(double qty) {
  if (!std::isfinite(qty)) return "0";
  if (qty == std::floor(qty)) {
    if (qty == 0) return "0";  // also -0.0
    // Every whole double's exact digits; 309 digits at most.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, qty, std::chars_format::fixed, 0);
    return std::string(buf, res.ptr);
  }
  // A value with a fraction is below 2^52 in size, so thousandths fit an int64.
  const int64_t thousandths = roundHalfAway(qty * 1000.0);
  if (thousandths == 0) return "0";
  const uint64_t magnitude = thousandths < 0 ? uint64_t{0} - static_cast<uint64_t>(thousandths)
                                             : static_cast<uint64_t>(thousandths);
  std::string result;
  if (thousandths < 0) result.push_back('-');
  result.append(unsignedText(magnitude / 1000));
  uint64_t frac = magnitude % 1000;
  if (frac != 0) {
    std::string fracText = unsignedText(frac);
    fracText.insert(0, 3 - fracText.size(), '0');
    while (fracText.back() == '0') fracText.pop_back();
    result.push_back('.');
    result.append(fracText);
  }
  return result;
}

std::optional<double> parseQty(std::string_view text) {
  // A quantity is typed at the till and on the scales' reading, where the decimal comma is as
  // common as the point: every comma is a decimal mark ("1,250" kg is 1.25), never a grouping mark.
  std::string cleaned(trimText(text));
  for (char& c : cleaned) {
    if (c == ',') c = '.';
  }
  std::optional<double> value = parseDecimalNumber(cleaned);
  if (!value || !std::isfinite(*value) || *value <= 0 || *value > kMaxQty) return std::nullopt;
  return roundQty3(*value);
}

std::string padTwo(int64_t value) {
  std::string text = intText(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

std::string formatDate(LocalTime t, const TranslateFn& translate) {
  const TimeParts p = timeParts(t);
  const int month = p.month < 1 ? 1 : p.month > 12 ? 12 : p.month;
  std::string result = intText(p.day);
  result.push_back(' ');
  result.append(translated(kMonthAbbreviations[static_cast<size_t>(month - 1)], translate));
  result.push_back(' ');
  result.append(intText(p.year));
  return result;
}

std::string formatDate(LocalTime t, const Translator& translator) {
  return formatDate(t, [&translator](std::string_view text) { return translator.translate(text); });
}

std::string formatTime(LocalTime t) {
  const TimeParts p = timeParts(t);
  return padTwo(p.hour) + ":" + padTwo(p.minute);
}

std::string formatDateTime(LocalTime t, const TranslateFn& translate) {
  return formatDate(t, translate) + ", " + formatTime(t);
}

std::string formatDateTime(LocalTime t, const Translator& translator) {
  return formatDate(t, translator) + ", " + formatTime(t);
}

}  // namespace varnel
