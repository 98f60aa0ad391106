// Small text helpers shared by the import readers and the CSV writer. All texts are UTF-8
// std::strings; nothing here depends on the C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/utf8.h"

namespace varnel {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes read as UTF-8, every malformed sequence replaced by U+FFFD (one replacement per
// maximal ill-formed subpart, as browsers do). The result is always valid UTF-8.
std::string decodeUtf8Lenient(std::string_view bytes);

// True for the Unicode white-space characters that trimming removes: tab to carriage return,
// space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
bool isWhiteSpaceCodePoint(char32_t c);

// True when the text is empty or made only of white space.
bool isBlankText(std::string_view text);

// The text without its leading and trailing white space.
std::string_view trimText(std::string_view text);

// True when the whole text has the form of a decimal number: an optional sign, digits with an
// optional fraction (at least one digit in all), and an optional exponent ("e" or "E", an optional
// sign, digits). No white space, no "inf" or "nan", no hexadecimal.
bool isDecimalNumberText(std::string_view text);

// The text read as a real number when it has the decimal form above and its value is finite.
// "1e400" (out of range), "inf" and "nan" are unreadable: a non-finite value is never data.
std::optional<double> readDecimalReal(std::string_view text);

// The text without its thousands grouping commas, when every comma in it stands as one: in the
// whole part of a number, after a first group of one to three digits that does not start with 0
// and before each further group of exactly three digits ("1,234.50", "-12,345", "1,234,567").
// None when any comma stands elsewhere ("2,49", "1,2345", "0,500", ",5", "1,234,5"): such a comma
// is a decimal comma or a typing slip, and dropping it would make the number 100 or 1000 times
// too large. A text without a comma is given back as it is.
std::optional<std::string> withoutGroupingCommas(std::string_view text);

// readDecimalReal of the text without its grouping commas; none when a comma stands elsewhere.
std::optional<double> readGroupedReal(std::string_view text);

// The text read as a whole number: an optional sign and decimal digits, inside the int64 range.
std::optional<int64_t> readInteger(std::string_view text);

}  // namespace varnel
