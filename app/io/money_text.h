// Money, quantity and date text: every amount, quantity, date and time the user sees or types.
//
// Money is an integer count of minor units of the store currency (cents for USD); the currency
// says how many decimals it has (0 to 3), its symbol and on which side the symbol stands.
// Quantities are reals kept to three decimals. The texts are the same in every language: digits,
// the grouping comma and the decimal point never change, only the month abbreviations of a date
// are translated. Nothing here goes through the C locale, so a user locale with a decimal comma
// never changes what is written or read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/translation.h"
#include "model/local_time.h"
#include "model/records.h"

namespace varnel {

// 10 to the power of the currency's decimals: 1, 10, 100 or 1000 (decimals outside 0..3 count as
// the nearest end).
int64_t currencyFactor(const Currency& currency);

// The largest amount `parseMoney` reads, in minor units of the currency: 1e12 whole units. A cart
// line or sale above it could be shown but never typed back as a payment.
int64_t largestMoneyAmount(const Currency& currency);

// The largest quantity `parseQty` reads.
inline constexpr double kLargestQuantity = 1'000'000.0;

// An amount for display: "$1,234.50", "-$0.05", "12.50 kr", "CHF 12.50". `grouping` puts a comma
// between groups of three whole digits; `symbol` adds the currency symbol (in front without a
// blank when the symbol is one character or contains "$", with a blank otherwise; after the
// amount always with a blank). The minus sign goes in front of everything.
std::string formatMoney(int64_t amount, const Currency& currency, bool grouping = true,
                        bool symbol = true);

// The amount without grouping or symbol ("1234.50"): what amount fields start with, and what
// `parseMoney` reads back.
std::string formatMoneyPlain(int64_t amount, const Currency& currency);

// An amount the user typed, in minor units. Blanks anywhere are ignored, as are the currency's
// symbol and code; a comma is read as a thousands grouping mark where it stands as one ("1,234.50")
// and makes the text unreadable anywhere else ("2,49"), so that a decimal comma never gives an
// amount 100 times too large. In a currency of three decimals a grouping comma needs a point
// beside it ("1,250.000"): "1,250" alone may mean 1.25 and is unreadable. None for text that is
// not a number or whose size is above 1e12 whole units. Negative amounts are read; callers decide
// whether they are allowed.
std::optional<int64_t> parseMoney(std::string_view text, const Currency& currency);

// A quantity for display: whole values without a point ("3"), others to at most three decimals
// without trailing zeros ("1.5", "2.346"). A value that is not finite shows as "0".
std::string formatQty(double qty);

// A quantity the user typed, rounded to three decimals. Every comma is read as a decimal point
// ("1,5" and "1,500" are 1.5), so "1,234.5" is no number. None unless it is a number above 0 and
// at most 1,000,000.
std::optional<double> parseQty(std::string_view text);

// The number in decimal, padded with "0" to at least two characters: 7 -> "07", 12 -> "12".
std::string padTwo(int64_t value);

// "5 Mar 2025": the day, the month's abbreviation through `translate` (English when none is
// given) and the year.
std::string formatDate(LocalTime t, const TranslateFn& translate = {});
std::string formatDate(LocalTime t, const Translator& translator);

// "09:05": hour and minute on the 24-hour clock.
std::string formatTime(LocalTime t);

// "5 Mar 2025, 09:05".
std::string formatDateTime(LocalTime t, const TranslateFn& translate = {});
std::string formatDateTime(LocalTime t, const Translator& translator);

}  // namespace varnel
