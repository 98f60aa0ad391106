// Test-only helpers for the one-pass record reader (no GoogleTest here: the fuzz program uses
// them too). The reader is held to the general road of the load: a simdjson parse of the whole
// text, a root array whose every element is an object, and each element read in place by the
// record's own reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_fast.h"
#include "model/record_scan.h"
#include "model/record_text_test_util.h"
#include "model/records.h"

namespace varnel::testing {

// What differs between the two kinds of list the reader takes.
template <class R> struct ScanKind;
template <> struct ScanKind<Sale> {
  static bool scan(std::string_view text, std::vector<Sale>& into) { return scanSaleList(text, into); }
  static void read(const SjView& v, Sale& into) { Sale::readInto(v, into); }
};
template <> struct ScanKind<StockMove> {
  static bool scan(std::string_view text, std::vector<StockMove>& into) { return scanMoveList(text, into); }
  static void read(const SjView& v, StockMove& into) { StockMove::readInto(v, into); }
};

// The records the general road reads from `text`; none where it refuses the text (not JSON, a
// root that is not an array, an element that is not an object, or a reader's ReadError).
template <class R> std::optional<std::vector<R>> readThroughGeneralRoad(std::string_view text) {
  simdjson::dom::parser parser;
  if (parser.allocate(text.size() < 64 ? 64 : text.size(), kMaxJsonDepth) != simdjson::SUCCESS)
    return std::nullopt;
  const simdjson::padded_string padded(text);
  simdjson::dom::element root;
  simdjson::dom::array elements;
  if (parser.parse(padded).get(root) != simdjson::SUCCESS) return std::nullopt;
  if (root.get_array().get(elements) != simdjson::SUCCESS) return std::nullopt;
  std::vector<R> out;
  try {
    for (auto e : elements) {
      if (!e.is_object()) return std::nullopt;
      ScanKind<R>::read(SjView(e), out.emplace_back());
    }
  } catch (const ReadError&) {
    return std::nullopt;
  }
  return out;
}

// Empty when the two lists hold the same records (== and the writer's text of each), else what
// differs first.
template <class R> std::string firstDifference(const std::vector<R>& got, const std::vector<R>& want) {
  if (got.size() != want.size())
    return "record count " + std::to_string(got.size()) + " against " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string a = writerText(got[i]), b = writerText(want[i]);
    if (!(got[i] == want[i]) || a != b)
      return "record " + std::to_string(i) + ":\n  got  " + a + "\n  want " + b;
  }
  return {};
}

}  // namespace varnel::testing
