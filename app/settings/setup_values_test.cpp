/*
 * Table-driven tests of the two form checks, which need no window or fixture because both work on
 * the given text alone. Tax rate cases compare whole optionals, so refused input must come back as
 * none, not as 0. Symbol cases are split into accepted and refused lists, and each failure prints
 * the text that caused it.
 */
#include "settings/setup_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace varnel {
namespace {

TEST(TaxRatePercent, ReadsADecimalNumberFrom0To100) {
  // " 7.5 %" needs both trims: the first leaves "7.5 %", dropping the sign leaves "7.5 ", and the
  // second gives "7.5".
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"7.5%", 7.5},      {" 7.5 %", 7.5},   {"7.5 % ", 7.5},   {"%7.5", 7.5},
      {"7.5%%", 7.5},     {"0", 0.0},        {"100", 100.0},    {"100%", 100.0},
      {"8.875", 8.875},   {"\u00A07.5\u00A0%", 7.5},
      {"100.01", std::nullopt}, {"-1", std::nullopt},     {"-0.01", std::nullopt},
      {"7,5", std::nullopt},    {"1,000", std::nullopt},  {"abc", std::nullopt},
      {"7.5 abc", std::nullopt}, {"", std::nullopt},      {"   ", std::nullopt},
      {"%", std::nullopt},      {"7 .5", std::nullopt},   {"nan", std::nullopt},
      {"NaN", std::nullopt},    {"inf", std::nullopt},    {"Infinity", std::nullopt},
      {"-inf", std::nullopt},   {"1e400", std::nullopt},  {"0x10", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parseTaxRatePercent(text), expected) << '"' << text << '"';
  }
}

TEST(TaxRatePercent, NegativeZeroIsStoredAsZero) {
  const std::optional<double> rate = parseTaxRatePercent("-0");
  ASSERT_TRUE(rate.has_value());
  EXPECT_EQ(*rate, 0.0);
  // -0.0 compares equal to 0.0, so only the sign bit shows that it was normalised.
  EXPECT_FALSE(std::signbit(*rate));
}

TEST(GarblesAmounts, DigitsOrOnlyCharactersANumberHolds) {
  for (const char* safe : {"$", "CHF", "Fr", "S/", "\u20AC", "KSh", "R$", "Rp", "kr", "\u00A5", "kr.",
                           "S/.", "Bs.", "Rs.", "A,B", "CHF-", "Fr.-"}) {
    EXPECT_FALSE(garblesAmounts(safe)) << safe;
  }
  // "1.-" is refused at its digit, "-.-" for holding nothing but number characters.
  for (const char* bad : {"1", "R1", "\u20AC0", "+", "-", ".", ",", "e", "E", " . ", "-.-", "1.-"}) {
    EXPECT_TRUE(garblesAmounts(bad)) << bad;
  }
}

}  // namespace
}  // namespace varnel
