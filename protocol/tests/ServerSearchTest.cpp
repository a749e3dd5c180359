#include "protocol/BridgeClient.h"
#include "testing/protocol/BridgeTestService.h"

#include <gtest/gtest.h>

using namespace zel::protocol;
using zel::testing::TBridgeTestService;
using zel::testing::TTestClient;

namespace {

struct TSearchRun {
  std::vector<TFBFoundServer> Found;
  void Run(TTestClient &T, TFBServerSearchOptions Options) {
    T.Client.ExtendedStatus = true;
    T.Client.StartEnumServers(&Found, std::move(Options));
    ASSERT_TRUE(T.WaitFor([&] { return !T.Client.EnumServersRunning(); }));
    T.Main.ProcessMessages();
  }
};

std::shared_ptr<TFBHostProvider> List(std::vector<std::string> Hosts) {
  return std::make_shared<TFBHostListProvider>(std::move(Hosts));
}

} // namespace

TEST(ServerSearchTest, ProbesEachHostOnceAndListsTheServicesThatAnswer) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  TSearchRun R;
  R.Run(T, {{std::make_shared<TFBThisHostProvider>("127.0.0.1"),
             List({"127.0.0.2", "127.0.0.1", "127.0.0.3"})},
            {}});
  ASSERT_EQ(1u, R.Found.size());
  EXPECT_EQ("127.0.0.1", R.Found[0].Host);
  EXPECT_EQ((std::vector<std::string>{"35", TBridgeTestService::DatabaseA,
                                      TBridgeTestService::DatabaseB}),
            R.Found[0].Info);
  EXPECT_EQ((std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3"}),
            T.StatusTexts(fbsTryNextHost));
  EXPECT_EQ(1u, T.StatusTexts(fbsStartEnumServers).size());
  EXPECT_EQ(1u, T.StatusTexts(fbsEndEnumServers).size());
  EXPECT_EQ((std::vector<std::string>{"127.0.0.1"}), T.StatusTexts(fbsFoundServer));
  EXPECT_EQ(1, S.Server().Accepted());
}

// The server password goes only to hosts the client was told to trust.
TEST(ServerSearchTest, ThePasswordGoesOnlyToTrustedHosts) {
  TBridgeTestService S(BridgeProtocolVersion, "s3cret");
  TTestClient T(S.Port());
  T.Client.AuthenticationPassword = "s3cret";
  TSearchRun Untrusted;
  Untrusted.Run(T, {{List({"127.0.0.1"})}, {}});
  EXPECT_TRUE(Untrusted.Found.empty());
  EXPECT_EQ((std::vector<std::string>{"run"}), S.Server().HandshakeLines());
  TSearchRun Trusted;
  Trusted.Run(T, {{List({"127.0.0.1"})}, {"127.0.0.1"}});
  ASSERT_EQ(1u, Trusted.Found.size());
  EXPECT_EQ((std::vector<std::string>{"run", "runauth"}), S.Server().HandshakeLines());
}

TEST(ServerSearchTest, AServiceAnsweringWithAnErrorIsListedWithoutDetails) {
  TBridgeTestService S;
  S.Server().GreetingCode = fbeDBOpenError;
  TTestClient T(S.Port());
  TSearchRun R;
  R.Run(T, {{List({"127.0.0.1"})}, {}});
  ASSERT_EQ(1u, R.Found.size());
  EXPECT_TRUE(R.Found[0].Info.empty());
}

TEST(ServerSearchTest, StartingTwiceRunsOneSearchAndStoppingDropsLaterFinds) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.ExtendedStatus = true;
  std::vector<TFBFoundServer> Found, Other;
  T.Client.StartEnumServers(&Found, {{List({"127.0.0.1"})}, {}});
  T.Client.StartEnumServers(&Other, {{List({"127.0.0.1"})}, {}});
  T.Client.StopEnumServers();
  ASSERT_TRUE(T.WaitFor([&] { return !T.Client.EnumServersRunning(); }));
  T.Main.ProcessMessages();
  EXPECT_TRUE(Found.empty());
  EXPECT_TRUE(Other.empty());
  EXPECT_EQ(1u, T.StatusTexts(fbsStartEnumServers).size());
  EXPECT_EQ(1u, T.StatusTexts(fbsEndEnumServers).size());
}

TEST(ServerSearchTest, TheSweepWalksEveryAddressOfA24Network) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  TSearchRun R;
  R.Run(T, {{std::make_shared<TFBSubnetSweepProvider>(std::vector<std::string>{"127.0.0"})}, {}});
  ASSERT_EQ(1u, R.Found.size());
  EXPECT_EQ("127.0.0.1", R.Found[0].Host);
  const auto Tried = T.StatusTexts(fbsTryNextHost);
  ASSERT_EQ(254u, Tried.size());
  EXPECT_EQ("127.0.0.254", Tried.back());
}
