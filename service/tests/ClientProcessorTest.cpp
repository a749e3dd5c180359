// The connection loop from outside: handshake, first message, dispatch,
// commands, and what ends a connection.
#include "ServerTestUtil.h"

#include "protocol/Compression.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace zel::service {
namespace {

using namespace protocol;
using test::ReadHead;
using test::SendCommand;
using test::SendNamed;
using testing::TTestLinkService;
using testing::TTestLinkServiceOptions;
using testing::TTestServiceClient;

TTestLinkServiceOptions WithPassword(const std::string &Password) {
  TTestLinkServiceOptions O;
  O.Password = Password;
  return O;
}

// What the status line of a refused handshake says; "" when the server
// closed without answering.
std::string RefusedStatus(int Port, const std::vector<std::string> &Lines) {
  auto Io = TTestServiceClient::ConnectTLS(Port);
  Io->SetReadTimeout(20000);
  for (const std::string &L : Lines)
    Io->WriteLn(L);
  try {
    const std::string Status = Io->ReadLn();
    const std::string Message = Io->ReadLn();
    Io->WriteLn("");
    return Status + "|" + Message;
  } catch (const EFBSocketError &) {
    return "";
  }
}

TEST(Handshake, TheFirstMessageCarriesVersion35AndTheListWithoutCredentials) {
  TTestLinkService Service;
  TTestServiceClient C(Service.Port());
  EXPECT_EQ(C.ServerVersion, 35);
  ASSERT_EQ(C.Registry.Count(), 1);
  const TFBDBRegistryInfo &E = C.Registry.GetItem(0);
  EXPECT_EQ(E.GetID(), Service.DatabaseID());
  EXPECT_EQ(E.Name, "TestDB");
  EXPECT_EQ(E.Path, Service.DatabasePath());
  EXPECT_EQ(E.User, "");
  EXPECT_EQ(E.Password, "") << "the service's database credentials never reach a client";
}

TEST(Handshake, TheFirstMessageOfAnEmptyRegistryHoldsTheDefaultsAndNoEntry) {
  TTestLinkServiceOptions O;
  O.WithDatabase = false;
  TTestLinkService Service(O);
  TTestServiceClient C(Service.Port());
  EXPECT_EQ(C.ServerVersion, 35);
  EXPECT_EQ(C.Registry.Count(), 0);
}

TEST(Handshake, AWrongFirstLineIsClosedWithoutAnswer) {
  struct TCase {
    const char *Password;
    std::vector<std::string> Lines;
  };
  const TCase Cases[] = {
      {"", {"runauth", "secret"}}, // no password set
      {"secret", {"run"}},         // password set
      {"", {"hello"}},
  };
  for (const TCase &Case : Cases) {
    TTestLinkService Service(WithPassword(Case.Password));
    EXPECT_EQ(RefusedStatus(Service.Port(), Case.Lines), "") << Case.Lines[0];
    TTestServiceClient Next(Service.Port(), Case.Password);
    EXPECT_EQ(Next.ServerVersion, 35) << "the next client is served";
  }
}

TEST(Handshake, APasswordThatDiffersEvenInLetterCaseIsRefusedWithAutherr) {
  TTestLinkService Service(WithPassword("Secret"));
  for (const char *Wrong : {"secret", "Secret ", "", "Secre"})
    EXPECT_EQ(RefusedStatus(Service.Port(), {"runauth", Wrong}), "autherr|Authentication fail")
        << Wrong;
  TTestServiceClient Right(Service.Port(), "Secret");
  EXPECT_EQ(Right.ServerVersion, 35);
}

TEST(Handshake, AClientSilentForFiveSecondsGetsIniterr) {
  TTestLinkService Service;
  auto Io = TTestServiceClient::ConnectTLS(Service.Port());
  Io->SetReadTimeout(30000);
  EXPECT_EQ(Io->ReadLn(), "initerr");
  EXPECT_EQ(Io->ReadLn(), "Read timed out.");
}

TEST(Handshake, PasswordsNeverReachTheLog) {
  TTestLinkService Service(WithPassword("TopSecret1"));
  RefusedStatus(Service.Port(), {"runauth", "WrongGuess2"});
  {
    TTestServiceClient C(Service.Port(), "TopSecret1");
    C.Login(Service.DatabaseID());
  }
  Service.Server().SetActive(false);
  Service.FlushLog();
  EXPECT_TRUE(Service.Logger().Contains("Login to database 'TestDB' success"));
  for (const char *Secret : {"TopSecret1", "WrongGuess2", TTestLinkService::DatabasePassword})
    EXPECT_FALSE(Service.Logger().Contains(Secret)) << Secret;
}

TEST(Connections, AConnectionWithoutDatabaseProcessorIsClosedBeforeAnyByte) {
  TTestLinkServiceOptions O;
  O.WithBuilder = false;
  TTestLinkService Service(O);
  EXPECT_THROW(TTestServiceClient::ConnectTLS(Service.Port()), EFBSocketError)
      << "not even the TLS handshake is answered";
}

TEST(Connections, AMessageOfAnotherTypeClosesTheConnection) {
  TTestLinkService Service;
  for (int32_t Type : {int32_t(fbdNotification), int32_t(fbdPacketConfirm), int32_t(fbdResult)}) {
    TTestServiceClient C(Service.Port());
    TArch Body;
    Body.WriteString("text");
    C.Send(Type, Body, 5);
    EXPECT_TRUE(C.Closed()) << Type;
  }
}

TEST(Connections, ABodyThatDoesNotDecompressIsLoggedAndTheConnectionReadsOn) {
  TTestLinkService Service;
  TTestServiceClient C(Service.Port());
  TArch Envelope;
  Envelope.WriteInteger(fbdCommand);
  Envelope.WriteInteger(9);
  Envelope.WriteInteger(2);
  Envelope.GetStream().Write(std::string_view("not a zlib stream"));
  C.SendRawEnvelope(Envelope.GetStream().Bytes());
  EXPECT_EQ(SendNamed(C, cmdLoadDBList).Code, 0);
  Service.FlushLog();
  EXPECT_TRUE(Service.Logger().Contains("99999"));
  EXPECT_TRUE(Service.Logger().Contains("Error while packet decompressing."));
}

TEST(Connections, SwitchingOffEndsEveryConnectionAndEmptiesTheList) {
  TTestLinkService Service;
  TFBBridgeServer &S = Service.Server();
  S.SetActive(true); // already on: nothing changes
  const int Port = S.BoundPort();
  TTestServiceClient A(Port), B(Port);
  EXPECT_EQ(S.Connections().Count(), 2);
  S.SetActive(false);
  EXPECT_EQ(S.Connections().Count(), 0);
  EXPECT_TRUE(A.Closed());
  EXPECT_TRUE(B.Closed());
  S.SetActive(true);
  TTestServiceClient Again(S.BoundPort());
  EXPECT_EQ(Again.ServerVersion, 35);
}

TEST(Connections, TheSnapshotListsEveryConnectionWithReservedMinusOne) {
  TTestLinkService Service;
  TFBBridgeServer &S = Service.Server();
  {
    TArch A;
    S.Connections().SaveToArch(A);
    A.GetStream().SetPosition(0);
    EXPECT_EQ(A.ReadString(), "ault");
    EXPECT_EQ(A.ReadInteger(), 1);
    EXPECT_EQ(A.ReadInteger(), 0);
  }
  TTestServiceClient C(Service.Port());
  C.Login(Service.DatabaseID());
  TArch A;
  S.Connections().SaveToArch(A);
  A.GetStream().SetPosition(0);
  const auto List = ReadConnectionList(A);
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(List[0].PeerAddress, "127.0.0.1");
  EXPECT_EQ(List[0].DatabaseID, Service.DatabaseID());
  EXPECT_EQ(List[0].Number, -1);
  EXPECT_GE(List[0].LastRequestAt, List[0].ConnectedAt);
}

TEST(Connections, TheKickOutReachesOnlyTheOtherConnectionsOfThatDatabase) {
  TTestLinkService Service;
  TFBBridgeServer &S = Service.Server();
  TTestServiceClient OnIt(Service.Port()), Idle(Service.Port());
  OnIt.Login(Service.DatabaseID());
  TFBDBRegistryInfo Entry;
  {
    const TFBLockedRegistry Registry = S.Registry();
    Entry = Registry->ItemByID(Service.DatabaseID());
  }
  EXPECT_EQ(S.DisconnectDatabaseUsers(Entry, nullptr), 1);
  auto Told = OnIt.WaitFor(-1, 20000);
  ASSERT_TRUE(Told.Body);
  EXPECT_EQ(Told.DataType, fbdResult);
  const auto Head = ReadHead(*Told.Body);
  EXPECT_EQ(Head.Code, fbeForceDisconnect);
  EXPECT_EQ(Head.Message, "Server close connection for update database");
  EXPECT_TRUE(OnIt.Closed());
  EXPECT_EQ(SendNamed(Idle, cmdLoadDBList).Code, 0) << "a connection not logged in stays";
}

// ---- commands ----

class Commands : public ::testing::Test {
protected:
  TTestLinkService Service;
  TTestServiceClient C{Service.Port()};

  void SetVersion(const std::string &Version) {
    Service.RunScript("update db_prop set data = '" + Version +
                      "' where name = 'meta_version';\ncommit;\n");
  }
  void EditEntry(const std::function<void(TFBDBRegistryInfo &)> &Edit) {
    const TFBLockedRegistry Registry = Service.Server().Registry();
    Edit(Registry->ItemByID(Service.DatabaseID()));
  }
  test::THead Login(const std::string &ID) {
    TLoginRequest R;
    R.DatabaseID = ID;
    return SendCommand(C, R);
  }
  test::THead Batch() {
    TArch Request;
    TFBPacketBuilder &B = C.Builder();
    B.BeginPacket();
    B.GetCurrentCommand()->AddSQL("select 1 from rdb$database");
    B.GetCurrentPacket()->SaveToArch(Request);
    B.EndPacket();
    auto Reply = std::move(C.Request(fbdPacket, Request).Body);
    return ReadHead(*Reply);
  }
};

TEST_F(Commands, LoginChecksTheEntryAndTheSchemaVersion) {
  struct TCase {
    const char *Name;
    std::function<void()> Prepare;
    int Code;
    std::string Message;
  };
  const TCase Cases[] = {
      {"blocked", [&] { EditEntry([](TFBDBRegistryInfo &E) { E.Blocked = true; }); }, 15,
       "Database is blocked."},
      {"being updated", [&] { EditEntry([](TFBDBRegistryInfo &E) { E.State = 1; }); }, 12,
       "Database is now updated."},
      {"corrupted", [&] { EditEntry([](TFBDBRegistryInfo &E) { E.State = 2; }); }, 13,
       "Database is Corrupted."},
      {"one version behind", [&] { SetVersion("98"); }, 22, "Need update database"},
      {"one version ahead", [&] { SetVersion("100"); }, 32,
       "Database (100) is updated to newer version than the server (99) has."},
      {"version no number", [&] { SetVersion("x"); }, 10, "The program couldn't get DB version"},
  };
  for (const TCase &Case : Cases) {
    Case.Prepare();
    const auto Head = Login(Service.DatabaseID());
    EXPECT_EQ(Head.Code, Case.Code) << Case.Name;
    EXPECT_EQ(Head.Message, Case.Message) << Case.Name;
    EXPECT_EQ(Batch().Code, fbeSQLResultError) << Case.Name << ": a refused login opens nothing";
    EditEntry([](TFBDBRegistryInfo &E) {
      E.Blocked = false;
      E.State = 0;
    });
    SetVersion("99");
  }
  EXPECT_EQ(Login(Service.DatabaseID()).Code, 0);
  EXPECT_EQ(Batch().Code, 0);
  EXPECT_EQ(Login("{00000000-0000-0000-0000-000000000000}").Code, fbeDBNotExist);
  EXPECT_EQ(Batch().Code, fbeSQLResultError) << "a failed login leaves no database";
}

TEST_F(Commands, TheMainThreadCheckCanRefuseALogin) {
  Service.Server().SetActive(false);
  Service.Server().OnConnectingToDatabase = [](TFBClientProcessor &, const TFBDBRegistryInfo &E,
                                               bool &Accept, std::string &Message) {
    Accept = false;
    Message = "Not now: " + E.Name;
  };
  Service.Server().SetActive(true);
  TTestServiceClient D(Service.Server().BoundPort());
  TLoginRequest R;
  R.DatabaseID = Service.DatabaseID();
  const auto Head = SendCommand(D, R);
  EXPECT_EQ(Head.Code, fbeDBExternalLoginError);
  EXPECT_EQ(Head.Message, "Not now: TestDB");
}

TEST_F(Commands, CloseDisconnectsTheDatabase) {
  ASSERT_EQ(Login(Service.DatabaseID()).Code, 0);
  EXPECT_EQ(SendNamed(C, cmdClose).Code, 0);
  EXPECT_EQ(Batch().Code, fbeSQLResultError);
}

TEST_F(Commands, UnknownNamesAndUpperCaseGoToTheUserCommands) {
  for (const char *Name : {"LOGIN", "Close", "nosuchcommand"}) {
    const auto Head = SendNamed(C, Name);
    EXPECT_EQ(Head.Code, fbeUnknownCommand) << Name;
    EXPECT_EQ(Head.Message, std::string("Receive unknown command: ") + Name);
  }
}

TEST_F(Commands, AUserCommandHandlerAnswersOrFailsWith36) {
  Service.Server().OnUserCommand = [](TFBBridgeServer &, TFBClientProcessor &,
                                      const std::string &Name, TArch &Request, TArch &Reply,
                                      bool &Handled) {
    if (Name == "echo") {
      Reply.WriteString(Request.ReadString());
      Handled = true;
    } else if (Name == "fail") {
      throw EFBException(fbeUserCommandError, "Client installation is not found on the server.");
    }
  };
  TArch A;
  A.WriteString("echo");
  A.WriteString("hello");
  auto Reply = C.RawCommand(A);
  EXPECT_EQ(ReadHead(*Reply).Code, 0);
  EXPECT_EQ(Reply->ReadString(), "hello");
  const auto Head = SendNamed(C, "fail");
  EXPECT_EQ(Head.Code, fbeUserCommandError);
  EXPECT_EQ(Head.Message, "Excetion (EFBException): Client installation is not "
                          "found on the server.");
}

TEST_F(Commands, ARequestTooShortForItsFieldsAnswers35) {
  const auto Head = SendNamed(C, cmdLogin);
  EXPECT_EQ(Head.Code, fbeUnknownCommand);
  EXPECT_EQ(Head.Message, "Command(login). Exception message: Invalid stream size.");
  EXPECT_EQ(SendNamed(C, cmdLoadDBList).Code, 0) << "the connection stays";
}

TEST_F(Commands, LoadDBListAnswersTheListWithoutCredentials) {
  TArch A;
  A.WriteString(cmdLoadDBList);
  auto Reply = C.Command(A);
  TFBClientDBRegistryManager List;
  List.LoadFromArch(*Reply);
  ASSERT_EQ(List.Count(), 1);
  EXPECT_EQ(List.GetItem(0).Password, "");
}

TEST_F(Commands, ReserveIDsAnswersTheIdsInOrderThenTheList) {
  Service.RunScript("create generator g_ids;\ncommit;\n");
  TReserveIDsRequest R;
  R.SQL = "select gen_id(g_ids, 1) from rdb$database";
  R.Count = 3;
  TArch A;
  WriteCommand(A, R);
  EXPECT_EQ(ReadHead(*C.RawCommand(A)).Code, fbeSQLResultError) << "no database yet";
  C.Login(Service.DatabaseID());
  auto Reply = C.Command(A);
  TFBClientDBRegistryManager List;
  EXPECT_EQ(ReadReserveIDsReply(*Reply, 3, &List), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(List.Count(), 1);
}

} // namespace
} // namespace zel::service

namespace zel::service {
namespace {

TEST(TestService, TheFullSchemaDatabaseTakesALoginAndAStoredProcedureCall) {
  testing::TTestLinkServiceOptions O;
  O.FullSchema = true;
  testing::TTestLinkService Service(O);
  testing::TTestServiceClient C(Service.Port());
  C.Login(Service.DatabaseID());
  protocol::TFBPacketBuilder &B = C.Builder();
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("select id from sp_nextid", nullptr, "ID");
  B.SendPacket();
  EXPECT_EQ(B.GetCurrentResults().ItemByName("ID")->GetDataSet()->RecordCount(), 1);
  B.EndPacket();
}

} // namespace
} // namespace zel::service

namespace zel::service {
namespace {

using namespace protocol;

TEST(ServerLifecycle, APortInUseFailsTheStartAndLeavesTheServerOff) {
  testing::TTestLinkService First;
  testing::TTestLinkServiceOptions O;
  O.WithDatabase = false;
  testing::TTestLinkService Second(O);
  TFBBridgeServer &S = Second.Server();
  S.SetActive(false);
  S.ListenAddress = "127.0.0.1";
  S.Port = First.Port();
  EXPECT_THROW(S.SetActive(true), EFBSocketError);
  EXPECT_FALSE(S.Active());
  S.Port = 0;
  S.SetActive(true);
  EXPECT_TRUE(S.Active());
}

TEST(ServerLifecycle, StoppingDoesNotWaitForALoginHeldOnABusyMainThread) {
  testing::TTestLinkService Service;
  TFBBridgeServer &S = Service.Server();
  S.SetActive(false);
  S.OnConnectingToDatabase = [](TFBClientProcessor &, const TFBDBRegistryInfo &, bool &,
                                std::string &) {};
  S.SetActive(true);
  testing::TTestServiceClient C(S.BoundPort());
  // The main thread is busy until the stop has returned.
  std::promise<void> Release;
  std::shared_future<void> Released = Release.get_future().share();
  std::promise<void> Busy;
  Service.PostToMainThread([&Busy, Released] {
    Busy.set_value();
    Released.wait();
  });
  Busy.get_future().wait();
  TArch A;
  TLoginRequest R;
  R.DatabaseID = Service.DatabaseID();
  WriteCommand(A, R);
  C.Send(fbdCommand, A, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300)); // lets the login reach its wait
  S.SetActive(false);
  EXPECT_EQ(S.Connections().Count(), 0);
  Release.set_value();
}

} // namespace
} // namespace zel::service
