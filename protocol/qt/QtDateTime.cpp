#include "protocol/qt/QtDateTime.h"

#include <utility>

namespace zel::protocol {

namespace {

// The date and the time of Value; both invalid when Value has no date.
std::pair<QDate, QTime> Decoded(double Value) {
  platform::TCivil D;
  platform::TTimeOfDay T;
  if (!platform::TryDecodeDateTime(Value, D, T))
    return {};
  return {QDate(D.Year, D.Month, D.Day), QTime(T.Hour, T.Minute, T.Second, T.MSec)};
}

} // namespace

QDate DayToQDate(platform::TDay Day) {
  return QDate::fromJulianDay(Day + platform::JulianDayOfDayZero);
}

std::optional<platform::TDay> QDateToDay(const QDate &Date) {
  if (!Date.isValid())
    return std::nullopt;
  return Date.toJulianDay() - platform::JulianDayOfDayZero;
}

QDateTime DateTimeToQDateTime(double Value) {
  const auto [Date, Time] = Decoded(Value);
  return Date.isValid() ? QDateTime(Date, Time, Qt::LocalTime) : QDateTime();
}

QDate DateTimeToQDate(double Value) { return Decoded(Value).first; }

QTime DateTimeToQTime(double Value) { return Decoded(Value).second; }

std::optional<double> QDateTimeToDateTime(const QDateTime &Value) {
  if (!Value.isValid())
    return std::nullopt;
  const std::optional<platform::TDay> Day = QDateToDay(Value.date());
  const std::optional<double> Time = QTimeToDateTime(Value.time());
  if (!Day || !Time)
    return std::nullopt;
  return platform::ComposeDateTime(*Day, *Time);
}

std::optional<double> QTimeToDateTime(const QTime &Value) {
  if (!Value.isValid())
    return std::nullopt;
  return platform::TimeFraction(Value.hour(), Value.minute(), Value.second(), Value.msec());
}

} // namespace zel::protocol
