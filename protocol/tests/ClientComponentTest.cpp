#include "protocol/BridgeClient.h"
#include "testing/ExpectError.h"
#include "testing/protocol/BridgeTestService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace zel::protocol;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using zel::testing::MakeCommand;
using zel::testing::MakeRawBatch;
using zel::testing::Raises;
using zel::testing::TBridgeTestService;
using zel::testing::TTestBridgeServer;
using zel::testing::TTestClient;
using zel::testing::TTestKeys;

namespace {

using TCut = TTestBridgeServer::TCutPoint;

// The outcome of one request: answered with its tag, or failed.
struct TOutcome {
  bool Answered = false;
  int Code = 0;
  std::string Text;
};

TOutcome SendBatch(TFBClientComponent &C, const std::string &Tag, size_t Size) {
  TOutcome O;
  try {
    auto Reply = C.SendRequest(*MakeRawBatch(Tag, Size), fbdPacket, fbdPacketResult, StageSession);
    CheckReplyStatus(*Reply);
    O.Answered = Reply->ReadString() == Tag;
  } catch (const EFBException &E) {
    O.Code = E.Code();
    O.Text = E.what();
  }
  return O;
}

int32_t Echo(TFBClientComponent &C, int32_t Value, const char *Name = "echo") {
  auto Reply = C.SendRequest(*MakeCommand(Name, Value), fbdCommand, fbdResult, 0);
  CheckReplyStatus(*Reply);
  return Reply->ReadInteger();
}

// Index of the first event equal to E at or after From; -1 when none.
int Find(const std::vector<std::string> &Events, const std::string &E, int From = 0) {
  for (int I = From; I < static_cast<int>(Events.size()); ++I)
    if (Events[I] == E)
      return I;
  return -1;
}

} // namespace

TEST(ClientComponentTest, RequestsOnAnInactiveComponentAreRefused) {
  THeadlessMainThread Main;
  TFBBridgeClient C(Main);
  EXPECT_RAISES(Echo(C, 1), Raises<EFBException>(fbeConnectError, "Not connected"));
}

TEST(ClientComponentTest, HandshakeSaysRunOrRunauthAndARefusalRaisesTheServiceText) {
  TBridgeTestService S(BridgeProtocolVersion, "s3cret");
  TTestClient T(S.Port());
  ASSERT_RAISES(T.Client.SetActive(true), Raises<EFBConnectInitException>("Authentication fail"))
      << "a client without the password was let in";
  EXPECT_FALSE(T.Client.GetActive());
  T.Client.AuthenticationPassword = "s3cret";
  T.Client.SetActive(true);
  EXPECT_EQ(csConnected, T.Client.State());
  EXPECT_EQ(StageSession, T.Client.Stage());
  EXPECT_EQ((std::vector<std::string>{"run", "runauth"}), S.Server().HandshakeLines());
}

// The service cuts the connection at each point of one batch exchange; the
// batch is answered once or fails with code 30, and never runs twice.
TEST(ClientComponentTest, SurvivesACutAtEveryPointOfAnExchange) {
  struct TCase {
    const char *Name;
    TCut Point;
    int32_t Type;
    int Nth;
    TTestBridgeServer::TCutMode Mode;
    bool Answered;
    const char *FailText;
    int Runs;
    // a second cut during the reconnection
    std::optional<TCut> Then = std::nullopt;
    int32_t ThenType = -1;
    int ThenNth = 0;
  };
  const auto Reset = TTestBridgeServer::cmReset;
  const TCase Cases[] = {
      // Written whole before the cut: the service may have it all and have
      // run it, its confirmations lost, so it is never sent again.
      {"mid-request, some parts confirmed", TTestBridgeServer::cpRequestBytes, -1, 20000, Reset,
       false, ResultUnknownText, 0},
      {"request in, not confirmed", TTestBridgeServer::cpRequestRead, fbdPacket, 1, Reset, false,
       ResultUnknownText, 0},
      {"confirmed, not run", TTestBridgeServer::cpConfirmed, fbdPacket, 1, Reset, false,
       ResultUnknownText, 0},
      {"run, reply not written", TTestBridgeServer::cpHandled, fbdPacket, 1, Reset, false,
       ResultUnknownText, 1},
      {"reply half written", TTestBridgeServer::cpReplyPart, fbdPacket, 1, Reset, false,
       ResultUnknownText, 1},
      {"reply written", TTestBridgeServer::cpReplied, fbdPacket, 1, Reset, true, "", 1},
      {"orderly close before the reply", TTestBridgeServer::cpRequestRead, fbdPacket, 1,
       TTestBridgeServer::cmClose, false, ForceDisconnectText, 0},
      // counted from the cut: the reconnection's login is command 1, its
      // periodic queries command 2
      {"first reconnection reset at accept", TTestBridgeServer::cpRequestRead, fbdPacket, 1, Reset,
       false, ResultUnknownText, 0, TTestBridgeServer::cpAccepted, -1, 1},
      {"re-login cut before it is read whole", TTestBridgeServer::cpRequestBytes, -1, 20000, Reset,
       false, ResultUnknownText, 0, TTestBridgeServer::cpRequestRead, fbdCommand, 1},
      {"re-login run, its reply lost", TTestBridgeServer::cpRequestRead, fbdPacket, 1, Reset, false,
       ResultUnknownText, 0, TTestBridgeServer::cpHandled, fbdCommand, 1},
      {"periodic queries cut on the reconnection", TTestBridgeServer::cpRequestRead, fbdPacket, 1,
       Reset, false, ResultUnknownText, 0, TTestBridgeServer::cpConfirmed, fbdCommand, 2},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TBridgeTestService S;
    S.SetReplyPadding(8000);
    S.Server().ReplyPartSize = 1024;
    TTestClient T(S.Port());
    T.Client.MaxPartSize = 8192;
    T.Client.PeriodicalQueries().Add().SetSQLText("select 1 from rdb$database");
    T.Client.SetActive(true);
    T.Client.Login(TBridgeTestService::DatabaseA, true);
    S.Server().CutAt(C.Point, C.Type, C.Nth, C.Mode);
    if (C.Then)
      S.Server().CutAt(*C.Then, C.ThenType, C.ThenNth);

    const TOutcome O = SendBatch(T.Client, "Batch", 60000);
    // A cut by byte count may come before the batch is written whole (a busy
    // machine): then it goes out again and runs once.
    if (C.Point == TTestBridgeServer::cpRequestBytes && O.Answered) {
      EXPECT_EQ(1, S.Runs("Batch"));
    } else {
      EXPECT_EQ(C.Answered, O.Answered) << O.Text;
      if (!C.Answered) {
        EXPECT_EQ(fbeForceDisconnect, O.Code);
        EXPECT_EQ(C.FailText, O.Text);
      }
      EXPECT_EQ(C.Runs, S.Runs("Batch"));
    }

    if (C.Mode == TTestBridgeServer::cmClose) {
      EXPECT_EQ(csDisconnected, T.Client.State());
      EXPECT_TRUE(T.WaitFor([&] { return !T.StatusTexts(fbsDisconnect).empty(); }));
      EXPECT_TRUE(T.StatusTexts(fbsLostConnection).empty());
      EXPECT_EQ("", T.Client.GetCurrentDatabaseID());
      continue;
    }
    // The component lives on: the next request is answered after the restore.
    // A cut left for the re-login may take the first request after the
    // restore instead (a failed batch does not wait for it): then that one
    // is unknown and the next is answered.
    int Echoed = -1;
    for (int Try = 0; Try < 3 && Echoed < 0; ++Try)
      try {
        Echoed = Echo(T.Client, 7);
      } catch (const EFBException &E) {
        EXPECT_EQ(fbeForceDisconnect, E.Code()) << E.what();
      }
    EXPECT_EQ(7, Echoed);
    // the periodic queries of the restored connection run on their own
    // timer and may come after the echo
    EXPECT_TRUE(T.WaitFor([&] { return S.Server().CutsPending() == 0; }));
    EXPECT_TRUE(T.WaitFor([&] { return T.Client.Stage() == StageSession; }));
    EXPECT_EQ(TBridgeTestService::DatabaseA, T.Client.GetCurrentDatabaseID());
    EXPECT_TRUE(T.WaitFor([&] { return !T.StatusTexts(fbsRestoreConnection).empty(); }));
    EXPECT_FALSE(T.StatusTexts(fbsLostConnection).empty());
    // A batch sent again follows the re-login and the periodic queries of
    // its connection.
    const auto Events = S.Events();
    const int Batch = Find(Events, "batch Batch");
    if (C.Runs == 1 && C.Point < TTestBridgeServer::cpHandled && Batch >= 0) {
      int Start = Batch;
      while (Start > 0 && Events[Start][0] != '#')
        --Start;
      EXPECT_GT(Start, 0) << "the batch went out on the first connection";
      const int Login = Find(Events, "login " + std::string(TBridgeTestService::DatabaseA), Start);
      const int Queries = Find(Events, "setperiodquery 1", Start);
      EXPECT_TRUE(Login > Start && Login < Batch);
      EXPECT_TRUE(Queries > Start && Queries < Batch);
    }
  }
}

TEST(ClientComponentTest, TwoHundredRequestsFromEightThreadsMeetTheirReplies) {
  TBridgeTestService S;
  S.SetHoldCount(8); // replies come back in bunches of eight, in reverse order
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  std::atomic<int> Matched{0}, Wrong{0}, Failed{0};
  std::atomic<int> Running{8};
  std::vector<std::thread> Threads;
  for (int Thread = 0; Thread < 8; ++Thread)
    Threads.emplace_back([&, Thread] {
      for (int I = 0; I < 25; ++I) {
        const int32_t V = Thread * 1000 + I;
        try {
          (Echo(T.Client, V, "hold") == V ? Matched : Wrong)++;
        } catch (...) {
          ++Failed;
        }
      }
      --Running;
    });
  T.WaitFor([&] { return Running == 0; });
  for (auto &Th : Threads)
    Th.join();
  EXPECT_EQ(200, Matched);
  EXPECT_EQ(0, Wrong);
  EXPECT_EQ(0, Failed);
}

TEST(ClientComponentTest, SwitchingOffDuringAWaitFailsTheRequestWithoutALoss) {
  TBridgeTestService S;
  S.SetHoldCount(1000); // never answered
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  // Runs inside the wait, as a window message would.
  T.Main.Post([&] { T.Client.SetActive(false); });
  ASSERT_RAISES(Echo(T.Client, 1, "hold"),
                Raises<EFBException>(fbeForceDisconnect, ForceDisconnectText));
  EXPECT_EQ(csDisconnected, T.Client.State());
  EXPECT_TRUE(T.WaitFor([&] { return !T.StatusTexts(fbsDisconnect).empty(); }));
  EXPECT_TRUE(T.StatusTexts(fbsLostConnection).empty());
}

TEST(ClientComponentTest, ProgramEndFailsAWaitWithCode30AndNoText) {
  TBridgeTestService S;
  S.SetHoldCount(1000);
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  T.Main.Post([&] { T.Client.Terminate(); });
  EXPECT_RAISES(Echo(T.Client, 1, "hold"), Raises<EFBException>(fbeForceDisconnect, ""));
}

// Regression: a reply that cannot be inflated fails only its own request.
TEST(ClientComponentTest, AReplyThatDoesNotInflateFailsOnlyItsRequest) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  ASSERT_RAISES(Echo(T.Client, 1, "corrupt"),
                Raises<EFBException>(fbeInvalidStream, "Error while packet decompressing."));
  EXPECT_EQ(5, Echo(T.Client, 5));
  EXPECT_EQ(1, S.Server().Accepted());
}

// A handler that waits for a batch inside a main-thread hand-over still
// gets its reply when the connection drops meanwhile: the restore runs off
// the main thread.
TEST(ClientComponentTest, AWaitInsideAHandOverSurvivesALoss) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  S.Server().CutAt(TTestBridgeServer::cpRequestRead, fbdPacket);
  std::optional<TOutcome> Result;
  T.Client.SyncManager().Post(0, "", nullptr, [&](TFBSyncObject &, int &) {
    Result = SendBatch(T.Client, "InHandOver", 100);
  });
  ASSERT_TRUE(T.WaitFor([&] { return Result.has_value(); }));
  // Written whole before the cut: failed as unknown, never sent again.
  EXPECT_FALSE(Result->Answered);
  EXPECT_EQ(ResultUnknownText, Result->Text);
  EXPECT_EQ(0, S.Runs("InHandOver"));
}

TEST(ClientComponentTest, AttemptsRunOutThenTheOwnerIsAskedAndMayGoOn) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.ReconnectTimes = 3;
  T.Client.ReconnectInterval = 20;
  int Asked = 0;
  T.Client.OnRestoreConnectionAbortive.Add([&](bool &Continue) { Continue = ++Asked == 1; });
  bool Impossible = false;
  T.Client.OnReconnectionImpossible.Add([&](TFBBridgeClient &) { Impossible = true; });
  T.Client.SetActive(true);
  for (int Attempt = 1; Attempt <= 6; ++Attempt)
    S.Server().CutAt(TTestBridgeServer::cpAccepted, -1, Attempt);
  S.Server().CutAt(TTestBridgeServer::cpHandled, fbdCommand);
  EXPECT_THROW(Echo(T.Client, 1), EFBException); // delivered, reply lost
  // Waits through the reconnection; once the owner gives up it must end.
  auto Waiting = std::async(std::launch::async, [&] {
    try {
      Echo(T.Client, 2);
      return -1;
    } catch (const EFBException &E) {
      return int(E.Code());
    }
  });
  ASSERT_TRUE(T.WaitFor([&] { return Asked == 2; }));
  EXPECT_EQ(csLost, T.Client.State());
  const bool Ended = T.WaitFor(
      [&] { return Waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  if (!Ended)
    T.Client.Shutdown(); // lets the waiting thread go
  ASSERT_TRUE(Ended) << "a request waits for good after the owner gave up";
  EXPECT_THAT(Waiting.get(), AnyOf(int(fbeForceDisconnect), int(fbeConnectError)));
  EXPECT_RAISES(Echo(T.Client, 3), Raises<EFBException>(fbeConnectError, "Not connected"));
  EXPECT_EQ(
      (std::vector<std::string>{
          "Try restore connection. Attempt 1 of 3", "Try restore connection. Attempt 2 of 3",
          "Try restore connection. Attempt 3 of 3", "Try restore connection. Attempt 1 of 3",
          "Try restore connection. Attempt 2 of 3", "Try restore connection. Attempt 3 of 3"}),
      T.StatusTexts(fbsTryRestoreConnection));
  EXPECT_EQ(2u, T.StatusTexts(fbsRestoreConnectionAbortive).size());
  T.Client.SetActive(false);
  EXPECT_TRUE(T.WaitFor([&] { return Impossible; }));
  EXPECT_EQ(csDisconnected, T.Client.State());
}

TEST(ClientComponentTest, TheServiceCertificateIsPinnedOnFirstUseAndAChangeRefused) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  const std::string Peer = "127.0.0.1:" + std::to_string(S.Port());
  const std::string ServerPrint =
      CertificateFileFingerprint(TTestKeys::Get().Server.GetCertFilePath());
  const std::string OtherPrint =
      CertificateFileFingerprint(TTestKeys::Get().Other.GetCertFilePath());
  T.Client.SetActive(true);
  EXPECT_EQ(ServerPrint, TFBFingerprintPins(T.Client.FingerprintFile).Pinned(Peer));
  T.Client.SetActive(false);

  // Another certificate was pinned for this host: refused, with both prints.
  TFBFingerprintPins(T.Client.FingerprintFile).Forget(Peer);
  TFBFingerprintPins(T.Client.FingerprintFile).Check(Peer, OtherPrint);
  ASSERT_RAISES(T.Client.SetActive(true),
                Raises<EFBTLSError>(AllOf(HasSubstr("has changed"), HasSubstr(ServerPrint))));
  EXPECT_FALSE(T.Client.GetActive());

  // A CA file decides instead of the pins.
  T.Client.RootCertFile = TTestKeys::Get().Server.GetCertFilePath();
  T.Client.SetActive(true);
  EXPECT_TRUE(T.Client.GetActive());
  T.Client.SetActive(false);
  T.Client.RootCertFile = TTestKeys::Get().Other.GetCertFilePath();
  EXPECT_THROW(T.Client.SetActive(true), EFBTLSError);
  EXPECT_FALSE(T.Client.GetActive());
}
