// JSON as the shop's documents use it: one value type that keeps the order of object keys and
// tells integers from reals (nlohmann's ordered_json), a fast read path over simdjson for the big
// documents, and the lenient field readers that every record reader is built on.
//
// Record readers are written once as templates over a small "view" of a JSON value, so the
// start-up load (simdjson, "model/json_fast.h") and everything else (ordered_json) read a record by
// the same rules.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace varnel {

using Json = nlohmann::ordered_json;

// A document whose content has the wrong shape where the reader is strict (a mistyped currency or
// held-cart field, a non-object element in a record list, a day list that is not texts). It fails
// the whole load that met it.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Nesting deeper than this is refused before any parser sees the text: deep nesting is never
// produced by the app and would only exhaust the stack of recursive code further on.
inline constexpr int kMaxJsonDepth = 256;

// True when no array or object in the text nests deeper than `maxDepth` (strings are skipped).
bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// Parses JSON text into an ordered value; none for text that is not JSON, nests too deeply or is
// not valid UTF-8.
std::optional<Json> parseJson(std::string_view text);

// Compact JSON text of a value (no blanks), invalid UTF-8 replaced rather than thrown on.
std::string dumpJson(const Json& value);

// Appends the shortest text that reads back as the same double, with ".0" on whole values
// (5 -> "5.0"). Non-finite values are written as 0.0: they must never reach a document.
void appendJsonDouble(std::string& out, double value);
void appendJsonInt(std::string& out, int64_t value);
// Appends a JSON string literal; control characters escaped, invalid UTF-8 replaced by U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

// ---- Views -------------------------------------------------------------------------------

// A view of an ordered_json value; a null pointer stands for an absent key (read like null).
class NjView {
 public:
  NjView() = default;
  explicit NjView(const Json* v) : v_(v) {}
  bool present() const { return v_ != nullptr; }
  bool isNull() const { return !v_ || v_->is_null(); }
  bool isString() const { return v_ && v_->is_string(); }
  bool isBool() const { return v_ && v_->is_boolean(); }
  bool isNumber() const { return v_ && v_->is_number(); }
  bool isInteger() const { return v_ && v_->is_number_integer(); }
  bool isObject() const { return v_ && v_->is_object(); }
  bool isArray() const { return v_ && v_->is_array(); }
  std::string_view str() const { return v_->get_ref<const std::string&>(); }
  bool boolean() const { return v_->get<bool>(); }
  // Integers: is it unsigned beyond int64's range?
  bool isBigUnsigned() const { return v_->is_number_unsigned() && v_->get<uint64_t>() > INT64_MAX; }
  int64_t i64() const { return v_->get<int64_t>(); }
  uint64_t u64() const { return v_->get<uint64_t>(); }
  double dbl() const { return v_->get<double>(); }
  std::string dump() const { return dumpJson(*v_); }
  template <class F> void forEachField(F&& f) const {
    for (auto it = v_->begin(); it != v_->end(); ++it) f(std::string_view(it.key()), NjView(&*it));
  }
  template <class F> void forEachElement(F&& f) const {
    for (const auto& e : *v_) f(NjView(&e));
  }
  // The number of elements of an array (0 for anything else).
  size_t arraySize() const { return isArray() ? v_->size() : 0; }

 private:
  const Json* v_ = nullptr;
};

// A view of a simdjson DOM element, for the fast load path: see "model/json_fast.h".
class SjView;

// ---- Lenient field readers ---------------------------------------------------------------

// Texts of numbers as the readers and the writer give them: 5 -> "5", 2.5 -> "2.5", 5.0 -> "5.0".
std::string jsonDoubleText(double value);
std::string jsonIntText(int64_t value);
std::string jsonUIntText(uint64_t value);

// A whole number with optional sign and surrounding white space; none otherwise or on overflow.
std::optional<int64_t> parseWholeNumber(std::string_view text);
// A decimal number (sign, fraction, exponent; white space around ignored); none when it is not a
// number or not finite.
std::optional<double> parseDecimalNumber(std::string_view text);

// A real truncated toward zero, saturating at the ends of the int64 range (0 for NaN).
int64_t truncateToInt64(double value);

// A text as is; null gives ""; any other value its text form.
template <class V> std::string readJsonString(const V& v) {
  if (v.isString()) return std::string(v.str());
  if (v.isNull()) return std::string();
  if (v.isBool()) return v.boolean() ? "true" : "false";
  if (v.isInteger()) return v.isBigUnsigned() ? jsonUIntText(v.u64()) : jsonIntText(v.i64());
  if (v.isNumber()) return jsonDoubleText(v.dbl());
  return v.dump();
}

// The same text as readJsonString, written over `out`: a record read in place keeps the string it
// has, with no text made and moved for each field.
template <class V> void readJsonStringInto(const V& v, std::string& out) {
  if (v.isString()) out.assign(v.str());
  else if (v.isNull()) out.clear();
  else out = readJsonString(v);
}

// Whether readJsonString would give `text`, without making the string for a text value.
template <class V> bool jsonStringIs(const V& v, std::string_view text) {
  if (v.isString()) return v.str() == text;
  return readJsonString(v) == text;
}

// A number truncated toward zero; anything else through its text as a whole number, else 0.
template <class V> int64_t readJsonInt(const V& v) {
  if (v.isInteger() && !v.isBigUnsigned()) return v.i64();
  if (v.isNumber()) return truncateToInt64(v.dbl());
  if (v.isString()) return parseWholeNumber(v.str()).value_or(0);
  if (v.isNull()) return 0;
  return parseWholeNumber(readJsonString(v)).value_or(0);
}

// A number as a real; anything else through its text as a decimal number, else 0.
template <class V> double readJsonDouble(const V& v) {
  if (v.isNumber()) return v.dbl();
  if (v.isString()) return parseDecimalNumber(v.str()).value_or(0.0);
  if (v.isNull()) return 0.0;
  return parseDecimalNumber(readJsonString(v)).value_or(0.0);
}

// The elements of an array, each of which must be an object; any other value gives no elements.
template <class V, class F> void decodeMapList(const V& v, F&& each) {
  if (!v.isArray()) return;
  v.forEachElement([&](const V& e) {
    if (!e.isObject()) throw ReadError("list element is not an object");
    each(e);
  });
}

// Room for the elements of an array about to be read into `items`. The count is a hint only: it
// is capped, so that a damaged document (a long array of numbers, say) cannot reserve more memory
// than reading it would take.
template <class V, class T> void reserveForArray(std::vector<T>& items, const V& array, size_t cap = 1 << 16) {
  const size_t n = array.arraySize();
  items.reserve(items.size() + (n < cap ? n : cap));
}

// Key names compared without a call to memcmp: keys are short, and a record's keys are compared
// for every field of every record read. Texts of 4 to 16 bytes are compared as two (overlapping)
// words each.
inline bool sameJsonKey(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  auto word8 = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  auto word4 = [](const char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n >= 8 && n <= 16) return word8(x) == word8(y) && word8(x + n - 8) == word8(y + n - 8);
  if (n >= 4 && n < 8) return word4(x) == word4(y) && word4(x + n - 4) == word4(y + n - 4);
  if (n < 4) {
    for (size_t i = 0; i < n; ++i)
      if (x[i] != y[i]) return false;
    return true;
  }
  return std::memcmp(x, y, n) == 0;
}

// Looks the named keys up in one pass over an object's fields; a key not present stays absent.
// When a key appears twice the later value wins, as it does when the text is parsed into a map.
template <class V, size_t N>
std::array<V, N> objectFields(const V& obj, const std::array<std::string_view, N>& keys) {
  std::array<V, N> slots{};
  if (!obj.isObject()) return slots;
  // The search starts after the key found last: records written by the app list their keys in
  // the order of `keys`, so each field is found at the first comparison.
  size_t next = 0;
  obj.forEachField([&](std::string_view key, const V& value) {
    for (size_t k = 0; k < N; ++k) {
      size_t i = next + k < N ? next + k : next + k - N;
      if (sameJsonKey(keys[i], key)) {
        slots[i] = value;
        next = i + 1 < N ? i + 1 : 0;
        return;
      }
    }
  });
  return slots;
}

}  // namespace varnel
