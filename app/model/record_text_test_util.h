// Test-only: records as the writer writes them, to build documents for readers under test.
#pragma once

#include <string>
#include <vector>

namespace varnel::testing {

// A record's text as the writer gives it: unlike ==, it tells -0.0 from 0.0.
template <class R> std::string writerText(const R& record) {
  std::string text;
  record.appendJson(text);
  return text;
}

// The writer's text of a list of records, as a document holds it.
template <class R> std::string writerArray(const std::vector<R>& records) {
  std::string out = "[";
  for (size_t i = 0; i < records.size(); ++i) {
    if (i) out.push_back(',');
    records[i].appendJson(out);
  }
  out.push_back(']');
  return out;
}

}  // namespace varnel::testing
