#include "testsupport/zone_rules.h"

#include <stdexcept>

namespace varnel::testing {

using namespace std::chrono;

namespace {

// The wall time of a change in a year, as seconds of the local calendar.
local_seconds changeIn(int y, const ZoneChange& c) {
  const year_month ym = year{y} / month{static_cast<unsigned>(c.month)};
  local_days day;
  if (c.week >= 5) {
    day = local_days{ym / weekday_last{weekday{static_cast<unsigned>(c.weekday)}}};
  } else {
    day = local_days{ym / weekday_indexed{weekday{static_cast<unsigned>(c.weekday)}, static_cast<unsigned>(c.week)}};
  }
  return day + minutes{c.minute};
}

}  // namespace

std::optional<local_seconds> RuleZone::localAt(sys_seconds t) const {
  const local_seconds standard{t.time_since_epoch() + minutes{standardMinutes}};
  const int y = static_cast<int>(year_month_day{floor<days>(standard)}.year());
  if (y < firstYear || y > lastYear) return std::nullopt;
  if (!hasSummer) return standard;
  // Summer starts at a wall time of standard time and ends at one of summer time.
  const sys_seconds starts{changeIn(y, summerStarts).time_since_epoch() - minutes{standardMinutes}};
  const sys_seconds ends{changeIn(y, summerEnds).time_since_epoch() - minutes{summerMinutes}};
  const bool summer = starts < ends ? (t >= starts && t < ends) : !(t >= ends && t < starts);
  return summer ? local_seconds{t.time_since_epoch() + minutes{summerMinutes}} : standard;
}

std::optional<sys_seconds> RuleZone::systemAt(local_seconds t) const {
  // The standard reading first, as a C library does for a wall time that occurs twice; a wall time
  // skipped by the change to summer time is read as standard time.
  for (int offset : {standardMinutes, summerMinutes}) {
    const sys_seconds candidate{t.time_since_epoch() - minutes{offset}};
    const auto back = localAt(candidate);
    if (!back) return std::nullopt;
    if (*back == t) return candidate;
    if (!hasSummer) break;
  }
  const sys_seconds standard{t.time_since_epoch() - minutes{standardMinutes}};
  if (!localAt(standard)) return std::nullopt;
  return standard;
}

std::shared_ptr<RuleZone> namedZone(const std::string& name) {
  auto zone = std::make_shared<RuleZone>();
  if (name == "UTC") return zone;
  if (name == "Asia/Kolkata") {
    zone->standardMinutes = zone->summerMinutes = 330;
    return zone;
  }
  if (name == "Europe/Berlin") {
    zone->standardMinutes = 60;
    zone->summerMinutes = 120;
    zone->summerStarts = {3, 5, 0, 120};
    zone->summerEnds = {10, 5, 0, 180};
    zone->hasSummer = true;
    return zone;
  }
  if (name == "America/New_York") {
    zone->standardMinutes = -300;
    zone->summerMinutes = -240;
    zone->summerStarts = {3, 2, 0, 120};
    zone->summerEnds = {11, 1, 0, 120};
    zone->hasSummer = true;
    return zone;
  }
  throw std::invalid_argument("no rules for the zone " + name);
}

}  // namespace varnel::testing
