// Any bytes as a list of sales or of stock moves for the one-pass reader: the first byte picks
// the kind, the rest is the text. Whatever the reader accepts, the general road (a whole parse and
// the records' own readers) must accept too and read to the same records, equal and written alike
// (the writer's text tells -0.0 from 0.0); whatever it refuses must leave the list as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model/record_scan_test_util.h"

namespace {

using namespace varnel;
using varnel::testing::firstDifference;
using varnel::testing::readThroughGeneralRoad;
using varnel::testing::ScanKind;

// A record in the list before the reader runs, which must stay as it is either way.
void markEarlier(Sale& s) {
  s.id = "earlier";
  s.lines.emplace_back().qty = -0.0;
}
void markEarlier(StockMove& m) {
  m.productId = "earlier";
  m.delta = -0.0;
}

[[noreturn]] void fail(const char* what, std::string_view text, const std::string& difference) {
  std::fprintf(stderr, "%s\ntext: %.*s\n%s\n", what, static_cast<int>(text.size()), text.data(), difference.c_str());
  std::abort();
}

template <class R> void check(std::string_view text) {
  std::vector<R> before(1);
  markEarlier(before[0]);
  std::vector<R> into = before;
  if (!ScanKind<R>::scan(text, into)) {
    if (auto d = firstDifference(into, before); !d.empty()) fail("a refusal changed the list", text, d);
    return;
  }
  const auto general = readThroughGeneralRoad<R>(text);
  if (!general) fail("the reader accepted a text that the general road refuses", text, "");
  std::vector<R> expected = before;
  expected.insert(expected.end(), general->begin(), general->end());
  if (auto d = firstDifference(into, expected); !d.empty()) fail("the reader and the general road differ", text, d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The text ends where the input does, so that a read past it shows under the address sanitizer.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) check<StockMove>(text);
  else check<Sale>(text);
  return 0;
}
