// The simdjson view of a JSON value. Kept apart from "model/json.h" because simdjson's header is
// large and only the load path and the record readers need it.
#pragma once

#include <simdjson.h>

#include "model/json.h"

namespace varnel {

// A view of a simdjson DOM element; `absent` stands for a missing key.
class SjView {
 public:
  SjView() = default;
  explicit SjView(simdjson::dom::element e) : e_(e), present_(true) {}
  bool present() const { return present_; }
  bool isNull() const { return !present_ || e_.is_null(); }
  bool isString() const { return present_ && e_.is_string(); }
  bool isBool() const { return present_ && e_.is_bool(); }
  bool isNumber() const { return present_ && e_.is_number(); }
  bool isInteger() const { return present_ && (e_.is_int64() || e_.is_uint64()); }
  bool isObject() const { return present_ && e_.is_object(); }
  bool isArray() const { return present_ && e_.is_array(); }
  std::string_view str() const { return e_.get_string().value_unsafe(); }
  bool boolean() const { return e_.get_bool().value_unsafe(); }
  bool isBigUnsigned() const { return !e_.is_int64() && e_.is_uint64(); }
  int64_t i64() const { return e_.get_int64().value_unsafe(); }
  uint64_t u64() const { return e_.get_uint64().value_unsafe(); }
  double dbl() const {
    if (e_.is_int64()) return static_cast<double>(e_.get_int64().value_unsafe());
    if (e_.is_uint64()) return static_cast<double>(e_.get_uint64().value_unsafe());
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
  bool present_ = false;
};

}  // namespace varnel
