/*
 * Fills a message by rewriting a working copy once per value, so a later value sees what earlier
 * ones inserted; error text takes the same path.
 */
#include "model/placeholders.h"

#include "model/json.h"

namespace varnel {

Placeholder::Placeholder(std::string_view name, double number)
    : name(name), value(jsonDoubleText(number)) {}

std::string fillPlaceholders(std::string_view text, const Placeholders& values) {
  std::string result(text);
  std::string pattern;
  std::string next;
  for (const Placeholder& p : values) {
    pattern.assign("{").append(p.name).append("}");
    size_t found = result.find(pattern);
    if (found == std::string::npos) continue;
    // One left-to-right pass per value: the inserted text is never searched for the same name.
    next.clear();
    size_t from = 0;
    // For "{a}-{a}" with a = "1", the first turn appends "1" and moves `from` to 3, the second
    // appends "-1" and moves it to 7.
    while (found != std::string::npos) {
      next.append(result, from, found - from).append(p.value);
      from = found + pattern.size();
      found = result.find(pattern, from);
    }
    next.append(result, from, std::string::npos);
    // The old text's buffer becomes `next`, cleared before its reuse.
    result.swap(next);
  }
  return result;
}

std::string opErrorText(const OpError& error) {
  return fillPlaceholders(error.message(), error.values());
}

}  // namespace varnel
