#include "model/record_scan.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <simdjson.h>

#include "model/json.h"
#include "model/local_time.h"
#include "model/utf8.h"

namespace varnel {
namespace {

// Thrown where the text is not one this reader takes: the document is then left to the general
// road, which decides what it holds (or that it is damaged).
struct GiveUp {};

[[noreturn, gnu::cold, gnu::noinline]] void giveUp() { throw GiveUp{}; }

// Deeper values under a key the records do not have are left to the general road.
constexpr int kMaxSkipDepth = 32;

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

class TextScanner {
 public:
  explicit TextScanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // The first character of the next token ('\0' at the end of the text, which no token starts with).
  char peek() {
    while (p_ < end_ && isBlank(*p_)) ++p_;
    return p_ < end_ ? *p_ : '\0';
  }
  void expect(char c) {
    if (peek() != c) giveUp();
    ++p_;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }
  bool atEnd() { return peek() == '\0' && p_ == end_; }

  // The key at the next token, as its index in `keys` (-1 for a key not among them), with the colon
  // after it passed. Records as written list their keys in the order of `keys`, so the key after
  // the one found last is tried first, as a whole.
  template <size_t N> int key(const std::array<std::string_view, N>& keys, size_t& next) {
    if (peek() != '"') giveUp();
    const std::string_view expected = keys[next];
    if (static_cast<size_t>(end_ - p_) > expected.size() + 1 && p_[expected.size() + 1] == '"' &&
        sameJsonKey(std::string_view(p_ + 1, expected.size()), expected)) {
      p_ += expected.size() + 2;
      const int found = static_cast<int>(next);
      next = next + 1 < N ? next + 1 : 0;
      expect(':');
      return found;
    }
    const std::string_view text = string();
    expect(':');
    for (size_t i = 0; i < N; ++i) {
      if (sameJsonKey(keys[i], text)) {
        next = i + 1 < N ? i + 1 : 0;
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  // A text value, or null as "".
  void text(std::string& out) {
    const char c = peek();
    if (c == '"') {
      const std::string_view value = string();
      out.assign(value.data(), value.size());
    } else if (c == 'n') {
      null();
      out.clear();
    } else {
      giveUp();
    }
  }
  void optionalText(std::optional<std::string>& out) {
    if (peek() == 'n') {
      null();
      out.reset();
      return;
    }
    if (!out) out.emplace();
    text(*out);
  }
  // Whether the value is the text `word` (null reads as "").
  bool textIs(std::string_view word) {
    const char c = peek();
    if (c == '"') return string() == word;
    if (c != 'n') giveUp();
    null();
    return word.empty();
  }
  // A time; null, and a text that is not a time, read as the epoch.
  LocalTime time() {
    const char c = peek();
    if (c == '"') {
      if (const auto t = parseTimeOrNull(string())) return *t;
      return epochLocal();
    }
    if (c != 'n') giveUp();
    null();
    return epochLocal();
  }
  // An integer (null reads as 0, a real is cut toward zero). An integer of more than 18 digits is
  // left to the general road.
  int64_t integer() {
    const char c = peek();
    if (c == 'n') {
      null();
      return 0;
    }
    const Number n = number();
    return n.real ? truncateToInt64(n.value) : n.whole;
  }
  // A number as a real (null reads as 0). The value is the correctly rounded one, as the general
  // road gives; a number that cannot be converted exactly here is left to it.
  double real() {
    const char c = peek();
    if (c == 'n') {
      null();
      return 0.0;
    }
    const Number n = number();
    if (!n.real) return static_cast<double>(n.whole);
    return n.value;
  }
  // Any value, checked and passed over (for keys that the records do not have).
  void skipValue(int depth) {
    if (depth > kMaxSkipDepth) giveUp();
    const char c = peek();
    switch (c) {
      case '"': string(); return;
      case 'n': null(); return;
      case 't': word("true"); return;
      case 'f': word("false"); return;
      case '[':
        ++p_;
        if (take(']')) return;
        do skipValue(depth + 1);
        while (take(','));
        expect(']');
        return;
      case '{':
        ++p_;
        if (take('}')) return;
        do {
          if (peek() != '"') giveUp();
          string();
          expect(':');
          skipValue(depth + 1);
        } while (take(','));
        expect('}');
        return;
      default:
        if (c == '-' || isDigit(c)) {
          number();
          return;
        }
        giveUp();
    }
  }
  void null() { word("null"); }
  // The text at the next token, which the caller has seen to open a string.
  std::string_view stringValue() { return string(); }

 private:
  struct Number {
    bool real = false;
    int64_t whole = 0;
    double value = 0;
  };

  void word(std::string_view w) {
    if (static_cast<size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0) giveUp();
    p_ += w.size();
  }

  // A string, p_ on its opening quote. Its bytes are checked to be UTF-8 when any is not ASCII; a
  // control character in it (which JSON does not allow unescaped) gives up.
  [[gnu::always_inline]] std::string_view string() {
    const char* start = ++p_;
    bool ascii = true;
#if defined(__SSE2__)
    while (end_ - p_ >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      const __m128i special = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
          _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F)));
      const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(special));
      const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
      if (stops == 0) {
        ascii = ascii && high == 0;
        p_ += 16;
        continue;
      }
      const int at = __builtin_ctz(stops);
      ascii = ascii && (high & ((1u << at) - 1)) == 0;
      p_ += at;
      return endOfString(start, ascii);
    }
#endif
    while (p_ < end_) {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20) return endOfString(start, ascii);
      ascii = ascii && c < 0x80;
      ++p_;
    }
    giveUp();
  }
  [[gnu::always_inline]] std::string_view endOfString(const char* start, bool ascii) {
    if (*p_ == '\\') return escapedString(start, ascii);
    if (*p_ != '"') giveUp();  // a control character
    const std::string_view value(start, static_cast<size_t>(p_ - start));
    ++p_;
    if (!ascii) checkUtf8(value);
    return value;
  }
  // The rest of a string that holds an escape, p_ on its first backslash: the text is put together
  // in `unescaped_`, which holds it until the next string is read.
  [[gnu::noinline]] std::string_view escapedString(const char* start, bool ascii) {
    unescaped_.assign(start, static_cast<size_t>(p_ - start));
    if (!ascii) checkUtf8(unescaped_);
    const char* plain = p_;  // the start of the unescaped bytes not yet checked and copied
    auto takePlain = [&] {
      const std::string_view bytes(plain, static_cast<size_t>(p_ - plain));
      checkUtf8(bytes);
      unescaped_.append(bytes);
    };
    while (p_ < end_) {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        takePlain();
        ++p_;
        return unescaped_;
      }
      if (c < 0x20) giveUp();
      if (c != '\\') {
        ++p_;
        continue;
      }
      takePlain();
      if (end_ - p_ < 2) giveUp();
      const char e = p_[1];
      p_ += 2;
      switch (e) {
        case '"': unescaped_.push_back('"'); break;
        case '\\': unescaped_.push_back('\\'); break;
        case '/': unescaped_.push_back('/'); break;
        case 'b': unescaped_.push_back('\b'); break;
        case 'f': unescaped_.push_back('\f'); break;
        case 'n': unescaped_.push_back('\n'); break;
        case 'r': unescaped_.push_back('\r'); break;
        case 't': unescaped_.push_back('\t'); break;
        case 'u': appendUtf8(unescaped_, escapedCodePoint()); break;
        default: giveUp();
      }
      plain = p_;
    }
    giveUp();
  }
  // The character of a \u escape, p_ on its first hex digit: a pair of escaped UTF-16 surrogates
  // stands for one character beyond the first 65,536. A surrogate that is not of such a pair is
  // left to the general road.
  uint32_t escapedCodePoint() {
    const uint32_t first = hexQuad();
    if (first < 0xD800 || first > 0xDFFF) return first;
    if (first > 0xDBFF || end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') giveUp();
    p_ += 2;
    const uint32_t second = hexQuad();
    if (second < 0xDC00 || second > 0xDFFF) giveUp();
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }
  // The four hex digits of a \u escape, p_ on the first.
  uint32_t hexQuad() {
    if (end_ - p_ < 4) giveUp();
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = *p_++;
      uint32_t digit;
      if (h >= '0' && h <= '9') digit = static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') digit = static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') digit = static_cast<uint32_t>(h - 'A' + 10);
      else giveUp();
      value = value * 16 + digit;
    }
    return value;
  }

  [[gnu::noinline]] static void checkUtf8(std::string_view value) {
    if (!simdjson::validate_utf8(value.data(), value.size())) giveUp();
  }

  // A number by JSON's grammar, p_ on its first character.
  [[gnu::always_inline]] Number number() {
    const char* start = p_;
    const char* q = p_;
    const bool negative = q < end_ && *q == '-';
    if (negative) ++q;
    const char* digits = q;
    uint64_t mantissa = 0;
    while (q < end_ && isDigit(*q)) mantissa = mantissa * 10 + static_cast<uint64_t>(*q++ - '0');
    const size_t wholeDigits = static_cast<size_t>(q - digits);
    if (wholeDigits == 0 || (digits[0] == '0' && wholeDigits > 1)) giveUp();
    Number n;
    size_t fractionDigits = 0;
    bool exponent = false;
    if (q < end_ && *q == '.') {
      ++q;
      const char* fraction = q;
      while (q < end_ && isDigit(*q)) mantissa = mantissa * 10 + static_cast<uint64_t>(*q++ - '0');
      fractionDigits = static_cast<size_t>(q - fraction);
      if (fractionDigits == 0) giveUp();
      n.real = true;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      ++q;
      if (q < end_ && (*q == '+' || *q == '-')) ++q;
      const char* power = q;
      while (q < end_ && isDigit(*q)) ++q;
      if (q == power) giveUp();
      exponent = true;
      n.real = true;
    }
    p_ = q;
    if (!n.real) {
      if (wholeDigits > 18) giveUp();
      n.whole = negative ? -static_cast<int64_t>(mantissa) : static_cast<int64_t>(mantissa);
      return n;
    }
    if (!exponent && wholeDigits + fractionDigits <= 15) {
      // Both the digits as a whole number (below 2^53) and the power of ten are exact doubles,
      // so one division gives the correctly rounded value.
      const double value = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
      n.value = negative ? -value : value;
      return n;
    }
    n.value = convertReal(start, q);
    return n;
  }
  [[gnu::noinline]] static double convertReal(const char* from, const char* to) {
    double value = 0;
    const auto [end, error] = std::from_chars(from, to, value);
    // A real beyond the range of doubles is refused by the parser.
    if (error != std::errc() || end != to || !std::isfinite(value)) giveUp();
    return value;
  }

  const char* p_;
  const char* end_;
  std::string unescaped_;
};

// Reads the fields of an object in one pass: `field(k)` for the k-th of `keys` when it is met
// (the scanner then on its value), `absent(k)` afterwards for each that was not. A repeated key is
// left to the general road (the later value wins there).
template <size_t N, class Field, class Absent>
void readObject(TextScanner& in, const std::array<std::string_view, N>& keys, Field&& field, Absent&& absent) {
  static_assert(N < 32);
  in.expect('{');
  uint32_t seen = 0;
  size_t next = 0;
  if (!in.take('}')) {
    do {
      const int k = in.key(keys, next);
      if (k < 0) {
        in.skipValue(0);
        continue;
      }
      if (seen & (1u << k)) giveUp();
      seen |= 1u << k;
      field(k);
    } while (in.take(','));
    in.expect('}');
  }
  constexpr uint32_t all = (1u << N) - 1;
  if (seen != all)
    for (size_t k = 0; k < N; ++k)
      if (!(seen & (1u << k))) absent(static_cast<int>(k));
}

// Reads an array of objects (null reads as none) into `out`, each element with `one`. The elements
// are gathered in `scratch` first, so that `out` is made once at its size. `one` sets every field
// of the element it is given, so an element of `scratch` is used again as it is.
template <class T, class One> void readList(TextScanner& in, std::vector<T>& out, std::vector<T>& scratch, One&& one) {
  if (in.peek() == 'n') {
    in.null();
    return;
  }
  in.expect('[');
  if (in.take(']')) return;
  size_t count = 0;
  do {
    if (count == scratch.size()) scratch.emplace_back();
    one(in, scratch[count++]);
  } while (in.take(','));
  in.expect(']');
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(std::move(scratch[i]));
}

constexpr std::array<std::string_view, 12> kLineKeys{"productId", "name", "sku", "unit", "qty", "unitPrice",
                                                     "unitCost", "taxRate", "gross", "discount", "tax", "total"};

void readLine(TextScanner& in, SaleLine& l) {
  auto field = [&](int k) {
    switch (k) {
      case 0: in.text(l.productId); break;
      case 1: in.text(l.name); break;
      case 2: in.text(l.sku); break;
      case 3: in.text(l.unit); break;
      case 4: l.qty = in.real(); break;
      case 5: l.unitPrice = in.integer(); break;
      case 6: l.unitCost = in.integer(); break;
      case 7: l.taxRate = in.real(); break;
      case 8: l.gross = in.integer(); break;
      case 9: l.discount = in.integer(); break;
      case 10: l.tax = in.integer(); break;
      default: l.total = in.integer(); break;
    }
  };
  auto absent = [&](int k) {
    switch (k) {
      case 0: l.productId.clear(); break;
      case 1: l.name.clear(); break;
      case 2: l.sku.clear(); break;
      case 3: l.unit.clear(); break;
      case 4: l.qty = 0; break;
      case 5: l.unitPrice = 0; break;
      case 6: l.unitCost = 0; break;
      case 7: l.taxRate = 0; break;
      case 8: l.gross = 0; break;
      case 9: l.discount = 0; break;
      case 10: l.tax = 0; break;
      default: l.total = 0; break;
    }
  };
  readObject(in, kLineKeys, field, absent);
  if (l.unit.empty()) l.unit = "pc";
}

constexpr std::array<std::string_view, 2> kPaymentKeys{"method", "amount"};

// A method that is not text, or not one of the names, reads as "other".
PayMethod payMethodOf(TextScanner& in) {
  if (in.peek() == '"') return payMethodFromName(in.stringValue()).value_or(PayMethod::other);
  in.skipValue(0);
  return PayMethod::other;
}

void readPayment(TextScanner& in, Payment& p) {
  readObject(
      in, kPaymentKeys,
      [&](int k) {
        if (k == 0) p.method = payMethodOf(in);
        else p.amount = in.integer();
      },
      [&](int k) {
        if (k == 0) p.method = PayMethod::other;
        else p.amount = 0;
      });
}

constexpr std::array<std::string_view, 13> kSaleKeys{"id",           "number",  "kind",     "time", "lines",
                                                     "payments",     "change",  "customerId",
                                                     "customerName", "cashier", "refundOf", "note", "taxMode"};

struct SaleScratch {
  std::vector<SaleLine> lines;
  std::vector<Payment> payments;
};

void readSale(TextScanner& in, Sale& s, SaleScratch& scratch) {
  auto field = [&](int k) {
    switch (k) {
      case 0: in.text(s.id); break;
      case 1: in.text(s.number); break;
      case 2: s.kind = in.textIs("refund") ? SaleKind::refund : SaleKind::sale; break;
      case 3: s.time = in.time(); break;
      case 4: readList(in, s.lines, scratch.lines, readLine); break;
      case 5: readList(in, s.payments, scratch.payments, readPayment); break;
      case 6: s.change = in.integer(); break;
      case 7: in.optionalText(s.customerId); break;
      case 8: in.text(s.customerName); break;
      case 9: in.text(s.cashier); break;
      case 10: in.optionalText(s.refundOf); break;
      case 11: in.text(s.note); break;
      default: s.taxMode = in.textIs("inclusive") ? TaxMode::inclusive : TaxMode::exclusive; break;
    }
  };
  auto absent = [&](int k) {
    switch (k) {
      case 0: s.id.clear(); break;
      case 1: s.number.clear(); break;
      case 2: s.kind = SaleKind::sale; break;
      case 3: s.time = epochLocal(); break;
      case 4: s.lines.clear(); break;
      case 5: s.payments.clear(); break;
      case 6: s.change = 0; break;
      case 7: s.customerId.reset(); break;
      case 8: s.customerName.clear(); break;
      case 9: s.cashier.clear(); break;
      case 10: s.refundOf.reset(); break;
      case 11: s.note.clear(); break;
      default: s.taxMode = TaxMode::exclusive; break;
    }
  };
  readObject(in, kSaleKeys, field, absent);
}

constexpr std::array<std::string_view, 8> kMoveKeys{"productId", "productName", "delta", "reason",
                                                    "time",      "ref",         "note",  "unitCost"};

// A reason that is not text, or not one of the names, reads as an adjustment.
MoveReason moveReasonOf(TextScanner& in) {
  if (in.peek() == '"') return moveReasonFromName(in.stringValue()).value_or(MoveReason::adjust);
  in.skipValue(0);
  return MoveReason::adjust;
}

void readMove(TextScanner& in, StockMove& m) {
  auto field = [&](int k) {
    switch (k) {
      case 0: in.text(m.productId); break;
      case 1: in.text(m.productName); break;
      case 2: m.delta = in.real(); break;
      case 3: m.reason = moveReasonOf(in); break;
      case 4: m.time = in.time(); break;
      case 5: in.text(m.ref); break;
      case 6: in.text(m.note); break;
      default: m.unitCost = in.integer(); break;
    }
  };
  auto absent = [&](int k) {
    switch (k) {
      case 0: m.productId.clear(); break;
      case 1: m.productName.clear(); break;
      case 2: m.delta = 0; break;
      case 3: m.reason = MoveReason::adjust; break;
      case 4: m.time = epochLocal(); break;
      case 5: m.ref.clear(); break;
      case 6: m.note.clear(); break;
      default: m.unitCost = 0; break;
    }
  };
  readObject(in, kMoveKeys, field, absent);
}

// The root array, each element read into a record appended to `into`; on giving up, `into` is
// cut back to where it was.
template <class Record, class One> bool scanList(std::string_view text, std::vector<Record>& into, One&& one) {
  const size_t before = into.size();
  try {
    TextScanner in(text);
    in.expect('[');
    if (!in.take(']')) {
      do one(in, into.emplace_back());
      while (in.take(','));
      in.expect(']');
    }
    if (!in.atEnd()) giveUp();
    return true;
  } catch (const GiveUp&) {
    into.erase(into.begin() + static_cast<std::ptrdiff_t>(before), into.end());
    return false;
  }
}

}  // namespace

bool scanSaleList(std::string_view text, std::vector<Sale>& into) {
  SaleScratch scratch;
  return scanList(text, into, [&](TextScanner& in, Sale& s) { readSale(in, s, scratch); });
}

bool scanMoveList(std::string_view text, std::vector<StockMove>& into) { return scanList(text, into, readMove); }

}  // namespace varnel
