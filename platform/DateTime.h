// Dates of the whole system: day numbers counted from 1899-12-30 (day 0) in
// the proleptic Gregorian calendar, and date-times as doubles, that day
// number plus the time of day as fraction. A day before day 0 keeps its time
// as a positive fraction taken off the day: -1.25 is 1899-12-29 06:00.
// Also the other day counts the system meets (the dataset stream, the
// database engine, Julian days, Unix time). No time zones: a date-time is the
// wall-clock time it was given as. Plain functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace zel::platform {

using TDay = int64_t;

inline constexpr int64_t SecsPerDay = 86400;
inline constexpr int64_t MSecsPerDay = 86400000;

// 0001-01-01 and 9999-12-31, the dates the calendar functions answer for.
inline constexpr TDay MinDay = -693593;
inline constexpr TDay MaxDay = 2958465;

// Day 0 in the other day counts.
inline constexpr int64_t StreamDayOfDayZero = 693594;  // dataset stream: 0001-01-01 is day 1
inline constexpr int64_t FirebirdDayOfDayZero = 15018; // engine dates (modified Julian days)
inline constexpr int64_t JulianDayOfDayZero = 2415019; // Julian day numbers
// 1970-01-01, the start of Unix time.
inline constexpr TDay UnixEpochDay = 25569;
// The engine's time of day counts units of 1/10000 s.
inline constexpr int64_t FirebirdTimeUnitsPerDay = 864000000;

struct TCivil {
  int Year = 1899;
  int Month = 12; // 1..12
  int Day = 30;   // 1..31
};

struct TTimeOfDay {
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

constexpr bool IsLeapYear(int Year) {
  return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

// 28..31; 0 for a month outside 1..12.
int DaysInMonth(int Year, int Month);

// Whether the date exists and lies in the years 1..9999.
bool IsValidDate(int Year, int Month, int Day);
// Whether 0:00:00.000 <= the time <= 23:59:59.999, each part in its range.
bool IsValidTime(int Hour, int Minute, int Second, int MSec = 0);

// The day number of a date. Neither month nor day is checked, so that
// callers can count past a month's or a year's end (month 13 is January of
// the next year, day 0 the last day of the month before); check with
// IsValidDate first where a date must exist.
constexpr TDay DayFromCivil(int Year, int Month, int Day) {
  const int64_t M0 = static_cast<int64_t>(Month) - 1;
  const int64_t YearsOver = M0 >= 0 ? M0 / 12 : (M0 - 11) / 12;
  const int64_t M = M0 - YearsOver * 12 + 1; // 1..12
  const int64_t Y = Year + YearsOver - (M <= 2 ? 1 : 0);
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int64_t Yoe = Y - Era * 400;
  const int64_t Mp = (M + 9) % 12;
  const int64_t Doy = (153 * Mp + 2) / 5 + Day - 1;
  const int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  // The count starts at 0000-03-01, 693899 days before day 0.
  return Era * 146097 + Doe - 693899;
}

// The date of a day number (any day, also outside MinDay..MaxDay).
TCivil CivilFromDay(TDay Day);

// ISO weekday: Monday 1 ... Sunday 7.
int IsoWeekday(TDay Day);

// The fraction of a day of a time; the parts are not checked.
double TimeFraction(int Hour, int Minute, int Second, int MSec = 0);

// The date-time of a day and a time of day (0 <= TimeOfDay < 1).
constexpr double ComposeDateTime(TDay Day, double TimeOfDay) {
  const double D = static_cast<double>(Day);
  return Day < 0 ? D - TimeOfDay : D + TimeOfDay;
}

// Splits Value into its day and its time of day in units of 1/UnitsPerDay
// (MSecsPerDay for milliseconds, as the dataset stream carries them),
// rounded to the nearest unit: a value less than half a unit short of
// midnight is the next day's 0:00. False, leaving both untouched, when Value
// is not a number or too large for a day number.
bool SplitDateTime(double Value, int64_t UnitsPerDay, TDay &Day, int64_t &Units);

// The whole day of Value without rounding (its day number as written);
// none when Value is not a number or lies outside MinDay..MaxDay.
std::optional<TDay> DayOf(double Value);

// The calendar day of Value after rounding to the millisecond, as a
// date-time at 0:00. Values that are not numbers pass unchanged.
double WholeDay(double Value);

// Date and time of day of Value, rounded to the millisecond. False when
// Value is not a number or its date lies outside 0001-01-01..9999-12-31.
bool TryDecodeDateTime(double Value, TCivil &Date, TTimeOfDay &Time);

// Unix time (seconds since 1970-01-01 0:00, fractions kept) as a date-time,
// and a date-time as whole Unix seconds (rounded to the millisecond first,
// then cut to the second). The second gives none when Value is not a number
// or too large.
double DateTimeFromUnix(double Seconds);
std::optional<int64_t> UnixSecondsOf(double Value);

} // namespace zel::platform
