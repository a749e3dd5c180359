#include "FilterTestSupport.h"
#include "platform/Text.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace zel::client;
using zel::client::testing::PinnedToday;
using zel::client::testing::TFilterTest;

namespace {

struct TConditionCase {
  const char *Label;
  const char *ClassName;
  TOVFieldNames Columns;
  std::string Title;
  std::function<void(TOVFilterCondition &)> Setup;
  std::string SQL;
  std::string Text; // GetText: the Title, a blank, the value's text
};

template <class T> std::function<void(TOVFilterCondition &)> As(std::function<void(T &)> F) {
  return [F](TOVFilterCondition &C) { F(dynamic_cast<T &>(C)); };
}

std::function<void(TOVFilterCondition &)> DateKind(uint8_t Kind, bool WithoutDates = false) {
  return As<TOVFilterCondition_Date>([=](TOVFilterCondition_Date &C) {
    C.SetShowTasksWithoutDates(WithoutDates);
    C.SetCustomDateOne(EncodeDate(2023, 5, 5) + 0.75); // the time of day is not used
    C.SetCustomDateBegin(EncodeDate(2023, 3, 1));
    C.SetCustomDateEnd(EncodeDate(2023, 3, 10));
    C.SetDateRangeKind(Kind);
  });
}

std::function<void(TOVFilterCondition &)> Date3Kind(uint8_t Kind, uint8_t Scope,
                                                    bool WithoutDates) {
  return As<TOVFilterCondition_Date3>([=](TOVFilterCondition_Date3 &C) {
    DateKind(Kind, WithoutDates)(C);
    C.SetFilterDateApplyScope(Scope);
  });
}

std::function<void(TOVFilterCondition &)> Num(uint8_t Kind, double V, double V2 = 0) {
  return As<TOVFilterCondition_Float>([=](TOVFilterCondition_Float &C) {
    C.SetFloatValue(V);
    C.SetFloatValue2(V2);
    C.SetKind(Kind);
  });
}

std::function<void(TOVFilterCondition &)>
List(std::vector<std::pair<std::string, std::string>> Values, bool ShowNull, bool Quote = false,
     bool Replace = false) {
  return As<TOVFilterCondition_Array>([=](TOVFilterCondition_Array &C) {
    for (const auto &[V, D] : Values)
      C.AddValue(V, D);
    C.SetShowNull(ShowNull);
    C.SetQuoteValues(Quote);
    C.SetReplaseSQLChar(Replace);
  });
}

const std::string Today0 = "'2023-03-15 00:00:00'", Today1 = "'2023-03-15 23:59:59'";
const std::string Day0 = "'2023-05-05 00:00:00'", DayEnd = "'2023-05-05 23:59:59'",
                  Next0 = "'2023-05-06 00:00:00'";

std::vector<TConditionCase> Cases() {
  const TOVFieldNames Due = {{0, "due_date"}};
  const TOVFieldNames Task3 = {{0, "due_date"}, {1, "begin_date"}, {2, "end_date"}};
  const std::string Range8 = "(begin_date between " + Today0 + " and " + Today1 +
                             ") or (end_date between " + Today0 + " and " + Today1 +
                             ")  or (begin_date<=" + Today0 + " and end_date>=" + Today1 + ")";
  const std::string Range14 = "(begin_date>=" + Day0 + " and begin_date<=" + DayEnd +
                              ") or (end_date>=" + Day0 + " and end_date<=" + DayEnd +
                              ") or (begin_date<=" + Day0 + " and end_date>=" + DayEnd + ")";
  return {
      {"integer",
       "TOVFilterCondition_Integer",
       {{0, "task_number"}},
       "ID",
       As<TOVFilterCondition_Integer>([](auto &C) { C.SetIntValue(5); }),
       "task_number=5",
       "ID = 5"},
      {"negative integer",
       "TOVFilterCondition_Integer",
       {{0, "task_number"}},
       "",
       As<TOVFilterCondition_Integer>([](auto &C) { C.SetIntValue(-7); }),
       "task_number=-7",
       "= -7"},
      {"null integer",
       "TOVFilterCondition_Integer",
       {{0, "task_number"}},
       "ID",
       As<TOVFilterCondition_Integer>([](auto &C) {
         C.SetIntValue(5);
         C.SetNull(true);
       }),
       "",
       ""},
      {"text",
       "TOVFilterCondition_String",
       {{0, "name"}},
       "Name",
       As<TOVFilterCondition_String>([](auto &C) { C.SetStrValue("o'neil"); }),
       "Upper(name) CONTAINING 'O''NEIL' ",
       "Name contain 'o'neil'"},
      {"text upper-cases a to z only",
       "TOVFilterCondition_String",
       {{0, "name"}},
       "",
       As<TOVFilterCondition_String>([](auto &C) { C.SetStrValue("\xc3\xa9mile"); }),
       "Upper(name) CONTAINING '\xc3\xa9MILE' ",
       "contain '\xc3\xa9mile'"},
      {"list",
       "TOVFilterCondition_Array",
       {{0, "id_status"}},
       "Status",
       List({{"1", "New"}, {"3", "Done"}}, false),
       "id_status in (1,3)",
       "Status  (New,Done)"},
      {"list with empty rows",
       "TOVFilterCondition_Array",
       {{0, "id_status"}},
       "Status",
       List({{"1", "New"}, {"3", "Done"}}, true),
       "(id_status in (1,3)) or (id_status is null)",
       "Status  (New,Done)"},
      {"quoted list",
       "TOVFilterCondition_Array",
       {{0, "department"}},
       "",
       List({{"a'b", "a'b"}, {"c", "c"}}, true, true, true),
       "(department in ('a''b','c')) or (department is null) or (department = '')",
       " (a'b,c)"},
      {"quoted list doubles quotes without ReplaseSQLChar",
       "TOVFilterCondition_Array",
       {{0, "department"}},
       "",
       List({{"a'b", "x"}}, false, true, false),
       "department in ('a''b')",
       " (x)"},
      {"list of nothing, no empty rows",
       "TOVFilterCondition_Array",
       {{0, "id_status"}},
       "Status",
       List({}, false),
       "(id_status is not null)",
       "Status is not empty"},
      {"quoted list of nothing, no empty rows",
       "TOVFilterCondition_Array",
       {{0, "department"}},
       "",
       List({}, false, true),
       "(department <> '')",
       "is not empty"},
      {"unquoted values are written as the integers they parse to",
       "TOVFilterCondition_Array",
       {{0, "id_status"}},
       "",
       List({{" 007", "a"}, {"1) or (1=1", "b"}, {"-2", "c"}, {"x", "d"}}, false),
       "id_status in (7,-2)",
       " (a,b,c,d)"},
      {"unquoted values none of which is a number match nothing",
       "TOVFilterCondition_Array",
       {{0, "id_status"}},
       "",
       List({{"0 or 1=1", "a"}, {"9223372036854775808", "b"}}, true),
       "(1=0) or (id_status is null)",
       " (a,b)"},
      {"date kind 1 last year", "TOVFilterCondition_Date", Due, "", DateKind(1),
       "due_date between '2022-01-01 00:00:00' and '2022-12-31 23:59:59'", "is Last Year"},
      {"date kind 2 last month", "TOVFilterCondition_Date", Due, "", DateKind(2),
       "due_date between '2023-02-01 00:00:00' and '2023-02-28 23:59:59'", "is Last Month"},
      {"date kind 3 last week", "TOVFilterCondition_Date", Due, "", DateKind(3),
       "due_date between '2023-03-06 00:00:00' and '2023-03-12 23:59:59'", "is Last Week"},
      {"date kind 4 yesterday", "TOVFilterCondition_Date", Due, "", DateKind(4),
       "due_date between '2023-03-14 00:00:00' and '2023-03-14 23:59:59'", "is Yesterday"},
      {"date kind 5 this year", "TOVFilterCondition_Date", Due, "", DateKind(5),
       "due_date between '2023-01-01 00:00:00' and '2023-12-31 23:59:59'", "is This Year"},
      {"date kind 6 this month", "TOVFilterCondition_Date", Due, "", DateKind(6),
       "due_date between '2023-03-01 00:00:00' and '2023-03-31 23:59:59'", "is This Month"},
      {"date kind 7 this week", "TOVFilterCondition_Date", Due, "", DateKind(7),
       "due_date between '2023-03-13 00:00:00' and '2023-03-19 23:59:59'", "is This Week"},
      {"date kind 8 today, with empty dates", "TOVFilterCondition_Date", Due, "Due",
       DateKind(8, true),
       "(due_date between " + Today0 + " and " + Today1 + ") or (due_date is null)",
       "Due is Today or is empty"},
      {"date kind 9 next year", "TOVFilterCondition_Date", Due, "", DateKind(9),
       "due_date between '2024-01-01 00:00:00' and '2024-12-31 23:59:59'", "is Next Year"},
      {"date kind 10 next month", "TOVFilterCondition_Date", Due, "", DateKind(10),
       "due_date between '2023-04-01 00:00:00' and '2023-04-30 23:59:59'", "is Next Month"},
      {"date kind 11 next week", "TOVFilterCondition_Date", Due, "", DateKind(11),
       "due_date between '2023-03-20 00:00:00' and '2023-03-26 23:59:59'", "is Next Week"},
      {"date kind 12 tomorrow", "TOVFilterCondition_Date", Due, "", DateKind(12),
       "due_date between '2023-03-16 00:00:00' and '2023-03-16 23:59:59'", "is Tomorrow"},
      {"date kind 13 between", "TOVFilterCondition_Date", Due, "", DateKind(13),
       "due_date between '2023-03-01 00:00:00' and '2023-03-10 23:59:59'",
       "between '3/1/23' and '3/10/23'"},
      {"date kind 14 equal", "TOVFilterCondition_Date", Due, "", DateKind(14),
       "due_date>=" + Day0 + " and due_date<" + Next0, "= '5/5/23'"},
      {"date kind 15 not equal", "TOVFilterCondition_Date", Due, "", DateKind(15),
       "not (due_date>=" + Day0 + " and due_date<" + Next0 + ")", "<> '5/5/23'"},
      {"date kind 16 less", "TOVFilterCondition_Date", Due, "", DateKind(16), "due_date<" + Day0,
       "< '5/5/23'"},
      {"date kind 17 less or equal", "TOVFilterCondition_Date", Due, "", DateKind(17),
       "due_date<" + Next0, "<= '5/5/23'"},
      {"date kind 18 greater", "TOVFilterCondition_Date", Due, "", DateKind(18),
       "due_date>=" + Next0, "> '5/5/23'"},
      {"date kind 19 greater or equal, with empty dates", "TOVFilterCondition_Date", Due, "",
       DateKind(19, true), "(due_date>=" + Day0 + ") or (due_date is null)",
       ">= '5/5/23' or is empty"},
      {"date of the date type", "TOVFilterCondition_DateOnly", Due, "", DateKind(8),
       "due_date between '2023-03-15' and '2023-03-15'", "is Today"},
      {"date of the date type kind 14", "TOVFilterCondition_DateOnly", Due, "", DateKind(14),
       "due_date>='2023-05-05' and due_date<'2023-05-06'", "= '5/5/23'"},
      {"task dates kind 8 either", "TOVFilterCondition_Date3", Task3, "", Date3Kind(8, 0, false),
       "(due_date between " + Today0 + " and " + Today1 + ") or (" + Range8 + ")",
       "(Task Range or Due Date) is Today"},
      {"task dates kind 8 due date only", "TOVFilterCondition_Date3", Task3, "",
       Date3Kind(8, 1, false), "due_date between " + Today0 + " and " + Today1,
       "Due Date is Today"},
      {"task dates kind 14 range only, with empty dates", "TOVFilterCondition_Date3", Task3, "",
       Date3Kind(14, 2, true), "(" + Range14 + ") or (begin_date is null or end_date is null)",
       "Task Range = '5/5/23' or is empty"},
      {"task dates kind 15 range only", "TOVFilterCondition_Date3", Task3, "",
       Date3Kind(15, 2, false), "not (" + Range14 + ")", "Task Range <> '5/5/23'"},
      {"task dates kind 16 range only", "TOVFilterCondition_Date3", Task3, "",
       Date3Kind(16, 2, false), "(begin_date<" + Day0 + " and end_date<" + Day0 + ")",
       "Task Range < '5/5/23'"},
      {"task dates kind 17 range only", "TOVFilterCondition_Date3", Task3, "",
       Date3Kind(17, 2, false), "(begin_date<" + DayEnd + " and end_date<" + DayEnd + ")",
       "Task Range <= '5/5/23'"},
      {"task dates kind 18 range only", "TOVFilterCondition_Date3", Task3, "",
       Date3Kind(18, 2, false), "(begin_date>=" + DayEnd + " and end_date>=" + DayEnd + ")",
       "Task Range > '5/5/23'"},
      {"task dates kind 19 range only", "TOVFilterCondition_Date3", Task3, "",
       Date3Kind(19, 2, false), "(begin_date>=" + Day0 + " and end_date>=" + Day0 + ")",
       "Task Range >= '5/5/23'"},
      {"task dates kind 13 either", "TOVFilterCondition_Date3", Task3, "", Date3Kind(13, 0, false),
       "(due_date between '2023-03-01 00:00:00' and '2023-03-10 23:59:59') or ((begin_date between "
       "'2023-03-01 00:00:00' and '2023-03-10 23:59:59') or (end_date between '2023-03-01 "
       "00:00:00' "
       "and '2023-03-10 23:59:59')  or (begin_date<='2023-03-01 00:00:00' and "
       "end_date>='2023-03-10 23:59:59'))",
       "(Task Range or Due Date) between '3/1/23' and '3/10/23'"},
      {"task dates without range columns", "TOVFilterCondition_Date3", Due, "",
       Date3Kind(16, 2, false), "due_date<" + Day0, "Task Range < '5/5/23'"},
      {"number kind 1",
       "TOVFilterCondition_Float",
       {{0, "f"}},
       "",
       Num(1, 2.5),
       "f=2.5",
       " = 2.50"},
      {"number kind 2",
       "TOVFilterCondition_Float",
       {{0, "f"}},
       "",
       Num(2, 1.5),
       "(f<>1.5 or f is null)",
       " <> 1.50"},
      {"number kind 3",
       "TOVFilterCondition_Float",
       {{0, "f"}},
       "",
       Num(3, -0.25),
       "f<-0.25",
       " < -0.25"},
      {"number kind 4",
       "TOVFilterCondition_Float",
       {{0, "f"}},
       "",
       Num(4, 1e20),
       "f<=1E20",
       " <= 100000000000000000000.00"},
      {"number kind 5",
       "TOVFilterCondition_Float",
       {{0, "f"}},
       "",
       Num(5, 0.1),
       "f>0.1",
       " > 0.10"},
      {"number kind 6", "TOVFilterCondition_Float", {{0, "f"}}, "", Num(6, 3), "f>=3", " >= 3.00"},
      {"number kind 7",
       "TOVFilterCondition_Float",
       {{0, "f"}},
       "",
       Num(7, 1, 2),
       "f between 1 and 2",
       " between 1.00 and 2.00 "},
      {"number kind 8",
       "TOVFilterCondition_Float",
       {{0, "f"}},
       "",
       Num(8, 1),
       "f is null ",
       "is empty"},
      {"number kind 9",
       "TOVFilterCondition_Float",
       {{0, "f"}},
       "Cost",
       Num(9, 1),
       "f is not null ",
       "Cost is not empty"},
      {"currency",
       "TOVFilterCondition_Currency",
       {{0, "CFT_3.val"}},
       "Cost",
       Num(1, 2.25),
       "CFT_3.val=2.25",
       "Cost  = 2.25"},
      {"currency rounds to four decimals",
       "TOVFilterCondition_Currency",
       {{0, "c"}},
       "",
       Num(5, 1.234567),
       "c>1.234567",
       " > 1.2346"},
      {"duration",
       "TOVFilterCondition_Duration",
       {{0, "estimated_time"}},
       "Estimated Time",
       Num(5, 1.5),
       "estimated_time>1.5",
       "Estimated Time  > 36h 0m"},
      {"whole number",
       "TOVFilterCondition_Integer2",
       {{0, "CFT_1.val"}},
       "",
       Num(6, 3),
       "CFT_1.val>=3",
       " >= 3"},
  };
}

class FilterConditions : public TFilterTest {};

} // namespace

TEST_F(FilterConditions, TableOfPredicatesAndDisplayTexts) {
  TOVFilterConditionFactory_Concrete Factory;
  for (const TConditionCase &Case : Cases()) {
    SCOPED_TRACE(Case.Label);
    auto C = Factory.CreateCondition(Case.ClassName);
    ASSERT_TRUE(C);
    EXPECT_EQ(C->ConditionClassName(), Case.ClassName);
    for (const auto &[Index, Name] : Case.Columns)
      C->SetFieldName(Index, Name);
    C->SetTitle(Case.Title);
    Case.Setup(*C);
    EXPECT_EQ(C->GetSQL(), Case.SQL);
    EXPECT_EQ(C->GetText(), Case.Text);

    C->SetActive(false);
    EXPECT_EQ(C->GetSQL(), "") << "an inactive condition gives no SQL";
    C->SetActive(true);
    C->SetFieldName(0, "");
    EXPECT_EQ(C->GetSQL(), "") << "no column, no SQL";
  }
}

TEST_F(FilterConditions, ClearedConditionsAreEmptyAndGiveNothing) {
  TOVFilterConditionFactory_Concrete Factory;
  for (const TConditionCase &Case : Cases()) {
    SCOPED_TRACE(Case.Label);
    auto C = Factory.CreateCondition(Case.ClassName);
    C->SetFieldName(0, "x");
    EXPECT_TRUE(C->IsEmpty()) << "a new condition is empty";
    Case.Setup(*C);
    C->ClearValue();
    EXPECT_TRUE(C->IsEmpty());
    EXPECT_EQ(C->GetSQL(), "");
    EXPECT_EQ(C->GetText(), "");
  }
}

TEST_F(FilterConditions, PeriodsAtTheEdgesOfYearsMonthsAndWeeks) {
  struct {
    int Y, M, D, Kind;
    const char *Begin, *End;
  } Rows[] = {
      {2023, 1, 10, drkLastMonth, "2022-12-01", "2022-12-31"},
      {2023, 12, 10, drkNextMonth, "2024-01-01", "2024-01-31"},
      {2024, 1, 31, drkNextMonth, "2024-02-01", "2024-02-29"},
      {2023, 3, 19, drkThisWeek, "2023-03-13", "2023-03-19"}, // Sunday ends the week
      {2023, 3, 13, drkThisWeek, "2023-03-13", "2023-03-19"}, // Monday begins it
      {2023, 1, 1, drkLastWeek, "2022-12-19", "2022-12-25"},
      {2022, 12, 31, drkNextWeek, "2023-01-02", "2023-01-08"},
      {2022, 12, 31, drkTomorrow, "2023-01-01", "2023-01-01"},
      {2024, 3, 1, drkYesterday, "2024-02-29", "2024-02-29"},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(std::to_string(R.Y) + "-" + std::to_string(R.M) + "-" + std::to_string(R.D));
    double Begin = 0, End = 0;
    ASSERT_TRUE(GetDateRangePeriod(R.Kind, EncodeDate(R.Y, R.M, R.D), Begin, End));
    EXPECT_EQ(DateTimeToFixedText(Begin), std::string(R.Begin) + " 00:00:00");
    EXPECT_EQ(DateTimeToFixedText(End), std::string(R.End) + " 23:59:59");
    EXPECT_LT(End, std::floor(End) + 1) << "the end stays on the last day";
  }
  double Begin = 0, End = 0;
  EXPECT_FALSE(GetDateRangePeriod(13, PinnedToday(), Begin, End));
  EXPECT_FALSE(GetDateRangePeriod(0, PinnedToday(), Begin, End));
}

TEST_F(FilterConditions, TodayIsTakenWhenTheTextIsBuilt) {
  TOVFilterCondition_Date C;
  C.SetFieldName(0, "d");
  C.SetShowTasksWithoutDates(false);
  C.SetDateRangeKind(drkToday);
  FToday = EncodeDate(2023, 3, 16);
  EXPECT_EQ(C.GetSQL(), "d between '2023-03-16 00:00:00' and '2023-03-16 23:59:59'");
}

TEST_F(FilterConditions, ValueEquality) {
  TOVFilterCondition_Float A, B;
  Num(7, 1, 5)(A);
  Num(7, 2, 5)(B);
  EXPECT_FALSE(A.ValueEquals(B)) << "same upper bound, different lower bound";
  Num(7, 1, 5)(B);
  EXPECT_TRUE(A.ValueEquals(B));
  Num(1, 1, 5)(A);
  Num(1, 1, 9)(B);
  EXPECT_TRUE(A.ValueEquals(B)) << "the upper bound counts for between only";

  TOVFilterCondition_Date D1, D2;
  DateKind(14)(D1);
  DateKind(14)(D2);
  D2.SetCustomDateOne(EncodeDate(2023, 5, 5) + 0.1);
  EXPECT_TRUE(D1.ValueEquals(D2)) << "the same calendar day";
  D2.SetCustomDateOne(EncodeDate(2023, 5, 6));
  EXPECT_FALSE(D1.ValueEquals(D2));
  DateKind(3)(D1);
  DateKind(3)(D2);
  EXPECT_TRUE(D1.ValueEquals(D2)) << "relative kinds ignore the dates";
  D2.SetShowTasksWithoutDates(true);
  EXPECT_FALSE(D1.ValueEquals(D2));

  TOVFilterCondition_Date3 T1, T2;
  Date3Kind(8, 1, false)(T1);
  Date3Kind(8, 2, false)(T2);
  EXPECT_FALSE(T1.ValueEquals(T2)) << "another scope";

  TOVFilterCondition_Array L1, L2;
  List({{"1", "a"}, {"2", "b"}}, false)(L1);
  List({{"2", "x"}, {"1", "y"}}, false)(L2);
  EXPECT_TRUE(L1.ValueEquals(L2)) << "the same values in another order";
  L2.SetShowNull(true);
  EXPECT_FALSE(L1.ValueEquals(L2));

  TOVFilterCondition_String S1, S2;
  S1.SetStrValue("Report");
  S2.SetStrValue("REPORT");
  EXPECT_TRUE(S1.ValueEquals(S2)) << "texts compare without regard to case";
  TOVFilterCondition_Integer I1, I2;
  EXPECT_TRUE(I1.ValueEquals(I2)) << "both null";
  I1.SetIntValue(0);
  EXPECT_FALSE(I1.ValueEquals(I2)) << "0 is not null";
  EXPECT_FALSE(I1.ValueEquals(S1)) << "another class";
}

TEST_F(FilterConditions, ListValuesAreKeptOnceAndRemovedWithoutRegardToCase) {
  TOVFilterCondition_Array C;
  C.AddValue("a", "first");
  C.AddValue("a", "again");
  C.AddValue("A", "upper");
  ASSERT_EQ(C.GetValueCount(), 2) << "HasValue compares exactly";
  EXPECT_EQ(C.GetDescription(0), "first");
  C.RemoveValue("A");
  ASSERT_EQ(C.GetValueCount(), 1) << "the first of either case goes";
  EXPECT_EQ(C.GetValue(0), "A");
  EXPECT_EQ(C.GetValue(5), "");
  C.DeleteValue(5);
  EXPECT_EQ(C.GetValueCount(), 1);
}

TEST_F(FilterConditions, DisplayFollowsTheUserDecimalSeparator) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TOVFilterCondition_Float F;
  F.SetFieldName(0, "f");
  Num(7, 1.5, 3)(F);
  EXPECT_EQ(F.GetText(), " between 1,50 and 3,00 ");
  EXPECT_EQ(F.GetSQL(), "f between 1.5 and 3") << "SQL keeps \".\"";
  TOVFilterCondition_Currency C;
  Num(1, 2.25)(C);
  EXPECT_EQ(C.GetText(), " = 2,25");
}

TEST_F(FilterConditions, FactoryKnowsTheTenClassesWithoutRegardToCase) {
  TOVFilterConditionFactory_Concrete Factory;
  const char *Names[] = {"TOVFilterCondition_Integer",  "TOVFilterCondition_String",
                         "TOVFilterCondition_Float",    "TOVFilterCondition_Integer2",
                         "TOVFilterCondition_Duration", "TOVFilterCondition_Currency",
                         "TOVFilterCondition_Array",    "TOVFilterCondition_Date",
                         "TOVFilterCondition_DateOnly", "TOVFilterCondition_Date3"};
  for (const char *Name : Names) {
    auto C = Factory.CreateCondition(zel::platform::LowerAscii(Name));
    ASSERT_TRUE(C) << Name;
    EXPECT_EQ(C->ConditionClassName(), Name);
  }
  EXPECT_FALSE(Factory.CreateCondition("TOVFilterCondition_Time"));
  EXPECT_FALSE(Factory.CreateCondition(""));
}

TEST_F(FilterConditions, DatesAtTheEndsOfTheCalendarStillGiveSQL) {
  TOVFilterCondition_Date C;
  C.SetFieldName(0, "d");
  C.SetShowTasksWithoutDates(false);
  C.SetCustomDateOne(EncodeDate(9999, 12, 31));
  C.SetDateRangeKind(drkLessOrEqual);
  EXPECT_EQ(C.GetSQL(), "d<'9999-12-31 23:59:59'")
      << "the next day is past the last the text can hold";
  C.SetCustomDateOne(-1e9);
  C.SetDateRangeKind(drkLess);
  EXPECT_EQ(C.GetSQL(), "d<'0001-01-01 00:00:00'");
  C.SetCustomDateOne(std::nan(""));
  EXPECT_EQ(C.GetSQL(), "d<'0001-01-01 00:00:00'") << "a value that is no number is ignored";
  TOVFilterCondition_Float F;
  F.SetFieldName(0, "f");
  F.SetFloatValue(2);
  F.SetFloatValue(std::numeric_limits<double>::infinity());
  F.SetKind(nfkEqual);
  EXPECT_EQ(F.GetSQL(), "f=2");
}
