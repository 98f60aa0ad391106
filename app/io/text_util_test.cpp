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
  EXPECT_FALSE(readInteger("9223372036854775808"));
  EXPECT_FALSE(readInteger("1.0"));
  EXPECT_FALSE(readInteger(" 1"));
  EXPECT_FALSE(readInteger("-"));
}

}  // namespace
}  // namespace varnel
