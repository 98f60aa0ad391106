// Test-only helpers for the record readers: every reader is a template over two JSON views, so
// tests parse the same text with nlohmann and with simdjson and run the reader over both, to keep
// the start-up load and everything else reading a document the same way.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "model/json.h"
#include "model/json_fast.h"
#include "testsupport/zone_rules.h"

namespace varnel {

// Lets GoogleTest print any record as its JSON text.
template <class R>
  requires requires(const R& r, std::string& out) { r.appendJson(out); }
void PrintTo(const R& record, std::ostream* os) {
  std::string text;
  record.appendJson(text);
  *os << text;
}

}  // namespace varnel

namespace varnel::testing {

// Compact JSON text of a record as its writer gives it.
template <class R> std::string jsonText(const R& record) {
  std::string text;
  record.appendJson(text);
  return text;
}

// One JSON text parsed by both parsers; the views stay valid while this object lives.
class BothViews {
 public:
  explicit BothViews(std::string_view text) : padded_(text) {
    auto nj = parseJson(text);
    if (!nj) {
      ADD_FAILURE() << "nlohmann refused: " << text;
      nj = Json();
    }
    nj_ = std::move(*nj);
    auto error = parser_.parse(padded_).get(sj_);
    if (error != simdjson::SUCCESS) {
      ADD_FAILURE() << "simdjson refused (" << simdjson::error_message(error) << "): " << text;
      padded_ = simdjson::padded_string(std::string_view("null"));
      auto fallback = parser_.parse(padded_).get(sj_);
      (void)fallback;
    }
  }
  BothViews(const BothViews&) = delete;
  BothViews& operator=(const BothViews&) = delete;

  NjView nj() const { return NjView(&nj_); }
  SjView sj() const { return SjView(sj_); }

 private:
  simdjson::padded_string padded_;
  Json nj_;
  simdjson::dom::parser parser_;
  simdjson::dom::element sj_;
};

// The result of `read` over the nlohmann view and over the simdjson view of the same text.
template <class F> auto readBoth(std::string_view text, F&& read) {
  BothViews views(text);
  auto fromNj = read(views.nj());
  auto fromSj = read(views.sj());
  return std::make_pair(std::move(fromNj), std::move(fromSj));
}

// Runs `read` over both views of the text; true when each of them threw ReadError.
template <class F> ::testing::AssertionResult bothThrowReadError(std::string_view text, F&& read) {
  BothViews views(text);
  auto throwsOn = [&](auto view) {
    try {
      read(view);
    } catch (const ReadError&) {
      return true;
    }
    return false;
  };
  bool nj = throwsOn(views.nj());
  bool sj = throwsOn(views.sj());
  if (nj && sj) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ReadError from nlohmann view: " << nj
                                       << ", from simdjson view: " << sj << " for " << text;
}


}  // namespace varnel::testing
