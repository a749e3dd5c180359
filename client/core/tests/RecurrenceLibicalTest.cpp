// Occurrences of every rule kind against libical's RRULE expansion, with the
// start date swept over every day of 2023 to 2025. libical is an independent
// reference here only; the model does not use it.
#include "client/core/RecurrenceManager.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <libical/ical.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zel::client {
namespace {

using platform::TDay;

const char *const kIcalDays[] = {"", "MO", "TU", "WE", "TH", "FR", "SA", "SU"};

std::string DayList(TRWeekDaysSet Days) {
  std::string out;
  for (TRWeekDays d = 1; d <= 7; ++d) {
    if (!Days.Contains(d))
      continue;
    if (!out.empty())
      out += ",";
    out += kIcalDays[d];
  }
  return out;
}

TRWeekDaysSet WorkingDays(TRWeekDaysSet Weekend) {
  TRWeekDaysSet work;
  for (TRWeekDays d = 1; d <= 7; ++d)
    if (!Weekend.Contains(d))
      work.Include(d);
  return work;
}

// BYMONTHDAY for "day D, or the last day of a shorter month".
std::string ClampedMonthDay(int Day) {
  return Day <= 28 ? "BYMONTHDAY=" + std::to_string(Day)
                   : "BYMONTHDAY=" + std::to_string(Day) + ",-1;BYSETPOS=1";
}

std::string NthDayParts(TROrderPrefixKind Prefix, TRSufixKind Sufix, TRWeekDaysSet Weekend) {
  const std::string pos = Prefix == troLast ? "-1" : std::to_string(Prefix + 1);
  switch (Sufix) {
  case trsDay: return "BYMONTHDAY=" + pos;
  case trsWeekDay: return "BYDAY=" + DayList(WorkingDays(Weekend)) + ";BYSETPOS=" + pos;
  case trsWeekendDay: return "BYDAY=" + DayList(Weekend) + ";BYSETPOS=" + pos;
  default: return "BYDAY=" + pos + kIcalDays[Sufix - trsW1 + 1];
  }
}

// The RRULE of the manager's active rule; with UnitInterval the same day
// pattern every period, which finds the first occurrence on or after a start.
std::string ToRRule(const TRecurrenceManager &M, bool UnitInterval) {
  auto interval = [&](int32_t N) { return ";INTERVAL=" + std::to_string(UnitInterval ? 1 : N); };
  switch (M.ActiveRuleKind()) {
  case trkDayly1: return "FREQ=DAILY" + interval(M.RuleDayly1().EveryNDay());
  case trkDayly2: return "FREQ=WEEKLY;WKST=MO;BYDAY=" + DayList(WorkingDays(M.WeekendDays()));
  case trkWeekly:
    return "FREQ=WEEKLY;WKST=MO" + interval(M.RuleWeekly().EveryNWeek()) +
           ";BYDAY=" + DayList(M.RuleWeekly().WeekDays());
  case trkMonthly1:
    return "FREQ=MONTHLY" + interval(M.RuleMonthly1().EveryNMonth()) + ";" +
           ClampedMonthDay(M.RuleMonthly1().atDay());
  case trkMonthly2:
    return "FREQ=MONTHLY" + interval(M.RuleMonthly2().EveryNMonth()) + ";" +
           NthDayParts(M.RuleMonthly2().Prefix(), M.RuleMonthly2().Sufix(), M.WeekendDays());
  case trkYearly1:
    return "FREQ=YEARLY;BYMONTH=" + std::to_string(M.RuleYearly1().Month()) + ";" +
           ClampedMonthDay(M.RuleYearly1().Day());
  case trkYearly2:
    return "FREQ=YEARLY;BYMONTH=" + std::to_string(M.RuleYearly2().Month()) + ";" +
           NthDayParts(M.RuleYearly2().Prefix(), M.RuleYearly2().Sufix(), M.WeekendDays());
  }
  return {};
}

icaltimetype IcalDate(TDay Day) {
  const platform::TCivil c = platform::CivilFromDay(Day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", c.Year, c.Month, c.Day);
  return icaltime_from_string(text);
}

std::vector<TDay> IcalOccurrences(const std::string &RRule, TDay DtStart, size_t Limit) {
  std::vector<TDay> out;
  icalrecur_iterator *it =
      icalrecur_iterator_new(icalrecurrencetype_from_string(RRule.c_str()), IcalDate(DtStart));
  if (it == nullptr)
    return out;
  while (out.size() < Limit) {
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t))
      break;
    out.push_back(platform::DayFromCivil(t.year, t.month, t.day));
  }
  icalrecur_iterator_free(it);
  return out;
}

std::vector<TDay> ModelOccurrences(const TRecurrenceManager &M, size_t Limit) {
  std::vector<TDay> out;
  TRecurrenceIterator it;
  M.ActiveRule()->InitIterator(it);
  while (!it.Eof() && out.size() < Limit) {
    out.push_back(static_cast<TDay>(it.Current));
    it.Next();
  }
  return out;
}

struct TRuleCase {
  std::string Name;
  std::function<void(TRecurrenceManager &)> Setup;
  size_t Occurrences = 12;
};

void PrintTo(const TRuleCase &Case, std::ostream *Out) { *Out << Case.Name; }

class RecurrenceLibicalTest : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(RecurrenceLibicalTest, OccurrencesMatchRRuleExpansionForEveryStartDay) {
  TRecurrenceManager m;
  GetParam().Setup(m);
  ASSERT_TRUE(m.ActiveRule()->IsValid());
  const std::string rrule = ToRRule(m, false);
  const std::string unit = ToRRule(m, true);
  const size_t limit = GetParam().Occurrences;
  int failures = 0;
  for (TDay start = platform::DayFromCivil(2023, 1, 1);
       start <= platform::DayFromCivil(2025, 12, 31); ++start) {
    m.Range().SetStart(static_cast<double>(start));
    const std::vector<TDay> firstOnly = IcalOccurrences(unit, start, 1);
    ASSERT_EQ(firstOnly.size(), 1u) << unit;
    // The first occurrence anchors every later interval, as DTSTART does.
    const std::vector<TDay> expected = IcalOccurrences(rrule, firstOnly[0], limit);
    const std::vector<TDay> actual = ModelOccurrences(m, limit);
    if (actual != expected) {
      const platform::TCivil c = platform::CivilFromDay(start);
      ADD_FAILURE() << rrule << " from " << c.Year << "-" << c.Month << "-" << c.Day;
      if (++failures == 5)
        return;
    }
  }
}

// The smallest gap of the whole series must be what the model reports: two
// years hold every gap of a daily or weekly rule; 60 years, short of the
// century's missing leap day, every gap of a monthly or yearly one.
TEST_P(RecurrenceLibicalTest, MinIntervalIsTheSmallestGapOfTheRRuleExpansion) {
  TRecurrenceManager m;
  GetParam().Setup(m);
  const std::string rrule = ToRRule(m, false);
  const std::string unit = ToRRule(m, true);
  int failures = 0;
  const bool shortCycle = m.ActiveRuleKind() <= trkWeekly;
  const int years = shortCycle ? 2 : 60;
  const TDay step = shortCycle ? 23 : 59; // libical's expansion of 60 years is slow
  for (TDay start = platform::DayFromCivil(2023, 1, 1);
       start <= platform::DayFromCivil(2025, 12, 31); start += step) {
    m.Range().SetStart(static_cast<double>(start));
    const TDay first = IcalOccurrences(unit, start, 1).at(0);
    const TDay end = first + years * 365;
    const std::vector<TDay> series =
        IcalOccurrences(rrule, first, static_cast<size_t>(years) * 366);
    int64_t expected = 0;
    for (size_t i = 1; i < series.size() && series[i] <= end; ++i) {
      const int64_t gap = series[i] - series[i - 1];
      if (expected == 0 || gap < expected)
        expected = gap;
    }
    if (m.ActiveRule()->GetMinInterval() != expected) {
      ADD_FAILURE() << rrule << " from day " << start << ": " << m.ActiveRule()->GetMinInterval()
                    << " instead of " << expected;
      if (++failures == 5)
        return;
    }
  }
}

TRuleCase Case(std::string Name, std::function<void(TRecurrenceManager &)> Setup,
               size_t Occurrences = 12) {
  return {std::move(Name), std::move(Setup), Occurrences};
}

template <class TRule, class TFill>
std::function<void(TRecurrenceManager &)> With(TRule &(TRecurrenceManager::*Get)() const,
                                               TFill Fill, TRWeekDaysSet Weekend = {6, 7}) {
  return [=](TRecurrenceManager &m) {
    m.SetWeekendDays(Weekend);
    TRule &rule = (m.*Get)();
    rule.SetActive(true);
    Fill(rule);
  };
}

using M = TRecurrenceManager;

std::vector<TRuleCase> RuleCases() {
  return {
      Case("Dayly1Every1", With(&M::RuleDayly1, [](auto &) {})),
      Case("Dayly1Every3", With(&M::RuleDayly1, [](auto &r) { r.SetEveryNDay(3); })),
      Case("Dayly1Every10", With(&M::RuleDayly1, [](auto &r) { r.SetEveryNDay(10); })),
      Case("Dayly2SatSun", With(&M::RuleDayly2, [](auto &) {})),
      Case("Dayly2FriSat", With(&M::RuleDayly2, [](auto &) {}, {5, 6})),
      Case("Dayly2NoWeekend", With(&M::RuleDayly2, [](auto &) {}, {})),
      Case("Dayly2AllWeekend", With(
                                   &M::RuleDayly2, [](auto &) {}, TRWeekDaysSet::AllDays())),
      Case("WeeklyMonday", With(&M::RuleWeekly, [](auto &) {})),
      Case("WeeklyMonThuEvery2", With(&M::RuleWeekly,
                                      [](auto &r) {
                                        r.SetEveryNWeek(2);
                                        r.SetWeekDays({1, 4});
                                      })),
      Case("WeeklyTueSatSunEvery3", With(&M::RuleWeekly,
                                         [](auto &r) {
                                           r.SetEveryNWeek(3);
                                           r.SetWeekDays({2, 6, 7});
                                         })),
      Case("WeeklySundayEvery7", With(&M::RuleWeekly,
                                      [](auto &r) {
                                        r.SetEveryNWeek(7);
                                        r.SetWeekDays({7});
                                      })),
      Case("WeeklyAllDays",
           With(&M::RuleWeekly, [](auto &r) { r.SetWeekDays(TRWeekDaysSet::AllDays()); })),
      Case("Monthly1Day1", With(&M::RuleMonthly1, [](auto &) {})),
      Case("Monthly1Day15Every2", With(&M::RuleMonthly1,
                                       [](auto &r) {
                                         r.SetAtDay(15);
                                         r.SetEveryNMonth(2);
                                       })),
      Case("Monthly1Day29", With(&M::RuleMonthly1, [](auto &r) { r.SetAtDay(29); })),
      Case("Monthly1Day30Every3", With(&M::RuleMonthly1,
                                       [](auto &r) {
                                         r.SetAtDay(30);
                                         r.SetEveryNMonth(3);
                                       })),
      Case("Monthly1Day31", With(&M::RuleMonthly1, [](auto &r) { r.SetAtDay(31); })),
      Case("Monthly1Day31Every5",
           With(&M::RuleMonthly1,
                [](auto &r) {
                  r.SetAtDay(31);
                  r.SetEveryNMonth(5);
                }),
           8),
      Case("Monthly2FirstDay", With(&M::RuleMonthly2, [](auto &) {})),
      Case("Monthly2FourthDayEvery2", With(&M::RuleMonthly2,
                                           [](auto &r) {
                                             r.SetPrefix(troFourth);
                                             r.SetEveryNMonth(2);
                                           })),
      Case("Monthly2LastDay", With(&M::RuleMonthly2, [](auto &r) { r.SetPrefix(troLast); })),
      Case("Monthly2FirstMonday", With(&M::RuleMonthly2, [](auto &r) { r.SetSufix(trsW1); })),
      Case("Monthly2SecondWednesdayEvery2", With(&M::RuleMonthly2,
                                                 [](auto &r) {
                                                   r.SetPrefix(troSecond);
                                                   r.SetSufix(trsW3);
                                                   r.SetEveryNMonth(2);
                                                 })),
      Case("Monthly2FourthSundayEvery3", With(&M::RuleMonthly2,
                                              [](auto &r) {
                                                r.SetPrefix(troFourth);
                                                r.SetSufix(trsW7);
                                                r.SetEveryNMonth(3);
                                              })),
      Case("Monthly2LastFriday", With(&M::RuleMonthly2,
                                      [](auto &r) {
                                        r.SetPrefix(troLast);
                                        r.SetSufix(trsW5);
                                      })),
      Case("Monthly2FirstWeekday", With(&M::RuleMonthly2, [](auto &r) { r.SetSufix(trsWeekDay); })),
      Case("Monthly2LastWeekday", With(&M::RuleMonthly2,
                                       [](auto &r) {
                                         r.SetPrefix(troLast);
                                         r.SetSufix(trsWeekDay);
                                       })),
      Case("Monthly2ThirdWeekendDay", With(&M::RuleMonthly2,
                                           [](auto &r) {
                                             r.SetPrefix(troThird);
                                             r.SetSufix(trsWeekendDay);
                                           })),
      Case("Monthly2LastWeekendDayFriSat", With(&M::RuleMonthly2,
                                                [](auto &r) {
                                                  r.SetPrefix(troLast);
                                                  r.SetSufix(trsWeekendDay);
                                                },
                                                {5, 6})),
      Case("Monthly2SecondWeekdayMondayOff", With(&M::RuleMonthly2,
                                                  [](auto &r) {
                                                    r.SetPrefix(troSecond);
                                                    r.SetSufix(trsWeekDay);
                                                  },
                                                  {1})),
      Case("Yearly1February29",
           With(&M::RuleYearly1,
                [](auto &r) {
                  r.SetMonth(2);
                  r.SetDay(29);
                }),
           6),
      Case("Yearly1January31", With(&M::RuleYearly1, [](auto &r) { r.SetDay(31); }), 6),
      Case("Yearly1April30",
           With(&M::RuleYearly1,
                [](auto &r) {
                  r.SetMonth(4);
                  r.SetDay(30);
                }),
           6),
      Case("Yearly1December25",
           With(&M::RuleYearly1,
                [](auto &r) {
                  r.SetMonth(12);
                  r.SetDay(25);
                }),
           6),
      Case("Yearly2FirstMondayJanuary", With(&M::RuleYearly2, [](auto &r) { r.SetSufix(trsW1); }),
           6),
      Case("Yearly2LastSundayOctober",
           With(&M::RuleYearly2,
                [](auto &r) {
                  r.SetMonth(10);
                  r.SetPrefix(troLast);
                  r.SetSufix(trsW7);
                }),
           6),
      Case("Yearly2FourthThursdayNovember",
           With(&M::RuleYearly2,
                [](auto &r) {
                  r.SetMonth(11);
                  r.SetPrefix(troFourth);
                  r.SetSufix(trsW4);
                }),
           6),
      Case("Yearly2LastDayFebruary",
           With(&M::RuleYearly2,
                [](auto &r) {
                  r.SetMonth(2);
                  r.SetPrefix(troLast);
                }),
           6),
      Case("Yearly2SecondWeekdayMay",
           With(&M::RuleYearly2,
                [](auto &r) {
                  r.SetMonth(5);
                  r.SetPrefix(troSecond);
                  r.SetSufix(trsWeekDay);
                }),
           6),
      Case("Yearly2LastWeekendDayDecember",
           With(&M::RuleYearly2,
                [](auto &r) {
                  r.SetMonth(12);
                  r.SetPrefix(troLast);
                  r.SetSufix(trsWeekendDay);
                }),
           6),
  };
}

INSTANTIATE_TEST_SUITE_P(EveryRuleKind, RecurrenceLibicalTest, ::testing::ValuesIn(RuleCases()),
                         [](const ::testing::TestParamInfo<TRuleCase> &Info) {
                           return Info.param.Name;
                         });

} // namespace
} // namespace zel::client
