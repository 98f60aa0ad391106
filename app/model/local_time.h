// Local wall-clock times. The shop's records carry local date-times without a zone, with
// microsecond precision; this header is the one place that converts between them, the system
// clock and their ISO text.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

using LocalTime = std::chrono::local_time<std::chrono::microseconds>;

// The pieces of a local time, as a calendar shows them.
struct TimeParts {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int micros = 0;  // 0..999999
};

TimeParts timeParts(LocalTime t);
LocalTime makeLocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int micros = 0);

// How the local clock relates to the system clock. The app uses the system's zone: the C library's
// (localtime_r and mktime, so the process's zone applies) on POSIX, the system's time-zone API with
// its rules per year on Windows. Tests put in a zone of their own, so that they run the same on
// every system.
class TimeZoneRules {
 public:
  virtual ~TimeZoneRules() = default;
  // The wall time that an instant shows; none when these rules cannot tell for that instant.
  virtual std::optional<std::chrono::local_seconds> localAt(std::chrono::sys_seconds t) const = 0;
  // The instant that a wall time names; none when these rules cannot tell. A wall time that occurs
  // twice or not at all in a change of daylight saving resolves as the system does.
  virtual std::optional<std::chrono::sys_seconds> systemAt(std::chrono::local_seconds t) const = 0;
};

// The rules of the system's own zone.
const TimeZoneRules& systemTimeZoneRules();
// Every conversion uses `rules` from now on; none goes back to the system's zone. For tests, which
// set it while no other thread converts times.
void setTimeZoneRules(std::shared_ptr<const TimeZoneRules> rules);

// The current local time.
LocalTime nowLocal();

// A moment of the system clock as the local time it shows, and back. Where the rules cannot tell
// (a C library that takes no year before 1970 or after 3000), the same day of a year a whole
// number of 400-year cycles away is used: the calendar and its weekdays repeat every 400 years,
// and with them every rule of daylight saving.
LocalTime toLocal(std::chrono::sys_time<std::chrono::microseconds> t);
std::chrono::sys_time<std::chrono::microseconds> toSystem(LocalTime t);

// The instant 1970-01-01 00:00:00 UTC as a local time; what a missing or unreadable time reads as.
LocalTime epochLocal();

// `t` minus a span of real time, so that a change of daylight saving in between is respected.
LocalTime subtractRealTime(LocalTime t, std::chrono::microseconds span);

// ISO-8601 local text: 2025-03-05T14:03:07.120, with three more digits when the microseconds are
// not zero (2025-03-05T14:03:07.120455).
std::string formatIsoTime(LocalTime t);
// The same text appended to `out`, without a string of its own (writers of many records).
void appendIsoTime(std::string& out, LocalTime t);

// Reads the writer's form and also a date alone, a blank instead of "T", fewer time fields,
// fractions of any length and a zone ("Z" or an offset, which converts to local time).
// None for anything else, the empty text included.
std::optional<LocalTime> parseTimeOrNull(std::string_view text);
// The same reader without its quick road for the writer's own form (which parseTimeOrNull tries
// first); tests hold the two to the same results.
std::optional<LocalTime> parseTimeGeneral(std::string_view text);

// YYYY-MM-DD, YYYY-MM and the year of a time; keys compare as texts in calendar order.
std::string dayKey(LocalTime t);
std::string monthKey(LocalTime t);
int yearOf(LocalTime t);

}  // namespace varnel
