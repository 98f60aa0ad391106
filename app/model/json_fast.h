// The simdjson view of a JSON value. Kept apart from "model/json.h" because simdjson's header is
// large and only the load path and the record readers need it.
#pragma once

#include <bit>
#include <cstring>

#include <simdjson.h>

#include "model/json.h"

namespace varnel {

// A view of a simdjson DOM element; `absent` stands for a missing key.
//
// The view reads the parser's tape itself (through simdjson's own tape reference, which a DOM
// element is made of): the element's accessors check the value's type again on every call and are
// not inlined, which a load of a hundred thousand records pays for on every field. The tag of the
// value is read once, when the view is made; record readers ask it several questions per field,
// and only ask for a number or a text after checking that it is one.
class SjView {
 public:
  using Ref = simdjson::internal::tape_ref;
  static_assert(sizeof(Ref) == sizeof(simdjson::dom::element));

  SjView() = default;
  explicit SjView(simdjson::dom::element e) : SjView(std::bit_cast<Ref>(e)) {}
  explicit SjView(const Ref& ref)
      : doc_(ref.doc), index_(static_cast<uint32_t>(ref.json_index)), tag_(static_cast<char>(ref.tape_ref_type())) {}
  // Copied member by member: readers copy the view of each field they look up, right after it
  // was made, and a copy in one wide load would wait for the separate stores that made it.
  SjView(const SjView& o) noexcept : doc_(o.doc_), index_(o.index_), tag_(o.tag_) {}
  SjView& operator=(const SjView& o) noexcept {
    doc_ = o.doc_;
    index_ = o.index_;
    tag_ = o.tag_;
    return *this;
  }

  bool present() const { return tag_ != kAbsent; }
  bool isNull() const { return tag_ == kAbsent || tag_ == 'n'; }
  bool isString() const { return tag_ == '"'; }
  bool isBool() const { return tag_ == 't' || tag_ == 'f'; }
  bool isNumber() const { return tag_ == 'l' || tag_ == 'u' || tag_ == 'd'; }
  bool isInteger() const { return tag_ == 'l' || tag_ == 'u'; }
  bool isObject() const { return tag_ == '{'; }
  bool isArray() const { return tag_ == '['; }
  std::string_view str() const {
    // A text is stored as its length (32 bits) and its bytes in the parser's string buffer.
    const uint8_t* at = doc_->string_buf.get() + ref().tape_value();
    uint32_t length;
    std::memcpy(&length, at, sizeof length);
    return {reinterpret_cast<const char*>(at + sizeof length), length};
  }
  bool boolean() const { return tag_ == 't'; }
  // The parser keeps an integer as unsigned only when it is beyond int64's range.
  bool isBigUnsigned() const {
    return tag_ == 'u' && ref().next_tape_value<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
  }
  int64_t i64() const {
    return tag_ == 'u' ? static_cast<int64_t>(ref().next_tape_value<uint64_t>()) : ref().next_tape_value<int64_t>();
  }
  uint64_t u64() const { return ref().next_tape_value<uint64_t>(); }
  double dbl() const {
    if (tag_ == 'l') return static_cast<double>(ref().next_tape_value<int64_t>());
    if (tag_ == 'u') return static_cast<double>(ref().next_tape_value<uint64_t>());
    return ref().next_tape_value<double>();
  }
  std::string dump() const { return simdjson::minify(std::bit_cast<simdjson::dom::element>(ref())); }
  // An object's fields lie on the tape as key, value, key, value ... up to its closing entry,
  // whose index the opening one holds.
  template <class F> void forEachField(F&& f) const {
    if (tag_ != '{') return;
    const size_t end = ref().matching_brace_index() - 1;
    Ref at(doc_, index_ + 1);
    while (at.json_index < end) {
      const std::string_view key = SjView(at).str();
      at.json_index += 1;
      const SjView value(at);
      f(key, value);
      at.json_index = value.after();
    }
  }
  template <class F> void forEachElement(F&& f) const {
    if (tag_ != '[') return;
    const size_t end = ref().matching_brace_index() - 1;
    Ref at(doc_, index_ + 1);
    while (at.json_index < end) {
      const SjView value(at);
      f(value);
      at.json_index = value.after();
    }
  }
  // The number of elements of an array (0 for anything else); a size hint only beyond 2^24 - 1,
  // where the parser stops counting.
  size_t arraySize() const { return tag_ == '[' ? ref().scope_count() : 0; }

 private:
  static constexpr char kAbsent = '\0';
  // The tape index just past this value. Always inlined: called out of line, it would keep the
  // view of every field in memory, and the readers' copies of it would then wait on those stores.
  [[gnu::always_inline]] size_t after() const {
    switch (tag_) {
      case '[':
      case '{': return ref().matching_brace_index();
      case 'l':
      case 'u':
      case 'd': return index_ + 2;
      default: return index_ + 1;
    }
  }
  Ref ref() const { return Ref(doc_, index_); }
  // Tape indices fit 32 bits: the parser takes no document of 4 GB or more.
  const simdjson::dom::document* doc_ = nullptr;
  uint32_t index_ = 0;
  char tag_ = kAbsent;
};

}  // namespace varnel
