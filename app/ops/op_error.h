// OpError: why an operation refused to run. The message is an English sentence that is also the key
// of its translation; placeholders in it ("{amount}", "{name}") are filled from `values`, in the
// order the operation named them. An operation raises it before it changes anything, so the caller
// can show it and let the user correct the input.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "io/translation.h"

namespace varnel {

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

}  // namespace varnel
