#include "client/core/RecurrenceStore.h"

#include "client/core/Convert.h"

#include <limits>

namespace zel::client::recurstore {

int32_t ReadInt32(const TArchXML &Reader, const std::string &Name) {
  // The lenient ReadInteger reads a malformed text as 0; a stored
  // recurrence must not silently turn into another one.
  if (!Reader.Node().FirstChild(Name))
    throw EConvertError("Missing value '" + Name + "'");
  const std::string text = Reader.ReadString(Name);
  const long long value = TextToInt(text);
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

std::string WeekDaysToText(TRWeekDaysSet Days) {
  std::string text(7, '0');
  for (TRWeekDays d = 1; d <= 7; ++d)
    if (Days.Contains(d))
      text[d - 1] = '1';
  return text;
}

TRWeekDaysSet TextToWeekDays(const std::string &Text) {
  TRWeekDaysSet days;
  for (TRWeekDays d = 1; d <= 7; ++d)
    if (static_cast<size_t>(d) <= Text.size() && Text[d - 1] == '1')
      days.Include(d);
  return days;
}

} // namespace zel::client::recurstore
