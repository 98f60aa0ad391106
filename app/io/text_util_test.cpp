/*
 * Checks the text helpers with tables of inputs and expected results: lenient UTF-8 decoding,
 * white-space tests and trimming, and the reading of decimal, whole and comma-grouped numbers. The
 * tests share no state and can run in any order. Table loops stream the input into the failure
 * message, so that a failing row names itself. Results that are optional are compared directly
 * with a value, or checked with EXPECT_FALSE where the text must be unreadable.
 */
#include "io/text_util.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(TextUtil, LenientUtf8ReplacesEachMaximalIllFormedPart) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                        // truncated three-byte form: one mark
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong: two marks
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeUtf8Lenient(c.in), c.out) << c.in;
    // Malformed rows must come out well-formed too, since the replacement mark is itself valid
    // UTF-8.
    EXPECT_TRUE(isValidUtf8(decodeUtf8Lenient(c.in)));
  }
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));
  EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));
}

TEST(TextUtil, BlankAndTrimKnowUnicodeWhiteSpace) {
  EXPECT_TRUE(isBlankText(""));
  EXPECT_TRUE(isBlankText(" \t\r\n"));
  EXPECT_TRUE(isBlankText("\xC2\xA0\xE3\x80\x80\xEF\xBB\xBF"));  // NBSP, ideographic space, BOM
  EXPECT_FALSE(isBlankText(" x "));
  EXPECT_FALSE(isBlankText("\xC3\xA9"));
  // The text starts with U+00A0 and ends with U+2003, both several bytes long, so trimming has to
  // step by whole characters and go on past the plain spaces next to them.
  EXPECT_EQ(trimText("\xC2\xA0 Tea \xE2\x80\x83"), "Tea");
  EXPECT_EQ(trimText("  "), "");
  EXPECT_EQ(trimText("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(TextUtil, DecimalNumbersAndIntegers) {
  for (const char* yes : {"-5", "-0.5e3", "+44", "12.", ".5", "1E+21", "0"}) {
    EXPECT_TRUE(isDecimalNumberText(yes)) << yes;
  }
  for (const char* no : {"", "-", ".", "1e", "+44 20", " 1", "inf", "nan", "0x10", "1,5", "=1"}) {
    EXPECT_FALSE(isDecimalNumberText(no)) << no;
  }
  EXPECT_EQ(readDecimalReal("45000.75"), 45000.75);
  EXPECT_EQ(readDecimalReal("+2"), 2.0);
  EXPECT_FALSE(readDecimalReal("1e400"));  // not finite: unreadable
  EXPECT_FALSE(readDecimalReal("Infinity"));
  EXPECT_FALSE(readDecimalReal("NaN"));
  EXPECT_EQ(readInteger("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(readInteger("+7"), 7);
  // One above the largest int64; the smallest value, read above, has these same digits after its
  // sign.
  EXPECT_FALSE(readInteger("9223372036854775808"));
  EXPECT_FALSE(readInteger("1.0"));
  EXPECT_FALSE(readInteger(" 1"));
  EXPECT_FALSE(readInteger("-"));
}

// Figures read from an imported file follow the comma rule of amounts: a comma is a grouping mark
// where it stands as one and makes the text unreadable anywhere else.
TEST(TextUtil, GroupedRealsReadACommaOnlyAsAGroupingMark) {
  const struct {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"12", 12.0},
      {"1,234", 1234.0},
      {"-1,234.5", -1234.5},
      {"+12,345,678", 12345678.0},
      {"8,5", std::nullopt},
      {"7,25", std::nullopt},
      {"0,125", std::nullopt},
      {"1234,567", std::nullopt},
      {"1,2345", std::nullopt},
      {"1,234,56", std::nullopt},
      {"1,,234", std::nullopt},
      {",234", std::nullopt},
      {"1,234.5,6", std::nullopt},
      {"1,234e2,0", std::nullopt},
      {"-,5", std::nullopt},
      {",", std::nullopt},
  };
  // Comparing optionals covers both outcomes: an empty one equals only another empty one, so "8,5"
  // read as 85 or as 8.5 would fail.
  for (const auto& c : cases) EXPECT_EQ(readGroupedReal(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace varnel
