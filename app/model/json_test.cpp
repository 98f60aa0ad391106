/*
 * Checks the JSON layer in both directions: text is parsed under the depth limit, values are
 * written as text, and field readers turn values back into plain strings and numbers. Most tests
 * walk a table of inputs and expected results, while two feed random values to the writers and
 * parse the written text again. The reader tests run the same calls over NjView and SjView,
 * because the start-up load and all other code must read a record alike. Random rounds use fixed
 * seeds and take the generator's output directly, without a distribution, so a failing round comes
 * up again on the next run.
 */
#include "model/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "model/json_fast.h"
#include "model/json_views_test_util.h"
#include "model/utf8.h"

namespace varnel {
namespace {

using testing::BothViews;
using testing::readBoth;

// Gives `depth` arrays inside one another with `inner` in the innermost one: nested(2) is "[[]]"
// and nested(3, "1") is "[[[1]]]". The innermost array counts as a level even when it is empty, so
// `depth` is exactly the nesting that the limit is compared with.
std::string nested(int depth, std::string_view inner = "") {
  return std::string(static_cast<size_t>(depth), '[') + std::string(inner) +
         std::string(static_cast<size_t>(depth), ']');
}

// ---- Depth limit -------------------------------------------------------------------------

TEST(JsonDepth, RefusesDeepNestingWithoutCrashingAndAcceptsModerateNesting) {
  // 300 is just past the limit of 256, while 100000 is deep enough to endanger the stack of code
  // that recurses once per level.
  EXPECT_FALSE(parseJson(nested(300)).has_value());
  EXPECT_FALSE(parseJson(nested(100000)).has_value());
  std::string objects;
  // Objects count toward the limit as arrays do: this builds 300 objects, each the value of the
  // key "a" in the one around it, with the number 1 in the middle.
  for (int i = 0; i < 300; ++i) objects += "{\"a\":";
  objects += "1" + std::string(300, '}');
  EXPECT_FALSE(parseJson(objects).has_value());

  auto ok = parseJson(nested(200));
  ASSERT_TRUE(ok.has_value());
  // Compact output has no blanks, so the text written must equal the text read, bracket for
  // bracket.
  EXPECT_EQ(dumpJson(*ok), nested(200));
}

TEST(JsonDepth, LimitIsInclusiveAndBracketsInStringsDoNotCount) {
  // 256 levels pass and 257 do not, which pins the comparison to "deeper than" and not "as deep
  // as".
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth)).has_value());
  EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1)).has_value());

  // The real depth here is 1: one array holding one string. The 800 brackets are all inside that
  // string, and the escaped quote after them does not end it, so the last three brackets are text
  // too.
  std::string deepText = "[\"" + nested(400) + "\\\"[[[\"]";
  auto value = parseJson(deepText);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)[0].get<std::string>(), nested(400) + "\"[[[");
}

TEST(JsonParse, RefusesTextThatIsNotJsonOrNotUtf8) {
  // In order: empty text, an unclosed object, a trailing comma, text after the value, a cut
  // literal, a byte that never occurs in UTF-8, an overlong encoding of '/', a name that JSON has
  // no number for, and a number that fits the grammar but is too large for a double.
  for (std::string_view text : {"", "{", "[1,]", "{\"a\":1} x", "nul", "[\"\xff\"]", "[\"\xc0\xaf\"]",
                                "[NaN]", "[1e400]"}) {
    EXPECT_FALSE(parseJson(text).has_value()) << text;
  }
  EXPECT_TRUE(parseJson("  {\"a\" : [1, 2.5, \"x\", null, true]}  ").has_value());
}

TEST(JsonParse, KeepsKeyOrderAndTellsIntegersFromReals) {
  // The keys are deliberately not in alphabetical order: a map that sorts them would write a, m,
  // z. "-0" has no fraction or exponent, so it is read as an integer and its sign is lost, while
  // 1.0 stays a real and keeps its ".0".
  auto value = parseJson(R"({"z":1,"a":1.0,"m":-0})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(dumpJson(*value), R"({"z":1,"a":1.0,"m":0})");
  EXPECT_TRUE((*value)["z"].is_number_integer());
  EXPECT_TRUE((*value)["a"].is_number_float());
}

// ---- Writing strings ---------------------------------------------------------------------

struct StringCase {
  // A std::string and not a C string, because one of the cases is a single NUL byte, at which a C
  // string would end.
  std::string input;
  // The whole literal as it must be appended, surrounding quotes included.
  std::string written;
};

TEST(AppendJsonString, EscapesControlCharactersAndReplacesInvalidUtf8) {
  // U+FFFD in UTF-8, three bytes long.
  const std::string fffd = "\xEF\xBF\xBD";
  const StringCase cases[] = {
      {"plain text", "\"plain text\""},
      {"", "\"\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\x01\x1f\x0b", "\"\\u0001\\u001f\\u000b\""},
      {"\x7f", "\"\x7f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"a\xFF" "b", "\"a" + fffd + "b\""},
      {"\x80", "\"" + fffd + "\""},
      {"\xC0\xAF", "\"" + fffd + fffd + "\""},                     // overlong '/'
      {"\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\""},          // overlong 3-byte
      {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},          // UTF-16 surrogate
      {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // above U+10FFFF
      {"x\xE2\x82", "\"x" + fffd + fffd + "\""},                   // cut off at the end
      {"\xE2\x82" "A", "\"" + fffd + fffd + "A\""},               // cut off before ASCII
  };
  for (const auto& c : cases) {
    // Text already in the buffer must survive; a writer that assigned instead of appending would
    // lose the "<".
    std::string out = "<";
    appendJsonString(out, c.input);
    EXPECT_EQ(out, "<" + c.written) << "input bytes: " << ::testing::PrintToString(c.input);
    // Whatever went in, what comes out is a JSON string that both parsers read.
    std::string doc = "[" + out.substr(1) + "]";
    ASSERT_TRUE(parseJson(doc).has_value()) << doc;
    simdjson::dom::parser parser;
    EXPECT_EQ(parser.parse(doc).error(), simdjson::SUCCESS) << doc;
  }
}

TEST(AppendJsonString, AgreesWithDumpOfTheSameStringForRandomValidText) {
  std::mt19937_64 rng(20250305);
  // Covers characters that need an escape, characters that do not, and UTF-8 lengths from one to
  // four bytes. All are valid code points, so no replacement takes place and the text must read
  // back unchanged.
  const char32_t pool[] = {U'a', U'Z', U'0', U' ', U'"', U'\\', U'/', U'\n', U'\t', U'\x01',
                           U'\x1f', U'\x7f', U'\xe9', U'\u20ac', U'\u4e2d', U'\U0001F600'};
  for (int round = 0; round < 500; ++round) {
    std::string s;
    // Lengths run from 0 to 11, so empty strings come up as well.
    int len = static_cast<int>(rng() % 12);
    for (int i = 0; i < len; ++i) appendUtf8(s, pool[rng() % std::size(pool)]);
    std::string out;
    appendJsonString(out, s);
    EXPECT_EQ(out, dumpJson(Json(s)));
    auto back = parseJson(out);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->get<std::string>(), s);
  }
}

// ---- Writing numbers ---------------------------------------------------------------------

struct DoubleCase {
  double value;
  const char* written;
};

TEST(AppendJsonDouble, WritesShortestTextWithAFractionPartOnWholeValues) {
  // Size decides the notation: 0.0001 and 999999999999999.0 are written out in full, while 1e-5
  // and 1e15 take an exponent of at least two digits. A whole value gets ".0" only when it has no
  // exponent. Negative zero keeps its sign, but negative infinity becomes plain "0.0" like the
  // other non-finite values.
  const DoubleCase cases[] = {
      {5.0, "5.0"},
      {-3.0, "-3.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {12.345, "12.345"},
      {100000.0, "100000.0"},
      {1000000.0, "1000000.0"},
      {20000000.0, "20000000.0"},
      {999999999999999.0, "999999999999999.0"},
      {123456789012.5, "123456789012.5"},
      {0.001, "0.001"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e-5, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1e15, "1e+15"},
      {1.5e16, "1.5e+16"},
      {1e21, "1e+21"},
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "0.0"},
      {std::numeric_limits<double>::infinity(), "0.0"},
      {-std::numeric_limits<double>::infinity(), "0.0"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendJsonDouble(out, c.value);
    EXPECT_EQ(out, std::string("x") + c.written) << c.value;
    // The function that returns the text must agree with the one that appends it.
    EXPECT_EQ(jsonDoubleText(c.value), c.written);
  }
}

TEST(AppendJsonDouble, ReadsBackExactlyAsARealForRandomDoubles) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // Even rounds take 64 random bits as a double, which reaches tiny, huge and negative values
    // alike; NaN and the infinities are skipped because they are written as 0.0 and cannot read
    // back. Odd rounds give thousandths from -2000000.0 to 1999999.999: a remainder of 1234567890
    // becomes -765432110 and then -765432.11. The remainder is made signed before the subtraction,
    // which would wrap around in unsigned arithmetic.
    double value;
    if (i % 2 == 0) {
      uint64_t bits = rng();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
    } else {
      // Values such as a shop writes: quantities and rates with a few decimals.
      value = static_cast<double>(static_cast<int64_t>(rng() % 4'000'000'000) - 2'000'000'000) / 1000.0;
    }
    std::string text = jsonDoubleText(value);
    auto parsed = parseJson(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    // A whole value must come back as a real and not as an integer. The ".0" ensures that for text
    // like "5.0", and the exponent does so for text like "1e+15".
    ASSERT_TRUE(parsed->is_number_float()) << text;
    EXPECT_EQ(parsed->get<double>(), value) << text;
    simdjson::dom::parser parser;
    double viaSimd = 0;
    ASSERT_EQ(parser.parse(text).get(viaSimd), simdjson::SUCCESS) << text;
    EXPECT_EQ(viaSimd, value) << text;
    // Random bit patterns need only read back as the same value; for the shop-like values the text
    // itself must also match what dumpJson gives.
    if (i % 2 == 1) {
      EXPECT_EQ(text, dumpJson(Json(value)));
    }
  }
}

// INT64_MIN is the delicate case: its magnitude does not fit in int64, so a writer that simply
// negated the value would overflow.
TEST(AppendJsonInt, WritesIntegers) {
  std::string out;
  appendJsonInt(out, 0);
  out += ',';
  appendJsonInt(out, -42);
  out += ',';
  appendJsonInt(out, INT64_MIN);
  out += ',';
  appendJsonInt(out, INT64_MAX);
  EXPECT_EQ(out, "0,-42,-9223372036854775808,9223372036854775807");
}

// ---- Number grammar ----------------------------------------------------------------------

struct WholeCase {
  const char* text;
  // None where the text must be refused.
  std::optional<int64_t> value;
};

TEST(ParseWholeNumber, AcceptsSignedDigitsWithBlanksAround) {
  // The whole text must be a number: "12.5" and "1e3" are refused rather than cut to 12 or 1, and
  // blanks may stand around the number but not after its sign. Leading zeros are allowed and do
  // not mean octal. Each end of the int64 range is tested together with the first value beyond it,
  // which gives none instead of wrapping or saturating.
  const WholeCase cases[] = {
      {"12", 12},
      {"-12", -12},
      {"+12", 12},
      {"  58\t\n", 58},
      {"007", 7},
      {"0", 0},
      {"-0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"12.5", std::nullopt},
      {"12.", std::nullopt},
      {"1e3", std::nullopt},
      {"- 5", std::nullopt},
      {"+-5", std::nullopt},
      {"5 5", std::nullopt},
      {"0x1F", std::nullopt},
      {"12abc", std::nullopt},
      {"\xD9\xA1\xD9\xA2", std::nullopt},  // Arabic-Indic digits are not ours
  };
  for (const auto& c : cases) EXPECT_EQ(parseWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

struct DecimalCase {
  const char* text;
  std::optional<double> value;
};

TEST(ParseDecimalNumber, AcceptsSignFractionAndExponent) {
  // The grammar is wider than JSON's: a leading plus, leading zeros, "5." and ".5" are accepted,
  // as long as there is a digit somewhere before the exponent. Too small and too large are treated
  // differently: underflow gives a zero that keeps its sign, overflow gives none.
  const DecimalCase cases[] = {
      {"12", 12.0},
      {"12.5", 12.5},
      {"-12.5", -12.5},
      {"+12.5", 12.5},
      {" 7.25 ", 7.25},
      {"5.", 5.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {"2.5e-3", 0.0025},
      {"2.5E+2", 250.0},
      {"007.50", 7.5},
      {"0.1", 0.1},
      {"1e-400", 0.0},                 // underflow reads as zero
      {"-1e-400", -0.0},
      {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "1",
       0.0},                           // underflow without an exponent
      {"0e999999", 0.0},
      {"1e400", std::nullopt},         // overflow is not a finite number
      {"1" "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "e-10",
       std::nullopt},                  // still overflows although the exponent is negative
      {"1e99999999999999999999", std::nullopt},
      {"1e-99999999999999999999", 0.0},
      {"", std::nullopt},
      {" ", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"+.", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12,5", std::nullopt},
      {"1 000", std::nullopt},
      {"--1", std::nullopt},
      {"abc", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"Infinity", std::nullopt},
      {"0x10", std::nullopt},
      {"1d", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parseDecimalNumber(c.text);
    // Stops the test on a mismatch, so that below both optionals hold a value whenever `got` does.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.value) << c.text;
      // 0.0 and -0.0 compare equal, so the sign needs its own check; "-1e-400" is a case that
      // depends on it.
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << c.text;
    }
  }
}

TEST(TruncateToInt64, TruncatesTowardZeroAndSaturates) {
  // The cases close to 2^63 matter most. INT64_MAX has no exact double and rounds up to 2^63,
  // which is already out of range, and converting an out-of-range double to an integer is
  // undefined in C++. So 2^63 must saturate, the next double below it (2^63 - 1024) must convert
  // exactly, and -2^63 is itself a valid result.
  const std::pair<double, int64_t> cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {-3.7, -3},
      {0.0, 0},
      {-0.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e19, INT64_MAX},
      {-1e19, INT64_MIN},
      {std::numeric_limits<double>::infinity(), INT64_MAX},
      {-std::numeric_limits<double>::infinity(), INT64_MIN},
      {9223372036854775808.0, INT64_MAX},
      {9223372036854774784.0, 9223372036854774784LL},  // the largest double below 2^63
      {-9223372036854775808.0, INT64_MIN},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(truncateToInt64(value), expected) << value;
}

// ---- Field readers over both views -------------------------------------------------------

struct FieldCase {
  const char* json;  // the value under a key; nullptr for an absent key
  std::string asString;
  int64_t asInt;
  double asDouble;
};

TEST(FieldReaders, ReadEveryKindOfValueAlikeInBothViews) {
  // A number and a text with the same digits can differ as integers: 12.9 is truncated to 12, but
  // the text "12.5" is not a whole number and gives 0. 18446744073709551615 keeps its exact digits
  // as text, while as an integer it goes through a double and saturates. Booleans and containers
  // are tried through their text form, which is why "[12]" gives 0 and not 12.
  const FieldCase cases[] = {
      {nullptr, "", 0, 0.0},
      {"null", "", 0, 0.0},
      {"\"abc\"", "abc", 0, 0.0},
      {"\"\"", "", 0, 0.0},
      {"\"12\"", "12", 12, 12.0},
      {"\" -12 \"", " -12 ", -12, -12.0},
      {"\"12.5\"", "12.5", 0, 12.5},
      {"\"1e3\"", "1e3", 0, 1000.0},
      {"5", "5", 5, 5.0},
      {"-5", "-5", -5, -5.0},
      {"5.0", "5.0", 5, 5.0},
      {"2.5", "2.5", 2, 2.5},
      {"12.9", "12.9", 12, 12.9},
      {"-3.7", "-3.7", -3, -3.7},
      {"1E2", "100.0", 100, 100.0},
      {"1e20", "1e+20", INT64_MAX, 1e20},
      {"-1e20", "-1e+20", INT64_MIN, -1e20},
      {"9223372036854775807", "9223372036854775807", INT64_MAX, 9223372036854775807.0},
      {"18446744073709551615", "18446744073709551615", INT64_MAX, 18446744073709551615.0},
      {"true", "true", 0, 0.0},
      {"false", "false", 0, 0.0},
      {"[1,2.5,\"x\"]", "[1,2.5,\"x\"]", 0, 0.0},
      {"{\"a\":1.0,\"b\":[]}", "{\"a\":1.0,\"b\":[]}", 0, 0.0},
      {"[12]", "[12]", 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json ? c.json : "(absent)");
    if (!c.json) {
      // A view made without an argument is the one objectFields leaves in the slot of a key it did
      // not find.
      EXPECT_EQ(readJsonString(NjView()), c.asString);
      EXPECT_EQ(readJsonString(SjView()), c.asString);
      EXPECT_EQ(readJsonInt(NjView()), c.asInt);
      EXPECT_EQ(readJsonInt(SjView()), c.asInt);
      EXPECT_EQ(readJsonDouble(NjView()), c.asDouble);
      EXPECT_EQ(readJsonDouble(SjView()), c.asDouble);
      continue;
    }
    // The value is wrapped in a one-element array and fetched through forEachElement, so the step
    // from container to element is exercised for each kind of value.
    BothViews views(std::string("[") + c.json + "]");
    NjView nj;
    SjView sj;
    // Keeping a copy after the callback is fine because a view only refers to the parsed document;
    // for the same reason neither copy may be used once that document is gone.
    views.nj().forEachElement([&](const NjView& e) { nj = e; });
    views.sj().forEachElement([&](const SjView& e) { sj = e; });
    EXPECT_EQ(readJsonString(nj), c.asString);
    EXPECT_EQ(readJsonString(sj), c.asString);
    EXPECT_EQ(readJsonInt(nj), c.asInt);
    EXPECT_EQ(readJsonInt(sj), c.asInt);
    EXPECT_EQ(readJsonDouble(nj), c.asDouble);
    EXPECT_EQ(readJsonDouble(sj), c.asDouble);
  }
}

TEST(ObjectFields, FindsNamedKeysAndTheLaterOfTwoEqualKeysWins) {
  static constexpr std::array<std::string_view, 3> keys{"a", "b", "c"};
  // Slots follow the order of `keys`, not of the document. The first "b" fills slot 1 and moves
  // the search on to "c"; "x" matches nothing and leaves the search there; "a" is found after
  // wrapping round to slot 0; the second "b" then overwrites 1 with 3. "c" never occurs and stays
  // absent.
  auto [nj, sj] = readBoth(R"({"b":1,"x":2,"a":"one","b":3})", [](const auto& v) {
    auto f = objectFields(v, keys);
    return std::make_tuple(readJsonString(f[0]), readJsonInt(f[1]), f[2].present());
  });
  EXPECT_EQ(nj, std::make_tuple(std::string("one"), int64_t{3}, false));
  EXPECT_EQ(sj, nj);

  // Not an object: every key reads as absent.
  auto [njArr, sjArr] = readBoth("[1,2]", [](const auto& v) {
    auto f = objectFields(v, keys);
    return f[0].present() || f[1].present() || f[2].present();
  });
  EXPECT_FALSE(njArr);
  EXPECT_FALSE(sjArr);
}

// Lengths 1 to 20 reach each branch of sameJsonKey: byte by byte below 4, two 4-byte words up to
// 7, two 8-byte words up to 16, and memcmp beyond. At length 6 the words are "abcd" and "cdef",
// which overlap but together cover both ends.
TEST(ObjectFields, KeysOfEveryLengthMatchOnlyThemselvesInBothViews) {
  // Keys are compared a word at a time: a key that differs from a wanted one only in its first or
  // its last byte, or only in length, must not be taken for it, at every length.
  for (size_t length = 1; length <= 20; ++length) {
    SCOPED_TRACE(length);
    std::string key;
    for (size_t i = 0; i < length; ++i) key.push_back(static_cast<char>('a' + i));
    // At length 1 both variants are the same key "Z", and the shorter key below is empty.
    std::string firstOff = key, lastOff = key;
    firstOff.front() = 'Z';
    lastOff.back() = 'Z';
    const std::string longer = key + "x", shorter = key.substr(0, length - 1);
    // These are views into `key`, which must therefore stay unchanged for the rest of the round.
    const std::array<std::string_view, 2> keys{key, "other"};
    // The wanted key comes first: a look-alike taken for it would win, being later.
    const std::string text = "{\"" + key + "\":5,\"" + firstOff + "\":1,\"" + lastOff + "\":2,\"" + longer +
                             "\":3,\"" + shorter + "\":4,\"other\":6}";
    auto [nj, sj] = readBoth(text, [&](const auto& v) {
      auto f = objectFields(v, keys);
      return std::make_pair(readJsonInt(f[0]), readJsonInt(f[1]));
    });
    // The 5 shows that none of the four look-alikes overwrote the slot, and the 6 that the search
    // still finds a key after several misses.
    EXPECT_EQ(nj, std::make_pair(int64_t{5}, int64_t{6}));
    EXPECT_EQ(sj, nj);
  }
}

TEST(ObjectFields, ReadsFieldsPastNestedValuesAndRepeatsAlikeInBothViews) {
  // The fast view walks the parser's tape itself: values of every kind (numbers take two entries,
  // containers many) lie between the fields read, keys repeat with a later value of another kind,
  // and texts hold escapes.
  static constexpr std::array<std::string_view, 6> keys{"id", "n", "big", "text", "list", "flag"};
  // In the third object "n" occurs three times, as an object, a real and a text, and the last one
  // must win, giving "7" as text and 7 as a number. The empty object leaves all six slots absent.
  const char* cases[] = {
      R"({"id":"a\"b\\c\u00e9\n","n":12,"big":18446744073709551615,"text":"x","list":[1,2.5,{"a":[]}],"flag":true})",
      R"({"list":[[[]],{}],"id":1.5,"n":"42","big":-9223372036854775808,"text":null,"flag":false,"id":"later"})",
      R"({"n":{"id":"inner","n":1},"id":"outer","n":2.75,"n":"7","big":1e300,"text":[],"flag":"true"})",
      R"({"text":"\ud83d\ude00 \"quoted\" \/","x":{"y":[1,{"z":"w"}]},"big":9223372036854775807,"list":"no","id":""})",
      R"({"id":{"a":1},"n":-0.0,"big":-1,"text":12345678901234567890,"list":{"id":"x"},"flag":null})",
      R"({})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto [nj, sj] = readBoth(text, [](const auto& v) {
      auto f = objectFields(v, keys);
      std::vector<std::string> out;
      for (const auto& value : f) {
        // Starts out filled so that leftovers would show: a null or absent value must clear the
        // string, and a shorter text must replace all of it.
        std::string into = "stale text longer than the small-string buffer";
        readJsonStringInto(value, into);
        EXPECT_EQ(into, readJsonString(value));
        // One line per field with its text, integer, real, comparison with "later" and kind. The
        // real is compared as text, which also tells -0.0 from 0.0.
        out.push_back(into + "|" + std::to_string(readJsonInt(value)) + "|" + jsonDoubleText(readJsonDouble(value)) +
                      "|" + (jsonStringIs(value, "later") ? "later" : "-") + "|" +
                      std::to_string(value.isObject() ? 1 : value.isArray() ? 2 : value.isBool() ? 3 : 0));
      }
      size_t count = 0;
      // The kind is checked first because forEachElement on an absent NjView would dereference a
      // null pointer. For an array the walked count and arraySize must match, as in "3/3";
      // anything else gives "0/0".
      if (f[4].isArray()) f[4].forEachElement([&](const auto&) { ++count; });
      out.push_back(std::to_string(count) + "/" + std::to_string(f[4].arraySize()));
      return out;
    });
    // Here the views are held only to each other; the fixed expected values are in the
    // FieldReaders table.
    EXPECT_EQ(sj, nj);
  }
}

TEST(DecodeMapList, GivesObjectsOfAnArrayAndNothingForOtherValues) {
  auto count = [](std::string_view text) {
    return readBoth(text, [](const auto& v) {
      std::vector<std::string> names;
      decodeMapList(v, [&](const auto& e) {
        // An element without "n" yields an empty string rather than being left out, so the names
        // stay in step with the elements.
        names.push_back(readJsonString(objectFields(e, std::array<std::string_view, 1>{"n"})[0]));
      });
      return names;
    });
  };
  // A lone object is not taken for a list of one, and an empty array gives nothing just as a value
  // of the wrong kind does.
  for (std::string_view text : {"null", "{}", "{\"n\":1}", "\"abc\"", "5", "[]"}) {
    auto [nj, sj] = count(text);
    EXPECT_TRUE(nj.empty()) << text;
    EXPECT_TRUE(sj.empty()) << text;
  }
  auto [nj, sj] = count(R"([{"n":"a"},{},{"n":2}])");
  EXPECT_EQ(nj, (std::vector<std::string>{"a", "", "2"}));
  EXPECT_EQ(sj, nj);
}

TEST(DecodeMapList, ANonObjectElementIsAReadError) {
  auto read = [](const auto& v) {
    int n = 0;
    decodeMapList(v, [&](const auto&) { ++n; });
    return n;
  };
  // A null element is an error too and is not skipped. The check is made element by element, so in
  // "[{},null]" the callback has already run for the first one when the error is thrown; a caller
  // may be left with part of a list.
  for (std::string_view text : {"[1]", "[{},null]", "[{},[]]", "[\"x\",{}]", "[{},true]"}) {
    EXPECT_TRUE(testing::bothThrowReadError(text, read));
  }
}

}  // namespace
}  // namespace varnel
