#include "protocol/SyncManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace zel::protocol;

namespace {

// Runs the headless loop until Done holds; the wait only bounds a failure.
template <typename F> bool PumpUntil(THeadlessMainThread &Main, F Done) {
  for (int I = 0; I < 1000 && !Done(); ++I)
    Main.WaitAndProcess(10);
  return Done();
}

} // namespace

TEST(SyncManagerTest, CallsFromAWorkerRunOnTheMainThreadInOrder) {
  THeadlessMainThread Main;
  TFBSyncManager Sync(Main);
  std::vector<int> Order;
  std::vector<std::thread::id> Threads;
  std::thread Worker([&] {
    for (int I = 0; I < 5; ++I)
      Sync.Post(1, "t", nullptr, [&, I](TFBSyncObject &, int &) {
        Order.push_back(I);
        Threads.push_back(std::this_thread::get_id());
      });
  });
  Worker.join();
  ASSERT_TRUE(PumpUntil(Main, [&] { return Order.size() == 5; }));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Order);
  for (auto Id : Threads)
    EXPECT_EQ(std::this_thread::get_id(), Id);
}

TEST(SyncManagerTest, CallsPostedWhileDisabledAreLostAndClearDropsTheQueue) {
  THeadlessMainThread Main;
  TFBSyncManager Sync(Main);
  int Ran = 0;
  Sync.SetEnabled(false);
  Sync.Post(0, "", nullptr, [&](TFBSyncObject &, int &) { ++Ran; });
  Sync.SetEnabled(true);
  Sync.Post(0, "", nullptr, [&](TFBSyncObject &, int &) { ++Ran; });
  Sync.Clear();
  Sync.Post(
      0, "", nullptr, [&](TFBSyncObject &Call, int &) { Ran += Call.Kind; }, nullptr);
  Main.ProcessMessages();
  EXPECT_EQ(0, Ran); // the last call's kind is 0; the first two never ran
  Sync.Post(7, "", nullptr, [&](TFBSyncObject &Call, int &) { Ran += Call.Kind; });
  Main.ProcessMessages();
  EXPECT_EQ(7, Ran);
}

TEST(SyncManagerTest, DispatchDoesNotNestInsideACallThatPumpsTheLoop) {
  THeadlessMainThread Main;
  TFBSyncManager Sync(Main);
  std::vector<std::string> Trace;
  Sync.Post(0, "outer", nullptr, [&](TFBSyncObject &Call, int &) {
    Trace.push_back(Call.Text + " begin");
    // As a waiting request does: more work arrives and the loop is pumped.
    Sync.Post(0, "second", nullptr, [&](TFBSyncObject &C, int &) { Trace.push_back(C.Text); });
    Sync.Post(0, "third", nullptr, [&](TFBSyncObject &C, int &) { Trace.push_back(C.Text); });
    Main.ProcessMessages();
    Trace.push_back(Call.Text + " end");
  });
  Main.ProcessMessages();
  Main.ProcessMessages();
  EXPECT_EQ((std::vector<std::string>{"outer begin", "outer end", "second", "third"}), Trace);
}

TEST(SyncManagerTest, SendWaitsForTheResultOrGivesZeroWhenDropped) {
  THeadlessMainThread Main;
  auto Sync = std::make_unique<TFBSyncManager>(Main);
  std::atomic<int> Result{-1};
  std::thread Worker(
      [&] { Result = Sync->Send(0, "", nullptr, [](TFBSyncObject &, int &R) { R = 42; }); });
  ASSERT_TRUE(PumpUntil(Main, [&] { return Result != -1; }));
  Worker.join();
  EXPECT_EQ(42, Result);

  // On the main thread the call runs at once.
  EXPECT_EQ(5, Sync->Send(0, "", nullptr, [](TFBSyncObject &, int &R) { R = 5; }));

  // A Send still queued when the manager goes away returns 0.
  Result = -1;
  std::thread Blocked(
      [&] { Result = Sync->Send(0, "", nullptr, [](TFBSyncObject &, int &R) { R = 9; }); });
  for (int I = 0; I < 5000 && Main.Pending() == 0; ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(1u, Main.Pending());
  Sync.reset();
  Blocked.join();
  EXPECT_EQ(0, Result);
  Main.ProcessMessages(); // the stale dispatch request finds no manager
}
