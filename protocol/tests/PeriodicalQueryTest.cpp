#include "protocol/PeriodicalQuery.h"

#include <gtest/gtest.h>

using namespace zel::protocol;

TEST(PeriodicalQueryTest, NewItemsTakeTheSmallestFreeNameAndDefaults) {
  TFBPeriodicalQueries Q;
  TFBPeriodicalQuery &A = Q.Add();
  EXPECT_EQ("pQuery1", A.Name());
  EXPECT_EQ(60000u, A.Period());
  EXPECT_EQ("", A.SQLText());
  Q.Add();
  Q.Add().SetName("pQuery3");
  Q.Delete(1); // pQuery2 goes
  EXPECT_EQ("pQuery2", Q.Add().Name());
}

TEST(PeriodicalQueryTest, RenameToATakenNameIsRefusedWithMessage) {
  TFBPeriodicalQueries Q;
  std::string Shown;
  Q.OnShowMessage = [&](const std::string &T) { Shown = T; };
  Q.Add().SetName("pReminderCheck");
  TFBPeriodicalQuery &B = Q.Add();
  EXPECT_FALSE(B.SetName("PREMINDERCHECK"));
  EXPECT_EQ("Query with name 'PREMINDERCHECK' already exists!", Shown);
  EXPECT_EQ("pQuery1", B.Name());
  EXPECT_EQ(0, Q.IndexOfName("preminderCHECK"));
}

TEST(PeriodicalQueryTest, AssignCopiesAndEventsFire) {
  TFBPeriodicalQueries Q;
  std::vector<std::string> Events;
  Q.OnAllChanged = [&] { Events.push_back("all"); };
  Q.OnItemDeleting = [&](TFBPeriodicalQuery &I) { Events.push_back("delete " + I.Name()); };
  TFBPeriodicalQuery &A = Q.Add();
  A.SetSQLText("select 1");
  A.SetPeriod(30000);
  A.SetLastRun(77);
  TFBPeriodicalQueries Other;
  TFBPeriodicalQuery &B = Other.Add();
  B.SetName("x");
  B.Assign(A);
  EXPECT_EQ("pQuery1", B.Name());
  EXPECT_EQ("select 1", B.SQLText());
  EXPECT_EQ(30000u, B.Period());
  EXPECT_EQ(77u, B.LastRun());
  Q.NotifyAllChanged();
  Q.Clear();
  EXPECT_EQ((std::vector<std::string>{"all", "delete pQuery1"}), Events);
  EXPECT_THROW(Q.GetItem(0), Exception);
}
