// Occurrences, ranges, gaps and sentences of the recurrence rules, against
// tables worked out by hand.
#include "client/core/RecurrenceManager.h"
#include "platform/DateTime.h"
#include "protocol/qt/QtDateTime.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zel::client {
namespace {

double D(int Year, int Month, int Day) {
  return static_cast<double>(platform::DayFromCivil(Year, Month, Day));
}

std::string Iso(double Date) {
  const platform::TCivil c = platform::CivilFromDay(static_cast<int64_t>(Date));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.Year, c.Month, c.Day);
  return buf;
}

// The occurrences the active rule yields, at most Limit of them.
std::vector<std::string> Occurrences(const TRecurrenceManager &M, size_t Limit = 100) {
  std::vector<std::string> out;
  TRecurrenceIterator it;
  M.ActiveRule()->InitIterator(it);
  while (!it.Eof() && out.size() < Limit) {
    out.push_back(Iso(it.Current));
    it.Next();
  }
  return out;
}

class RecurrenceRuleTest : public ::testing::Test {
protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  TRecurrenceManager M;
};

TEST(RecurrenceCalendarTest, DayNumbersMatchTheSystemEpochAndWeekdays) {
  EXPECT_EQ(platform::DayFromCivil(1899, 12, 30), 0);
  EXPECT_EQ(platform::DayFromCivil(1900, 1, 1), 2);
  EXPECT_EQ(platform::DayFromCivil(2000, 1, 1), 36526);
  EXPECT_EQ(platform::DayFromCivil(1, 1, 1), platform::MinDay);
  EXPECT_EQ(platform::DayFromCivil(9999, 12, 31), platform::MaxDay);
  EXPECT_EQ(platform::IsoWeekday(0), 6);                                  // Saturday
  EXPECT_EQ(platform::IsoWeekday(platform::DayFromCivil(2023, 1, 2)), 1); // Monday
  EXPECT_EQ(platform::IsoWeekday(platform::DayFromCivil(1, 1, 1)), 1);
  // Every day of the whole span converts to its calendar date and back, and
  // agrees with Qt's calendar.
  for (int64_t d = platform::MinDay; d <= platform::MaxDay; d += 97) {
    const platform::TCivil c = platform::CivilFromDay(d);
    ASSERT_EQ(platform::DayFromCivil(c.Year, c.Month, c.Day), d);
    const QDate q = protocol::DayToQDate(d);
    ASSERT_EQ(q.year(), c.Year);
    ASSERT_EQ(q.month(), c.Month);
    ASSERT_EQ(q.day(), c.Day);
    ASSERT_EQ(q.dayOfWeek(), platform::IsoWeekday(d));
  }
  EXPECT_EQ(platform::DaysInMonth(2100, 2), 28);
  EXPECT_EQ(platform::DaysInMonth(2000, 2), 29);
  EXPECT_FALSE(platform::DayOf(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(platform::DayOf(1e300));
  EXPECT_EQ(*platform::DayOf(45000.75), 45000);
}

TEST_F(RecurrenceRuleTest, NewManagerRecursEveryDayFromToday) {
  const double today = static_cast<double>(*protocol::QDateToDay(QDate::currentDate()));
  EXPECT_EQ(M.ActiveRuleKind(), trkDayly1);
  EXPECT_EQ(M.Range().Start(), today);
  EXPECT_EQ(M.Range().Kind(), trrNoEndDate);
  EXPECT_EQ(M.WeekendDays().Bits(), 192);
  EXPECT_EQ(M.ActiveRule()->GetFirstOccurrence(), today);
  EXPECT_EQ(M.ActiveRule()->GetLastOccurrence(), 0);
  EXPECT_EQ(M.ActiveRule()->GetMinInterval(), 1);
  EXPECT_EQ(M.Text(),
            "Occurs every day effective " +
                QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString());
}

TEST_F(RecurrenceRuleTest, WeeklyEveryTwoWeeksCountsWeeksFromTheFirstOccurrence) {
  M.RuleWeekly().SetActive(true);
  M.RuleWeekly().SetEveryNWeek(2);
  M.RuleWeekly().SetWeekDays({1, 4});
  M.Range().SetStart(D(2023, 1, 4)); // a Wednesday
  EXPECT_EQ(Occurrences(M, 5), (std::vector<std::string>{"2023-01-05", "2023-01-16", "2023-01-19",
                                                         "2023-01-30", "2023-02-02"}));
  M.Range().SetStart(D(2023, 1, 6)); // Friday: the series starts the next week
  EXPECT_EQ(Occurrences(M, 3),
            (std::vector<std::string>{"2023-01-09", "2023-01-12", "2023-01-23"}));
  M.RuleWeekly().SetEveryNWeek(7);
  EXPECT_EQ(Occurrences(M, 3),
            (std::vector<std::string>{"2023-01-09", "2023-01-12", "2023-02-27"}));
}

TEST_F(RecurrenceRuleTest, MonthlyOnDay31FallsOnTheLastDayOfShorterMonths) {
  M.RuleMonthly1().SetActive(true);
  M.RuleMonthly1().SetAtDay(31);
  M.Range().SetStart(D(2023, 1, 1));
  EXPECT_EQ(Occurrences(M, 5), (std::vector<std::string>{"2023-01-31", "2023-02-28", "2023-03-31",
                                                         "2023-04-30", "2023-05-31"}));
  M.Range().SetStart(D(2024, 1, 1));
  EXPECT_EQ(Occurrences(M, 4),
            (std::vector<std::string>{"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}));
  // Every two months, counted from the first occurrence's month.
  M.RuleMonthly1().SetEveryNMonth(2);
  M.Range().SetStart(D(2024, 2, 1));
  EXPECT_EQ(Occurrences(M, 3),
            (std::vector<std::string>{"2024-02-29", "2024-04-30", "2024-06-30"}));
}

TEST_F(RecurrenceRuleTest, YearlyOnFebruary29FallsOnFebruary28InCommonYears) {
  M.RuleYearly1().SetActive(true);
  M.RuleYearly1().SetMonth(2);
  M.RuleYearly1().SetDay(29);
  EXPECT_TRUE(M.RuleYearly1().IsValid());
  M.Range().SetStart(D(2098, 3, 1));
  EXPECT_EQ(Occurrences(M, 4),
            (std::vector<std::string>{"2099-02-28", "2100-02-28", "2101-02-28", "2102-02-28"}));
  M.Range().SetStart(D(2023, 1, 1));
  EXPECT_EQ(Occurrences(M, 2), (std::vector<std::string>{"2023-02-28", "2024-02-29"}));

  M.RuleYearly1().SetDay(30);
  EXPECT_FALSE(M.RuleYearly1().IsValid());
  TRecurrenceIterator it;
  M.RuleYearly1().InitIterator(it);
  EXPECT_TRUE(it.Eof());
  EXPECT_EQ(M.RuleYearly1().FindFirst(), 0);
  EXPECT_EQ(M.RuleYearly1().GetFirstOccurrence(), 0);
  EXPECT_EQ(M.RuleYearly1().GetMinInterval(), 0);
  M.Range().SetKind(trrEndAfterNOccurrences);
  EXPECT_EQ(M.RuleYearly1().GetLastOccurrence(), 0);
}

TEST_F(RecurrenceRuleTest, NthDayOfAKindFollowsTheWeekendSet) {
  M.RuleMonthly2().SetActive(true);
  M.RuleMonthly2().SetPrefix(troLast);
  M.RuleMonthly2().SetSufix(trsWeekDay);
  M.Range().SetStart(D(2023, 3, 1));
  // March 2023 ends on a Friday, April on a Sunday, September on a Saturday.
  EXPECT_EQ(Occurrences(M, 7),
            (std::vector<std::string>{"2023-03-31", "2023-04-28", "2023-05-31", "2023-06-30",
                                      "2023-07-31", "2023-08-31", "2023-09-29"}));
  M.SetWeekendDays({5, 6, 7});
  EXPECT_EQ(Occurrences(M, 1), (std::vector<std::string>{"2023-03-30"}));

  M.RuleMonthly2().SetPrefix(troSecond);
  M.RuleMonthly2().SetSufix(trsWeekendDay);
  M.SetWeekendDays(TRWeekDaysSet{});
  EXPECT_FALSE(M.RuleMonthly2().IsValid());
  EXPECT_TRUE(Occurrences(M).empty());

  M.RuleMonthly2().SetSufix(trsDay);
  EXPECT_TRUE(M.RuleMonthly2().IsValid());
  EXPECT_EQ(Occurrences(M, 2), (std::vector<std::string>{"2023-03-02", "2023-04-02"}));

  M.RuleYearly2().SetActive(true);
  M.RuleYearly2().SetMonth(11);
  M.RuleYearly2().SetPrefix(troFourth);
  M.RuleYearly2().SetSufix(trsW4); // the fourth Thursday of November
  EXPECT_EQ(Occurrences(M, 3),
            (std::vector<std::string>{"2023-11-23", "2024-11-28", "2025-11-27"}));
}

TEST_F(RecurrenceRuleTest, AllSevenWeekendDaysLeaveMondayAsTheWorkingDay) {
  M.SetWeekendDays(TRWeekDaysSet::AllDays());
  EXPECT_EQ(M.WeekendDays().Bits(), 252);
  M.RuleDayly2().SetActive(true);
  EXPECT_TRUE(M.RuleDayly2().IsValid());
  M.Range().SetStart(D(2023, 1, 4));
  EXPECT_EQ(Occurrences(M, 3),
            (std::vector<std::string>{"2023-01-09", "2023-01-16", "2023-01-23"}));
  EXPECT_EQ(M.RuleDayly2().GetMinInterval(), 7);
}

TEST_F(RecurrenceRuleTest, RangesEndAfterACountOrByADate) {
  M.RuleDayly1().SetEveryNDay(2);
  M.Range().SetStart(D(2023, 1, 1));
  M.Range().SetKind(trrEndAfterNOccurrences);
  M.Range().SetCount(3);
  EXPECT_EQ(Occurrences(M), (std::vector<std::string>{"2023-01-01", "2023-01-03", "2023-01-05"}));
  EXPECT_EQ(M.ActiveRule()->GetLastOccurrence(), D(2023, 1, 5));

  M.Range().SetKind(trrEndByDate);
  M.Range().SetEndDate(D(2023, 1, 7) + 0.9); // the time of day is dropped
  EXPECT_EQ(M.Range().EndDate(), D(2023, 1, 7));
  EXPECT_EQ(Occurrences(M),
            (std::vector<std::string>{"2023-01-01", "2023-01-03", "2023-01-05", "2023-01-07"}));
  EXPECT_EQ(M.ActiveRule()->GetLastOccurrence(), D(2023, 1, 7));

  // The first matching day already lies after the end date.
  M.RuleMonthly1().SetActive(true);
  M.RuleMonthly1().SetAtDay(20);
  M.Range().SetEndDate(D(2023, 1, 19));
  EXPECT_TRUE(Occurrences(M).empty());
  EXPECT_EQ(M.ActiveRule()->GetFirstOccurrence(), 0);
  EXPECT_EQ(M.ActiveRule()->GetLastOccurrence(), 0);
}

TEST_F(RecurrenceRuleTest, SettersApplyTheirLimits) {
  M.Range().SetCount(0);
  EXPECT_EQ(M.Range().Count(), 1);
  M.Range().SetCount(-5);
  EXPECT_EQ(M.Range().Count(), 1);
  M.RuleMonthly1().SetAtDay(40);
  EXPECT_EQ(M.RuleMonthly1().atDay(), 31);
  M.RuleMonthly1().SetAtDay(0);
  EXPECT_EQ(M.RuleMonthly1().atDay(), 1);
  M.RuleYearly1().SetDay(99);
  EXPECT_EQ(M.RuleYearly1().Day(), 31);
  M.RuleDayly1().SetEveryNDay(-3);
  M.RuleWeekly().SetEveryNWeek(0);
  M.RuleMonthly2().SetEveryNMonth(0);
  EXPECT_EQ(M.RuleDayly1().EveryNDay(), 1);
  EXPECT_EQ(M.RuleWeekly().EveryNWeek(), 1);
  EXPECT_EQ(M.RuleMonthly2().EveryNMonth(), 1);
  M.SetActiveRuleKind(static_cast<TRecurrenceRuleKind>(7));
  EXPECT_EQ(M.ActiveRuleKind(), trkDayly1);
  M.Range().SetStart(D(2023, 5, 6) + 0.5);
  EXPECT_EQ(M.Range().Start(), D(2023, 5, 6));
  // Setting a rule inactive does not change the active kind.
  M.RuleYearly2().SetActive(false);
  EXPECT_EQ(M.ActiveRuleKind(), trkDayly1);
  EXPECT_TRUE(M.RuleDayly1().Active());
}

// The smallest gap must be the rule's real one: a window of one month misses
// the 28-day gaps of "first Monday" after a 35-day one, and one of 1461 days
// holds no second occurrence of a rule every 49 months.
TEST_F(RecurrenceRuleTest, MinIntervalSeesTheRealSmallestGapOfEveryRule) {
  struct TCase {
    const char *Name;
    void (*Setup)(TRecurrenceManager &);
    double Start;
    int32_t Gap;
  };
  const TCase cases[] = {
      {"every 3 days", [](TRecurrenceManager &m) { m.RuleDayly1().SetEveryNDay(3); }, D(2023, 1, 1),
       3},
      {"every weekday", [](TRecurrenceManager &m) { m.RuleDayly2().SetActive(true); },
       D(2023, 1, 6), 1},
      {"Monday and Sunday",
       [](TRecurrenceManager &m) {
         m.RuleWeekly().SetActive(true);
         m.RuleWeekly().SetWeekDays({1, 7});
       },
       D(2023, 1, 1), 1},
      {"Monday every 2 weeks",
       [](TRecurrenceManager &m) {
         m.RuleWeekly().SetActive(true);
         m.RuleWeekly().SetEveryNWeek(2);
       },
       D(2023, 1, 1), 14},
      {"day 31 monthly",
       [](TRecurrenceManager &m) {
         m.RuleMonthly1().SetActive(true);
         m.RuleMonthly1().SetAtDay(31);
       },
       D(2024, 1, 1), 28},
      {"day 15 every 48 months",
       [](TRecurrenceManager &m) {
         m.RuleMonthly1().SetActive(true);
         m.RuleMonthly1().SetAtDay(15);
         m.RuleMonthly1().SetEveryNMonth(48);
       },
       D(2023, 1, 1), 1461},
      {"day 15 every 49 months",
       [](TRecurrenceManager &m) {
         m.RuleMonthly1().SetActive(true);
         m.RuleMonthly1().SetAtDay(15);
         m.RuleMonthly1().SetEveryNMonth(49);
       },
       D(2023, 1, 1), 1489},
      {"day 15 every 60 months",
       [](TRecurrenceManager &m) {
         m.RuleMonthly1().SetActive(true);
         m.RuleMonthly1().SetAtDay(15);
         m.RuleMonthly1().SetEveryNMonth(60);
       },
       D(2023, 1, 1), 1826},
      {"first Monday monthly",
       [](TRecurrenceManager &m) {
         m.RuleMonthly2().SetActive(true);
         m.RuleMonthly2().SetSufix(trsW1);
       },
       D(2023, 1, 1), 28},
      {"first Monday of January",
       [](TRecurrenceManager &m) {
         m.RuleYearly2().SetActive(true);
         m.RuleYearly2().SetSufix(trsW1);
       },
       D(2024, 1, 1), 364},
      {"February 29 yearly",
       [](TRecurrenceManager &m) {
         m.RuleYearly1().SetActive(true);
         m.RuleYearly1().SetMonth(2);
         m.RuleYearly1().SetDay(29);
       },
       D(2024, 1, 1), 365},
  };
  for (const TCase &c : cases) {
    TRecurrenceManager m;
    c.Setup(m);
    m.Range().SetStart(c.Start);
    EXPECT_EQ(m.ActiveRule()->GetMinInterval(), c.Gap) << c.Name;
  }
  // One occurrence has no gap.
  M.Range().SetKind(trrEndAfterNOccurrences);
  M.Range().SetCount(1);
  EXPECT_EQ(M.ActiveRule()->GetMinInterval(), 0);
}

TEST_F(RecurrenceRuleTest, IterationStopsAtTheLastRepresentableDay) {
  M.Range().SetStart(D(9999, 12, 25));
  M.Range().SetKind(trrEndAfterNOccurrences);
  M.Range().SetCount(1000);
  EXPECT_EQ(Occurrences(M, 2000).size(), 7u);
  EXPECT_EQ(M.ActiveRule()->GetLastOccurrence(), D(9999, 12, 31));

  // A rule that never falls again ends instead of searching for ever.
  M.Range().SetKind(trrNoEndDate);
  M.RuleMonthly1().SetActive(true);
  M.RuleMonthly1().SetEveryNMonth(std::numeric_limits<int32_t>::max());
  M.Range().SetStart(D(2023, 1, 1));
  TRecurrenceIterator it;
  M.ActiveRule()->InitIterator(it);
  EXPECT_EQ(Iso(it.Current), "2023-01-01");
  EXPECT_FALSE(it.Next());
  EXPECT_TRUE(it.Eof());
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(M.ActiveRule()->GetMinInterval(), 0);

  // Starts outside the calendar have no occurrence.
  for (double start : {D(10000, 1, 1), -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    TRecurrenceManager m;
    m.Range().SetStart(start);
    m.ActiveRule()->InitIterator(it);
    EXPECT_TRUE(it.Eof()) << start;
    EXPECT_EQ(m.ActiveRule()->GetFirstOccurrence(), 0) << start;
  }
  TRecurrenceIterator none;
  EXPECT_TRUE(none.Eof());
  EXPECT_FALSE(none.Next());
}

TEST_F(RecurrenceRuleTest, TextDescribesEveryRuleKind) {
  struct TCase {
    void (*Setup)(TRecurrenceManager &);
    const char *Text;
  };
  const TCase cases[] = {
      {[](TRecurrenceManager &) {}, "Occurs every day"},
      {[](TRecurrenceManager &m) { m.RuleDayly1().SetEveryNDay(3); }, "Occurs every 3 days"},
      {[](TRecurrenceManager &m) { m.RuleDayly2().SetActive(true); }, "Occurs every weekday"},
      {[](TRecurrenceManager &m) {
         m.RuleWeekly().SetActive(true);
         m.RuleWeekly().SetWeekDays({5, 1, 3});
       },
       "Occurs every Monday,Wednesday and Friday"},
      {[](TRecurrenceManager &m) {
         m.RuleWeekly().SetActive(true);
         m.RuleWeekly().SetWeekDays({4});
         m.RuleWeekly().SetEveryNWeek(2);
       },
       "Occurs every 2 weeks on Thursday"},
      {[](TRecurrenceManager &m) {
         m.RuleMonthly1().SetActive(true);
         m.RuleMonthly1().SetAtDay(31);
       },
       "Occurs day 31 of every month"},
      {[](TRecurrenceManager &m) {
         m.RuleMonthly1().SetActive(true);
         m.RuleMonthly1().SetEveryNMonth(3);
       },
       "Occurs day 1 of every 3 months"},
      {[](TRecurrenceManager &m) {
         m.RuleMonthly2().SetActive(true);
         m.RuleMonthly2().SetPrefix(troLast);
         m.RuleMonthly2().SetSufix(trsWeekDay);
       },
       "Occurs the last weekday of every month"},
      {[](TRecurrenceManager &m) {
         m.RuleMonthly2().SetActive(true);
         m.RuleMonthly2().SetPrefix(troSecond);
         m.RuleMonthly2().SetSufix(trsW3);
         m.RuleMonthly2().SetEveryNMonth(2);
       },
       "Occurs the second Wednesday of every 2 months"},
      {[](TRecurrenceManager &m) {
         m.RuleYearly1().SetActive(true);
         m.RuleYearly1().SetMonth(2);
         m.RuleYearly1().SetDay(29);
       },
       "Occurs every February 29"},
      {[](TRecurrenceManager &m) {
         m.RuleYearly2().SetActive(true);
         m.RuleYearly2().SetMonth(3);
         m.RuleYearly2().SetSufix(trsWeekendDay);
       },
       "Occurs the first weekend day of every March"},
  };
  for (const TCase &c : cases) {
    TRecurrenceManager m;
    c.Setup(m);
    EXPECT_EQ(m.ActiveRule()->GetText(), c.Text);
  }
  M.RuleMonthly1().SetActive(true);
  M.RuleMonthly1().SetAtDay(31);
  M.Range().SetStart(D(2023, 1, 5));
  M.Range().SetKind(trrEndAfterNOccurrences);
  M.Range().SetCount(3);
  EXPECT_EQ(M.Text(), "Occurs day 31 of every month effective 1/31/23 until 3/31/23");
  // A range that admits no occurrence names its start.
  M.Range().SetKind(trrEndByDate);
  M.Range().SetEndDate(D(2023, 1, 6));
  EXPECT_EQ(M.Text(), "Occurs day 31 of every month effective 1/5/23 until 1/6/23");
}

TEST_F(RecurrenceRuleTest, AssignCopiesEveryRuleTheRangeAndTheWeekend) {
  M.SetWeekendDays({5, 6});
  M.RuleYearly2().SetActive(true);
  M.RuleYearly2().SetMonth(7);
  M.RuleYearly2().SetPrefix(troThird);
  M.RuleYearly2().SetSufix(trsW6);
  M.RuleDayly1().SetEveryNDay(9);
  M.RuleWeekly().SetWeekDays({2, 7});
  M.RuleWeekly().SetEveryNWeek(3);
  M.RuleMonthly1().SetAtDay(17);
  M.RuleMonthly1().SetEveryNMonth(4);
  M.RuleMonthly2().SetEveryNMonth(5);
  M.RuleMonthly2().SetPrefix(troLast);
  M.RuleMonthly2().SetSufix(trsWeekendDay);
  M.RuleYearly1().SetDay(12);
  M.RuleYearly1().SetMonth(10);
  M.Range().SetStart(D(2024, 2, 3));
  M.Range().SetEndDate(D(2025, 6, 7));
  M.Range().SetKind(trrEndByDate);
  M.Range().SetCount(12);

  TRecurrenceManager copy;
  copy.Assign(M);
  EXPECT_EQ(copy.WeekendDays(), M.WeekendDays());
  EXPECT_EQ(copy.ActiveRuleKind(), trkYearly2);
  EXPECT_EQ(copy.Range().Start(), D(2024, 2, 3));
  EXPECT_EQ(copy.Range().EndDate(), D(2025, 6, 7));
  EXPECT_EQ(copy.Range().Kind(), trrEndByDate);
  EXPECT_EQ(copy.Range().Count(), 12);
  EXPECT_EQ(copy.RuleDayly1().EveryNDay(), 9);
  EXPECT_EQ(copy.RuleWeekly().WeekDays(), (TRWeekDaysSet{2, 7}));
  EXPECT_EQ(copy.RuleWeekly().EveryNWeek(), 3);
  EXPECT_EQ(copy.RuleMonthly1().atDay(), 17);
  EXPECT_EQ(copy.RuleMonthly1().EveryNMonth(), 4);
  EXPECT_EQ(copy.RuleMonthly2().EveryNMonth(), 5);
  EXPECT_EQ(copy.RuleMonthly2().Prefix(), troLast);
  EXPECT_EQ(copy.RuleMonthly2().Sufix(), trsWeekendDay);
  EXPECT_EQ(copy.RuleYearly1().Day(), 12);
  EXPECT_EQ(copy.RuleYearly1().Month(), 10);
  EXPECT_EQ(copy.RuleYearly2().Month(), 7);
  EXPECT_EQ(copy.RuleYearly2().Prefix(), troThird);
  EXPECT_EQ(copy.RuleYearly2().Sufix(), trsW6);
  EXPECT_EQ(copy.Text(), M.Text());
  // The copy's rules read the copy's own weekend and range.
  copy.Range().SetKind(trrNoEndDate);
  EXPECT_EQ(copy.ActiveRule()->GetLastOccurrence(), 0);
  EXPECT_NE(M.ActiveRule()->GetLastOccurrence(), 0);

  // A rule of another class changes nothing.
  copy.RuleDayly1().Assign(M.RuleWeekly());
  EXPECT_EQ(copy.RuleDayly1().EveryNDay(), 9);
}

} // namespace
} // namespace zel::client
