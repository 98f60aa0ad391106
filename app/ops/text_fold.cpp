#include "ops/text_fold.h"

#include <utf8proc.h>

#include <algorithm>

#include "io/text_util.h"

namespace varnel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

inline char asciiLower(unsigned char c) {
  return static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
}

// A code point's place in UTF-16 code-unit order: code points up to U+DFFF and above U+FFFF keep
// their order (a surrogate pair orders like its code point), U+E000..U+FFFF move above them all.
inline uint32_t utf16OrderKey(char32_t cp) {
  return (cp >= 0xE000 && cp <= 0xFFFF) ? static_cast<uint32_t>(cp) + 0x110000u
                                         : static_cast<uint32_t>(cp);
}

// A byte's place when two well-formed UTF-8 texts first differ at it. The lead bytes EE and EF
// start exactly U+E000..U+FFFF and move above the four-byte leads F0..F4; every other byte keeps
// its value (continuation bytes only ever meet continuation bytes there).
inline uint32_t utf16OrderByte(unsigned char b) { return (b == 0xEE || b == 0xEF) ? b + 0x10u : b; }

}  // namespace

// Malformed sequences read the way the import's lenient decoder reads them.
size_t readCodePoint(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t value;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    cp = kReplacement;
    return 1;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      cp = kReplacement;
      return k;
    }
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < lo || b > hi) {
      cp = kReplacement;
      return k;
    }
    lo = 0x80;
    hi = 0xBF;
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  return need + 1;
}

char32_t lowerCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(asciiLower(static_cast<unsigned char>(cp)));
  if (cp > 0x10FFFF) return cp;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

void appendLowerText(std::string& out, std::string_view text) {
  // Most catalogue text is ASCII: make room for the whole text and lower it byte by byte until
  // the first byte above ASCII, if any; from there on, code point by code point.
  const size_t n = text.size();
  const size_t at = out.size();
  out.resize(at + n);
  char* dst = out.data() + at;
  const char* src = text.data();
  size_t i = 0;
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(src[i]);
    if (c >= 0x80) break;
    dst[i] = asciiLower(c);
  }
  if (i == n) return;
  out.resize(at + i);
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(asciiLower(b));
      ++i;
      continue;
    }
    char32_t cp;
    i += readCodePoint(text, i, cp);
    appendUtf8(out, lowerCodePoint(cp));
  }
}

std::string lowerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendLowerText(out, text);
  return out;
}

std::string lowerQuery(std::string_view text) { return lowerText(trimText(text)); }

int compareCodeUnits(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const auto [pa, pb] = std::mismatch(a.data(), a.data() + n, b.data());
  if (pa == a.data() + n) {
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
  }
  const uint32_t x = utf16OrderByte(static_cast<unsigned char>(*pa));
  const uint32_t y = utf16OrderByte(static_cast<unsigned char>(*pb));
  return x < y ? -1 : 1;
}

int compareLowerText(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      const auto la = static_cast<unsigned char>(asciiLower(ca));
      const auto lb = static_cast<unsigned char>(asciiLower(cb));
      if (la != lb) return la < lb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    char32_t x, y;
    i += readCodePoint(a, i, x);
    j += readCodePoint(b, j, y);
    const uint32_t kx = utf16OrderKey(lowerCodePoint(x));
    const uint32_t ky = utf16OrderKey(lowerCodePoint(y));
    if (kx != ky) return kx < ky ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

uint64_t codeUnitOrderPrefix(std::string_view lowered) {
  // The moved lead bytes EE/EF become FE/FF, values that never occur in UTF-8, so each byte's
  // place still fits in eight bits. A short text is padded with zero bytes: a key can then equal
  // that of a text with a real NUL there, which the full comparison settles.
  uint64_t key = 0;
  const size_t n = std::min<size_t>(lowered.size(), 8);
  for (size_t k = 0; k < 8; ++k) {
    uint64_t byte = 0;
    if (k < n) byte = utf16OrderByte(static_cast<unsigned char>(lowered[k]));
    key = (key << 8) | byte;
  }
  return key;
}

}  // namespace varnel
