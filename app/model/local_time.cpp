#include "model/local_time.h"

#include <atomic>
#include <charconv>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace varnel {

using namespace std::chrono;

TimeParts timeParts(LocalTime t) {
  auto dayPoint = floor<days>(t);
  year_month_day ymd{dayPoint};
  auto rest = t - dayPoint;  // microseconds into the day
  int64_t us = rest.count();
  TimeParts p;
  p.year = static_cast<int>(ymd.year());
  p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  p.hour = static_cast<int>(us / 3'600'000'000LL);
  p.minute = static_cast<int>((us / 60'000'000LL) % 60);
  p.second = static_cast<int>((us / 1'000'000LL) % 60);
  p.micros = static_cast<int>(us % 1'000'000LL);
  return p;
}

LocalTime makeLocalTime(int y, int mo, int d, int h, int mi, int s, int us) {
  // Normalise out-of-range months and days the way a calendar overflow does (month 13 is the
  // January after), so every combination maps to one time.
  int64_t months0 = static_cast<int64_t>(y) * 12 + (mo - 1);
  int64_t yy = months0 >= 0 ? months0 / 12 : (months0 - 11) / 12;
  int mm = static_cast<int>(months0 - yy * 12) + 1;
  local_days first = local_days{year{static_cast<int>(yy)} / month{static_cast<unsigned>(mm)} / 1};
  return LocalTime{first.time_since_epoch() + days{d - 1} + hours{h} + minutes{mi} + seconds{s} +
                   microseconds{us}};
}

namespace {

#ifdef _WIN32

// SYSTEMTIME holds the years 1601 to 30827.
std::optional<SYSTEMTIME> systemTimeOf(std::chrono::sys_days day, seconds inDay) {
  const year_month_day ymd{day};
  const int y = static_cast<int>(ymd.year());
  if (y < 1601 || y > 30827) return std::nullopt;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
  st.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
  st.wHour = static_cast<WORD>(inDay.count() / 3600);
  st.wMinute = static_cast<WORD>(inDay.count() / 60 % 60);
  st.wSecond = static_cast<WORD>(inDay.count() % 60);
  return st;
}

seconds secondsOf(const SYSTEMTIME& st, days& day) {
  day = (sys_days{year{st.wYear} / month{st.wMonth} / st.wDay}).time_since_epoch();
  return hours{st.wHour} + minutes{st.wMinute} + seconds{st.wSecond};
}

// The zone of the system with its rules for the year in question (dynamic time-zone data), read
// afresh at every conversion so that a change of the zone applies at once.
bool zoneForYear(WORD y, TIME_ZONE_INFORMATION& zone) {
  return GetTimeZoneInformationForYear(y, nullptr, &zone) != 0;
}

class SystemRules final : public TimeZoneRules {
 public:
  std::optional<local_seconds> localAt(sys_seconds t) const override {
    const sys_days day = floor<days>(t);
    auto utc = systemTimeOf(day, t - day);
    TIME_ZONE_INFORMATION zone{};
    SYSTEMTIME local{};
    if (!utc || !zoneForYear(utc->wYear, zone) || !SystemTimeToTzSpecificLocalTime(&zone, &*utc, &local))
      return std::nullopt;
    days d{};
    const seconds s = secondsOf(local, d);
    return local_seconds{d + s};
  }
  std::optional<sys_seconds> systemAt(local_seconds t) const override {
    const local_days day = floor<days>(t);
    auto local = systemTimeOf(sys_days{day.time_since_epoch()}, t - day);
    TIME_ZONE_INFORMATION zone{};
    SYSTEMTIME utc{};
    if (!local || !zoneForYear(local->wYear, zone) || !TzSpecificLocalTimeToSystemTime(&zone, &*local, &utc))
      return std::nullopt;
    days d{};
    const seconds s = secondsOf(utc, d);
    return sys_seconds{d + s};
  }
};

#else

class SystemRules final : public TimeZoneRules {
 public:
  std::optional<local_seconds> localAt(sys_seconds t) const override {
    const std::time_t tt = static_cast<std::time_t>(t.time_since_epoch().count());
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return std::nullopt;
    return time_point_cast<seconds>(
        makeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec));
  }
  std::optional<sys_seconds> systemAt(local_seconds t) const override {
    const TimeParts p = timeParts(LocalTime{t});
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_isdst = -1;
    // -1 is also the answer for the second before the epoch: mktime sets the weekday only when it
    // succeeds.
    tm.tm_wday = -1;
    const std::time_t tt = mktime(&tm);
    if (tt == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return std::nullopt;
    return sys_seconds{seconds{tt}};
  }
};

#endif

const SystemRules kSystemRules;
std::shared_ptr<const TimeZoneRules> gInjectedRules;
std::atomic<const TimeZoneRules*> gRules{&kSystemRules};

// 400 Gregorian years, whose calendar and weekdays repeat exactly.
constexpr seconds kCycle = days{146'097};

// How many cycles to add to `t` (seconds since 1970) to land it in 2001 to 2400, which every
// system's conversions take.
int64_t cyclesIntoRange(int64_t t) {
  constexpr int64_t kFirst = 978'307'200;  // 2001-01-01
  const int64_t cycle = kCycle.count();
  const int64_t offset = t - kFirst;
  const int64_t whole = offset >= 0 ? offset / cycle : -((-offset + cycle - 1) / cycle);
  return -whole;
}

}  // namespace

const TimeZoneRules& systemTimeZoneRules() { return kSystemRules; }

void setTimeZoneRules(std::shared_ptr<const TimeZoneRules> rules) {
  gRules.store(rules ? rules.get() : &kSystemRules);
  gInjectedRules = std::move(rules);
}

LocalTime toLocal(sys_time<microseconds> t) {
  const TimeZoneRules& rules = *gRules.load();
  const sys_seconds secs = floor<seconds>(t);
  const microseconds micros = t - secs;
  if (auto local = rules.localAt(secs)) return LocalTime{*local + micros};
  const seconds shift = kCycle * cyclesIntoRange(secs.time_since_epoch().count());
  if (auto local = rules.localAt(secs + shift)) return LocalTime{*local - shift + micros};
  // Rules that know no time at all: the clock shows UTC.
  return LocalTime{secs.time_since_epoch() + micros};
}

sys_time<microseconds> toSystem(LocalTime t) {
  const TimeZoneRules& rules = *gRules.load();
  const local_seconds secs = floor<seconds>(t);
  const microseconds micros = t - secs;
  if (auto instant = rules.systemAt(secs)) return *instant + micros;
  const seconds shift = kCycle * cyclesIntoRange(secs.time_since_epoch().count());
  if (auto instant = rules.systemAt(secs + shift)) return *instant - shift + micros;
  return sys_time<microseconds>{secs.time_since_epoch() + micros};
}

LocalTime nowLocal() { return toLocal(time_point_cast<microseconds>(system_clock::now())); }

LocalTime epochLocal() { return toLocal(sys_time<microseconds>{}); }

LocalTime subtractRealTime(LocalTime t, microseconds span) { return toLocal(toSystem(t) - span); }

namespace {

void appendPadded(std::string& out, int64_t value, int width) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
  int len = static_cast<int>(res.ptr - buf);
  if (value < 0) out.push_back('-');
  for (int i = len; i < width; ++i) out.push_back('0');
  out.append(buf, res.ptr);
}

}  // namespace

std::string formatIsoTime(LocalTime t) {
  std::string out;
  appendIsoTime(out, t);
  return out;
}

void appendIsoTime(std::string& out, LocalTime t) {
  TimeParts p = timeParts(t);
  if (p.year < 0 || p.year > 9999) {
    out.push_back(p.year < 0 ? '-' : '+');
    appendPadded(out, p.year < 0 ? -static_cast<int64_t>(p.year) : p.year, 6);
  } else {
    appendPadded(out, p.year, 4);
  }
  // The rest has a fixed shape: fill it in one buffer (this runs for every record written).
  char buf[24];
  auto two = [&](char* at, int v) {
    at[0] = static_cast<char>('0' + v / 10);
    at[1] = static_cast<char>('0' + v % 10);
  };
  auto three = [&](char* at, int v) {
    at[0] = static_cast<char>('0' + v / 100);
    two(at + 1, v % 100);
  };
  buf[0] = '-';
  two(buf + 1, p.month);
  buf[3] = '-';
  two(buf + 4, p.day);
  buf[6] = 'T';
  two(buf + 7, p.hour);
  buf[9] = ':';
  two(buf + 10, p.minute);
  buf[12] = ':';
  two(buf + 13, p.second);
  buf[15] = '.';
  three(buf + 16, p.micros / 1000);
  size_t len = 19;
  if (p.micros % 1000 != 0) {
    three(buf + 19, p.micros % 1000);
    len = 22;
  }
  out.append(buf, len);
}

namespace {

struct Cursor {
  std::string_view s;
  size_t i = 0;
  bool done() const { return i >= s.size(); }
  char peek() const { return done() ? '\0' : s[i]; }
  bool isDigit() const { return !done() && s[i] >= '0' && s[i] <= '9'; }
  // Exactly n digits.
  bool digits(int n, int64_t& out) {
    if (s.size() - i < static_cast<size_t>(n)) return false;
    int64_t v = 0;
    for (int k = 0; k < n; ++k) {
      char c = s[i + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i += n;
    out = v;
    return true;
  }
};

}  // namespace

namespace {

// The writer's own form, "2025-03-05T14:03:07.120" or with six digits of fraction, read with no
// branch per character: every record of a load carries at least one time. None for any other text,
// which the general reader then decides on; for this form both give the same time.
std::optional<LocalTime> parseWriterTime(std::string_view text) {
  const size_t n = text.size();
  if (n != 23 && n != 26) return std::nullopt;
  const char* p = text.data();
  if (p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':' || p[19] != '.')
    return std::nullopt;
  static constexpr int kDigitAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22, 23, 24, 25};
  unsigned bad = 0;
  const size_t digitCount = n == 23 ? 17 : 20;
  for (size_t k = 0; k < digitCount; ++k) bad |= static_cast<unsigned>(static_cast<unsigned char>(p[kDigitAt[k]] - '0')) > 9;
  if (bad) return std::nullopt;
  auto num = [p](int at, int len) {
    int v = 0;
    for (int k = 0; k < len; ++k) v = v * 10 + (p[at + k] - '0');
    return v;
  };
  const int mo = num(5, 2);
  if (mo < 1 || mo > 12) return std::nullopt;  // the general reader carries it into the year
  const int micros = n == 23 ? num(20, 3) * 1000 : num(20, 6);
  const local_days first{year{num(0, 4)} / month{static_cast<unsigned>(mo)} / 1};
  return LocalTime{first.time_since_epoch() + days{num(8, 2) - 1} + hours{num(11, 2)} + minutes{num(14, 2)} +
                   seconds{num(17, 2)} + microseconds{micros}};
}

}  // namespace

std::optional<LocalTime> parseTimeOrNull(std::string_view text) {
  if (auto t = parseWriterTime(text)) return t;
  return parseTimeGeneral(text);
}

std::optional<LocalTime> parseTimeGeneral(std::string_view text) {
  Cursor c{text};
  if (text.empty()) return std::nullopt;
  int sign = 1;
  int64_t y = 0, mo = 0, d = 0;
  if (c.peek() == '+' || c.peek() == '-') {
    sign = c.peek() == '-' ? -1 : 1;
    ++c.i;
    if (!c.digits(6, y)) return std::nullopt;
  } else if (!c.digits(4, y)) {
    return std::nullopt;
  }
  y *= sign;
  bool dashed = c.peek() == '-';
  if (dashed) ++c.i;
  if (!c.digits(2, mo)) return std::nullopt;
  if (dashed) {
    if (c.peek() != '-') return std::nullopt;
    ++c.i;
  }
  if (!c.digits(2, d)) return std::nullopt;

  int64_t h = 0, mi = 0, sec = 0, micros = 0;
  bool hasZone = false;
  int64_t offsetMinutes = 0;
  if (!c.done()) {
    if (c.peek() != 'T' && c.peek() != 't' && c.peek() != ' ') return std::nullopt;
    ++c.i;
    if (!c.digits(2, h)) return std::nullopt;
    bool colon = false;
    if (c.peek() == ':') { colon = true; ++c.i; }
    if (c.isDigit()) {
      if (!c.digits(2, mi)) return std::nullopt;
      if ((colon && c.peek() == ':') || (!colon && c.isDigit())) {
        if (c.peek() == ':') ++c.i;
        if (!c.digits(2, sec)) return std::nullopt;
        if (c.peek() == '.' || c.peek() == ',') {
          ++c.i;
          if (!c.isDigit()) return std::nullopt;
          int count = 0;
          int64_t frac = 0;
          while (c.isDigit()) {
            if (count < 6) { frac = frac * 10 + (c.peek() - '0'); ++count; }
            ++c.i;
          }
          while (count < 6) { frac *= 10; ++count; }
          micros = frac;
        }
      }
    } else if (colon) {
      return std::nullopt;
    }
    if (!c.done()) {
      if (c.peek() == 'Z' || c.peek() == 'z') {
        ++c.i;
        hasZone = true;
      } else if (c.peek() == '+' || c.peek() == '-') {
        int zsign = c.peek() == '-' ? -1 : 1;
        ++c.i;
        int64_t zh = 0, zm = 0;
        if (!c.digits(2, zh)) return std::nullopt;
        if (c.peek() == ':') {
          ++c.i;
          if (!c.digits(2, zm)) return std::nullopt;
        } else if (c.isDigit() && !c.digits(2, zm)) {
          return std::nullopt;
        }
        hasZone = true;
        offsetMinutes = zsign * (zh * 60 + zm);
      } else {
        return std::nullopt;
      }
      if (!c.done()) return std::nullopt;
    }
  }
  // The calendar types hold years up to +-32767 only; stay clear of that end so that month and
  // day overflow and a zone shift cannot carry a time past it.
  if (y < -32000 || y > 32000) return std::nullopt;
  if (mo > 99 || d > 99 || h > 99 || mi > 99 || sec > 99) return std::nullopt;
  LocalTime wall = makeLocalTime(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d),
                                 static_cast<int>(h), static_cast<int>(mi), static_cast<int>(sec),
                                 static_cast<int>(micros));
  if (!hasZone) return wall;
  // The text named an instant: shift it to UTC, then show it on the local clock.
  sys_time<microseconds> utc{wall.time_since_epoch() - minutes{offsetMinutes}};
  return toLocal(utc);
}

std::string dayKey(LocalTime t) { return formatIsoTime(t).substr(0, 10); }
std::string monthKey(LocalTime t) { return formatIsoTime(t).substr(0, 7); }
int yearOf(LocalTime t) { return timeParts(t).year; }

}  // namespace varnel
