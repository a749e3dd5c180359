#include "client/connection/SchedulerText.h"

#include "client/core/Convert.h"
#include "client/core/RecurrenceManager.h"

namespace zel::client {

std::string TSchedulerRecurrence::ToText() const {
  std::string Days;
  for (int D : OccurDays)
    Days += (Days.empty() ? "" : ",") + std::to_string(D);
  return "Recurrence=" + std::to_string(Recurrence) + ";DayType=" + std::to_string(DayType) +
         ";DayNumber=" + std::to_string(DayNumber) + ";Periodicity=" + std::to_string(Periodicity) +
         ";YearPeriodicity=" + std::to_string(YearPeriodicity) + ";Count=" + std::to_string(Count) +
         ";Start=" + FloatToText(Start) + ";Finish=" + FloatToText(Finish) + ";OccurDays=" + Days;
}

std::optional<TSchedulerRecurrence> RecurrenceToScheduler(const TRecurrenceManager *Manager) {
  if (!Manager)
    return std::nullopt;
  TSchedulerRecurrence R;
  const TRecurrenceRangeOptions &Range = Manager->Range();
  switch (Range.Kind()) {
  case trrEndAfterNOccurrences: R.Count = Range.Count(); break;
  case trrEndByDate:
    R.Count = 0;
    R.Finish = Range.EndDate();
    break;
  default: R.Count = -1; break;
  }
  // The rule's day kinds in the scheduler's order.
  static constexpr uint8_t SufixToDayType[] = {0, 2, 3, 5, 6, 7, 8, 9, 10, 4};
  auto DayTypeOf = [](TRSufixKind S) { return S >= 0 && S <= 9 ? SufixToDayType[S] : uint8_t{0}; };
  switch (Manager->ActiveRuleKind()) {
  case trkDayly1:
    R.Recurrence = 0;
    R.DayType = 1;
    R.Periodicity = Manager->RuleDayly1().EveryNDay();
    break;
  case trkDayly2:
    R.Recurrence = 0;
    R.DayType = 2;
    break;
  case trkWeekly: {
    const TRecurrenceRuleWeekly &W = Manager->RuleWeekly();
    R.Recurrence = 1;
    R.DayType = 1;
    R.Periodicity = W.EveryNWeek();
    for (int D = 1; D <= 7; ++D)
      if (W.WeekDays().Contains(D))
        R.OccurDays.insert(D == 7 ? 0 : D);
    break;
  }
  case trkMonthly1:
    R.Recurrence = 2;
    R.DayType = 0;
    R.DayNumber = Manager->RuleMonthly1().atDay();
    R.Periodicity = Manager->RuleMonthly1().EveryNMonth();
    break;
  case trkMonthly2: {
    const TRecurrenceRuleMonthly2 &M = Manager->RuleMonthly2();
    R.Recurrence = 2;
    R.DayType = DayTypeOf(M.Sufix());
    R.DayNumber = M.Prefix() + 1;
    R.Periodicity = M.EveryNMonth();
    break;
  }
  case trkYearly1:
    R.Recurrence = 3;
    R.DayType = 0;
    R.DayNumber = Manager->RuleYearly1().Day();
    R.Periodicity = Manager->RuleYearly1().Month();
    break;
  case trkYearly2: {
    const TRecurrenceRuleYearly2 &Y = Manager->RuleYearly2();
    R.Recurrence = 3;
    R.DayType = DayTypeOf(Y.Sufix());
    R.DayNumber = Y.Prefix() + 1;
    R.Periodicity = Y.Month();
    break;
  }
  }
  return R;
}

std::optional<std::string> RecurrenceToSchedulerInfo(const TRecurrenceManager *Manager) {
  const auto R = RecurrenceToScheduler(Manager);
  return R ? std::optional<std::string>(R->ToText()) : std::nullopt;
}

std::string ResourceIDsToSchedulerText(const std::vector<int64_t> &IDs) {
  if (IDs.empty())
    return "1";
  std::string Out;
  for (int64_t ID : IDs)
    Out += (Out.empty() ? "" : ",") + std::to_string(ID);
  return Out;
}

} // namespace zel::client
