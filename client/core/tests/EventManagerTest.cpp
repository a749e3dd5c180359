#include "client/core/EventManager.h"
#include "client/core/EventListener.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zel::client;
using zel::testing::Raises;

namespace {

// The record id as a number, the other payloads by name.
std::string DataText(const TOVEventData &Data) {
  if (const auto Id = RecordIdOf(Data))
    return std::to_string(*Id);
  if (std::holds_alternative<TNoTarget>(Data))
    return "no target";
  return ViewOf(Data) ? "view" : "nothing";
}

// A listener that logs "<name>:<kind>=<data>" for every handled kind.
struct TRecorder {
  TRecorder(const std::string &Name, std::vector<std::string> &Log,
            std::vector<TBusEventKind> Kinds)
      : Listener(std::make_unique<TOVEventListener>()) {
    for (TBusEventKind K : Kinds)
      Listener->RegisterHandler(
          K, [Name, &Log](TBusEventKind Kind, const TOVEventData &Data, const std::string &) {
            Log.push_back(Name + ":" + std::to_string(Kind) + "=" + DataText(Data));
          });
  }
  std::unique_ptr<TOVEventListener> Listener;
};

using TLog = std::vector<std::string>;

} // namespace

TEST(EventBus, OutsideABracketAnEventIsDeliveredBeforePostReturns) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekTaskEdited});
  A.Listener->SetManager(&M);
  M.PostEvent(ekTaskEdited, 5);
  EXPECT_EQ(Log, (TLog{"A:9=5"}));
}

TEST(EventBus, NestedBracketsDeliverWhenTheOutermostCloses) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekTaskEdited, ekTaskInserted});
  A.Listener->SetManager(&M);
  M.BeginUpdate();
  M.PostEvent(ekTaskEdited, 1);
  M.BeginUpdate();
  M.PostEvent(ekTaskInserted, 2);
  M.EndUpdate();
  EXPECT_TRUE(Log.empty()) << "the inner EndUpdate delivers nothing";
  M.EndUpdate();
  EXPECT_EQ(Log, (TLog{"A:7=2", "A:9=1"}));
  M.EndUpdate(); // unmatched: nothing, and the count stays at 0
  EXPECT_EQ(M.UpdateCount(), 0);
}

TEST(EventBus, EachListenerHearsTheLastEventOfAKindOnce) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekTaskEdited}), B("B", Log, {ekTaskEdited});
  A.Listener->SetManager(&M);
  B.Listener->SetManager(&M);
  {
    TOVEventBracket Bracket(M);
    M.PostEvent(ekTaskEdited, 5);
    M.PostEvent(ekTaskEdited, 8);
  }
  EXPECT_EQ(Log, (TLog{"A:9=8", "B:9=8"}));
}

TEST(EventBus, HandlersRunInAscendingKindOrder) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekTaskInserted, ekFocusedRecordChanged, ekViewRefreshed});
  A.Listener->SetManager(&M);
  M.BeginUpdate();
  M.PostEvent(ekViewRefreshed, 3);
  M.PostEvent(ekFocusedRecordChanged, 1);
  M.PostEvent(ekTaskInserted, 2);
  M.EndUpdate();
  EXPECT_EQ(Log, (TLog{"A:7=2", "A:34=1", "A:50=3"}));
}

TEST(EventBus, AnEventPostedDuringARoundWaitsForTheNextRound) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekViewRefreshed}), B("B", Log, {ekUserChanged, ekViewRefreshed});
  A.Listener->RegisterHandler(ekUserChanged,
                              [&](TBusEventKind, const TOVEventData &, const std::string &) {
                                Log.push_back("A:27");
                                M.PostEvent(ekViewRefreshed, 77);
                                Log.push_back("A:posted");
                              });
  A.Listener->SetManager(&M);
  B.Listener->SetManager(&M);
  M.PostEvent(ekUserChanged, 2);
  EXPECT_EQ(Log, (TLog{"A:27", "A:posted", "B:27=2", "A:50=77", "B:50=77"}));
}

TEST(EventBus, AnEventPostedDuringARoundInsideABracketWaitsForTheBracket) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekViewRefreshed});
  A.Listener->RegisterHandler(
      ekUserChanged, [&](TBusEventKind, const TOVEventData &, const std::string &) {
        M.BeginUpdate(); // a handler that opens a bracket and leaves it to its caller
        M.PostEvent(ekViewRefreshed, 1);
      });
  A.Listener->SetManager(&M);
  M.PostEvent(ekUserChanged, 2);
  EXPECT_TRUE(Log.empty());
  M.EndUpdate();
  EXPECT_EQ(Log, (TLog{"A:50=1"}));
}

TEST(EventBus, HooksFramePerListenerAndKindsWithoutHandlerOnlyReachOnEventAdded) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekTaskEdited});
  A.Listener->OnEventsBegin = [&] { Log.push_back("A:begin"); };
  A.Listener->OnEventAdded = [&](const TOVEvent &E) {
    Log.push_back("A:added " + std::to_string(E.Kind));
  };
  A.Listener->OnEventsEnd = [&] { Log.push_back("A:end"); };
  A.Listener->SetManager(&M);
  TRecorder B("B", Log, {ekTaskEdited});
  B.Listener->OnEventsBegin = [&] { Log.push_back("B:begin"); };
  B.Listener->OnEventsEnd = [&] { Log.push_back("B:end"); };
  B.Listener->SetManager(&M);
  M.BeginUpdate();
  M.PostEvent(ekTaskEdited, 4);
  M.PostEvent(ekLocateTask, 6);
  M.EndUpdate();
  EXPECT_EQ(Log, (TLog{"A:begin", "B:begin", "A:added 9", "A:added 49", "A:9=4", "A:end", "B:9=4",
                       "B:end"}));
}

TEST(EventBus, UnattachedListenerHearsNothingAndDoubleAttachHearsOnce) {
  TOVEventManager M;
  TLog Log;
  TRecorder Never("N", Log, {ekTaskEdited}), Twice("T", Log, {ekTaskEdited});
  int Attached = 0;
  Twice.Listener->OnManagerAttached = [&](TOVEventListener &L) {
    EXPECT_EQ(&L, Twice.Listener.get());
    ++Attached;
  };
  Twice.Listener->SetManager(&M);
  Twice.Listener->SetManager(&M);
  EXPECT_EQ(Attached, 2);
  M.PostEvent(ekTaskEdited, 1);
  EXPECT_EQ(Log, (TLog{"T:9=1"}));
}

TEST(EventBus, ReplacedAndSwitchedOffHandlers) {
  TOVEventManager M;
  TLog Log;
  TOVEventListener L;
  L.RegisterHandler(ekTaskEdited, [&](TBusEventKind, const TOVEventData &, const std::string &) {
    Log.push_back("old");
  });
  L.RegisterHandler(ekTaskEdited, [&](TBusEventKind, const TOVEventData &, const std::string &T) {
    Log.push_back("new " + T);
  });
  L.RegisterHandler(ekUserChanged, nullptr);
  EXPECT_FALSE(L.FindHandler(ekUserChanged));
  EXPECT_FALSE(L.FindHandler(ekTaskDeleted));
  L.SetManager(&M);
  M.PostEvent(ekTaskEdited, 1, "t");
  M.PostEvent(ekUserChanged, 1);
  EXPECT_EQ(Log, (TLog{"new t"}));
}

TEST(EventBus, MovingToAnotherManagerLeavesTheFirst) {
  TOVEventManager M1, M2;
  TLog Log;
  TRecorder A("A", Log, {ekTaskEdited});
  A.Listener->SetManager(&M1);
  A.Listener->SetManager(&M2);
  M1.PostEvent(ekTaskEdited, 1);
  M2.PostEvent(ekTaskEdited, 2);
  A.Listener->SetManager(nullptr);
  M2.PostEvent(ekTaskEdited, 3);
  EXPECT_EQ(Log, (TLog{"A:9=2"}));
}

TEST(EventBus, ListenerFreedByAnotherListenersHandlerHearsNothingMore) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {}), B("B", Log, {ekTaskEdited}), C("C", Log, {ekTaskEdited});
  A.Listener->RegisterHandler(ekTaskEdited,
                              [&](TBusEventKind, const TOVEventData &, const std::string &) {
                                Log.push_back("A frees B");
                                B.Listener.reset();
                              });
  A.Listener->SetManager(&M);
  B.Listener->SetManager(&M);
  C.Listener->SetManager(&M);
  M.PostEvent(ekTaskEdited, 1);
  EXPECT_EQ(Log, (TLog{"A frees B", "C:9=1"}));
  M.PostEvent(ekTaskEdited, 2);
  EXPECT_EQ(Log.back(), "C:9=2");
}

TEST(EventBus, ListenerFreedByItsOwnHandlerRunsNoFurtherHandler) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekViewRefreshed}), B("B", Log, {ekTaskEdited});
  A.Listener->RegisterHandler(ekTaskEdited,
                              [&](TBusEventKind, const TOVEventData &, const std::string &) {
                                Log.push_back("A frees itself");
                                A.Listener.reset();
                              });
  A.Listener->OnEventsEnd = [&] { Log.push_back("A:end"); };
  A.Listener->SetManager(&M);
  B.Listener->SetManager(&M);
  M.BeginUpdate();
  M.PostEvent(ekViewRefreshed, 3);
  M.PostEvent(ekTaskEdited, 1);
  M.EndUpdate();
  EXPECT_EQ(Log, (TLog{"A frees itself", "B:9=1"}));
}

TEST(EventBus, ManagerFreedDuringARoundEndsItAndDetachesItsListeners) {
  auto M = std::make_unique<TOVEventManager>();
  TLog Log;
  TRecorder A("A", Log, {ekViewRefreshed}), B("B", Log, {ekTaskEdited});
  A.Listener->RegisterHandler(ekTaskEdited,
                              [&](TBusEventKind, const TOVEventData &, const std::string &) {
                                Log.push_back("A frees the bus");
                                M->PostEvent(ekTaskDeleted, 1); // waiting events go with the bus
                                M.reset();
                              });
  A.Listener->SetManager(M.get());
  B.Listener->SetManager(M.get());
  M->BeginUpdate();
  M->PostEvent(ekTaskEdited, 1);
  M->PostEvent(ekViewRefreshed, 1);
  M->EndUpdate();
  EXPECT_EQ(Log, (TLog{"A frees the bus"}));
  EXPECT_EQ(A.Listener->Manager(), nullptr);
  EXPECT_EQ(B.Listener->Manager(), nullptr);
  A.Listener.reset(); // must not reach the freed bus
  B.Listener.reset();
}

TEST(EventBus, ManagerFreedWhileIdleDetachesItsListeners) {
  auto M = std::make_unique<TOVEventManager>();
  TOVEventListener L;
  L.SetManager(M.get());
  M.reset();
  EXPECT_EQ(L.Manager(), nullptr);
}

TEST(EventBus, AThrowingHandlerReachesThePosterAndLeavesTheBusConsistent) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log, {ekViewRefreshed}), B("B", Log, {ekTaskEdited, ekViewRefreshed});
  A.Listener->RegisterHandler(ekTaskEdited,
                              [&](TBusEventKind, const TOVEventData &, const std::string &) {
                                M.PostEvent(ekViewRefreshed, 9);
                                throw std::runtime_error("handler failed");
                              });
  A.Listener->OnEventsEnd = [&] { Log.push_back("A:end"); };
  A.Listener->SetManager(&M);
  B.Listener->SetManager(&M);
  M.BeginUpdate();
  M.PostEvent(ekTaskEdited, 1);
  ASSERT_RAISES(M.EndUpdate(), Raises<std::runtime_error>("handler failed"))
      << "the handler's exception is lost";
  // The round was finished for everyone, and the event posted before the
  // throw was delivered by the next round.
  EXPECT_EQ(Log, (TLog{"A:end", "B:9=1", "A:50=9", "A:end", "B:50=9"}));
  EXPECT_FALSE(M.Dispatching());
  EXPECT_EQ(M.UpdateCount(), 0);

  Log.clear();
  A.Listener->RegisterHandler(ekTaskEdited, nullptr);
  M.PostEvent(ekTaskEdited, 2);
  EXPECT_EQ(Log, (TLog{"A:end", "B:9=2"})) << "no event of the failed round is delivered again";
}

TEST(EventBus, BracketInAnUnwindingScopeKeepsTheFirstException) {
  TOVEventManager M;
  TOVEventListener L;
  L.RegisterHandler(ekTaskEdited, [](TBusEventKind, const TOVEventData &, const std::string &) {
    throw std::runtime_error("second");
  });
  L.SetManager(&M);
  EXPECT_RAISES(
      {
        TOVEventBracket Bracket(M);
        M.PostEvent(ekTaskEdited, 1);
        throw std::logic_error("first");
      },
      Raises<std::logic_error>("first"));
  EXPECT_EQ(M.UpdateCount(), 0);
  EXPECT_FALSE(M.Dispatching());
}

TEST(EventBus, ListenerAttachedDuringARoundJoinsTheNextRound) {
  TOVEventManager M;
  TLog Log;
  TRecorder Late("Late", Log, {ekTaskEdited, ekViewRefreshed});
  TOVEventListener A;
  A.RegisterHandler(ekTaskEdited, [&](TBusEventKind, const TOVEventData &, const std::string &) {
    Late.Listener->SetManager(&M);
    M.PostEvent(ekViewRefreshed, 1);
  });
  A.SetManager(&M);
  M.PostEvent(ekTaskEdited, 1);
  EXPECT_EQ(Log, (TLog{"Late:50=1"}));
}

TEST(EventBus, TextTravelsWithTheEvent) {
  TOVEventManager M;
  TOVEventListener L;
  std::string Seen;
  L.RegisterHandler(ekTaskGroupSaved,
                    [&](TBusEventKind, const TOVEventData &, const std::string &T) { Seen = T; });
  L.SetManager(&M);
  M.PostEvent(ekTaskGroupSaved, 4, std::string("\x04\0\0\0", 4));
  EXPECT_EQ(Seen, std::string("\x04\0\0\0", 4));
}

TEST(EventBus, EachPayloadKindTravelsAsPosted) {
  TOVEventManager M;
  TLog Log;
  TRecorder A("A", Log,
              {ekTaskEdited, ekFocusedTaskChanged, ekTaskFilterChanged, ekAssignmentChanged});
  A.Listener->SetManager(&M);
  int Marker = 0; // the address stands for a view controller; never used as one
  auto *View = reinterpret_cast<TBaseSimpleViewCtrl *>(&Marker);
  TBaseSimpleViewCtrl *Seen = nullptr;
  A.Listener->RegisterHandler(ekViewRefreshed,
                              [&](TBusEventKind, const TOVEventData &D, const std::string &) {
                                Seen = ViewOf(D);
                                EXPECT_FALSE(RecordIdOf(D));
                              });
  {
    TOVEventBracket Bracket(M);
    M.PostEvent(ekTaskEdited, 0);
    M.PostEvent(ekFocusedTaskChanged, View);
    M.PostEvent(ekTaskFilterChanged, NoTarget);
    M.PostEvent(ekAssignmentChanged, {});
    M.PostEvent(ekViewRefreshed, View);
  }
  EXPECT_EQ(Log, (TLog{"A:9=0", "A:21=nothing", "A:31=view", "A:39=no target"}));
  EXPECT_EQ(Seen, View);
}
