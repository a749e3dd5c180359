#include "protocol/TableCheckData.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zel::protocol {
namespace {

TEST(TableCheckData, SetCellGrowsRowsAndCells) {
  TTableCheckData T;
  T.SetCell(5, 3, "x");
  ASSERT_EQ(T.RowCount(), 6);
  for (int R = 0; R < 5; ++R)
    EXPECT_TRUE(SplitCommaText(T.Rows()[R]).empty()) << R;
  EXPECT_EQ(SplitCommaText(T.Rows()[5]), (std::vector<std::string>{"", "", "", "x"}));
  EXPECT_EQ(T.GetCell(5, 3), "x");
  EXPECT_EQ(T.GetCell(5, 4), "");
  EXPECT_EQ(T.GetCell(6, 0), "");
  EXPECT_EQ(T.GetCell(-1, 0), "");
}

TEST(TableCheckData, CellTextsReadBackExactly) {
  const std::vector<std::string> Texts = {"",   " lead", "in ner",  "trail ", "a,b", "say \"hi\"",
                                          "\"", ",",     "\t\ttab", "ünï",    "x"};
  TTableCheckData T;
  for (size_t I = 0; I < Texts.size(); ++I)
    T.SetCell(0, static_cast<int>(I), Texts[I]);
  for (size_t I = 0; I < Texts.size(); ++I)
    EXPECT_EQ(T.GetCell(0, static_cast<int>(I)), Texts[I]) << I;
  // one empty cell and a trailing comma
  EXPECT_EQ(JoinCommaText({""}), "\"\"");
  EXPECT_EQ(SplitCommaText("\"\""), std::vector<std::string>{""});
  EXPECT_EQ(SplitCommaText("a,"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitCommaText("  a , b  "), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(JoinCommaText({}), "");
}

// A row as it is stored: a check, a quoted comma, a doubled quote, a lead
// blank and a trailing comma's empty cell; it joins back to the same text.
TEST(TableCheckData, StoredRowSplitsIntoItsCellsAndJoinsBack) {
  const std::string Row = "true,\"a,b\",\"c\"\"d\",\" lead\",";
  const std::vector<std::string> Cells = SplitCommaText(Row);
  EXPECT_EQ(Cells, (std::vector<std::string>{"true", "a,b", "c\"d", " lead", ""}));
  EXPECT_EQ(JoinCommaText(Cells), Row);
  TTableCheckData T;
  T.SetCell(0, 4, "");
  for (int C = 0; C < 4; ++C)
    T.SetCell(0, C, Cells[size_t(C)]);
  EXPECT_EQ(T.Rows()[0], Row);
  EXPECT_TRUE(T.IsChecked(0));
}

TEST(TableCheckData, OnlyTheExactTextTrueIsChecked) {
  TTableCheckData T;
  EXPECT_FALSE(T.IsAnyChecked());
  T.SetCell(0, 0, "True");
  T.SetCell(1, 0, "1");
  T.SetCell(2, 1, "name");
  EXPECT_FALSE(T.IsChecked(0));
  EXPECT_FALSE(T.IsChecked(1));
  EXPECT_FALSE(T.IsChecked(2));
  EXPECT_FALSE(T.IsAnyChecked());
  T.SetChecked(2, true);
  EXPECT_TRUE(T.IsChecked(2));
  EXPECT_EQ(T.GetCell(2, 1), "name");
  EXPECT_TRUE(T.IsAnyChecked());
  T.SetChecked(2, false);
  EXPECT_EQ(T.GetCell(2, 0), "false");
  EXPECT_FALSE(T.IsAnyChecked());
}

// Each change is announced before it and reported after it, with the rows
// the table has at that moment, as a table model needs them.
TEST(TableCheckData, ObserversHearEachChangeBeforeAndAfter) {
  using C = TCheckTableChange;
  TTableCheckData T;
  std::vector<std::string> Heard;
  auto Name = [](C Change) {
    switch (Change) {
    case C::RowsAboutToBeInserted: return "about to insert";
    case C::RowsInserted: return "inserted";
    case C::RowsAboutToBeRemoved: return "about to remove";
    case C::RowsRemoved: return "removed";
    case C::RowChanged: return "changed";
    case C::AboutToReset: return "about to reset";
    case C::Reset: return "reset";
    }
    return "?";
  };
  platform::TSubscription S = T.OnChange.Subscribe([&](C Change, int First, int Last) {
    Heard.push_back(std::string(Name(Change)) + " " + std::to_string(First) + ".." +
                    std::to_string(Last) + " of " + std::to_string(T.RowCount()));
  });
  struct TStep {
    std::function<void()> Do;
    std::vector<std::string> Expected;
  };
  const std::vector<TStep> Steps = {
      {[&] { T.SetCell(2, 1, "c"); }, {"about to insert 0..2 of 0", "inserted 0..2 of 3"}},
      {[&] { T.SetChecked(1, true); }, {"changed 1..1 of 3"}},
      {[&] { T.SetChecked(1, true); }, {}}, // the same text: nothing changed
      {[&] { T.SetCell(-1, 0, "x"); }, {}},
      {[&] { T.SetCell(3, 0, "d"); }, {"about to insert 3..3 of 3", "inserted 3..3 of 4"}},
      {[&] { T.DeleteRow(0); }, {"about to remove 0..0 of 4", "removed 0..0 of 3"}},
      {[&] { T.DeleteRow(3); }, {}},
      {[&] { T.DataChanged(); }, {"about to reset -1..-1 of 3", "reset -1..-1 of 3"}},
      {[&] { T.Clear(); }, {"about to reset -1..-1 of 3", "reset -1..-1 of 0"}},
  };
  for (size_t I = 0; I < Steps.size(); ++I) {
    Heard.clear();
    Steps[I].Do();
    EXPECT_EQ(Heard, Steps[I].Expected) << "step " << I;
  }
  EXPECT_EQ(T.RowCount(), 0);
}

TEST(TableCheckData, DeleteRowKeepsTheOtherRowsInOrder) {
  TTableCheckData T;
  for (int R = 0; R < 4; ++R)
    T.SetCell(R, 1, std::to_string(R));
  T.DeleteRow(1);
  ASSERT_EQ(T.RowCount(), 3);
  EXPECT_EQ(T.GetCell(0, 1), "0");
  EXPECT_EQ(T.GetCell(1, 1), "2");
  EXPECT_EQ(T.GetCell(2, 1), "3");
}

} // namespace
} // namespace zel::protocol
