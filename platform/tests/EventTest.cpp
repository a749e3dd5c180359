#include "platform/Event.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform {
namespace {

using TLog = std::vector<std::string>;

TEST(Event, HandlersRunInOrderOfAddingAndLeaveByIdOrSubscription) {
  TEvent<int> E;
  TLog Log;
  EXPECT_FALSE(E);
  const int A = E.Add([&](int V) { Log.push_back("a" + std::to_string(V)); });
  std::optional<TSubscription> B =
      E.Subscribe([&](int V) { Log.push_back("b" + std::to_string(V)); });
  E.Add([&](int V) { Log.push_back("c" + std::to_string(V)); });
  EXPECT_EQ(E.Add(nullptr), 0);
  E(1);
  E.Remove(A);
  E.Remove(12345); // unknown: nothing
  B.reset();
  E(2);
  EXPECT_EQ(Log, (TLog{"a1", "b1", "c1", "c2"}));
}

TEST(Event, SubscriptionMovesResetsOnceAndMayOutliveTheEvent) {
  TLog Log;
  TSubscription Kept;
  {
    TEvent<> E;
    TSubscription S = E.Subscribe([&] { Log.push_back("s"); });
    Kept = std::move(S);
    EXPECT_FALSE(S.Active());
    S.Reset(); // moved from: removes nothing
    E();
    Kept.Reset();
    Kept.Reset();
    E();
    Kept = E.Subscribe([&] { Log.push_back("again"); });
    E();
  }
  EXPECT_TRUE(Kept.Active());
  Kept.Reset(); // the event is gone
  EXPECT_EQ(Log, (TLog{"s", "again"}));
}

TEST(Event, HandlersChangingTheListDuringARaise) {
  TEvent<> E;
  TLog Log;
  int Second = 0;
  TSubscription Self;
  Self = E.Subscribe([&] {
    Log.push_back("self, leaving");
    Self.Reset();
  });
  E.Add([&] {
    Log.push_back("removes the next, adds one");
    E.Remove(Second);
    E.Add([&] { Log.push_back("added"); });
  });
  Second = E.Add([&] { Log.push_back("removed before its turn"); });
  E();
  EXPECT_EQ(Log, (TLog{"self, leaving", "removes the next, adds one"}));
  Log.clear();
  E();
  EXPECT_EQ(Log.back(), "added");
}

TEST(Event, OnlyTheNewestHandlerAnswersAQuestion) {
  TEvent<bool &> Ask;
  bool Answer = false;
  EXPECT_FALSE(Ask.AskNewest(Answer));
  Ask.Add([](bool &A) { A = true; });
  {
    TSubscription Deny = Ask.Subscribe([](bool &A) { A = false; });
    Answer = true;
    EXPECT_TRUE(Ask.AskNewest(Answer));
    EXPECT_FALSE(Answer);
  }
  Answer = false;
  EXPECT_TRUE(Ask.AskNewest(Answer));
  EXPECT_TRUE(Answer) << "the earlier handler answers again once the scope ended";
}

} // namespace
} // namespace zel::platform
