// The search through older days: the days of sales on disk that are not in memory are looked
// through, newest first, for sales that match the history search. A day that holds a match is
// loaded into memory through the document store, so its sales are listed and can be opened and
// refunded like any other; days without a match are only read, so a search through three years
// does not keep three years of sales in memory.
//
// The work is cut into steps of a given time budget, so the screen can run it between paints and
// show its progress. No widget here.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "model/json_fast.h"
#include "model/records.h"
#include "ops/app_state.h"
#include "sales/history_list.h"
#include "storage/data_store.h"

namespace varnel {

class OlderSalesSearch {
 public:
  // `query` as typed (trimmed and lower-cased here); an empty query finds nothing to look for.
  // A day with a match is brought into memory by the app state (AppState::loadSalesDay).
  OlderSalesSearch(AppState& state, std::string_view query);

  // The listed days not in memory when the search started, newest first.
  const std::vector<std::string>& days() const { return days_; }
  size_t total() const { return days_.size(); }
  size_t done() const { return next_; }
  bool finished() const { return next_ >= days_.size(); }
  // Matching sales in the days looked through, and the days that were loaded for them.
  size_t found() const { return found_; }
  const std::vector<std::string>& loaded() const { return loaded_; }
  // The days whose document is there but could not be read (another program held it, it is
  // above its limit): their sales could not be looked through, which the user is told.
  const std::vector<std::string>& unreadable() const { return unreadable_; }

  // Looks through days until the budget is spent (at least one day each call). Gives true once
  // every day has been looked through, or once more sales matched than the list shows: every day
  // still left is older than those, so none of its sales could be shown.
  bool step(std::chrono::steady_clock::duration budget);

 private:
  // Whether any sale of the day's document matches; a document that cannot be read matches
  // nothing here and is counted among the unreadable days (a damaged one is passed over, as the
  // store passes it over).
  size_t matchesInDay(const std::string& dayKey);

  AppState& state_;
  std::string query_;
  std::vector<std::string> days_;
  size_t next_ = 0;
  size_t found_ = 0;
  std::vector<std::string> loaded_;
  std::vector<std::string> unreadable_;
  std::string scratch_;
  std::vector<char> buffer_;
  simdjson::dom::parser parser_;
};

}  // namespace varnel
