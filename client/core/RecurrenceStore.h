// Value forms of the recurrence document shared by the manager and its
// rules. Internal to the recurrence model.
#pragma once

#include "client/core/ArchXML.h"
#include "client/core/RecurrenceRule.h"

#include <cstdint>
#include <string>

namespace zel::client::recurstore {

// A 32-bit decimal integer child. Throws EConvertError when the child is
// missing, is not a whole number or lies outside 32 bits.
int32_t ReadInt32(const TArchXML &Reader, const std::string &Name);

// Seven characters, Monday to Sunday, "1" for a day in the set: {6,7} is
// "0000011". Reading: any other or missing character counts as "0".
std::string WeekDaysToText(TRWeekDaysSet Days);
TRWeekDaysSet TextToWeekDays(const std::string &Text);

} // namespace zel::client::recurstore
