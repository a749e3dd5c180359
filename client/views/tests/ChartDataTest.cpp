// The chart's figures: aggregation per category and level, drill-down
// steps, paging and the value texts, over a small dataset.
#include "client/views/ChartData.h"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;

namespace {

struct TRow {
  int64_t ID;
  const char *Name;
  TFieldValue Status;
  TFieldValue Group;
  TFieldValue Estimated;
};

// Five tasks in two statuses (and one without), two groups.
class ChartDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *N : {"ID", "ID_STATUS", "ID_PARENT"})
      Data.AddField(N, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.AddField("ESTIMATED_TIME", protocol::ftFloat);
    Data.Open();
    const TRow Rows[] = {
        {1, "a", int64_t(20), int64_t(100), 2.0},
        {2, "b", int64_t(10), int64_t(100), 4.0},
        {3, "c", int64_t(20), int64_t(200), TFieldValue()},
        {4, "d", int64_t(20), int64_t(100), 6.0},
        {5, "e", TFieldValue(), int64_t(200), 1.0},
    };
    for (const TRow &R : Rows) {
      Data.Append();
      Data.FieldByName("ID").SetAsLargeInt(R.ID);
      Data.FieldByName("NAME").SetAsString(R.Name);
      Data.FieldByName("ID_STATUS").SetAsVariant(R.Status);
      Data.FieldByName("ID_PARENT").SetAsVariant(R.Group);
      Data.FieldByName("ESTIMATED_TIME").SetAsVariant(R.Estimated);
      Data.Post();
    }
    Setup.Data = &Data;
  }
  std::vector<std::optional<double>> ValuesOf(const std::vector<TChartCategory> &C, size_t S) {
    std::vector<std::optional<double>> Out;
    for (const TChartCategory &X : C)
      Out.push_back(X.Values.at(S));
    return Out;
  }
  TMemData Data;
  TChartSetup Setup;
};

TEST_F(ChartDataTest, SummaryKindsOverTheNonNullValuesOfEachGroup) {
  struct TCase {
    int Kind;
    std::vector<std::optional<double>> Values; // statuses null, 10, 20
  };
  const TCase Cases[] = {
      {cskSum, {1.0, 4.0, 8.0}},     {cskMin, {1.0, 4.0, 2.0}},
      {cskMax, {1.0, 4.0, 6.0}},     {cskCount, {1.0, 1.0, 2.0}},
      {cskAverage, {1.0, 4.0, 4.0}}, {cskNone, {std::nullopt, std::nullopt, std::nullopt}},
  };
  Setup.Levels = {"id_status"};
  for (const TCase &C : Cases) {
    Setup.Series = {{"estimated_time", C.Kind, "Estimated time"}};
    const auto Cats = ChartCategories(Setup, {});
    ASSERT_EQ(Cats.size(), 3u);
    EXPECT_TRUE(protocol::VarIsNull(Cats[0].Key)); // null first, then ascending
    EXPECT_EQ(Cats[1].Key, TFieldValue(int64_t(10)));
    EXPECT_EQ(Cats[2].Key, TFieldValue(int64_t(20)));
    EXPECT_EQ(Cats[2].RecordCount, 3);
    EXPECT_EQ(ValuesOf(Cats, 0), C.Values) << "kind " << C.Kind;
  }
}

TEST_F(ChartDataTest, AGroupWithOnlyNullValuesHasNoSumButCountsZero) {
  Setup.Levels = {"id_parent", "id_status"};
  Setup.Series = {{"estimated_time", cskSum, "Sum"}, {"estimated_time", cskCount, "Count"}};
  // Group 200, status 20 holds only task 3, whose estimate is null.
  const auto Cats = ChartCategories(Setup, {int64_t(200)});
  ASSERT_EQ(Cats.size(), 2u);
  EXPECT_EQ(Cats[1].Key, TFieldValue(int64_t(20)));
  EXPECT_EQ(Cats[1].Values[0], std::nullopt);
  EXPECT_EQ(Cats[1].Values[1], 0.0);
}

TEST_F(ChartDataTest, RecordCountSeriesCountsRowsAndDrillsDownToTheRows) {
  Setup.Levels = {"id_parent", "id_status"};
  Setup.Series = {{"", cskNone, "Record count"}};
  auto Top = ChartCategories(Setup, {});
  ASSERT_EQ(Top.size(), 2u);
  EXPECT_EQ(ValuesOf(Top, 0), (std::vector<std::optional<double>>{3.0, 2.0}));
  // Group 100 by status, then the rows of status 20 in dataset order.
  auto Mid = ChartCategories(Setup, {int64_t(100)});
  ASSERT_EQ(Mid.size(), 2u);
  EXPECT_EQ(ValuesOf(Mid, 0), (std::vector<std::optional<double>>{1.0, 2.0}));
  auto Leaves = ChartCategories(Setup, {int64_t(100), int64_t(20)});
  ASSERT_EQ(Leaves.size(), 2u);
  EXPECT_EQ(Leaves[0].Key, TFieldValue(std::string("a")));
  EXPECT_EQ(Leaves[1].Key, TFieldValue(std::string("d")));
  EXPECT_EQ(Leaves[1].Record, 3);
  EXPECT_EQ(ValuesOf(Leaves, 0), (std::vector<std::optional<double>>{1.0, 1.0}));
}

TEST_F(ChartDataTest, WithoutLevelsEachPassingRowIsACategoryWithItsValue) {
  Setup.Series = {{"estimated_time", cskSum, "Estimated time"}};
  Setup.RecordFilter = [](int R) { return R != 1; };
  const auto Cats = ChartCategories(Setup, {});
  ASSERT_EQ(Cats.size(), 4u);
  EXPECT_EQ(ValuesOf(Cats, 0), (std::vector<std::optional<double>>{2.0, std::nullopt, 6.0, 1.0}));
  // A field the dataset lacks reads as null, a missing dataset as nothing.
  Setup.Series = {{"CF_99", cskSum, "X"}};
  EXPECT_EQ(ChartCategories(Setup, {})[0].Values[0], std::nullopt);
  Setup.Data = nullptr;
  EXPECT_TRUE(ChartCategories(Setup, {}).empty());
}

TEST(ChartPagingTest, TenCategoriesAPageClampedToThePages) {
  struct TCase {
    int Count, Page, First, Last, Pages;
  };
  const TCase Cases[] = {{0, 0, 0, 0, 1},    {7, 0, 0, 7, 1},    {10, 1, 0, 10, 1},
                         {25, 1, 10, 20, 3}, {25, 2, 20, 25, 3}, {25, 9, 20, 25, 3},
                         {25, -1, 0, 10, 3}};
  for (const TCase &C : Cases) {
    int First = -1, Last = -1;
    ChartPageRange(C.Count, C.Page, First, Last);
    EXPECT_EQ(First, C.First) << C.Count << " page " << C.Page;
    EXPECT_EQ(Last, C.Last) << C.Count << " page " << C.Page;
    EXPECT_EQ(ChartPageCount(C.Count), C.Pages) << C.Count;
  }
}

TEST(ChartTextTest, ValueTextsByFieldWithoutRegardToCase) {
  TMemData Master;
  Master.AddField("ID_PARENT", protocol::ftLargeint);
  Master.AddField("DISP_PARENT", protocol::ftString, 40);
  Master.Open();
  for (auto [P, N] : {std::pair<int64_t, const char *>{5, "Office"}, {6, "Home"}}) {
    Master.Append();
    Master.FieldByName("ID_PARENT").SetAsLargeInt(P);
    Master.FieldByName("DISP_PARENT").SetAsString(N);
    Master.Post();
  }
  TChartTextContext T;
  T.GridMaster = true;
  T.Data = &Master;
  T.StatusName = [](int64_t ID) -> std::optional<std::string> {
    if (ID == 10)
      return "In progress";
    return std::nullopt;
  };
  T.PriorityName = [](int P) { return P == 700 ? std::string("High") : std::string(); };
  T.Duration = [](double D) { return "dur " + ChartPlainText(D); };
  T.ShortDate = [](double D) { return "day " + ChartPlainText(D); };
  T.CustomFieldText = [](const std::string &ID,
                         const TFieldValue &V) -> std::optional<std::string> {
    if (ID == "12")
      return "cf " + ChartPlainText(V);
    return std::nullopt;
  };
  struct TCase {
    const char *Field;
    TFieldValue Value;
    const char *Text;
  };
  const TCase Cases[] = {
      {"id_parent", int64_t(6), "Home"},
      {"id_parent", int64_t(7), "7"},
      {"ID_STATUS", int64_t(10), "In progress"},
      {"id_status", int64_t(11), "11"},
      {"assigned_str", TFieldValue(), "Unassigned"},
      {"ASSIGNED_STR", std::string(), "Unassigned"},
      {"assigned_str", std::string("Ann"), "Ann"},
      {"priority", int64_t(700), "High"},
      {"priority", int64_t(650), "650"},
      {"Complete", 55.0, "55.00 %"},
      {"complete", int64_t(100), "100.00 %"},
      {"estimated_time", 1.5, "dur 1.5"},
      {"actual_time", 0.25, "dur 0.25"},
      {"due_date", 46384.5, "day 46384.5"},
      {"last_modified_date", 46384.0, "day 46384"},
      {"CF_12", 3.0, "cf 3"},
      {"CF_13", 3.5, "3.5"},
      {"name", std::string("Task"), "Task"},
      {"name", TFieldValue(), ""},
      {"complete", TFieldValue(), ""},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(ChartGroupValueText(T, C.Field, C.Value), C.Text) << C.Field;
  // Only a grid master reads group ids as names.
  T.GridMaster = false;
  EXPECT_EQ(ChartGroupValueText(T, "id_parent", int64_t(6)), "6");

  // Series: a counting series shows the plain number; others by field.
  EXPECT_EQ(ChartSeriesValueText(T, {"complete", cskAverage, "C"}, 55.0), "55.00 %");
  EXPECT_EQ(ChartSeriesValueText(T, {"complete", cskCount, "C"}, 3.0), "3");
  EXPECT_EQ(ChartSeriesValueText(T, {"", cskCount, "Record count"}, 4.0), "4");
  EXPECT_EQ(ChartSeriesValueText(T, {"estimated_time", cskSum, "E"}, 2.0), "dur 2");
  EXPECT_EQ(ChartSeriesValueText(T, {"estimated_time", cskSum, "E"}, std::nullopt), "");
}

} // namespace
