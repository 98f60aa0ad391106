/*
 * Checks money, quantity and date text against tables of inputs and expected results, each row a
 * rule that display or typing must keep. The currencies come from one small builder, so a case
 * sets only the code, symbol, decimals and symbol side. A round trip then writes amounts with the
 * formatting functions and reads them back with the parser, which ties the two directions together
 * for 0 to 3 decimals. The date tests pass a recording function or a loaded translator to see
 * which part of a date is translated.
 */
#include "io/money_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace varnel {
namespace {

// The side defaults to the front, so only cases about a symbol behind the amount pass the last
// argument.
Currency currency(std::string code, std::string symbol, int decimals, bool symbolAfter = false) {
  Currency c;
  c.code = std::move(code);
  c.symbol = std::move(symbol);
  c.decimals = decimals;
  c.symbolAfter = symbolAfter;
  return c;
}

const Currency kUsd = currency("USD", "$", 2);

TEST(CurrencyFactor, PowerOfTenOfTheDecimals) {
  EXPECT_EQ(currencyFactor(currency("JPY", "¥", 0)), 1);
  EXPECT_EQ(currencyFactor(currency("X", "x", 1)), 10);
  EXPECT_EQ(currencyFactor(kUsd), 100);
  EXPECT_EQ(currencyFactor(currency("KWD", "KD", 3)), 1000);
}

// Without the clamp, 40 decimals would ask for 10 to the power of 40, far beyond what int64_t
// holds, and -4 would ask for a fraction.
TEST(CurrencyFactor, DecimalsOutsideTheRangeCountAsTheNearestEnd) {
  EXPECT_EQ(currencyFactor(currency("X", "x", -4)), 1);
  EXPECT_EQ(currencyFactor(currency("X", "x", 40)), 1000);
}

// Rows fill these fields by position, so swapping the two flags here would still compile and
// quietly change what the rows test. The amount is in minor units.
struct MoneyCase {
  int64_t amount;
  Currency currency;
  bool grouping;
  bool symbol;
  std::string expected;
};

// The sign, the whole part and the decimals are separate concerns: -5 has no whole cents-free
// part, yet must keep its minus and a padded "05". The rows 99900 and 100000 stand on both sides
// of the first comma. The size of INT64_MIN, 9223372036854775808, does not fit int64_t, so simply
// negating the amount would overflow.
TEST(FormatMoney, Cases) {
  const MoneyCase cases[] = {
      {0, kUsd, true, true, "$0.00"},
      {-5, kUsd, true, true, "-$0.05"},
      {5, kUsd, true, true, "$0.05"},
      {123456789, kUsd, true, true, "$1,234,567.89"},
      {123456789, kUsd, false, false, "1234567.89"},
      {123456789, kUsd, true, false, "1,234,567.89"},
      {123456789, kUsd, false, true, "$1234567.89"},
      {99900, kUsd, true, true, "$999.00"},
      {100000, kUsd, true, true, "$1,000.00"},
      {12345678, kUsd, true, true, "$123,456.78"},
      // Symbol in front: tight when one character or holding "$", a blank otherwise.
      {1000, currency("SEK", "kr", 2), true, true, "kr 10.00"},
      {1000, currency("BRL", "R$", 2), true, true, "R$10.00"},
      {1250, currency("USD", "US$", 2), true, true, "US$12.50"},
      {1250, currency("EUR", "€", 2), true, true, "€12.50"},
      {1250, currency("CHF", "CHF", 2), true, true, "CHF 12.50"},
      {-1250, currency("CHF", "CHF", 2), true, true, "-CHF 12.50"},
      // Symbol after: always a blank; the minus stays in front.
      {1250, currency("SEK", "kr", 2, true), true, true, "12.50 kr"},
      {-1250, currency("SEK", "kr", 2, true), true, true, "-12.50 kr"},
      {1250, currency("EUR", "€", 2, true), true, true, "12.50 €"},
      // An empty symbol gives the bare number on either side.
      {1250, currency("XXX", "", 2), true, true, "12.50"},
      {1250, currency("XXX", "", 2, true), true, true, "12.50"},
      // Decimals 0, 1 and 3.
      {1235, currency("JPY", "¥", 0), true, true, "¥1,235"},
      {-1235, currency("JPY", "¥", 0), false, false, "-1235"},
      {5, currency("X", "x", 1), true, false, "0.5"},
      {1234567, currency("KWD", "KD", 3), true, false, "1,234.567"},
      {7, currency("KWD", "KD", 3), true, true, "KD 0.007"},
      // The ends of the 64-bit range.
      {INT64_MAX, kUsd, true, true, "$92,233,720,368,547,758.07"},
      {INT64_MIN, kUsd, true, true, "-$92,233,720,368,547,758.08"},
      {INT64_MIN, currency("JPY", "¥", 0), false, false, "-9223372036854775808"},
  };
  // The message names the amount, symbol and decimals because a failure inside the loop does not
  // otherwise tell which row it came from.
  for (const MoneyCase& c : cases) {
    EXPECT_EQ(formatMoney(c.amount, c.currency, c.grouping, c.symbol), c.expected)
        << c.amount << " " << c.currency.symbol << " decimals " << c.currency.decimals;
  }
}

// The minus is part of the number and stays, while the symbol is left out even for a currency that
// puts it after the amount.
TEST(FormatMoney, PlainIsWithoutGroupingAndSymbol) {
  EXPECT_EQ(formatMoneyPlain(123456789, kUsd), "1234567.89");
  EXPECT_EQ(formatMoneyPlain(-5, kUsd), "-0.05");
  EXPECT_EQ(formatMoneyPlain(1250, currency("SEK", "kr", 2, true)), "12.50");
}

// No expected value means the text is unreadable, which is different from reading it as an amount
// of 0.
struct ParseMoneyCase {
  std::string text;
  Currency currency;
  std::optional<int64_t> expected;
};

// The minus may stand on either side of the symbol, and the symbol may occur more than once.
// Blanks inside the number are dropped, but a tab there makes it unreadable. The limit itself is
// accepted in both signs: 1e12 dollars gives 100000000000000 cents, and one cent more gives none.
TEST(ParseMoney, Cases) {
  const ParseMoneyCase cases[] = {
      {"  $1,234.50  ", kUsd, 123450},
      {"USD 12", kUsd, 1200},
      // A comma is read only where it stands as a thousands grouping mark; any other comma makes
      // the text unreadable, never an amount 100 times too large.
      {"12,50", kUsd, std::nullopt},
      {"2,49", kUsd, std::nullopt},
      {"800,00", kUsd, std::nullopt},
      {"1,2345", kUsd, std::nullopt},
      {"0,500", kUsd, std::nullopt},  // a first group never starts with 0
      {"1,23,456", kUsd, std::nullopt},
      {"1,234,5", kUsd, std::nullopt},
      {"1.234,50", kUsd, std::nullopt},
      {"12.5,0", kUsd, std::nullopt},
      {",50", kUsd, std::nullopt},
      {"12,", kUsd, std::nullopt},
      {"12,345", kUsd, 1234500},
      {"1,234,567.89", kUsd, 123456789},
      {"-$1,234.50", kUsd, -123450},
      {"1,234.50 kr", currency("SEK", "kr", 2, true), 123450},
      {"12,345", currency("JPY", "\u00A5", 0, false), 12345},
      {"1.005", kUsd, 100},   // the product is just below 100.5
      {"0.005", kUsd, 1},     // exactly half a cent rounds away from zero
      {"-0.005", kUsd, -1},
      {"-3", kUsd, -300},
      {"$-3", kUsd, -300},
      {"1 234", kUsd, 123400},
      {"+7.5", kUsd, 750},
      {".5", kUsd, 50},
      {"2.", kUsd, 200},
      {"1e2", kUsd, 10000},
      {"$$12$", kUsd, 1200},
      {"\u00A0$12\u00A0", kUsd, 1200},  // white space beyond ASCII is trimmed too
      {"1e12", kUsd, 100000000000000},
      {"-1e12", kUsd, -100000000000000},
      {"1000000000000.01", kUsd, std::nullopt},
      {"1e13", kUsd, std::nullopt},
      {"", kUsd, std::nullopt},
      {"   ", kUsd, std::nullopt},
      {",", kUsd, std::nullopt},
      {"$", kUsd, std::nullopt},
      {"USD", kUsd, std::nullopt},
      {"abc", kUsd, std::nullopt},
      {"usd 12", kUsd, std::nullopt},  // the code is matched case-sensitively
      {"12.5.0", kUsd, std::nullopt},
      {"1e400", kUsd, std::nullopt},
      {"inf", kUsd, std::nullopt},
      {"nan", kUsd, std::nullopt},
      {"0x10", kUsd, std::nullopt},
      {"1\t2", kUsd, std::nullopt},
      // Other currencies.
      {"1,235", currency("JPY", "¥", 0), 1235},
      {"¥12.6", currency("JPY", "¥", 0), 13},
      {"12.50 kr", currency("SEK", "kr", 2, true), 1250},
      {"SEK 3", currency("SEK", "kr", 2, true), 300},
      {"€\u00A012", currency("EUR", "€", 2), 1200},
      {"KD 1.25", currency("KWD", "KD", 3), 1250},
      // With three decimals a comma and three digits may be a decimal comma: without a point the
      // amount is refused, never read as a thousand times what was meant.
      {"1,250", currency("KWD", "KD", 3), std::nullopt},
      {"KD 1,250", currency("KWD", "KD", 3), std::nullopt},
      {"12,345,678", currency("KWD", "KD", 3), std::nullopt},
      {"1,250.000", currency("KWD", "KD", 3), 1250000},
      {"-1,250.5", currency("KWD", "KD", 3), -1250500},
      {"1250", currency("KWD", "KD", 3), 1250000},
      {"1,250", currency("USD", "$", 2), 125000},
      {"1e12", currency("KWD", "KD", 3), 1000000000000000},
      {"12", currency("XXX", "", 2), 1200},
  };
  for (const ParseMoneyCase& c : cases) {
    EXPECT_EQ(parseMoney(c.text, c.currency), c.expected) << "text: " << c.text;
  }
}

// What amount fields show is read back unchanged, with and without the symbol and grouping.
TEST(ParseMoney, ReadsBackWhatFormatMoneyWrites) {
  // The fixed seed repeats the same amounts on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937_64 rng(20250305);
  // Both ends matter for the comma rule: with 0 decimals the text has grouping commas but no
  // point, and with 3 the point is what makes those commas readable.
  for (int decimals = 0; decimals <= 3; ++decimals) {
    // The four shapes of symbol: tight in front, after the amount, in front with a blank and equal
    // to the code, and none at all.
    const Currency currencies[] = {
        currency("USD", "$", decimals),
        currency("SEK", "kr", decimals, true),
        currency("CHF", "CHF", decimals),
        currency("XXX", "", decimals),
    };
    // One factor serves all four currencies because they share the same decimals. With 3 decimals
    // the limit is 1e15 minor units, still below 2 to the power of 53, so a double can hold each
    // whole amount up to it exactly.
    const int64_t limit = 1'000'000'000'000LL * currencyFactor(currencies[0]);
    // The limit is the last amount that can be read back, so both signs of it are tested. With 2
    // decimals, limit - 1 is written as 999,999,999,999.99, which has a nine in every place.
    std::vector<int64_t> amounts = {0, 1, -1, limit, -limit, limit - 1, 5, -5};
    std::uniform_int_distribution<int64_t> wide(-limit, limit);
    std::uniform_int_distribution<int64_t> small(-100000, 100000);
    // Odd turns draw from the whole range and even turns from the small one. The wide draws alone
    // would hardly ever give an amount with few digits.
    for (int i = 0; i < 2000; ++i) amounts.push_back(i % 2 ? wide(rng) : small(rng));
    for (const Currency& cur : currencies) {
      for (int64_t x : amounts) {
        // An assertion that ends the test at the first mismatch keeps one broken rule from
        // printing thousands of failures.
        ASSERT_EQ(parseMoney(formatMoney(x, cur), cur), x)
            << formatMoney(x, cur) << " decimals " << decimals;
        ASSERT_EQ(parseMoney(formatMoneyPlain(x, cur), cur), x)
            << formatMoneyPlain(x, cur) << " decimals " << decimals;
      }
    }
  }
}

// A small negative such as -0.0004 rounds to zero and must lose its minus. The rows 1e20 and -1e19
// lie outside the int64_t range, so the whole part cannot simply be converted to a 64-bit integer.
TEST(FormatQty, Cases) {
  double tenTenths = 0;
  // 0.1 has no exact binary form, so adding it ten times gathers a small error that rounding to
  // three decimals must hide.
  for (int i = 0; i < 10; ++i) tenTenths += 0.1;
  // If the sum were exactly 1, the row that uses it would prove nothing about rounding.
  ASSERT_NE(tenTenths, 1.0);  // the sum is just below 1

  const struct {
    double value;
    std::string expected;
  } cases[] = {
      {3.0, "3"},
      {-2.0, "-2"},
      {0.0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {0.25, "0.25"},
      {2.3456, "2.346"},
      {-2.3456, "-2.346"},
      {tenTenths, "1"},
      {1.10, "1.1"},
      {0.0004, "0"},
      {-0.0004, "0"},
      {0.0005, "0.001"},
      {2.0005, "2.001"},
      {1000000.5, "1000000.5"},
      {0.1, "0.1"},
      {1e20, "100000000000000000000"},
      {-1e19, "-10000000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {-std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatQty(c.value), c.expected) << c.value;
}

// The lower bound applies to the typed number before rounding: "0.0004" is accepted and gives 0.0,
// while "0" gives none, so a returned quantity can be zero. For " 12,3456 " the blanks go, the
// comma becomes a point and 12.3456 rounds to 12.346.
TEST(ParseQty, Cases) {
  const struct {
    std::string text;
    std::optional<double> expected;
  } cases[] = {
      {"1.5", 1.5},
      {" 1.5 ", 1.5},
      // Every comma is a decimal mark: a German cashier's 1,250 kg is one and a quarter, never
      // twelve hundred and fifty, and a comma beside a point makes no number.
      {"2,5", 2.5},
      {"1,5", 1.5},
      {"0,250", 0.25},
      {"1,250", 1.25},
      {" 12,3456 ", 12.346},
      {"1,234.5", std::nullopt},
      {"1,000,000", std::nullopt},
      {"1.234,5", std::nullopt},
      {",5", 0.5},
      {"0,0004", 0.0},
      {"1000000", 1000000.0},
      {"1000000.1", std::nullopt},
      {"1e6", 1000000.0},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"0.0004", 0.0},  // above zero before rounding
      {"2.0005", 2.001},
      {"3.14159", 3.142},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"1.5kg", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e400", std::nullopt},
  };
  // The comparison is exact, so a rounded result must be the very double that the literal in the
  // table gives.
  for (const auto& c : cases) EXPECT_EQ(parseQty(c.text), c.expected) << "text: " << c.text;
}

// Padding sets a least width and never cuts: 123 stays whole. The minus counts as a character, so
// -5 is already wide enough.
TEST(PadTwo, PadsToTwoCharacters) {
  EXPECT_EQ(padTwo(0), "00");
  EXPECT_EQ(padTwo(7), "07");
  EXPECT_EQ(padTwo(12), "12");
  EXPECT_EQ(padTwo(123), "123");
  EXPECT_EQ(padTwo(-5), "-5");
}

// The day has no leading zero, unlike the hour and minute of a time. A time just before midnight
// must not carry the date over to the next day.
TEST(FormatDate, DayMonthYear) {
  EXPECT_EQ(formatDate(makeLocalTime(2026, 1, 1)), "1 Jan 2026");
  EXPECT_EQ(formatDate(makeLocalTime(2025, 3, 5, 23, 59, 59, 999999)), "5 Mar 2025");
  EXPECT_EQ(formatDate(makeLocalTime(2024, 12, 31)), "31 Dec 2024");
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Months count from 1 and the array from 0. The day stays at 10 so that only the month name
  // differs between rounds.
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(formatDate(makeLocalTime(2025, m, 10)), std::string("10 ") + months[m - 1] + " 2025");
  }
}

TEST(FormatDate, MonthGoesThroughTheTranslation) {
  std::vector<std::string> asked;
  // The brackets show in the result that the returned text was used, and the list shows what was
  // asked for.
  TranslateFn upper = [&asked](std::string_view text) {
    asked.emplace_back(text);
    return "<" + std::string(text) + ">";
  };
  EXPECT_EQ(formatDate(makeLocalTime(2025, 3, 5), upper), "5 <Mar> 2025");
  // One entry means that neither the day, the year nor the finished date was sent for translation.
  EXPECT_EQ(asked, std::vector<std::string>{"Mar"});

  Translator german;
  // The loader ignores its argument and supplies a single entry, which leaves May without a
  // translation for the fallback check below.
  german.loadTranslations("de", [](std::string_view) -> std::optional<std::string> {
    return R"({"Mar": "Mär"})";
  });
  EXPECT_EQ(formatDate(makeLocalTime(2025, 3, 5), german), "5 Mär 2025");
  EXPECT_EQ(formatDate(makeLocalTime(2025, 5, 5), german), "5 May 2025");  // no entry: English
  EXPECT_EQ(formatDateTime(makeLocalTime(2025, 3, 5, 9, 5), german), "5 Mär 2025, 09:05");
}

// Seconds are cut off, not rounded: 09:05:59 stays "09:05", and 23:59:59 does not become midnight.
TEST(FormatTime, TwentyFourHourClockWithoutSeconds) {
  EXPECT_EQ(formatTime(makeLocalTime(2025, 3, 5)), "00:00");
  EXPECT_EQ(formatTime(makeLocalTime(2025, 3, 5, 9, 5, 59)), "09:05");
  EXPECT_EQ(formatTime(makeLocalTime(2025, 3, 5, 23, 59, 59, 999999)), "23:59");
  EXPECT_EQ(formatTime(makeLocalTime(2025, 3, 5, 13, 0)), "13:00");
}

// Midnight is written out as "00:00", so a date without a given time still shows one.
TEST(FormatDateTime, DateCommaTime) {
  EXPECT_EQ(formatDateTime(makeLocalTime(2025, 3, 5, 9, 5)), "5 Mar 2025, 09:05");
  EXPECT_EQ(formatDateTime(makeLocalTime(2026, 1, 1)), "1 Jan 2026, 00:00");
}

}  // namespace
}  // namespace varnel
