#include "protocol/BridgeClient.h"
#include "testing/ExpectError.h"
#include "testing/protocol/BridgeTestService.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace zel::protocol;
using zel::testing::MakeCommand;
using zel::testing::MakeRawBatch;
using zel::testing::Raises;
using zel::testing::TBridgeTestService;
using zel::testing::TTestBridgeServer;
using zel::testing::TTestClient;

namespace {
const std::string A = TBridgeTestService::DatabaseA;
const std::string B = TBridgeTestService::DatabaseB;
} // namespace

TEST(BridgeClientTest, TheServiceVersionMustEqualTheClients) {
  struct TCase {
    int32_t ServerVersion;
    int Code;
    std::string Text;
    bool OldVersionEvent;
  } Cases[] = {
      {36, fbeClientOldVersion, "Client application is out of date.", true},
      {34, fbeClientVersionHigher,
       "Server on computer 127.0.0.1 is not updated.\rUpdate the server to connect to its "
       "databases.",
       false},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.ServerVersion);
    TBridgeTestService S(C.ServerVersion);
    TTestClient T(S.Port());
    bool Old = false;
    T.Client.OnOldVersion.Add([&](TFBBridgeClient &) { Old = true; });
    EXPECT_RAISES(T.Client.SetActive(true), Raises<EFBException>(C.Code, C.Text));
    EXPECT_EQ(C.OldVersionEvent, Old);
    EXPECT_FALSE(T.Client.GetActive());
  }
}

TEST(BridgeClientTest, TheFirstMessageGivesTheRegistryList) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  EXPECT_EQ(BridgeProtocolVersion, T.Client.ServerVersion());
  ASSERT_EQ(2, T.Client.DatabaseCount());
  EXPECT_EQ(A, T.Client.GetDatabase(0).GetID());
  EXPECT_EQ(1, T.Client.IndexOfDatabaseID(B));
  EXPECT_EQ("Database " + B, T.Client.DatabaseByName("DATABASE " + B)->Name);
  EXPECT_RAISES(T.Client.DatabaseByID("{00000000-0000-0000-0000-000000000000}"),
                Raises<EFBException>(fbeDBNotExist, ::testing::_));
}

TEST(BridgeClientTest, LoginAnsweredNeedsUpdateAsksTheProgramsHook) {
  struct TCase {
    const char *Name;
    std::optional<bool> Allow; // no hook when empty
    bool Raise;
    bool LoggedIn;
    bool UpdateSent;
    // a caller refuses for a scope over the allowing hook
    bool ScopedRefusal = false;
  } Cases[] = {
      {"allowed", true, true, true, true},
      {"refused, raise", false, true, false, false},
      {"refused, carry on", false, false, true, false},
      {"no hook, raise", std::nullopt, true, false, false},
      {"allowed, refused for a scope", true, true, false, false, true},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TBridgeTestService S;
    S.QueueLoginCodes({fbeDBNeedUpdate});
    TTestClient T(S.Port());
    int HookAsked = 0;
    if (C.Allow)
      T.Client.OnRequestDatabaseUpdate.Add([&](TFBBridgeClient &, bool &Allow) {
        ++HookAsked;
        Allow = *C.Allow;
      });
    zel::platform::TSubscription Refusal;
    if (C.ScopedRefusal)
      Refusal = T.Client.OnRequestDatabaseUpdate.Subscribe(
          [](TFBBridgeClient &, bool &Allow) { Allow = false; });
    // a second listener hears the statuses as well as the fixture's
    std::vector<std::string> LoginFails;
    T.Client.OnStatus.Add([&](TFBStatusCode Code, const std::string &Text, int64_t, int64_t) {
      if (Code == fbsLoginFail)
        LoginFails.push_back(Text);
    });
    T.Client.SetActive(true);
    // A batch opened before the login waits for it.
    T.Client.PacketBuilder().BeginPacket();
    T.Client.PacketBuilder().GetCurrentCommand()->AddSQL("select 1 from rdb$database");
    if (C.LoggedIn) {
      T.Client.Login(A, C.Raise);
      EXPECT_EQ(A, T.Client.GetCurrentDatabaseID());
    } else {
      EXPECT_RAISES(T.Client.Login(A, C.Raise),
                    Raises<EFBException>(fbeDBNeedUpdate, "Need update database"));
      EXPECT_EQ("", T.Client.GetCurrentDatabaseID());
      // The pending batch was emptied, not sent.
      EXPECT_EQ(0, T.Client.PacketBuilder().GetCurrentPacket()->CommandCount());
      T.WaitFor([&] { return !T.StatusTexts(fbsLoginFail).empty(); });
      EXPECT_EQ((std::vector<std::string>{"fbeDBNeedUpdate: Need update database"}),
                T.StatusTexts(fbsLoginFail));
      EXPECT_EQ(LoginFails, T.StatusTexts(fbsLoginFail));
    }
    T.Client.PacketBuilder().EndPacket();
    EXPECT_EQ(HookAsked, C.Allow && !C.ScopedRefusal ? 1 : 0) << "the newest handler answers alone";
    const auto Events = S.Events();
    EXPECT_EQ(C.UpdateSent, std::find(Events.begin(), Events.end(), "update " + A) != Events.end());
    // Logged in: the waiting batch went out at once.
    EXPECT_EQ(C.LoggedIn, Events.back() == "packet");
  }
}

TEST(BridgeClientTest, LoginWithAnEmptyIdIsRefusedBeforeSending) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  EXPECT_RAISES(T.Client.Login("", true),
                Raises<EFBException>(fbeDBNotExist, "Database ID is invalid"));
  EXPECT_TRUE(S.Events().empty());
}

TEST(BridgeClientTest, CreateDatabaseReadsTheNewIdAndLogsInWhenAsked) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  EXPECT_EQ(B, T.Client.CreateDatabase("Team", true));
  EXPECT_EQ(B, T.Client.GetCurrentDatabaseID());
  EXPECT_EQ(1, T.Client.DatabaseCount()); // the reply's list replaced the copy
}

TEST(BridgeClientTest, ReservedIdentifiersComeFirstInFirstOut) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.SQLForNewID = "select id from sp_nextid";
  T.Client.SetActive(true);
  ASSERT_RAISES(T.Client.GetReservedID(), Raises<Exception>("ReserveIDs list is empty!"));
  T.Client.ReserveIDs(3);
  T.Client.ReserveIDs(2); // enough held: nothing sent
  EXPECT_EQ(100, T.Client.GetReservedID());
  EXPECT_EQ(101, T.Client.GetReservedID());
  T.Client.ReserveIDs(3); // one held, two more asked
  EXPECT_EQ(102, T.Client.GetReservedID());
  EXPECT_EQ(103, T.Client.GetReservedID());
  EXPECT_EQ(104, T.Client.GetReservedID());
  EXPECT_EQ((std::vector<std::string>{"#1", "reserveids 3", "reserveids 2"}), S.Events());
}

TEST(BridgeClientTest, PrepareIDsAddsOneRunPerIdentifierToTheOpenBatch) {
  THeadlessMainThread Main;
  TFBBridgeClient C(Main);
  C.SQLForNewID = "select id from sp_nextid";
  C.PrepareIDs(2); // no batch: nothing
  C.PacketBuilder().BeginPacket();
  C.PrepareIDs(2);
  C.PrepareIDs(1);
  TFBSQLQuery *Q = C.PacketBuilder().GetCurrentCommand()->FindQuery("prepaireids");
  ASSERT_NE(nullptr, Q);
  EXPECT_EQ(1, C.PacketBuilder().GetCurrentCommand()->QueryCount());
  EXPECT_EQ(3, Q->ParamListCount());
  EXPECT_EQ("select id from sp_nextid", Q->SQL());
  C.PacketBuilder().EndPacket();
}

TEST(BridgeClientTest, PeriodicQueriesGoToTheServiceWhenChangedOrDeleted) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  auto &Q = T.Client.PeriodicalQueries();
  Q.Add();
  Q.NotifyAllChanged();     // inactive: nothing
  T.Client.SetActive(true); // sends all
  Q.Add();
  Q.NotifyAllChanged();
  Q.Delete(0);
  EXPECT_EQ((std::vector<std::string>{"#1", "setperiodquery 1", "setperiodquery 2",
                                      "delperiodquery pQuery1"}),
            S.Events());
}

TEST(BridgeClientTest, PushedNotificationsAndPeriodicResultsReachTheEvents) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.ExtendedStatus = true;
  std::vector<std::string> Periodic;
  std::set<TMemData *> DataSets;
  T.Client.OnPeriodicQuery.Add([&](const std::string &Name, TMemData &D) {
    Periodic.push_back(Name);
    DataSets.insert(&D);
  });
  std::vector<std::pair<int, std::string>> Notices;
  T.Client.OnNotification.Add(
      [&](int Code, const std::string &Text) { Notices.emplace_back(Code, Text); });
  T.Client.SetActive(true);
  TArch Note;
  Note.WriteString("Server close connection for update database");
  Note.WriteInteger(12);
  S.Server().Push(fbdNotification, Note.GetStream().Bytes(), -1);
  TArch Push;
  Push.WriteInteger(2);
  for (const char *Name : {"pReminderCheck", "pNotificationsCheck"}) {
    Push.WriteString(Name);
    WriteDataSetToArch(Push, nullptr);
  }
  S.Server().Push(fbdPeriodicResult, Push.GetStream().Bytes(), -2);
  ASSERT_TRUE(T.WaitFor([&] { return Periodic.size() == 2 && Notices.size() == 1; }));
  EXPECT_EQ((std::vector<std::string>{"pReminderCheck", "pNotificationsCheck"}), Periodic);
  EXPECT_EQ(1u, DataSets.size()); // one dataset for every entry of a push
  EXPECT_EQ(12, Notices[0].first);
  EXPECT_EQ((std::vector<std::string>{"pReminderCheck", "pNotificationsCheck"}),
            T.StatusTexts(fbsTakePeriodicQuery));
}

TEST(BridgeClientTest, CommandStatusesNeedExtendedStatus) {
  for (bool Extended : {false, true}) {
    TBridgeTestService S;
    TTestClient T(S.Port());
    T.Client.ExtendedStatus = Extended;
    T.Client.SetActive(true);
    T.Client.SendCommand("echo", &MakeCommand("", 3)->GetStream());
    T.WaitFor([&] { return !T.StatusTexts(fbsConnect).empty(); });
    EXPECT_EQ(Extended, !T.StatusTexts(fbsSendCommand).empty());
    EXPECT_EQ((std::vector<std::string>{"Connect - 127.0.0.1:" + std::to_string(S.Port())}),
              T.StatusTexts(fbsConnect));
  }
}

TEST(BridgeClientTest, AdministrationRepliesReplaceTheRegistryCopy) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  TRegisterRequest R;
  R.Name = "Team";
  EXPECT_EQ(B, T.Client.RegisterDatabase(R));
  EXPECT_EQ("db-host", T.Client.GetDefaultDBHost());
  EXPECT_EQ(2, T.Client.DatabaseCount());
  T.Client.UnregisterDatabase(A);
  T.Client.EditDatabase(TRegEditRequest{});
  T.Client.SetDefaultParams(TSetDefParamRequest{});
  EXPECT_EQ((std::vector<std::string>{"#1", "register", "unregister", "regedit", "setdefparam"}),
            S.Events());
}

TEST(BridgeClientTest, UnknownCommandsComeBackAsCode35) {
  TBridgeTestService S;
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  EXPECT_RAISES(T.Client.SendCommand("Login"),
                Raises<EFBException>(fbeUnknownCommand, "Receive unknown command: Login"));
}

// Regression: a re-login refused during a restore must not lose the
// database: the next attempt logs in to it again.
TEST(BridgeClientTest, AFailedReloginDuringARestoreKeepsTheDatabase) {
  TBridgeTestService S;
  S.QueueLoginCodes({0, fbeDBUpdated, 0});
  TTestClient T(S.Port());
  T.Client.SetActive(true);
  T.Client.Login(A, true);
  S.Server().CutAt(TTestBridgeServer::cpRequestRead, fbdPacket);
  // The batch was written whole before the cut: its result is unknown.
  EXPECT_THROW(
      T.Client.SendRequest(*MakeRawBatch("Lost", 10), fbdPacket, fbdPacketResult, StageSession),
      EFBException);
  EXPECT_EQ(0, S.Runs("Lost"));
  auto Reply =
      T.Client.SendRequest(*MakeRawBatch("Kept", 10), fbdPacket, fbdPacketResult, StageSession);
  CheckReplyStatus(*Reply);
  EXPECT_EQ("Kept", Reply->ReadString());
  EXPECT_EQ(1, S.Runs("Kept"));
  EXPECT_EQ(A, T.Client.GetCurrentDatabaseID());
  const auto Events = S.Events();
  EXPECT_EQ(3, std::count(Events.begin(), Events.end(), "login " + A));
  EXPECT_EQ("batch Kept", Events.back());
}

// A client that notes the current database at the moment each disconnect
// status is raised (on the thread that raises it).
class TDisconnectWatcher : public TFBBridgeClient {
public:
  using TFBBridgeClient::TFBBridgeClient;
  ~TDisconnectWatcher() override { Shutdown(); }
  std::mutex Lock;
  std::vector<std::string> SeenAtDisconnect; // guarded by Lock

protected:
  void DoStatus(TFBStatusCode Code, const std::string &Text) override {
    if (Code == fbsDisconnect) {
      std::lock_guard<std::mutex> G(Lock);
      SeenAtDisconnect.push_back(GetCurrentDatabaseID());
    }
    TFBBridgeClient::DoStatus(Code, Text);
  }
};

TEST(BridgeClientTest, TheSessionEndsBeforeTheDisconnectIsAnnounced) {
  for (const bool ByService : {true, false}) {
    SCOPED_TRACE(ByService ? "the service closes" : "the program closes");
    TBridgeTestService S;
    THeadlessMainThread Main;
    zel::testing::TTempDir Dir;
    TDisconnectWatcher C(Main);
    C.Host = "127.0.0.1";
    C.Port = S.Port();
    C.FingerprintFile = Dir.Path() + "pins.ini";
    C.SetActive(true);
    C.Login(A, true);
    if (ByService) {
      S.Server().CutAt(TTestBridgeServer::cpRequestRead, fbdCommand, 1, TTestBridgeServer::cmClose);
      EXPECT_RAISES(C.SendRequest(*MakeCommand("echo", 1), fbdCommand, fbdResult, 0),
                    Raises<EFBException>(fbeForceDisconnect, ::testing::_));
      // the status comes from the read thread after the request failed
      const auto Seen = [&] {
        std::lock_guard<std::mutex> G(C.Lock);
        return !C.SeenAtDisconnect.empty();
      };
      for (int Waited = 0; !Seen() && Waited < 20000; Waited += 20)
        Main.WaitAndProcess(20);
    } else {
      C.SetActive(false);
    }
    EXPECT_EQ(csDisconnected, C.State());
    std::lock_guard<std::mutex> G(C.Lock);
    EXPECT_EQ(std::vector<std::string>{""}, C.SeenAtDisconnect);
  }
}
