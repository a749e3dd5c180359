#include "protocol/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zel::protocol;

TEST(MainThreadTest, RunReturnsAfterQuitFromAnotherThread) {
  THeadlessMainThread Main;
  int Ran = 0;
  std::thread Worker([&] {
    Main.Post([&] { ++Ran; });
    Main.Quit();
  });
  Main.Run();
  Worker.join();
  EXPECT_EQ(1, Ran);
  EXPECT_TRUE(Main.IsMainThread());
  Main.Shutdown();
  EXPECT_FALSE(Main.Post([] {}));
}
