// The system's day numbers and date-times (platform/DateTime.h) in Qt's date
// types, for the widget kit and the client alike: the one place where a
// day number becomes a QDate or a date-time a QDateTime. Date-times are
// local wall-clock times. Plain functions, safe from any thread.
#pragma once

#include "platform/DateTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

namespace zel::protocol {

// The date of a day number (any day QDate can hold).
QDate DayToQDate(platform::TDay Day);
// The day number of a date; none for an invalid QDate.
std::optional<platform::TDay> QDateToDay(const QDate &Date);

// Value as a local date and time, rounded to the millisecond; an invalid
// QDateTime when Value has no date (not a number, or outside the years
// 1..9999). A local time that the clock skips (a daylight-saving gap) is
// moved as QDateTime moves it.
QDateTime DateTimeToQDateTime(double Value);
// The date and the time of day of Value, each as its clock shows it (no
// daylight-saving move), rounded to the millisecond; invalid when Value has
// no date.
QDate DateTimeToQDate(double Value);
QTime DateTimeToQTime(double Value);
// The date-time of Value's date and time as its own clock shows them; none
// for an invalid QDateTime.
std::optional<double> QDateTimeToDateTime(const QDateTime &Value);
// The fraction of a day of a time; none for an invalid QTime.
std::optional<double> QTimeToDateTime(const QTime &Value);

} // namespace zel::protocol
