#include "client/core/ActionPropertiesHelper.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace zel::client;

namespace {

struct THelperFixture : ::testing::Test {
  TActionPropertiesHelper Helper;
  std::vector<std::string> Log;
  bool Allow = true;

  void SetUp() override {
    Helper.OnCanExecute = [this](bool &A) { A = A && Allow; };
  }
  void Register(int ID, bool WithUpdate = true) {
    Helper.RegisterCommand(ID,
                           WithUpdate
                               ? TActionPropertiesHelper::TNotify([this, ID](TCommandAction &S) {
                                   Log.push_back("update " + std::to_string(ID) + " " + S.Name());
                                   S.Checked = true;
                                 })
                               : nullptr,
                           [this, ID](TCommandAction &S) {
                             Log.push_back("execute " + std::to_string(ID) + " " + S.Name());
                           });
  }
};

} // namespace

TEST_F(THelperFixture, BoundActionIsRoutedThroughItsCommand) {
  Register(2);
  TCommandAction A("Edit");
  Helper.SetAction(2, &A);
  EXPECT_EQ(Helper.GetAction(2), &A);
  A.Update();
  A.Execute();
  EXPECT_EQ(Log, (std::vector<std::string>{"update 2 Edit", "execute 2 Edit"}));
  EXPECT_TRUE(A.Checked);
}

TEST_F(THelperFixture, UnregisteredIdChangesNothingNotEvenTheAction) {
  int Own = 0;
  TCommandAction A;
  A.OnExecute = [&](TCommandAction &) { ++Own; };
  Helper.SetAction(9, &A);
  EXPECT_EQ(Helper.GetAction(9), nullptr);
  EXPECT_EQ(Helper.FindItem(9), nullptr);
  A.Execute();
  EXPECT_EQ(Own, 1);
}

TEST_F(THelperFixture, BindingAnotherActionClearsTheFirstOnesEvents) {
  Register(5);
  TCommandAction A("A"), B("B");
  Helper.SetAction(5, &A);
  Helper.SetAction(5, &B);
  EXPECT_FALSE(A.OnExecute);
  EXPECT_FALSE(A.OnUpdate);
  A.Execute();
  B.Execute();
  EXPECT_EQ(Log, (std::vector<std::string>{"execute 5 B"}));
  Helper.SetAction(5, nullptr);
  EXPECT_FALSE(B.OnExecute);
  EXPECT_EQ(Helper.GetAction(5), nullptr);
}

TEST_F(THelperFixture, GateDisablesAndRunsNothing) {
  Register(1);
  TCommandAction A("New");
  Helper.SetAction(1, &A);
  Allow = false;
  A.Enabled = true;
  A.Update();
  A.Execute();
  EXPECT_FALSE(A.Enabled);
  EXPECT_FALSE(A.Checked);
  EXPECT_TRUE(Log.empty());
  EXPECT_FALSE(Helper.CanExecute());
  Allow = true;
  EXPECT_TRUE(Helper.CanExecute());
}

TEST_F(THelperFixture, WithoutUpdateHandlerTheActionKeepsItsState) {
  Register(44, false);
  TCommandAction A("Refresh");
  Helper.SetAction(44, &A);
  A.Enabled = false;
  A.Update();
  EXPECT_FALSE(A.Enabled);
  A.Enabled = true;
  A.Update();
  EXPECT_TRUE(A.Enabled);
}

TEST_F(THelperFixture, OneActionOnTwoIdsIsRoutedToTheLastAndBelongsToItOnly) {
  Register(31);
  Register(32);
  TCommandAction A("Print");
  TCommandAction C("Other");
  Helper.SetAction(31, &A);
  Helper.SetAction(32, &A);
  A.Execute();
  EXPECT_EQ(Log, (std::vector<std::string>{"execute 32 Print"}));
  EXPECT_EQ(Helper.GetAction(31), nullptr);
  Helper.SetAction(31, &C); // must not take A away from 32
  Log.clear();
  A.Execute();
  EXPECT_EQ(Log, (std::vector<std::string>{"execute 32 Print"}));
}

TEST_F(THelperFixture, ReRegisteringKeepsTheBoundAction) {
  Register(3);
  TCommandAction A("Delete");
  Helper.SetAction(3, &A);
  Helper.RegisterCommand(3, nullptr, [this](TCommandAction &) { Log.push_back("new execute"); });
  EXPECT_EQ(Helper.GetAction(3), &A);
  A.Execute();
  EXPECT_EQ(Log, (std::vector<std::string>{"new execute"}));
}

TEST(ActionPropertiesHelper, FreedHelperOrActionLeavesNothingDangling) {
  TCommandAction A("Print");
  {
    TActionPropertiesHelper H;
    H.RegisterCommand(31, nullptr, [](TCommandAction &) {});
    H.SetAction(31, &A);
  }
  EXPECT_FALSE(A.OnExecute) << "an action must not route to a freed controller";
  A.Execute();

  TActionPropertiesHelper H;
  H.RegisterCommand(31, nullptr, [](TCommandAction &) {});
  {
    TCommandAction B;
    H.SetAction(31, &B);
  }
  EXPECT_EQ(H.GetAction(31), nullptr);
  TCommandAction C;
  H.SetAction(31, &C); // must not touch the freed action
  EXPECT_EQ(H.GetAction(31), &C);
}

TEST(ActionPropertiesHelper, WithoutGateEverythingMayRun) {
  TActionPropertiesHelper H;
  EXPECT_TRUE(H.CanExecute());
}
