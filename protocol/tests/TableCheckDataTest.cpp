#include "dbkeeper/TableCheckData.h"

#include <gtest/gtest.h>

namespace zel::dbkeeper {
namespace {

TEST(TableCheckData, SetCellGrowsRowsAndCells) {
  TTableCheckData T;
  T.SetCell(5, 3, "x");
  ASSERT_EQ(T.RowCount(), 6);
  for (int R = 0; R < 5; ++R)
    EXPECT_TRUE(SplitCommaText(T.Rows[R]).empty()) << R;
  EXPECT_EQ(SplitCommaText(T.Rows[5]), (std::vector<std::string>{"", "", "", "x"}));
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

} // namespace
} // namespace zel::dbkeeper
