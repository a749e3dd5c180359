#include "client/core/RecurrenceCalendar.h"

#include <cmath>

namespace zel::client::recurcal {

TCivil CivilFromDay(TDay Day) {
  const TDay z = Day - 25569 + 719468;
  const TDay era = (z >= 0 ? z : z - 146096) / 146097;
  const TDay doe = z - era * 146097;
  const TDay yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const TDay doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const TDay mp = (5 * doy + 2) / 153;
  TCivil c;
  c.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.Year = static_cast<int>(yoe + era * 400 + (c.Month <= 2 ? 1 : 0));
  return c;
}

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int DaysInMonth(int Year, int Month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12)
    return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

int IsoWeekday(TDay Day) {
  // Day 0 (1899-12-30) was a Saturday.
  const TDay r = (Day + 5) % 7;
  return static_cast<int>((r < 0 ? r + 7 : r) + 1);
}

std::optional<TDay> DayOf(double DateTime) {
  if (!std::isfinite(DateTime))
    return std::nullopt;
  const double whole = std::trunc(DateTime);
  if (whole < static_cast<double>(kMinDay) || whole > static_cast<double>(kMaxDay))
    return std::nullopt;
  return static_cast<TDay>(whole);
}

} // namespace zel::client::recurcal
