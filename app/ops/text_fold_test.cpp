#include "ops/text_fold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(LowerText, SimpleUnicodeMappingThatIgnoresTheLanguage) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Fresh MILK 1L", "fresh milk 1l"},
      {"", ""},
      // Turkish: the dotted capital I lowers to a plain i; the plain capital I stays i (no dotless
      // ı), whatever the language of the user interface.
      {"\u0130STANBUL", "istanbul"},
      {"ISPARTA", "isparta"},
      {"\u0131", "\u0131"},
      // German: the sharp s is already lower case; the capital sharp s lowers to it. No expansion
      // to "ss" either way.
      {"STRA\u00DFE", "stra\u00DFe"},
      {"\u1E9E", "\u00DF"},
      {"STRASSE", "strasse"},
      // Greek: every capital sigma becomes the medial form, one code point for one.
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C3"},
      {"\u03BF\u03B4\u03BF\u03C2", "\u03BF\u03B4\u03BF\u03C2"},
      {"\u03A9\u039C\u0388\u0393\u0391", "\u03C9\u03BC\u03AD\u03B3\u03B1"},
      // Kelvin sign and a title-case digraph.
      {"\u212A", "k"},
      {"\u01C4\u01C5", "\u01C6\u01C6"},
      // Lower-casing may lengthen the UTF-8 text: U+023A (2 bytes) lowers to U+2C65 (3 bytes).
      {"\u023A", "\u2C65"},
      // Above U+FFFF: Deseret capital long I.
      {"\U00010400", "\U00010428"},
      // Full-width letters.
      {"\uFF21\uFF22", "\uFF41\uFF42"},
      // Malformed bytes read as U+FFFD, a cut-off sequence as one.
      {"A\xFF" "B", "a\uFFFD" "b"},
      {"A\xE2\x82", "a\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(lowerText(c.in), c.out) << c.in;
  EXPECT_EQ(lowerText(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(LowerText, AppendKeepsWhatIsThere) {
  std::string out = "X|";
  appendLowerText(out, "AB\u00C9");
  EXPECT_EQ(out, "X|ab\u00E9");
}

TEST(LowerQuery, TrimsUnicodeWhiteSpaceThenLowers) {
  EXPECT_EQ(lowerQuery("  MILK \t"), "milk");
  EXPECT_EQ(lowerQuery("\u00A0\u3000Fresh Milk\u2003\n"), "fresh milk");
  EXPECT_EQ(lowerQuery(" \t "), "");
}

TEST(CompareCodeUnits, FollowsUtf16NotUtf8) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"a", "b", -1},
      {"a", "ab", -1},  // a prefix comes first
      {"ab", "a", 1},
      {"abc", "abc", 0},
      {"", "", 0},
      {"", "a", -1},
      {"z", "\u00E9", -1},
      // Code points from U+E000 to U+FFFF come after those above U+FFFF in UTF-16, though UTF-8
      // bytes order them the other way.
      {"\uFF41", "\U0001F34E", 1},
      {"\uE000", "\U00010000", 1},
      {"\uFFFD", "\U0010FFFF", 1},
      {"\uD7FF", "\U00010000", -1},
      {"x\uFF41", "x\U0001F34E", 1},
      {"\U0001F34E", "\U0001F34F", -1},
      {"\uE000", "\uFFFF", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compareCodeUnits(c.a, c.b)), c.expected) << c.a << " | " << c.b;
    EXPECT_EQ(sign(compareCodeUnits(c.b, c.a)), -c.expected) << c.b << " | " << c.a;
  }
}

// Texts that meet every corner of the ordering: case, prefixes, NUL bytes, the U+E000..U+FFFF
// block against code points above U+FFFF, lengthening and malformed input, texts longer than the
// eight bytes of a prefix key.
std::vector<std::string> orderingSamples() {
  return {"",
          "a",
          "A",
          "ab",
          "aB",
          "abcdefgh",
          "ABCDEFGHI",
          "abcdefgh\uFF41",
          "abcdefgh\U0001F34E",
          std::string("ab\0", 3),
          std::string("ab\0c", 4),
          "\u00E9",
          "\u00C9clair",
          "\u0130zmir",
          "izmir",
          "\u1E9E",
          "\u00DF",
          "ss",
          "\u03A3",
          "\u03C3",
          "\u03C2",
          "\uE000",
          "\uFF21pple",
          "\U0001F34Eapple",
          "\U00010400",
          "\U00010428",
          "\u023A",
          "\u2C65",
          "\xFF",
          "\uFFFD",
          "z\xE2\x82"};
}

TEST(CompareLowerText, AgreesWithComparingTheLowerForms) {
  const auto samples = orderingSamples();
  for (const auto& a : samples) {
    for (const auto& b : samples) {
      EXPECT_EQ(sign(compareLowerText(a, b)), sign(compareCodeUnits(lowerText(a), lowerText(b))))
          << a << " | " << b;
    }
  }
  EXPECT_EQ(compareLowerText("\u0130ZMIR", "izmir"), 0);
  EXPECT_EQ(compareLowerText("\u1E9E", "\u00DF"), 0);
  EXPECT_NE(compareLowerText("\u00DF", "ss"), 0);
}

TEST(CodeUnitOrderPrefix, DifferentKeysNeverContradictTheFullOrder) {
  const auto samples = orderingSamples();
  for (const auto& x : samples) {
    for (const auto& y : samples) {
      const std::string a = lowerText(x), b = lowerText(y);
      const uint64_t ka = codeUnitOrderPrefix(a), kb = codeUnitOrderPrefix(b);
      if (ka != kb) {
        EXPECT_EQ(ka < kb, compareCodeUnits(a, b) < 0) << a << " | " << b;
      }
      if (compareCodeUnits(a, b) == 0) {
        EXPECT_EQ(ka, kb);
      }
    }
  }
}

}  // namespace
}  // namespace varnel
