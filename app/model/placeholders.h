// Messages for the user: an English text that is also the key of its translation, with named
// placeholders in braces ("{name}", "{amount}") filled from values given in order. `OpError` is the
// refusal of an operation in that form; `trKey` marks such a text kept in a table.
#pragma once

#include <charconv>
#include <concepts>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel {

// One placeholder value: its name (without braces) and its text. Numbers are turned into their
// plain text form (3 -> "3", 2.5 -> "2.5"); callers that want money or quantity text pass that
// text instead.
struct Placeholder {
  std::string name;
  std::string value;

  Placeholder(std::string_view name, std::string_view value) : name(name), value(value) {}
  Placeholder(std::string_view name, const char* value) : name(name), value(value) {}
  Placeholder(std::string_view name, const std::string& value) : name(name), value(value) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Placeholder(std::string_view name, T number) : name(name) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, number);
    value.assign(buf, res.ptr);
  }
  // Shortest text that reads back as the same real, whole values with ".0" (3.0 -> "3.0").
  Placeholder(std::string_view name, double number);
  // No silent number text for a flag or a single character: pass the text wanted.
  Placeholder(std::string_view name, bool) = delete;
  Placeholder(std::string_view name, char) = delete;
};

// Placeholder values in the order they are filled.
using Placeholders = std::vector<Placeholder>;

// The text with, for each value in order, every "{name}" replaced by the value. Each value works on
// the result of the ones before it, so a value holding a later value's placeholder is filled by
// that later value; the inserted text is not searched again for the same name. A placeholder with
// no value stays as written.
std::string fillPlaceholders(std::string_view text, const Placeholders& values);

// Marks an English text kept in a table and translated only when it is shown (tab labels, month
// abbreviations, example products). It changes nothing at run time; the check that every language
// file carries every key finds the texts through this marker as well as through direct calls.
constexpr std::string_view trKey(std::string_view english) { return english; }

// Why an operation refused to run. The message is an English sentence that is also the key of its
// translation; placeholders in it are filled from `values`, in the order the operation named them.
// An operation raises it before it changes anything, so the caller can show it and let the user
// correct the input.
class OpError : public std::exception {
 public:
  explicit OpError(std::string message, Placeholders values = {})
      : message_(std::move(message)), values_(std::move(values)) {}

  // The untranslated sentence, placeholders still in braces.
  const std::string& message() const { return message_; }
  // Placeholder names (without braces) and their texts, in order; empty for most errors.
  const Placeholders& values() const { return values_; }

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  Placeholders values_;
};

// The error's English text with its placeholders filled (`fillPlaceholders`): the form written out
// to logs rather than shown.
std::string opErrorText(const OpError& error);

// The error's English text with its placeholders filled: the form written out to logs rather
// than shown.
std::string opErrorText(const OpError& error);

}  // namespace varnel
