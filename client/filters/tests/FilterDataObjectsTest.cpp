#include "FilterTestSupport.h"

using namespace zel::client;
using zel::client::testing::TFilterTest;
using zel::client::testing::TOwnedManager;

namespace {
class FilterDataObjects : public TFilterTest {};
} // namespace

TEST_F(FilterDataObjects, ListTextWithAndWithoutTheEmptyChoice) {
  TOVArrayFilterDataObject L;
  L.AddItem("1", "A", true, -1);
  L.AddItem("2", "B", false, 3);
  L.AddItem("3", "C", true, -1);
  EXPECT_EQ(L.ToString(), "A,C") << "without the empty choice the mode is not shown";
  L.SetShowEmptyOption(true);
  EXPECT_EQ(L.ToString(), "A,C + Show empty");
  L.SetEmptyMode(1);
  EXPECT_EQ(L.ToString(), "A,C + Doesn't show empty");
  L.UncheckAll();
  EXPECT_EQ(L.ToString(), "Doesn't show empty");
  L.SetEmptyMode(0);
  EXPECT_EQ(L.ToString(), "");

  L.SetCheckedByKey("2", true);
  L.SetCheckedByKey("missing", true);
  EXPECT_EQ(L.ToString(), "B + Show empty");
  EXPECT_TRUE(L.HasKey("3"));
  EXPECT_FALSE(L.HasKey("03")) << "keys compare exactly";
  EXPECT_EQ(L.GetItem(1)->ImageIndex, 3);
  EXPECT_EQ(L.GetItem(3), nullptr);
  L.Clear();
  EXPECT_EQ(L.ItemCount(), 0);
}

TEST_F(FilterDataObjects, StatusesInAscendingIdOrder) {
  TOVArrayStatusFilterDataObject S;
  S.Statuses = {{7, "Done"}, {2, "New"}, {5, "Open"}};
  EXPECT_EQ(S.ToString(), "New,Open,Done");
  S.Statuses.clear();
  EXPECT_EQ(S.ToString(), "");
}

TEST_F(FilterDataObjects, DateTexts) {
  TOVDateFilterDataObject D;
  EXPECT_EQ(D.ToString(), "") << "Kind 0";
  D.ShowEmpty = true;
  EXPECT_EQ(D.ToString(), "") << "no suffix without a kind";
  D.Kind = 1;
  D.RelativeIndex = 1;
  EXPECT_EQ(D.ToString(), "Today+Empty date");
  D.AllowEmpty = false;
  EXPECT_EQ(D.ToString(), "Today");
  D.RelativeIndex = 11;
  EXPECT_EQ(D.ToString(), "Next Year");
  D.RelativeIndex = 12;
  EXPECT_EQ(D.ToString(), "") << "outside the list";
  D.Kind = 2;
  D.CompareIndex = 3;
  D.OneDate = EncodeDate(2023, 5, 5);
  EXPECT_EQ(D.ToString(), "less or equal 5/5/23");
  D.Kind = 3;
  D.BeginDate = EncodeDate(2023, 1, 2);
  D.EndDate = EncodeDate(2023, 2, 3) + 0.5;
  EXPECT_EQ(D.ToString(), "1/2/23 - 2/3/23");

  TOVDateFilterDataObject_Date3 T;
  T.Scope = 2;
  EXPECT_EQ(T.ToString(), "") << "the scope needs a text";
  T.Kind = 1;
  T.RelativeIndex = 0;
  EXPECT_EQ(T.ToString(), "Yesterday (Apply to task range only)");
  T.Scope = 1;
  T.ShowEmpty = true;
  EXPECT_EQ(T.ToString(), "Yesterday+Empty date (Apply to due date only)");
  T.Scope = 0;
  EXPECT_EQ(T.ToString(), "Yesterday+Empty date");
}

TEST_F(FilterDataObjects, NumberTextsByKindAndClass) {
  TOVFloatFilterDataObject F;
  const char *Texts[] = {"",
                         " equal 1.50",
                         " not equal 1.50",
                         " less 1.50",
                         " less or equal 1.50",
                         " greater 1.50",
                         " greater or equal 1.50",
                         " between 1.50 and 3.00",
                         " is empty",
                         " is not empty"};
  F.Value1 = 1.5;
  F.Value2 = 3;
  for (int Kind = 0; Kind <= 9; ++Kind) {
    F.Kind = Kind;
    EXPECT_EQ(F.ToString(), Texts[Kind]) << Kind;
  }
  F.Kind = 10;
  EXPECT_EQ(F.ToString(), "");

  TOVInteger2FilterDataObject I;
  I.Kind = 1;
  I.Value1 = 2.6;
  EXPECT_EQ(I.ToString(), " equal 3");
  TOVCurrencyFilterDataObject C;
  C.Kind = 5;
  C.Value1 = 12.34567;
  EXPECT_EQ(C.ToString(), " greater 12.3457");
  TOVDurationFilterDataObject Du;
  Du.Kind = 7;
  Du.Value1 = 1 + 2.0 / 24 + 5.0 / 1440;
  Du.Value2 = 0.125;
  EXPECT_EQ(Du.ToString(), " between 26h 5m and 3h 0m");
  SetFilterDurationStyle(0);
  EXPECT_EQ(Du.ToString(), " between 1d 2h 5m and  3h");
  SetFilterDurationStyle(2);
  EXPECT_EQ(Du.ToString(), " between 1d 2h and 0d 3h");

  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  EXPECT_EQ(F.ToString(), "") << "kind 10 stays empty";
  F.Kind = 7;
  EXPECT_EQ(F.ToString(), " between 1,50 and 3,00") << "the user's decimal separator";
}

TEST_F(FilterDataObjects, DateConditionAndObjectCopyBothWays) {
  TOwnedManager O;
  O.Add("DateRange");
  auto *C = O.Cond<TOVFilterCondition_Date3>("DateRange");
  TOVDateFilterDataObject_Date3 D;
  DateConditionToDataObject(C, D);
  EXPECT_EQ(D.Kind, 0);
  EXPECT_TRUE(D.ShowEmpty) << "an empty condition shows empty dates";

  // Every relative index maps to a period kind and back.
  for (int32_t Index = 0; Index < 12; ++Index) {
    D.Kind = 1;
    D.RelativeIndex = Index;
    D.Scope = 1;
    D.ShowEmpty = false;
    DataObjectToDateCondition(D, *C);
    EXPECT_EQ(C->GetText(), "Due Date is " + DateRangeKindName(C->GetDateRangeKind()));
    TOVDateFilterDataObject_Date3 Back;
    DateConditionToDataObject(C, Back);
    EXPECT_EQ(Back.Kind, 1);
    EXPECT_EQ(Back.RelativeIndex, Index);
    EXPECT_EQ(Back.Scope, 1);
    EXPECT_EQ(Back.ToString(), D.ToString());
  }
  D.Kind = 1;
  D.RelativeIndex = 1;
  DataObjectToDateCondition(D, *C);
  EXPECT_EQ(C->GetDateRangeKind(), drkToday);

  D.Kind = 2;
  D.CompareIndex = 5;
  D.OneDate = EncodeDate(2023, 5, 5);
  D.ShowEmpty = true;
  DataObjectToDateCondition(D, *C);
  EXPECT_EQ(C->GetDateRangeKind(), drkGreaterOrEqual);
  EXPECT_TRUE(C->GetShowTasksWithoutDates());
  D.Kind = 3;
  D.BeginDate = EncodeDate(2023, 1, 1);
  D.EndDate = EncodeDate(2023, 1, 31);
  DataObjectToDateCondition(D, *C);
  EXPECT_EQ(C->GetDateRangeKind(), drkBetween);
  TOVDateFilterDataObject Plain;
  DateConditionToDataObject(C, Plain);
  EXPECT_EQ(Plain.Kind, 3);
  EXPECT_EQ(Plain.EndDate, EncodeDate(2023, 1, 31));
  D.Kind = 0;
  DataObjectToDateCondition(D, *C);
  EXPECT_TRUE(C->IsEmpty());
}

TEST_F(FilterDataObjects, ListConditionAndObjectCopyBothWays) {
  TOwnedManager O;
  int Changes = 0;
  O.Manager.OnChange = [&](TOVFilterManager &) { ++Changes; };
  O.Add("Department");
  Changes = 0;
  auto *C = O.Cond<TOVFilterCondition_Array>("Department");
  TOVArrayFilterDataObject L;
  L.AddItem("Sales", "Sales", false, -1);
  L.AddItem("IT", "IT", true, -1);
  ArrayConditionToDataObject(C, L);
  EXPECT_EQ(L.ToString(), "") << "an empty condition unchecks everything";

  L.SetCheckedByKey("Sales", true);
  L.SetCheckedByKey("IT", true);
  L.SetEmptyMode(1);
  DataObjectToArrayCondition(L, *C);
  EXPECT_EQ(Changes, 1) << "one update, one change";
  ASSERT_EQ(C->GetValueCount(), 2);
  EXPECT_EQ(C->GetValue(0), "Sales");
  EXPECT_FALSE(C->GetShowNull());

  TOVArrayFilterDataObject Fresh;
  Fresh.AddItem("IT", "IT", false, -1);
  ArrayConditionToDataObject(C, Fresh);
  ASSERT_EQ(Fresh.ItemCount(), 2) << "a value the object lacks is appended";
  EXPECT_EQ(Fresh.GetItem(1)->Key, "Sales");
  EXPECT_TRUE(Fresh.GetItem(0)->Checked);
  EXPECT_EQ(Fresh.GetEmptyMode(), 1);
}
