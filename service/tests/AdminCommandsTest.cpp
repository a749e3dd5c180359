// End to end against a real server on loopback: the registry and database
// administration commands, the login checks, the unknown command, and the
// rule that keeps administration to the service's own computer.
#include "ServerTestUtil.h"

#include "dbschema/SchemaUpdate.h"
#include "platform/IniFile.h"
#include "protocol/CommandBodies.h"
#include "protocol/PasswordDigest.h"
#include "service/ClientProcessor.h"
#include "service/ServerDBRegistryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace zel;
using namespace zel::protocol;
using namespace zel::service;
using namespace zel::service::test;
using zel::testing::TTestLinkService;
using zel::testing::TTestServiceClient;

namespace {

bool FileExists(const std::string &Path) {
  struct stat St {};
  return ::stat(Path.c_str(), &St) == 0;
}

std::vector<std::string> FilesIn(const std::string &Folder) {
  std::vector<std::string> Out;
  if (DIR *D = ::opendir(Folder.c_str())) {
    while (dirent *E = ::readdir(D))
      if (E->d_name[0] != '.')
        Out.push_back(E->d_name);
    ::closedir(D);
  }
  return Out;
}

// A small creation script: DB_PROP at the server's version and the
// administrator's digest where the real script puts it.
const std::string MiniCreateScript =
    "create table db_prop (name varchar(31) not null primary key, data varchar(255));\n"
    "insert into db_prop (name, data) values ('meta_version', '99');\n"
    "insert into db_prop (name, data) values ('db_name', '%%DBNAME%%');\n"
    "insert into db_prop (name, data) values ('admin', '%%ADMIN_PSWD%%');\n"
    "commit;\n";

std::string ReadProp(const std::string &Path, const std::string &Name) {
  db::TFBFIBDatabaseProcessorBuilder Builder;
  db::TFBFIBDatabaseProcessor P(&Builder, std::make_unique<db::Tdm_db_prototype>());
  P.Connect("", Path, TTestLinkService::DatabaseUser, TTestLinkService::DatabasePassword);
  db::TDbValue V;
  P.ExecuteScalar("select data from db_prop where name='" + Name + "'", V);
  P.Disconnect();
  return V.AsString();
}

class AdminCommandsTest : public ::testing::Test {
protected:
  TTestLinkService Service;

  void SetUp() override {
    Service.Server().OnGetUpdateScript = [](const TFBDBRegistryInfo *, db::TFBScriptKind Kind,
                                            int Version, std::string &Script) {
      if (Kind == db::fbsCreate)
        Script = MiniCreateScript;
      else if (Version == 99) // stands in for the real step 99
        Script = "update db_prop set data='99' where name='meta_version';\ncommit;\n";
    };
    const TFBLockedRegistry Registry = Service.Server().Registry();
    Registry->SetDefaultDBUser(TTestLinkService::DatabaseUser);
    Registry->SetDefaultDBPassword(TTestLinkService::DatabasePassword);
    Registry->SetDefaultDBPath(Service.DataDir().File("dbs"));
    ::mkdir(Service.DataDir().File("dbs").c_str(), 0755);
  }

  void SetVersion(int Version) {
    Service.RunScript("update db_prop set data='" + std::to_string(Version) +
                      "' where name='meta_version';\ncommit;\n");
  }
  TFBDBRegistryInfo Entry(const std::string &ID) {
    const TFBLockedRegistry Registry = Service.Server().Registry();
    return Registry->ItemByID(ID);
  }
  void SetState(const std::string &ID, int State) {
    const TFBLockedRegistry Registry = Service.Server().Registry();
    Registry->ItemByID(ID).State = State;
  }
  std::string RegisterBlocked(TTestServiceClient &C, const std::string &Name) {
    TRegisterRequest R;
    R.Name = Name;
    R.Path = Service.DataDir().File(Name + ".fdb");
    R.User = "SYSDBA";
    R.Password = "pw";
    R.Blocked = true;
    TArch A;
    WriteCommand(A, R);
    auto Reply = C.Command(A);
    return ReadNewDatabaseReply(*Reply, nullptr);
  }
};

} // namespace

TEST_F(AdminCommandsTest, EachCommandAnswersItsCodeAndText) {
  TTestServiceClient C(Service.Port());
  const std::string Blocked = RegisterBlocked(C, "Blocked");
  const std::string Missing = "{00000000-0000-0000-0000-000000000001}";
  const struct {
    const char *Case;
    std::function<void(TArch &)> Write;
    std::function<void()> Before;
    int Code;
    std::string Message; // a part of the message; empty: the message is empty
  } Cases[] = {
      // Before sets what a row needs beyond the common start below.
      {"loaddblist", [](TArch &A) { A.WriteString("loaddblist"); }, nullptr, 0, ""},
      {"upper-case name is a user command", [](TArch &A) { A.WriteString("LOGIN"); }, nullptr, 35,
       "Receive unknown command: LOGIN"},
      {"unknown name", [](TArch &A) { A.WriteString("nosuch"); }, nullptr, 35,
       "Receive unknown command: nosuch"},
      {"login blocked", [&](TArch &A) { WriteCommand(A, TLoginRequest{Blocked}); }, nullptr, 15,
       "Database is blocked."},
      {"login one version behind",
       [&](TArch &A) { WriteCommand(A, TLoginRequest{Service.DatabaseID()}); },
       [&] { SetVersion(98); }, 22, "Need update database"},
      {"login one version ahead",
       [&](TArch &A) { WriteCommand(A, TLoginRequest{Service.DatabaseID()}); },
       [&] { SetVersion(100); }, 32,
       "Database (100) is updated to newer version than the server (99) has."},
      {"login corrupted", [&](TArch &A) { WriteCommand(A, TLoginRequest{Service.DatabaseID()}); },
       [&] { SetState(Service.DatabaseID(), 2); }, 13, "Database is Corrupted."},
      {"login current", [&](TArch &A) { WriteCommand(A, TLoginRequest{Service.DatabaseID()}); },
       nullptr, 0, ""},
      {"register a name that exists",
       [&](TArch &A) {
         TRegisterRequest R;
         R.Name = "testdb";
         R.Blocked = true;
         WriteCommand(A, R);
       },
       nullptr, 25, "Database with name 'testdb' is already registered."},
      {"register a database that cannot be opened",
       [&](TArch &A) {
         TRegisterRequest R;
         R.Name = "Nowhere";
         R.Path = Service.DataDir().File("nowhere.fdb");
         R.User = "SYSDBA";
         WriteCommand(A, R);
       },
       nullptr, 25, "doesn't exists"},
      {"unregister unknown", [&](TArch &A) { WriteCommand(A, TUnregisterRequest{Missing}); },
       nullptr, 21, Missing},
      {"unregister while being updated",
       [&](TArch &A) { WriteCommand(A, TUnregisterRequest{Blocked}); },
       [&] { SetState(Blocked, 1); }, 12, "Database is being updated at the moment"},
      {"update while being updated",
       [&](TArch &A) {
         WriteCommand(A, TUpdateRequest{Blocked, false});
       },
       [&] { SetState(Blocked, 1); }, 12, "Database is being updated at the moment"},
      {"update unknown",
       [&](TArch &A) {
         WriteCommand(A, TUpdateRequest{Missing, false});
       },
       nullptr, 21, Missing},
      {"update at the server's version",
       [&](TArch &A) {
         WriteCommand(A, TUpdateRequest{Service.DatabaseID(), false});
       },
       nullptr, 0, ""},
      {"regedit unknown",
       [&](TArch &A) {
         TRegEditRequest R;
         R.DatabaseID = Missing;
         R.Blocked = true;
         WriteCommand(A, R);
       },
       nullptr, 21, Missing},
      {"regedit to another entry's name",
       [&](TArch &A) {
         TRegEditRequest R;
         R.DatabaseID = Blocked;
         R.Name = "TestDB";
         R.Blocked = true;
         WriteCommand(A, R);
       },
       nullptr, 20, "Database with name 'TestDB' is already registered."},
      {"create a name that exists",
       [&](TArch &A) {
         TCreateRequest R;
         R.Name = "TESTDB";
         WriteCommand(A, R);
       },
       nullptr, 20, "Database with name 'TESTDB' is already registered."},
      {"create without a name", [](TArch &A) { WriteCommand(A, TCreateRequest{}); }, nullptr, 16,
       "The database name is empty."},
      {"setdefparam",
       [&](TArch &A) {
         TSetDefParamRequest R;
         R.Path = Service.DataDir().File("dbs");
         R.User = TTestLinkService::DatabaseUser;
         R.Language = "English";
         WriteCommand(A, R);
       },
       nullptr, 0, ""},
      {"loadauthuserslist", [](TArch &A) { A.WriteString("loadauthuserslist"); }, nullptr, 0, ""},
      {"a request too short for its fields", [](TArch &A) { A.WriteString("unregister"); }, nullptr,
       35, "Command(unregister). Exception message: Invalid stream size."},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Case);
    // Every row starts alike, whatever the rows before it did: the database
    // at the server's version, both entries idle, and a connection of its
    // own that has not logged in.
    SetVersion(99);
    SetState(Service.DatabaseID(), 0);
    SetState(Blocked, 0);
    if (Case.Before)
      Case.Before();
    TTestServiceClient Row(Service.Port());
    TArch A;
    Case.Write(A);
    auto Reply = Row.RawCommand(A);
    const THead H = ReadHead(*Reply);
    EXPECT_EQ(H.Code, Case.Code) << H.Message;
    if (Case.Message.empty())
      EXPECT_EQ(H.Message, "");
    else
      EXPECT_NE(H.Message.find(Case.Message), std::string::npos) << H.Message;
  }
  // setdefparam kept the default password (sent empty) and its reply lists no credentials
  const TFBLockedRegistry Registry = Service.Server().Registry();
  EXPECT_EQ(Registry->DefaultDBPassword(), TTestLinkService::DatabasePassword);
  EXPECT_EQ(Registry->DefaultDBLanguage(), "English");
}

TEST_F(AdminCommandsTest, CreateWithTheDefaultsMakesTheFileFromTheNameAndRegistersTheNameAsGiven) {
  TTestServiceClient C(Service.Port());
  TCreateRequest R;
  R.Name = "Team: a/b";
  R.LoginAfter = true;
  TArch A;
  WriteCommand(A, R);
  auto Reply = C.Command(A);
  TFBClientDBRegistryManager List;
  const std::string ID = ReadNewDatabaseReply(*Reply, &List);
  const std::string Path = Service.DataDir().File("dbs/Team__a_b.gdb");
  EXPECT_TRUE(FileExists(Path));
  const TFBDBRegistryInfo E = Entry(ID);
  EXPECT_EQ(E.Name, "Team: a/b");
  EXPECT_EQ(E.Path, Path);
  const int I = List.IndexOfID(ID);
  ASSERT_GE(I, 0);
  EXPECT_EQ(List.GetItem(I).Password, ""); // clients never get credentials
  EXPECT_EQ(ReadProp(Path, "admin"), Lookup2Digest("qorvi"));
  EXPECT_EQ(ReadProp(Path, "db_name"), "Team: a/b");
  // logged in: the connection runs its queries on the new database
  TArch Ids;
  WriteCommand(Ids, TReserveIDsRequest{"select data from db_prop where name='meta_version'", 1});
  auto IdsReply = C.Command(Ids);
  EXPECT_EQ(ReadReserveIDsReply(*IdsReply, 1, nullptr), std::vector<int32_t>{99});
  TFBServerDBRegistryManager Saved;
  Saved.SetIniFileName(Service.SettingsFile());
  EXPECT_GE(Saved.IndexOfID(ID), 0);
}

TEST_F(AdminCommandsTest, AFailingCreationScriptDropsTheNewDatabase) {
  Service.Server().OnGetUpdateScript = [](const TFBDBRegistryInfo *, db::TFBScriptKind, int,
                                          std::string &Script) {
    Script = "create table t (a integer);\ncreate table t (a integer);\n";
  };
  TTestServiceClient C(Service.Port());
  TCreateRequest R;
  R.Name = "Broken";
  const THead H = SendCommand(C, R);
  EXPECT_EQ(H.Code, 18) << H.Message;
  EXPECT_FALSE(FileExists(Service.DataDir().File("dbs/Broken.gdb")));
  const TFBLockedRegistry Registry = Service.Server().Registry();
  EXPECT_LT(Registry->IndexOfName("Broken"), 0);
}

TEST_F(AdminCommandsTest, UpdateClosesTheOtherClientBacksUpAndWalksToTheServerVersion) {
  TTestServiceClient Other(Service.Port());
  Other.Login(Service.DatabaseID());
  SetVersion(98);
  // The steps run after the backup: by then the closed connection must have
  // let go of the database.
  std::atomic<int> StillAttached{-1};
  Service.Server().OnUpdateDB = [&](TFBClientProcessor &Client, const TFBDBRegistryInfo &Info, int,
                                    db::TFBUpdateKind &, bool &) {
    int N = 0;
    Service.Server().Connections().ForEach([&](TFBClientProcessor &P) {
      if (&P != &Client && P.CurrentDatabaseID() == Info.GetID())
        ++N;
    });
    StillAttached = N;
  };
  TTestServiceClient C(Service.Port());
  const THead H = SendCommand(C, TUpdateRequest{Service.DatabaseID(), true});
  ASSERT_EQ(H.Code, 0) << H.Message;
  EXPECT_EQ(StillAttached, 0);

  TTestServiceClient::TMessage Told = Other.WaitFor(-1, 20000);
  ASSERT_TRUE(Told.Body);
  EXPECT_EQ(Told.DataType, fbdResult);
  const THead Kick = ReadHead(*Told.Body);
  EXPECT_EQ(Kick.Code, 30);
  EXPECT_EQ(Kick.Message, "Server close connection for update database");
  EXPECT_TRUE(Other.Closed());

  const auto Backups = FilesIn(Service.DataDir().File("Backup"));
  ASSERT_EQ(Backups.size(), 1u);
  EXPECT_EQ(Backups[0].rfind("test_", 0), 0u) << Backups[0];
  EXPECT_EQ(ReadProp(Service.DatabasePath(), "meta_version"), "99");
  EXPECT_EQ(Entry(Service.DatabaseID()).State, 0);
  // autologin: the updating client is on the database now
  TArch Ids;
  WriteCommand(Ids, TReserveIDsRequest{"select 7 from rdb$database", 1});
  auto Reply = C.Command(Ids);
  EXPECT_EQ(ReadReserveIDsReply(*Reply, 1, nullptr), std::vector<int32_t>{7});
  // and a new client logs in again
  TTestServiceClient Next(Service.Port());
  Next.Login(Service.DatabaseID());
}

TEST_F(AdminCommandsTest, AFailedStepMarksTheDatabaseCorruptedAndAFailedBackupDoesNot) {
  SetVersion(98);
  Service.Server().OnGetUpdateScript = [](const TFBDBRegistryInfo *, db::TFBScriptKind, int,
                                          std::string &Script) { Script = "drop table nosuch;\n"; };
  TTestServiceClient C(Service.Port());
  THead H = SendCommand(C, TUpdateRequest{Service.DatabaseID(), false});
  EXPECT_EQ(H.Code, 18) << H.Message;
  EXPECT_EQ(Entry(Service.DatabaseID()).State, 2);
  H = SendCommand(C, TLoginRequest{Service.DatabaseID()});
  EXPECT_EQ(H.Code, 13);

  // a backup folder that cannot be made: 24, and the database stays usable
  SetState(Service.DatabaseID(), 0);
  zel::testing::WriteTextFile(Service.DataDir().File("NotAFolder"), "x");
  Service.Server().BackupDBPath = Service.DataDir().File("NotAFolder/sub");
  H = SendCommand(C, TUpdateRequest{Service.DatabaseID(), false});
  EXPECT_EQ(H.Code, 24) << H.Message;
  EXPECT_EQ(Entry(Service.DatabaseID()).State, 0);
  EXPECT_EQ(ReadProp(Service.DatabasePath(), "meta_version"), "98");
}

TEST_F(AdminCommandsTest, ACorruptSectionOfTheSettingsKeepsEveryOtherDatabaseAfterARegister) {
  // a section that cannot be read sits between two good ones
  Service.Server().SetActive(false);
  {
    platform::TIniFile Ini(Service.SettingsFile());
    Ini.WriteString("DBInfo_1", "ID", "not a guid");
    Ini.WriteString("DBInfo_1", "Name", "Damaged");
    Ini.WriteString("DBInfo_2", "ID", "{22222222-3333-4444-5555-666666666666}");
    Ini.WriteString("DBInfo_2", "Name", "Second");
    Ini.WriteString("DBInfo_2", "Path", "/nowhere/second.fdb");
    Ini.UpdateFile(0600);
  }
  Service.Server().SetIniFileName("");
  Service.Server().SetIniFileName(Service.SettingsFile());
  Service.Server().SetActive(true);
  TTestServiceClient C(Service.Port());
  RegisterBlocked(C, "Third");

  TFBServerDBRegistryManager Saved;
  Saved.SetIniFileName(Service.SettingsFile());
  EXPECT_GE(Saved.IndexOfName("TestDB"), 0);
  EXPECT_GE(Saved.IndexOfName("Second"), 0);
  EXPECT_GE(Saved.IndexOfName("Third"), 0);
  const std::string Text = zel::testing::ReadTextFile(Service.SettingsFile());
  EXPECT_NE(Text.find("Name=Damaged"), std::string::npos); // kept for the administrator
}

TEST_F(AdminCommandsTest, ARemotePeerIsRefusedTheAdministrationCommands) {
  Service.Server().LocalPeerAddresses = {"::1"}; // this test's 127.0.0.1 counts as remote
  TTestServiceClient C(Service.Port());
  const struct {
    const char *Command;
    std::function<void(TArch &)> Write;
    int Code;
  } Refused[] = {
      {"register",
       [](TArch &A) {
         TRegisterRequest R;
         R.Name = "X";
         R.Blocked = true;
         WriteCommand(A, R);
       },
       25},
      {"unregister", [&](TArch &A) { WriteCommand(A, TUnregisterRequest{Service.DatabaseID()}); },
       21},
      {"regedit",
       [&](TArch &A) {
         TRegEditRequest R;
         R.DatabaseID = Service.DatabaseID();
         R.Name = "Y";
         R.Blocked = true;
         WriteCommand(A, R);
       },
       26},
      {"setdefparam", [](TArch &A) { WriteCommand(A, TSetDefParamRequest{}); }, 27},
      {"loadauthuserslist", [](TArch &A) { A.WriteString("loadauthuserslist"); }, 36},
      {"getsmtpprop", [](TArch &A) { A.WriteString("getsmtpprop"); }, 36},
      {"setsmtpprop", [](TArch &A) { A.WriteString("setsmtpprop"); }, 36},
      {"create",
       [&](TArch &A) {
         TCreateRequest R;
         R.Name = "Z";
         R.Explicit = true;
         R.Path = Service.DataDir().File("z.fdb");
         WriteCommand(A, R);
       },
       16},
  };
  for (const auto &Case : Refused) {
    TArch A;
    Case.Write(A);
    auto Reply = C.RawCommand(A);
    const THead H = ReadHead(*Reply);
    EXPECT_EQ(H.Code, Case.Code) << Case.Command;
    EXPECT_EQ(H.Message, std::string("The command '") + Case.Command +
                             "' is accepted only on the service's own computer.")
        << Case.Command;
  }
  {
    const TFBLockedRegistry Registry = Service.Server().Registry();
    EXPECT_EQ(Registry->Count(), 1);
    EXPECT_EQ(Registry->GetItem(0).Name, "TestDB");
  }
  EXPECT_FALSE(FileExists(Service.DataDir().File("z.fdb")));
  // the desktop client's own uses stay open
  TCreateRequest Default;
  Default.Name = "Open";
  EXPECT_EQ(SendCommand(C, Default).Code, 0);
  EXPECT_EQ(SendCommand(C, TUpdateRequest{Service.DatabaseID(), false}).Code, 0);
  EXPECT_EQ(SendNamed(C, "loaddblist").Code, 0);
}

TEST_F(AdminCommandsTest, PasswordsNeverReachTheLog) {
  TTestServiceClient C(Service.Port());
  TRegisterRequest Reg;
  Reg.Name = "Secretive";
  Reg.Path = Service.DataDir().File("s.fdb");
  Reg.User = "SYSDBA";
  Reg.Password = "pw-register-1";
  Reg.Blocked = true;
  EXPECT_EQ(SendCommand(C, Reg).Code, 0);
  TRegEditRequest Edit;
  {
    const TFBLockedRegistry Registry = Service.Server().Registry();
    Edit.DatabaseID = Registry->GetItem(1).GetID();
  }
  Edit.Name = "Secretive";
  Edit.Password = "pw-regedit-2";
  Edit.Blocked = true;
  EXPECT_EQ(SendCommand(C, Edit).Code, 0);
  TSetDefParamRequest Def;
  Def.User = "SYSDBA";
  Def.Password = "pw-default-3";
  EXPECT_EQ(SendCommand(C, Def).Code, 0);
  Service.FlushLog();
  for (const std::string &Line : Service.Logger().Lines())
    EXPECT_EQ(Line.find("pw-"), std::string::npos) << Line;
  EXPECT_TRUE(Service.Logger().Contains("Command: DoRegisterDB(Secretive)"));
}

TEST_F(AdminCommandsTest, EmptyCredentialsInAnEditOrTheDefaultsKeepTheStoredOnes) {
  TTestServiceClient C(Service.Port());
  TRegisterRequest Reg;
  Reg.Name = "Kept";
  Reg.Path = Service.DataDir().File("k.fdb");
  Reg.User = "OWNER";
  Reg.Password = "stored-pw";
  Reg.Blocked = true;
  ASSERT_EQ(SendCommand(C, Reg).Code, 0);
  TSetDefParamRequest Def;
  Def.User = "DEFUSER";
  Def.Password = "def-pw";
  ASSERT_EQ(SendCommand(C, Def).Code, 0);

  TRegEditRequest Edit;
  {
    const TFBLockedRegistry Registry = Service.Server().Registry();
    Edit.DatabaseID = Registry->GetItem(1).GetID();
  }
  Edit.Name = "Kept renamed";
  Edit.Path = Reg.Path;
  Edit.Blocked = true;
  ASSERT_EQ(SendCommand(C, Edit).Code, 0);
  ASSERT_EQ(SendCommand(C, TSetDefParamRequest{}).Code, 0);
  const TFBLockedRegistry Registry = Service.Server().Registry();
  const TFBDBRegistryInfo &E = Registry->ItemByID(Edit.DatabaseID);
  EXPECT_EQ(E.Name, "Kept renamed");
  EXPECT_EQ(E.User, "OWNER");
  EXPECT_EQ(E.Password, "stored-pw");
  EXPECT_EQ(Registry->DefaultDBUser(), "DEFUSER");
  EXPECT_EQ(Registry->DefaultDBPassword(), "def-pw");
}

TEST_F(AdminCommandsTest, ASecondUpdateOfTheSameDatabaseIsRefusedWhileTheFirstRuns) {
  SetVersion(98);
  std::mutex Lock;
  std::condition_variable Changed;
  bool InStep = false, Release = false;
  Service.Server().OnUpdateDB = [&](TFBClientProcessor &, const TFBDBRegistryInfo &, int,
                                    db::TFBUpdateKind &, bool &) {
    std::unique_lock G(Lock);
    InStep = true;
    Changed.notify_all();
    Changed.wait(G, [&] { return Release; });
  };
  TTestServiceClient First(Service.Port());
  TArch A;
  WriteCommand(A, TUpdateRequest{Service.DatabaseID(), false});
  std::unique_ptr<TArch> FirstReply;
  std::thread Runner([&] { FirstReply = First.RawCommand(A); });
  {
    std::unique_lock G(Lock);
    Changed.wait(G, [&] { return InStep; });
  }
  TTestServiceClient Second(Service.Port());
  const THead Refused = SendCommand(Second, TUpdateRequest{Service.DatabaseID(), false});
  EXPECT_EQ(Refused.Code, 12);
  EXPECT_EQ(Refused.Message, "Database is being updated at the moment");
  EXPECT_EQ(Entry(Service.DatabaseID()).State, 1); // the refusal leaves the running update's mark
  EXPECT_EQ(SendCommand(Second, TLoginRequest{Service.DatabaseID()}).Code, 12);
  {
    std::lock_guard G(Lock);
    Release = true;
  }
  Changed.notify_all();
  Runner.join();
  ASSERT_TRUE(FirstReply);
  EXPECT_EQ(ReadHead(*FirstReply).Code, 0);
  EXPECT_EQ(Entry(Service.DatabaseID()).State, 0);
  EXPECT_EQ(ReadProp(Service.DatabasePath(), "meta_version"), "99");
}
