// The simdjson view of a JSON value. Kept apart from "model/json.h" because simdjson's header is
// large and only the load path and the record readers need it.
#pragma once

#include <simdjson.h>

#include "model/json.h"

namespace varnel {

// A view of a simdjson DOM element; `absent` stands for a missing key. The element's type is
// read once, when the view is made: record readers ask it several questions per field.
class SjView {
 public:
  using Type = simdjson::dom::element_type;
  SjView() = default;
  explicit SjView(simdjson::dom::element e) : e_(e), type_(e.type()), present_(true) {}
  bool present() const { return present_; }
  bool isNull() const { return !present_ || type_ == Type::NULL_VALUE; }
  bool isString() const { return present_ && type_ == Type::STRING; }
  bool isBool() const { return present_ && type_ == Type::BOOL; }
  bool isNumber() const { return present_ && (type_ == Type::INT64 || type_ == Type::UINT64 || type_ == Type::DOUBLE); }
  bool isInteger() const { return present_ && (type_ == Type::INT64 || type_ == Type::UINT64); }
  bool isObject() const { return present_ && type_ == Type::OBJECT; }
  bool isArray() const { return present_ && type_ == Type::ARRAY; }
  std::string_view str() const { return e_.get_string().value_unsafe(); }
  bool boolean() const { return e_.get_bool().value_unsafe(); }
  // The parser keeps an integer as unsigned only when it is beyond int64's range.
  bool isBigUnsigned() const {
    return type_ == Type::UINT64 && e_.get_uint64().value_unsafe() > static_cast<uint64_t>(INT64_MAX);
  }
  int64_t i64() const {
    return type_ == Type::UINT64 ? static_cast<int64_t>(e_.get_uint64().value_unsafe())
                                 : e_.get_int64().value_unsafe();
  }
  uint64_t u64() const { return e_.get_uint64().value_unsafe(); }
  double dbl() const {
    if (type_ == Type::INT64) return static_cast<double>(e_.get_int64().value_unsafe());
    if (type_ == Type::UINT64) return static_cast<double>(e_.get_uint64().value_unsafe());
    return e_.get_double().value_unsafe();
  }
  std::string dump() const { return simdjson::minify(e_); }
  template <class F> void forEachField(F&& f) const {
    simdjson::dom::object obj;
    if (e_.get_object().get(obj) != simdjson::SUCCESS) return;
    for (auto field : obj) f(field.key, SjView(field.value));
  }
  template <class F> void forEachElement(F&& f) const {
    simdjson::dom::array arr;
    if (e_.get_array().get(arr) != simdjson::SUCCESS) return;
    for (auto e : arr) f(SjView(e));
  }
  // The number of elements of an array (0 for anything else); a size hint only beyond 2^24 - 1,
  // where the parser stops counting.
  size_t arraySize() const {
    simdjson::dom::array arr;
    if (!present_ || e_.get_array().get(arr) != simdjson::SUCCESS) return 0;
    return arr.size();
  }

 private:
  simdjson::dom::element e_;
  Type type_ = Type::NULL_VALUE;
  bool present_ = false;
};

}  // namespace varnel
