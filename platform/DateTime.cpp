#include "platform/DateTime.h"

#include <cmath>

namespace zel::platform {

namespace {

// Past this a day number no longer fits the integer arithmetic below.
constexpr double LargestDay = 9e15;

} // namespace

int DaysInMonth(int Year, int Month) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12)
    return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

bool IsValidDate(int Year, int Month, int Day) {
  return Year >= 1 && Year <= 9999 && Day >= 1 && Day <= DaysInMonth(Year, Month);
}

bool IsValidTime(int Hour, int Minute, int Second, int MSec) {
  return Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59 &&
         MSec >= 0 && MSec <= 999;
}

TCivil CivilFromDay(TDay Day) {
  // Days since 0000-03-01, so that a leap day ends its year of the count.
  const int64_t Z = Day + 693899;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const int64_t Doe = Z - Era * 146097;
  const int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const int64_t Mp = (5 * Doy + 2) / 153;
  TCivil C;
  C.Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  C.Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  C.Year = static_cast<int>(Yoe + Era * 400 + (C.Month <= 2 ? 1 : 0));
  return C;
}

int IsoWeekday(TDay Day) {
  // Day 0 was a Saturday.
  const TDay R = (Day + 5) % 7;
  return static_cast<int>((R < 0 ? R + 7 : R) + 1);
}

double TimeFraction(int Hour, int Minute, int Second, int MSec) {
  const int64_t MSecs = ((Hour * int64_t(60) + Minute) * 60 + Second) * 1000 + MSec;
  return static_cast<double>(MSecs) / static_cast<double>(MSecsPerDay);
}

bool SplitDateTime(double Value, int64_t UnitsPerDay, TDay &Day, int64_t &Units) {
  if (!std::isfinite(Value) || std::fabs(Value) >= LargestDay || UnitsPerDay <= 0)
    return false;
  // The day first, then the time from the exact remainder: rounding the
  // whole value would lose the fraction's low digits on large days.
  const double Whole = std::trunc(Value);
  TDay D = static_cast<TDay>(Whole);
  int64_t U = std::llround(std::fabs(Value - Whole) * static_cast<double>(UnitsPerDay));
  if (U >= UnitsPerDay) {
    U -= UnitsPerDay;
    D += Value < 0 ? -1 : 1;
  }
  Day = D;
  Units = U;
  return true;
}

std::optional<TDay> DayOf(double Value) {
  if (!std::isfinite(Value))
    return std::nullopt;
  const double Whole = std::trunc(Value);
  if (Whole < static_cast<double>(MinDay) || Whole > static_cast<double>(MaxDay))
    return std::nullopt;
  return static_cast<TDay>(Whole);
}

double WholeDay(double Value) {
  TDay Day = 0;
  int64_t MSecs = 0;
  if (!SplitDateTime(Value, MSecsPerDay, Day, MSecs))
    return std::isfinite(Value) ? std::trunc(Value) : Value;
  return static_cast<double>(Day);
}

bool TryDecodeDateTime(double Value, TCivil &Date, TTimeOfDay &Time) {
  TDay Day = 0;
  int64_t MSecs = 0;
  if (!SplitDateTime(Value, MSecsPerDay, Day, MSecs) || Day < MinDay || Day > MaxDay)
    return false;
  Date = CivilFromDay(Day);
  Time.MSec = static_cast<int>(MSecs % 1000);
  Time.Second = static_cast<int>(MSecs / 1000 % 60);
  Time.Minute = static_cast<int>(MSecs / 60000 % 60);
  Time.Hour = static_cast<int>(MSecs / 3600000);
  return true;
}

double DateTimeFromUnix(double Seconds) {
  const double Days = Seconds / static_cast<double>(SecsPerDay);
  if (!(Days < -static_cast<double>(UnixEpochDay)))
    return static_cast<double>(UnixEpochDay) + Days;
  // Before day 0 the time of day still counts forward from midnight.
  const double Whole = std::floor(Days);
  return ComposeDateTime(static_cast<TDay>(Whole) + UnixEpochDay, Days - Whole);
}

std::optional<int64_t> UnixSecondsOf(double Value) {
  TDay Day = 0;
  int64_t MSecs = 0;
  if (!SplitDateTime(Value, MSecsPerDay, Day, MSecs) || std::fabs(static_cast<double>(Day)) > 1e13)
    return std::nullopt;
  return (Day - UnixEpochDay) * SecsPerDay + MSecs / 1000;
}

} // namespace zel::platform
