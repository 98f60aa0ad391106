// Time zones for tests, given by their rules rather than by the system's zone database, so that a
// test sees the same local times on every system.
#pragma once

#include <memory>
#include <string>

#include "model/local_time.h"

namespace varnel::testing {

// A change of daylight saving: the `week`th (5: the last) `weekday` (0: Sunday) of `month`, at
// `minute` minutes after midnight of the wall clock then in force.
struct ZoneChange {
  int month = 0;
  int week = 0;
  int weekday = 0;
  int minute = 0;
};

// A standard offset and, optionally, a summer offset between two changes each year; every year
// follows the same rules. With `firstYear` and `lastYear` the rules decline every instant outside
// those years, as a C library with a narrow range of years does.
struct RuleZone final : TimeZoneRules {
  int standardMinutes = 0;
  int summerMinutes = 0;
  ZoneChange summerStarts;
  ZoneChange summerEnds;
  bool hasSummer = false;
  int firstYear = -30000;
  int lastYear = 30000;

  std::optional<std::chrono::local_seconds> localAt(std::chrono::sys_seconds t) const override;
  std::optional<std::chrono::sys_seconds> systemAt(std::chrono::local_seconds t) const override;
};

// "UTC", "Europe/Berlin", "America/New_York" or "Asia/Kolkata" with today's rules; throws for
// any other name.
std::shared_ptr<RuleZone> namedZone(const std::string& name);

// Uses a zone for every conversion of times for the life of the object, then the system's again.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& name) { setTimeZoneRules(namedZone(name)); }
  explicit ScopedTimeZone(std::shared_ptr<const TimeZoneRules> rules) { setTimeZoneRules(std::move(rules)); }
  ~ScopedTimeZone() { setTimeZoneRules(nullptr); }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
};

}  // namespace varnel::testing
