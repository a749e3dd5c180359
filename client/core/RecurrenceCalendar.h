// Whole-day calendar arithmetic of the recurrence model: day numbers counted
// from 1899-12-30 (day 0), proleptic Gregorian, limited to the years 1..9999.
// Plain functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace zel::client::recurcal {

using TDay = int64_t;

struct TCivil {
  int Year = 0;
  int Month = 0; // 1..12
  int Day = 0;   // 1..31
};

// 0001-01-01 and 9999-12-31: a walk over days never leaves this span.
constexpr TDay kMinDay = -693593;
constexpr TDay kMaxDay = 2958465;

// The day number of a calendar date (any month and day, no check).
constexpr TDay DayFromCivil(int Year, int Month, int Day) {
  const int y = Year - (Month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (Month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + Day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days lie between 0000-03-01 and 1970-01-01, 25569 between 1899-12-30 and 1970-01-01.
  return static_cast<TDay>(era) * 146097 + doe - 719468 + 25569;
}

TCivil CivilFromDay(TDay Day);

bool IsLeapYear(int Year);

// 28..31; 0 for a month outside 1..12.
int DaysInMonth(int Year, int Month);

// ISO weekday of a day: Monday 1 ... Sunday 7.
int IsoWeekday(TDay Day);

// The whole day of a date-time value (its date part, as the platform truncates
// it); none for a value that is not a number or lies outside kMinDay..kMaxDay.
std::optional<TDay> DayOf(double DateTime);

} // namespace zel::client::recurcal
