// The scheduler's record of a recurrence and its resource ids, in this
// system's own text form, stored in the calendar events' RECURRENCE_INFO
// and ID_RESSOURCE columns. No window, no database.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zel::client {

class TRecurrenceManager;

// Count: -1 no end, 0 ends by date, else the occurrences. DayType: 0 a day
// number, 1 every day, 2 weekday, 3 weekend day, 4 Sunday ... 10 Saturday.
// OccurDays: 0 Sunday to 6 Saturday. Recurrence: 0 daily, 1 weekly, 2
// monthly, 3 yearly.
struct TSchedulerRecurrence {
  int32_t Count = -1;
  int32_t DayNumber = 1;
  uint8_t DayType = 0;
  double Finish = -1.0;
  std::set<int> OccurDays;
  int32_t Periodicity = 1;
  uint8_t Recurrence = 0;
  double Start = 0.0;
  int32_t YearPeriodicity = 1;

  // "Recurrence=1;DayType=1;DayNumber=1;Periodicity=2;YearPeriodicity=1;
  // Count=-1;Start=0;Finish=-1;OccurDays=1,3" (numbers with ".", days in
  // ascending order).
  std::string ToText() const;
};

// The record of Manager's active rule and range; none without a manager.
std::optional<TSchedulerRecurrence> RecurrenceToScheduler(const TRecurrenceManager *Manager);
// Its text, or none without a manager.
std::optional<std::string> RecurrenceToSchedulerInfo(const TRecurrenceManager *Manager);
// "5", "2,5,7"; "1" (the unassigned resource) for no ids.
std::string ResourceIDsToSchedulerText(const std::vector<int64_t> &IDs);

} // namespace zel::client
