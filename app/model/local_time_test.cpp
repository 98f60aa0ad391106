#include "model/local_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "model/json_views_test_util.h"

namespace varnel {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using testing::ScopedTimeZone;

TEST(FormatIsoTime, WritesMillisecondsAndMicrosecondsOnlyWhenNotZero) {
  const std::pair<LocalTime, const char*> cases[] = {
      {makeLocalTime(2025, 3, 5, 14, 3, 7, 120000), "2025-03-05T14:03:07.120"},
      {makeLocalTime(2025, 3, 5, 14, 3, 7, 120455), "2025-03-05T14:03:07.120455"},
      {makeLocalTime(2025, 3, 5, 14, 3, 7), "2025-03-05T14:03:07.000"},
      {makeLocalTime(2025, 3, 5, 14, 3, 7, 1), "2025-03-05T14:03:07.000001"},
      {makeLocalTime(2025, 3, 5, 14, 3, 7, 5000), "2025-03-05T14:03:07.005"},
      {makeLocalTime(2025, 12, 31, 23, 59, 59, 999999), "2025-12-31T23:59:59.999999"},
      {makeLocalTime(1969, 12, 31, 19), "1969-12-31T19:00:00.000"},
      {makeLocalTime(5, 1, 2), "0005-01-02T00:00:00.000"},
      {makeLocalTime(-1, 6, 15), "-000001-06-15T00:00:00.000"},
      {makeLocalTime(12345, 1, 1), "+012345-01-01T00:00:00.000"},
      {makeLocalTime(2024, 2, 29, 8, 5, 9), "2024-02-29T08:05:09.000"},
  };
  for (const auto& [time, text] : cases) {
    EXPECT_EQ(formatIsoTime(time), text);
    EXPECT_EQ(parseTimeOrNull(text), time) << text;
  }
}

TEST(MakeLocalTime, CarriesOverflowingMonthsAndDaysIntoTheNext) {
  EXPECT_EQ(makeLocalTime(2024, 13, 1), makeLocalTime(2025, 1, 1));
  EXPECT_EQ(makeLocalTime(2025, 1, 0), makeLocalTime(2024, 12, 31));
  EXPECT_EQ(makeLocalTime(2025, 3, 1, 24), makeLocalTime(2025, 3, 2));
}

TEST(TimeParts, SplitsATimeIntoCalendarFields) {
  TimeParts p = timeParts(makeLocalTime(1969, 12, 31, 23, 59, 58, 999001));
  EXPECT_EQ(p.year, 1969);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 31);
  EXPECT_EQ(p.hour, 23);
  EXPECT_EQ(p.minute, 59);
  EXPECT_EQ(p.second, 58);
  EXPECT_EQ(p.micros, 999001);
  EXPECT_EQ(dayKey(makeLocalTime(2025, 3, 5, 14)), "2025-03-05");
  EXPECT_EQ(monthKey(makeLocalTime(2025, 3, 5, 14)), "2025-03");
  EXPECT_EQ(yearOf(makeLocalTime(2025, 3, 5, 14)), 2025);
}

struct ParseCase {
  const char* text;
  const char* local;  // formatIsoTime of the result; nullptr when the text is not a time
};

TEST(ParseTimeOrNull, ReadsTheWrittenFormAndItsVariantsWithoutAZone) {
  const ParseCase cases[] = {
      {"2025-03-05T14:03:07.120", "2025-03-05T14:03:07.120"},
      {"2025-03-05T14:03:07.120455", "2025-03-05T14:03:07.120455"},
      {"2025-03-05", "2025-03-05T00:00:00.000"},
      {"2025-03-05 14:03:07", "2025-03-05T14:03:07.000"},
      {"2025-03-05t14:03:07", "2025-03-05T14:03:07.000"},
      {"2025-03-05T14:03", "2025-03-05T14:03:00.000"},
      {"2025-03-05T14", "2025-03-05T14:00:00.000"},
      {"20250305", "2025-03-05T00:00:00.000"},
      {"20250305T140307", "2025-03-05T14:03:07.000"},
      {"20250305T1403", "2025-03-05T14:03:00.000"},
      // Fractions of one to nine digits; beyond microseconds the digits are dropped.
      {"2025-03-05T14:03:07.1", "2025-03-05T14:03:07.100"},
      {"2025-03-05T14:03:07.12", "2025-03-05T14:03:07.120"},
      {"2025-03-05T14:03:07.123", "2025-03-05T14:03:07.123"},
      {"2025-03-05T14:03:07.1234", "2025-03-05T14:03:07.123400"},
      {"2025-03-05T14:03:07.12345", "2025-03-05T14:03:07.123450"},
      {"2025-03-05T14:03:07.123456", "2025-03-05T14:03:07.123456"},
      {"2025-03-05T14:03:07.1234567", "2025-03-05T14:03:07.123456"},
      {"2025-03-05T14:03:07.12345678", "2025-03-05T14:03:07.123456"},
      {"2025-03-05T14:03:07.123456789", "2025-03-05T14:03:07.123456"},
      {"2025-03-05T14:03:07.999999999", "2025-03-05T14:03:07.999999"},
      {"2025-03-05T14:03:07,5", "2025-03-05T14:03:07.500"},
      {"+002025-03-05T14:03:07", "2025-03-05T14:03:07.000"},
      {"-000001-06-15", "-000001-06-15T00:00:00.000"},
      {"+032000-01-01", "+032000-01-01T00:00:00.000"},
      {"0000-01-01", "0000-01-01T00:00:00.000"},
  };
  for (const auto& c : cases) {
    auto t = parseTimeOrNull(c.text);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(formatIsoTime(*t), c.local) << c.text;
  }
}

TEST(ParseTimeOrNull, TheQuickRoadForTheWrittenFormAgreesWithTheGeneralReader) {
  // The written form is read by a road of its own; every text of its length and near its shape
  // must give what the general reader gives, time or none.
  const char* cases[] = {
      "2025-03-05T14:03:07.120",
      "2025-03-05T14:03:07.120455",
      "2025-03-05T14:03:07.000000",
      "0000-01-01T00:00:00.000",
      "9999-12-31T23:59:59.999999",
      "2024-02-29T12:00:00.000",
      "2025-02-29T12:00:00.000",  // no such day: carried into March
      "2025-04-31T00:00:00.000",
      "2025-01-00T00:00:00.000",
      "2025-01-99T99:99:99.999",
      "2025-00-10T10:00:00.000",  // month 0 and 13: carried into the year before or after
      "2025-13-10T10:00:00.000",
      "2025-99-10T10:00:00.000",
      "2025-03-05T24:00:00.000",
      "2025-03-05T14:60:61.000",
      "2025-03-05 14:03:07.120",
      "2025-03-05t14:03:07.120",
      "2025-03-05T14:03:07,120",
      "2025-03-05T14:03:07.12Z",
      "2025-03-05T14:03:07.120Z",
      "2025-03-05T14:03:07+0100",
      "2025-03-05T14:03:07.1204",
      "2025-03-05T14:03:07.12045",
      "2025-03-05T14:03:07.1204556",
      "2025/03/05T14:03:07.120",
      "2025-03-05T14-03-07.120",
      "2025-03-05T14:03:07:120",
      "2025-0a-05T14:03:07.120",
      "2025-03-05T14:03:07.12a",
      "2025-03-05T14:03:07.12045x",
      "x025-03-05T14:03:07.120",
      "2025-03-05T14:03:07.120\xff\xff\xff",
      "2025-03-05T14:\x83\x83:07.120",
      "+02025-03-05T14:03:07.12",
      "-2025-03-05T14:03:07.120",
      "20250305T140307.1200000",
  };
  for (const char* text : cases) EXPECT_EQ(parseTimeOrNull(text), parseTimeGeneral(text)) << '"' << text << '"';

  // Every character of the written form in turn replaced by each other byte.
  const std::string written = "2025-03-05T14:03:07.120455";
  for (size_t length : {size_t{23}, size_t{26}}) {
    for (size_t at = 0; at < length; ++at) {
      for (int c = 0; c < 256; ++c) {
        std::string text = written.substr(0, length);
        text[at] = static_cast<char>(c);
        ASSERT_EQ(parseTimeOrNull(text), parseTimeGeneral(text)) << '"' << text << '"';
      }
    }
  }
}

TEST(ParseTimeOrNull, RefusesTextThatIsNoDateTime) {
  const char* cases[] = {
      "",
      "yesterday",
      "2025",
      "2025-03",
      "2025-3-5",
      "2025-03-5",
      "25-03-05",
      "2025/03/05",
      "2025-0305",
      "202503-05",
      "2025-03-05T",
      "2025-03-05T1",
      "2025-03-05T14:",
      "2025-03-05T14:3",
      "2025-03-05T14:03:",
      "2025-03-05T14:03:7",
      "2025-03-05T14:03:07.",
      "2025-03-05T14:03:07.x",
      "2025-03-05T14:03:07x",
      "2025-03-05T14:03:07 ",
      " 2025-03-05",
      "2025-03-05 ",
      "2025-03-05X14:03",
      "2025-03-05Z",
      "2025-03-05T14:03:07+5",
      "2025-03-05T14:03:07+05:",
      "2025-03-05T14:03:07+05:3",
      "2025-03-05T14:03:07+",
      "2025-03-05T14:03:07ZZ",
      "2025-03-05T14:03:07Z+01",
      "12345-01-01",
      "+032001-01-01",
      "-032001-01-01",
      "+275759-01-01",
      "\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x95-03-05",  // full-width digits
  };
  for (const char* text : cases) EXPECT_EQ(parseTimeOrNull(text), std::nullopt) << '"' << text << '"';
}

TEST(ParseTimeOrNull, AZoneDesignatorNamesAnInstantShownOnTheLocalClock) {
  ScopedTimeZone zone("Europe/Berlin");
  const ParseCase cases[] = {
      {"2025-03-05T14:03:07Z", "2025-03-05T15:03:07.000"},
      {"2025-03-05T14:03:07z", "2025-03-05T15:03:07.000"},
      {"2025-03-05T14:03:07.5Z", "2025-03-05T15:03:07.500"},
      {"2025-03-05T14:03:07.123456Z", "2025-03-05T15:03:07.123456"},
      {"2025-03-05T14Z", "2025-03-05T15:00:00.000"},
      {"2025-07-01T12:00:00Z", "2025-07-01T14:00:00.000"},  // summer time
      {"2025-07-01T12:00:00+02:00", "2025-07-01T12:00:00.000"},
      {"2025-07-01T12:00:00+0200", "2025-07-01T12:00:00.000"},
      {"2025-07-01T12:00:00+02", "2025-07-01T12:00:00.000"},
      {"2025-03-05T10:00:00-05:30", "2025-03-05T16:30:00.000"},
      {"2025-03-05T23:30:00-01:00", "2025-03-06T01:30:00.000"},
      {"2025-03-05T00:30:00+05:00", "2025-03-04T20:30:00.000"},
      {"20250305T140307Z", "2025-03-05T15:03:07.000"},
  };
  for (const auto& c : cases) {
    auto t = parseTimeOrNull(c.text);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(formatIsoTime(*t), c.local) << c.text;
  }

  ScopedTimeZone west("America/New_York");
  EXPECT_EQ(formatIsoTime(*parseTimeOrNull("2025-01-01T00:00:00Z")), "2024-12-31T19:00:00.000");
  // A text without a zone is a wall time: it does not move with the zone.
  EXPECT_EQ(formatIsoTime(*parseTimeOrNull("2025-01-01T00:00:00")), "2025-01-01T00:00:00.000");
}

TEST(EpochLocal, IsTheUtcEpochOnTheLocalClock) {
  const std::pair<const char*, const char*> cases[] = {
      {"UTC", "1970-01-01T00:00:00.000"},
      {"Europe/Berlin", "1970-01-01T01:00:00.000"},
      {"Asia/Kolkata", "1970-01-01T05:30:00.000"},
      {"America/New_York", "1969-12-31T19:00:00.000"},
  };
  for (const auto& [zoneName, text] : cases) {
    ScopedTimeZone zone(zoneName);
    EXPECT_EQ(formatIsoTime(epochLocal()), text) << zoneName;
    EXPECT_EQ(toSystem(epochLocal()).time_since_epoch().count(), 0) << zoneName;
  }
}

TEST(LocalTimeConversion, RoundTripsThroughTheSystemClockAndRespectsDaylightSaving) {
  ScopedTimeZone zone("Europe/Berlin");
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200; ++i) {
    // Instants between 1971 and 2100, with microseconds.
    int64_t us = 31'536'000'000'000LL + static_cast<int64_t>(rng() % 4'000'000'000'000'000ULL);
    std::chrono::sys_time<microseconds> instant{microseconds{us}};
    LocalTime local = toLocal(instant);
    // The hour after the clocks go back shows its wall times twice; mktime may pick either.
    if (toSystem(local) != instant) {
      EXPECT_EQ(toLocal(toSystem(local)), local);
      continue;
    }
    EXPECT_EQ(toSystem(local), instant);
  }
  // Clocks went forward at 02:00 on 30 March 2025: an hour of real time before 03:30 is 01:30.
  EXPECT_EQ(formatIsoTime(subtractRealTime(makeLocalTime(2025, 3, 30, 3, 30), hours{1})),
            "2025-03-30T01:30:00.000");
  EXPECT_EQ(formatIsoTime(subtractRealTime(makeLocalTime(2025, 3, 5, 3, 30, 0, 250), hours{24})),
            "2025-03-04T03:30:00.000250");
}

// Times far from today: a sale dated 1950 in an old import, a typed year of 3050. The system's zone
// gives a local time for each that names the same instant again, never a fixed date such as
// 1898-11-28 from a C library that gave up. The process's zone is the system's here (the tests run
// with TZ=Europe/Berlin, which Wine turns into the Windows zone).
TEST(LocalTimeConversion, TheSystemZoneConvertsTimesBefore1970AndAfter3000) {
  const char* instants[] = {
      "1500-01-15T12:00:00Z", "1850-07-01T12:00:00Z", "1900-01-01T00:00:00Z", "1969-07-20T20:17:40Z",
      "1969-12-31T23:59:59Z", "1970-01-01T00:00:00Z", "2999-12-31T23:00:00Z", "3000-06-15T12:00:00Z",
      "3001-01-01T12:00:00Z", "4321-07-04T09:30:00Z", "9999-12-31T12:00:00Z",
  };
  for (const char* text : instants) {
    // The instant, read without the local zone.
    const LocalTime utcWall = *parseTimeOrNull(std::string(text, 19));
    const std::chrono::sys_time<microseconds> instant{utcWall.time_since_epoch()};
    const LocalTime local = toLocal(instant);
    // A zone is less than a day away from UTC, and the local time names the instant again.
    EXPECT_LT(std::chrono::abs(local - utcWall), hours{24}) << text << " shows " << formatIsoTime(local);
    EXPECT_EQ(toSystem(local), instant) << text << " shows " << formatIsoTime(local);
  }
}

// Rules that know only 1970 to 3000, as a C library with a narrow range of years does, give the
// same local times as the full rules: the days outside are converted on the same day of a year
// whole 400-year cycles away, where the calendar and its changes of daylight saving repeat.
TEST(LocalTimeConversion, YearsTheRulesCannotTellAreConvertedAsTheirCycle) {
  const auto full = testing::namedZone("America/New_York");
  auto narrow = std::make_shared<testing::RuleZone>(*full);
  narrow->firstYear = 1970;
  narrow->lastYear = 3000;
  const LocalTime walls[] = {
      makeLocalTime(1969, 12, 31, 19, 0, 0),     makeLocalTime(1969, 12, 31, 18, 59, 59, 250),
      makeLocalTime(1850, 7, 1, 12, 0, 0),       makeLocalTime(1601, 1, 1, 0, 0, 0),
      makeLocalTime(1200, 3, 14, 2, 30, 0),      makeLocalTime(3000, 12, 31, 23, 59, 59),
      makeLocalTime(3001, 7, 4, 9, 30, 0, 5),    makeLocalTime(9999, 11, 7, 1, 30, 0),
  };
  for (const LocalTime wall : walls) {
    std::chrono::sys_time<microseconds> expected;
    LocalTime back;
    {
      ScopedTimeZone zone(full);
      expected = toSystem(wall);
      back = toLocal(expected);
    }
    ScopedTimeZone zone(narrow);
    EXPECT_EQ(toSystem(wall), expected) << formatIsoTime(wall);
    EXPECT_EQ(toLocal(expected), back) << formatIsoTime(wall);
  }
  // The second before the epoch is a time like any other, not the C library's mark of failure.
  ScopedTimeZone zone(narrow);
  EXPECT_EQ(toSystem(epochLocal()).time_since_epoch().count(), 0);
  EXPECT_EQ(formatIsoTime(epochLocal()), "1969-12-31T19:00:00.000");
}

}  // namespace
}  // namespace varnel
