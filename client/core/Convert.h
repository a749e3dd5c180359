// Fixed text forms of numbers and date-times, the same whatever the user's
// locale: the statement builder, the XML value helpers and the settings
// file all store values this way. Date-times are doubles, days since
// 1899-12-30 with the time of day as fraction. Pure functions, safe from any thread.
#pragma once

#include "platform/DateTime.h"
#include "protocol/ProtocolTypes.h"

#include <cstdint>
#include <string>

namespace zel::client {

// A text that does not convert to the wanted type; what() names the text.
using protocol::EConvertError;

using TDateParts = platform::TCivil;
using TTimeParts = platform::TTimeOfDay;

// Day number of a calendar date (1899-12-30 is 0). Throws EConvertError for
// a date that does not exist (month 13, 30 February, year outside 1..9999).
double EncodeDate(int Year, int Month, int Day);
// Fraction of a day. Throws EConvertError outside 0:00:00.000..23:59:59.999.
double EncodeTime(int Hour, int Minute, int Second, int MSec = 0);
// The date and time of Value, rounded to the nearest millisecond (a value a
// fraction of a millisecond short of midnight is the next day's 00:00:00).
// A negative value's whole part is the day and its fraction the time.
void DecodeDateTime(double Value, TDateParts &Date, TTimeParts &Time);

// "yyyy-mm-dd", "hh:nn:ss" and "yyyy-mm-dd hh:nn:ss" (Separator between the
// two halves: " " for SQL, "T" for XML).
std::string DateToText(double Value);
std::string TimeToText(double Value);
std::string DateTimeToFixedText(double Value, char Separator = ' ');

// Parse the fixed forms: date "y-m-d", time "h:n[:s[.zzz]]", date-time a
// date, a blank and a time, or either alone. Blanks at both ends are allowed.
// Throw EConvertError with the text when it is none of them.
double TextToDate(const std::string &Text);
double TextToTime(const std::string &Text);
double TextToDateTime(const std::string &Text);

// General decimal form with up to 15 significant digits, "." as decimal
// separator, no thousands separator; an exponent form ("1.5E20", "1E-7")
// from 1E15 up and below 1E-5; "NAN", "INF", "-INF" for those.
std::string FloatToText(double Value);
// Currency: rounded to 4 decimals, trailing zeros dropped ("2.25", "3").
std::string CurrencyToText(double Value);
// Decimal integer text, "-" when negative.
std::string IntToText(long long Value);

// A number in the fixed form ("." as decimal separator, optional sign and
// exponent, blanks at both ends). Throws EConvertError when it is not one.
double TextToFloat(const std::string &Text);
// A whole decimal number (optional sign, blanks at both ends), in range.
// Throws EConvertError when it is not one.
long long TextToInt(const std::string &Text);
// Same, without throwing: false when Text is not one.
bool TryTextToInt(const std::string &Text, long long &Value);
bool TryTextToFloat(const std::string &Text, double &Value);

} // namespace zel::client
