// Display forms shared by the filter conditions and the filter value objects:
// translated texts, the user's short date and number forms, durations, and
// the clock that gives "today". Main thread only (the style and the clock
// are process-wide settings of the client).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace zel::client {

// Source translated through the client's translation layer (context
// "zel::client::Filter"); the source itself while no translation is loaded.
std::string FilterTr(const char *Source);

// Pattern with each "%s" replaced, in order, by the next of Args ("%%" gives
// "%"). Inserted texts are never scanned again, so a value holding "%s"
// stays as it is. Missing arguments give empty texts.
std::string FormatFilterText(const std::string &Pattern, std::initializer_list<std::string> Args);

// Today's local calendar day (days since 1899-12-30, no time), or the day
// of the function set by SetFilterTodayFunc.
double FilterToday();
// Pins "today" (tests, and owners that compute periods for another day);
// an empty function returns to the clock.
void SetFilterTodayFunc(std::function<double()> Func);

// The calendar day of Value in the user's short date format.
std::string ShortDateText(double Value);
// Value with exactly Decimals decimals ("#0.00" for 2, "#0" for 0), the
// user's decimal separator, no thousands separator.
std::string FixedNumberText(double Value, int Decimals);
// Value as a currency amount without currency sign: rounded to 4 decimals,
// trailing zeros dropped, the user's decimal separator.
std::string CurrencyDisplayText(double Value);

// Display style of durations (the client setting [General] DTRoundType,
// default 1); the session sets it when the option changes.
int GetFilterDurationStyle();
void SetFilterDurationStyle(int Style);
// Days as a duration text in the current display style.
std::string DurationDisplayText(double Days);

// Text cut to at most MaxChars UTF-8 characters (never inside a sequence).
std::string Utf8Left(const std::string &Text, size_t MaxChars);
size_t Utf8Length(const std::string &Text);

} // namespace zel::client
