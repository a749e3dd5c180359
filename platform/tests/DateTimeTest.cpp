#include "platform/DateTime.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace zel::platform;

namespace {

const double Ms = 1.0 / 86400000.0;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// "yyyy-mm-dd hh:nn:ss.zzz", or "-" when the value has no date.
std::string Decoded(double Value) {
  TCivil D;
  TTimeOfDay T;
  if (!TryDecodeDateTime(Value, D, T))
    return "-";
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", D.Year, D.Month, D.Day,
                T.Hour, T.Minute, T.Second, T.MSec);
  return Buf;
}

TEST(DateTimeTest, DecodesTheEdges) {
  struct TCase {
    double Value;
    const char *Text;
  } Cases[] = {
      {0.0, "1899-12-30 00:00:00.000"},
      {45000.5, "2023-03-15 12:00:00.000"},
      // Before day 0 the fraction is the time of day, taken off the day.
      {-1.0, "1899-12-29 00:00:00.000"},
      {-1.25, "1899-12-29 06:00:00.000"},
      {-0.5, "1899-12-30 12:00:00.000"},
      {-2.0 + Ms / 4, "1899-12-28 00:00:00.000"},
      // Rounded to the millisecond: less than half of one short of midnight
      // is the next day.
      {1.0 - Ms, "1899-12-30 23:59:59.999"},
      {1.0 - Ms / 4, "1899-12-31 00:00:00.000"},
      {45000.0 + 0.6 * Ms, "2023-03-15 00:00:00.001"},
      {45000.0 + 0.4 * Ms, "2023-03-15 00:00:00.000"},
      // Leap days: 1900 is no leap year, 2000 and 2024 are.
      {60.0, "1900-02-28 00:00:00.000"},
      {61.0, "1900-03-01 00:00:00.000"},
      {36585.0, "2000-02-29 00:00:00.000"},
      {static_cast<double>(DayFromCivil(2024, 2, 29)) + 0.75, "2024-02-29 18:00:00.000"},
      // The span's ends.
      {static_cast<double>(MaxDay) + 1.0 - Ms, "9999-12-31 23:59:59.999"},
      {static_cast<double>(MaxDay) + 1.0 - Ms / 4, "-"},
      {static_cast<double>(MaxDay) + 1.0, "-"},
      {static_cast<double>(MinDay), "0001-01-01 00:00:00.000"},
      {static_cast<double>(MinDay) - 0.5, "0001-01-01 12:00:00.000"},
      {static_cast<double>(MinDay) - 1.0, "-"},
      {NaN, "-"},
      {Inf, "-"},
      {-Inf, "-"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(Decoded(C.Value), C.Text) << C.Value;
}

TEST(DateTimeTest, DayCountsMeetAtKnownDates) {
  struct TCase {
    int Year, Month, Day;
    TDay Expected;
  } Cases[] = {
      {1899, 12, 30, 0},
      {1900, 1, 1, 2},
      {2000, 1, 1, 36526},
      {1, 1, 1, MinDay},
      {9999, 12, 31, MaxDay},
      {1970, 1, 1, UnixEpochDay},
      {1858, 11, 17, -FirebirdDayOfDayZero},      // modified Julian day 0
      {2000, 1, 1, 2451545 - JulianDayOfDayZero}, // a known Julian day number
      {1, 1, 1, 1 - StreamDayOfDayZero},          // the stream's day 1
      {2023, 1, 32, DayFromCivil(2023, 2, 1)},    // a day past the month's end counts on
      {2024, 3, 0, DayFromCivil(2024, 2, 29)},
      {2023, 13, 1, DayFromCivil(2024, 1, 1)}, // and a month past the year's end
      {2023, 15, 1, DayFromCivil(2024, 3, 1)},
      {2023, 0, 1, DayFromCivil(2022, 12, 1)},
      {2023, -12, 1, DayFromCivil(2021, 12, 1)},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(DayFromCivil(C.Year, C.Month, C.Day), C.Expected)
        << C.Year << "-" << C.Month << "-" << C.Day;
  EXPECT_EQ(IsoWeekday(0), 6); // Saturday
  EXPECT_EQ(IsoWeekday(DayFromCivil(2023, 1, 2)), 1);
  EXPECT_EQ(IsoWeekday(MinDay), 1);
  EXPECT_EQ(IsoWeekday(-1), 5);
}

TEST(DateTimeTest, EveryDayOfTheSpanFollowsItsPredecessor) {
  TCivil Prev = CivilFromDay(MinDay - 1);
  EXPECT_EQ(Prev.Year, 0);
  EXPECT_EQ(Prev.Month, 12);
  EXPECT_EQ(Prev.Day, 31);
  for (TDay D = MinDay; D <= MaxDay; ++D) {
    const TCivil C = CivilFromDay(D);
    const bool NextDay = C.Year == Prev.Year && C.Month == Prev.Month && C.Day == Prev.Day + 1;
    const bool NextMonth = C.Year == Prev.Year && C.Month == Prev.Month + 1 && C.Day == 1 &&
                           Prev.Day == DaysInMonth(Prev.Year, Prev.Month);
    const bool NextYear =
        C.Year == Prev.Year + 1 && C.Month == 1 && C.Day == 1 && Prev.Month == 12 && Prev.Day == 31;
    ASSERT_TRUE(NextDay || NextMonth || NextYear) << D;
    ASSERT_TRUE(IsValidDate(C.Year, C.Month, C.Day)) << D;
    ASSERT_EQ(DayFromCivil(C.Year, C.Month, C.Day), D);
    Prev = C;
  }
}

TEST(DateTimeTest, ChecksDatesAndTimes) {
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  EXPECT_FALSE(IsValidDate(2023, 2, 29));
  EXPECT_FALSE(IsValidDate(2100, 2, 29));
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  EXPECT_FALSE(IsValidDate(2023, 13, 1));
  EXPECT_FALSE(IsValidDate(2023, 4, 31));
  EXPECT_FALSE(IsValidDate(0, 12, 31));
  EXPECT_FALSE(IsValidDate(10000, 1, 1));
  EXPECT_EQ(DaysInMonth(2023, 0), 0);
  EXPECT_TRUE(IsValidTime(23, 59, 59, 999));
  EXPECT_FALSE(IsValidTime(24, 0, 0));
  EXPECT_FALSE(IsValidTime(12, 60, 0));
  EXPECT_FALSE(IsValidTime(12, 0, 0, 1000));
  EXPECT_FALSE(IsValidTime(-1, 0, 0));
}

TEST(DateTimeTest, ComposesAndSplitsInAnyUnit) {
  struct TCase {
    double Value;
    int64_t UnitsPerDay;
    TDay Day;
    int64_t Units;
  } Cases[] = {
      {45000.5, MSecsPerDay, 45000, 43200000},
      {-1.25, MSecsPerDay, -1, 21600000},
      {-1.25, FirebirdTimeUnitsPerDay, -1, 216000000},
      {1.0 - Ms / 4, MSecsPerDay, 1, 0},
      // 1/40000 s short of midnight is a whole unit of the engine's time.
      {1.0 - 1.0 / 3456000000.0, FirebirdTimeUnitsPerDay, 1, 0},
      {1.0 - 3.0 / 3456000000.0, FirebirdTimeUnitsPerDay, 0, FirebirdTimeUnitsPerDay - 1},
      {-2.0 + Ms / 4, MSecsPerDay, -2, 0},
      {2e9 + 0.5, MSecsPerDay, 2000000000, 43200000},
  };
  for (const TCase &C : Cases) {
    TDay Day = 7;
    int64_t Units = 7;
    ASSERT_TRUE(SplitDateTime(C.Value, C.UnitsPerDay, Day, Units)) << C.Value;
    EXPECT_EQ(Day, C.Day) << C.Value;
    EXPECT_EQ(Units, C.Units) << C.Value;
  }
  for (double Bad : {NaN, Inf, 1e300}) {
    TDay Day = 7;
    int64_t Units = 7;
    EXPECT_FALSE(SplitDateTime(Bad, MSecsPerDay, Day, Units));
    EXPECT_EQ(Day, 7);
    EXPECT_EQ(Units, 7);
  }
  EXPECT_DOUBLE_EQ(ComposeDateTime(-1, TimeFraction(6, 0, 0)), -1.25);
  EXPECT_DOUBLE_EQ(ComposeDateTime(45000, TimeFraction(18, 0, 0)), 45000.75);
  EXPECT_DOUBLE_EQ(TimeFraction(23, 59, 59, 999), 1.0 - Ms);
}

TEST(DateTimeTest, WholeDayRoundsFirstAndDayOfDoesNot) {
  struct TCase {
    double Value;
    double Whole;
  } Cases[] = {
      {45000.75, 45000}, {45001.0 - Ms / 4, 45001}, {-1.25, -1}, {-2.0 + Ms / 4, -2}, {0.0, 0},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(WholeDay(C.Value), C.Whole) << C.Value;
  EXPECT_TRUE(std::isnan(WholeDay(NaN)));

  EXPECT_EQ(*DayOf(45001.0 - Ms / 4), 45000);
  EXPECT_EQ(*DayOf(static_cast<double>(MinDay) - 0.5), MinDay);
  EXPECT_EQ(*DayOf(static_cast<double>(MaxDay) + 0.9), MaxDay);
  EXPECT_FALSE(DayOf(static_cast<double>(MaxDay) + 1.0));
  EXPECT_FALSE(DayOf(NaN));
  EXPECT_FALSE(DayOf(1e300));
}

TEST(DateTimeTest, UnixTimeBothWays) {
  struct TCase {
    double DateTime;
    int64_t Seconds;
  } Cases[] = {
      {25569.0, 0},
      {25570.5, 86400 + 43200},
      {0.0, -25569LL * 86400},
      {-1.25, -25570LL * 86400 + 21600},
      {45000.0 + 5.0 / 86400, (45000LL - 25569) * 86400 + 5},
  };
  for (const TCase &C : Cases) {
    EXPECT_DOUBLE_EQ(DateTimeFromUnix(static_cast<double>(C.Seconds)), C.DateTime) << C.Seconds;
    EXPECT_EQ(UnixSecondsOf(C.DateTime), C.Seconds) << C.DateTime;
  }
  // Whole seconds are cut after rounding to the millisecond.
  EXPECT_EQ(UnixSecondsOf(25569.0 + 1.9996 / 86400), 2);
  EXPECT_EQ(UnixSecondsOf(25569.0 + 1.9994 / 86400), 1);
  EXPECT_FALSE(UnixSecondsOf(NaN));
  EXPECT_FALSE(UnixSecondsOf(1e300));
}

} // namespace
