#include "service/BridgeServer.h"

#include "protocol/MainThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace zel::service {
namespace {

// Pins that an accessor holds the registry lock for as long as it lives:
// another thread's access waits for it, the holding thread may nest one.
TEST(BridgeServerTest, TheRegistryStaysLockedWhileAnAccessorLives) {
  protocol::THeadlessMainThread Main;
  TFBBridgeServer Server(Main);
  std::promise<int> Seen;
  std::future<int> Count = Seen.get_future();
  std::thread Other;
  {
    const TFBLockedRegistry Registry = Server.Registry();
    Registry->Add().Name = "First";
    Other = std::thread([&] { Seen.set_value(Server.Registry()->Count()); });
    EXPECT_EQ(Count.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(Server.Registry()->Count(), 1); // same thread: the lock nests
    Registry->Add().Name = "Second";
  }
  EXPECT_EQ(Count.get(), 2); // the other thread saw both entries, never one
  Other.join();
}

} // namespace
} // namespace zel::service
