/*
 * Counts the matching sales in the raw JSON of days that are not in memory, and has the app state
 * load a day only once it is known to hold a match. The constructor fixes the list of days, and
 * step() works along it through matchesInDay() until its time is up. The read buffer, parser and
 * folding text are members reused from day to day, so one search object handles one day at a time.
 */
#include "sales/older_sales_search.h"

#include <algorithm>
#include <utility>

#include "ops/text_fold.h"

namespace varnel {

// An empty query leaves days_ empty, so finished() is true from the start and step() returns at
// once.
OlderSalesSearch::OlderSalesSearch(AppState& state, std::string_view query)
    : state_(state), query_(lowerQuery(query)) {
  if (query_.empty()) return;
  const DataStore& store = std::as_const(state_).store();
  const auto& loadedDays = store.loadedDays();
  for (auto it = store.days().rbegin(); it != store.days().rend(); ++it) {
    if (!loadedDays.count(*it)) days_.push_back(*it);
  }
}

size_t OlderSalesSearch::matchesInDay(const std::string& dayKey) {
  FileOps::Read outcome = FileOps::Read::ok;
  auto size = state_.store().folder().readDocumentInto(salesDocumentName(dayKey), buffer_, &outcome);
  if (outcome == FileOps::Read::unreadable || outcome == FileOps::Read::tooLarge) unreadable_.push_back(dayKey);
  if (!size || *size == 0) return 0;
  simdjson::dom::element root;
  // With reallocation off, simdjson parses straight from buffer_, so readDocumentInto has to leave
  // the parser's padding after the *size bytes.
  if (parser_.parse(buffer_.data(), *size, /*realloc_if_needed=*/false).get(root) !=
      simdjson::SUCCESS) {
    return 0;
  }
  simdjson::dom::array sales;
  if (root.get_array().get(sales) != simdjson::SUCCESS) return 0;

  // The query was lowered in the constructor, so only the field's text is folded here. A value
  // that is not a string never matches.
  auto matches = [&](simdjson::dom::element value) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) return false;
    scratch_.clear();
    appendLowerText(scratch_, text);
    return scratch_.find(query_) != std::string::npos;
  };
  size_t count = 0;
  for (simdjson::dom::element sale : sales) {
    simdjson::dom::object record;
    if (sale.get_object().get(record) != simdjson::SUCCESS) continue;
    bool hit = false;
    simdjson::dom::element field;
    if (record.at_key("number").get(field) == simdjson::SUCCESS) hit = matches(field);
    if (!hit && record.at_key("customerName").get(field) == simdjson::SUCCESS) hit = matches(field);
    simdjson::dom::array lines;
    // The lines are searched only when neither number nor customer matched, and the first hit ends
    // the loop, so a sale counts once.
    if (!hit && record.at_key("lines").get(lines) == simdjson::SUCCESS) {
      for (simdjson::dom::element line : lines) {
        simdjson::dom::object lineRecord;
        if (line.get_object().get(lineRecord) != simdjson::SUCCESS) continue;
        if (lineRecord.at_key("name").get(field) == simdjson::SUCCESS && matches(field)) {
          hit = true;
          break;
        }
      }
    }
    if (hit) ++count;
  }
  return count;
}

bool OlderSalesSearch::step(std::chrono::steady_clock::duration budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  do {
    if (finished()) return true;
    // Moving next_ before the read means a day that fails is not tried again. Each continue below
    // still reaches the clock test, so skipped days spend budget too.
    const std::string& day = days_[next_++];
    // A save may have brought the day into memory since the search started.
    if (std::as_const(state_).store().loadedDays().count(day)) continue;
    const size_t hits = matchesInDay(day);
    if (hits == 0) continue;
    try {
      state_.loadSalesDay(day);
    } catch (const ReadError&) {
      // A day of the wrong shape is kept aside by the store and stays unlisted, as at start-up.
      continue;
    } catch (const StorageError&) {
      // The file could not be read a moment after it was (another program took it meanwhile).
      unreadable_.push_back(day);
      continue;
    }
    loaded_.push_back(day);
    found_ += hits;
    if (found_ > kHistoryLimit) {
      // Jumping to the end makes finished() true, so later calls stop as well.
      next_ = days_.size();
      return true;
    }
  } while (std::chrono::steady_clock::now() < until);
  return finished();
}

}  // namespace varnel
