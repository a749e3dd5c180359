// Dates the scheduler tests build their events on.
#pragma once

#include "platform/DateTime.h"

namespace zel::widgets::testdates {

inline const platform::TDay March4 = platform::DayFromCivil(2024, 3, 4); // a Monday

// The date-time of Day at Hour:Minute.
inline double At(platform::TDay Day, int Hour, int Minute = 0) {
  return static_cast<double>(Day) + (Hour * 60 + Minute) / 1440.0;
}

} // namespace zel::widgets::testdates
