#include "io/text_util.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace varnel {

namespace {

// Scans one UTF-8 sequence starting at bytes[i]. Gives the number of bytes of a well-formed
// sequence, or 0 with `bad` set to the length of the maximal ill-formed subpart (at least 1).
struct Utf8Step {
  size_t length;  // bytes of a well-formed sequence, 0 when ill-formed
  size_t bad;     // bytes to replace by one U+FFFD when ill-formed
  char32_t codePoint;
};

Utf8Step scanUtf8(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {1, 0, b0};
  size_t need;
  unsigned char lower = 0x80, upper = 0xBF;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    return {0, 1, 0};
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return {0, k, 0};
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < lower || b > upper) return {0, k, 0};
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {need + 1, 0, cp};
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII, the most of nearly every text, eight bytes at a time.
    while (bytes.size() - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if (word & 0x8080'8080'8080'8080ull) break;
      i += 8;
    }
    if (i == bytes.size()) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    Utf8Step step = scanUtf8(bytes, i);
    if (step.length == 0) return false;
    i += step.length;
  }
  return true;
}

std::string decodeUtf8Lenient(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  size_t i = 0;
  while (i < bytes.size()) {
    Utf8Step step = scanUtf8(bytes, i);
    if (step.length > 0) {
      out.append(bytes.substr(i, step.length));
      i += step.length;
    } else {
      out.append("\xEF\xBF\xBD");
      i += step.bad;
    }
  }
  return out;
}

bool isWhiteSpaceCodePoint(char32_t c) {
  if (c <= 0x7F) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool isBlankText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (!(b == 0x20 || (b >= 0x09 && b <= 0x0D))) return false;
      ++i;
      continue;
    }
    Utf8Step step = scanUtf8(text, i);
    if (step.length == 0 || !isWhiteSpaceCodePoint(step.codePoint)) return false;
    i += step.length;
  }
  return true;
}

std::string_view trimText(std::string_view text) {
  // Leading white space, one code point at a time.
  size_t start = 0;
  while (start < text.size()) {
    Utf8Step step = scanUtf8(text, start);
    if (step.length == 0 || !isWhiteSpaceCodePoint(step.codePoint)) break;
    start += step.length;
  }
  // Trailing white space: step back to the start of each code point.
  size_t end = text.size();
  while (end > start) {
    size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 &&
           end - begin < 4) {
      --begin;
    }
    Utf8Step step = scanUtf8(text, begin);
    if (step.length != end - begin || !isWhiteSpaceCodePoint(step.codePoint)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

bool isDecimalNumberText(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == t.size();
}

std::optional<double> readDecimalReal(std::string_view text) {
  if (!isDecimalNumberText(text)) return std::nullopt;
  // from_chars takes no leading "+"; the grammar above has already been checked.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::general);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> withoutGroupingCommas(std::string_view text) {
  const size_t firstComma = text.find(',');
  if (firstComma == std::string_view::npos) return std::string(text);
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::string out(text.substr(0, i));
  // The whole part: digits and commas up to the point, the exponent or the end.
  size_t group = 0;        // digits in the group being read
  bool firstGroup = true;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (firstGroup && group == 0 && c == '0') return std::nullopt;  // "0,500" is a decimal comma
      if (++group > 3) return std::nullopt;
      out.push_back(c);
    } else if (c == ',') {
      if (group == 0 || (!firstGroup && group != 3)) return std::nullopt;
      firstGroup = false;
      group = 0;
    } else {
      break;
    }
  }
  // A comma that is not in the whole part, or a last group that is not three digits long.
  if (firstComma >= i || group != 3) return std::nullopt;
  const std::string_view rest = text.substr(i);
  if (rest.find(',') != std::string_view::npos) return std::nullopt;
  out.append(rest);
  return out;
}

std::optional<double> readGroupedReal(std::string_view text) {
  const std::optional<std::string> plain = withoutGroupingCommas(text);
  if (!plain) return std::nullopt;
  return readDecimalReal(*plain);
}

std::optional<int64_t> readInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse the magnitude unsigned so that INT64_MIN reads as well.
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

}  // namespace varnel
