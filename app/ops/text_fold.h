// The one rule by which the program searches and orders texts without regard to case.
//
// A text's lower-case form maps every code point through Unicode's simple lower-case mapping
// (one code point to one code point, the same on every machine and in every user-interface
// language): "İ" becomes "i", "ẞ" becomes "ß", "Σ" becomes "σ". Malformed UTF-8 is read
// as U+FFFD, so the result is always well-formed.
//
// Texts are ordered code unit by code unit as they would be in UTF-16, a shorter text first when
// it is the start of the longer one. UTF-8 bytes compare in code-point order, which differs from
// UTF-16 order in one place: U+E000..U+FFFF come after every code point above U+FFFF in UTF-16
// (whose surrogates are D800..DFFF), so those are moved up when two texts are compared.
//
// Every screen that searches or sorts by a name uses these helpers, so that a text is found and
// ordered the same way everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

// Reads the code point that starts at byte `i` of `text` (i < text.size()) into `cp` and gives its
// length in bytes. A malformed sequence reads as U+FFFD and covers its maximal ill-formed part.
size_t readCodePoint(std::string_view text, size_t i, char32_t& cp);

// The lower-case form of one code point.
char32_t lowerCodePoint(char32_t cp);

// Appends the lower-case form of `text` to `out`.
void appendLowerText(std::string& out, std::string_view text);

// The lower-case form of `text`.
std::string lowerText(std::string_view text);

// The lower-case form of `text` without its leading and trailing white space: how a typed query
// is prepared before it is matched.
std::string lowerQuery(std::string_view text);

// Negative, zero or positive as `a` orders before, equal to or after `b` in UTF-16 code-unit
// order. Both are well-formed UTF-8 (as the lower-case forms above are).
int compareCodeUnits(std::string_view a, std::string_view b);

// compareCodeUnits(lowerText(a), lowerText(b)), without building the two lower-case forms.
int compareLowerText(std::string_view a, std::string_view b);

// The first eight bytes of a lower-case form packed so that comparing two keys as integers gives
// the order of compareCodeUnits whenever the keys differ; equal keys need the full comparison.
// Sorting many texts by these first is far cheaper than comparing the texts each time.
uint64_t codeUnitOrderPrefix(std::string_view lowered);

}  // namespace varnel
