#include "dbkeeper/DbKeeperRun.h"
#include "dbkeeper/DbKeeperMain.h"
#include "dbkeeper/RunStage.h"
#include "dbschema/SchemaUpdate.h"
#include "protocol/CommandBodies.h"
#include "protocol/PasswordDigest.h"
#include "testing/TempDir.h"
#include "testing/service/TestInstalledService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zel::dbkeeper {
namespace {

using testing::TTestCheckClient;
using testing::TTestInstalledService;

struct TRunResult {
  int Exit = -1;
  std::string Err;
};

// Runs dbkeeper in this process with the arguments (after the program
// name) and Input as standard input.
TRunResult RunKeeper(const std::vector<std::string> &Args, const std::string &Input = "") {
  std::vector<const char *> Argv{"dbkeeper"};
  for (const std::string &A : Args)
    Argv.push_back(A.c_str());
  std::istringstream In(Input);
  std::ostringstream Out, Err;
  TRunResult R;
  R.Exit = RunDbKeeper(static_cast<int>(Argv.size()), Argv.data(), In, Out, Err);
  R.Err = Err.str();
  return R;
}

bool Holds(const std::string &Text, const std::string &Part) {
  return Text.find(Part) != std::string::npos;
}

TEST(DbKeeperRun, WithoutServiceEverySwitchFailsWithAMessage) {
  TTestInstalledService Service; // never started: its settings name a closed port
  const std::vector<std::vector<std::string>> Runs = {
      {"/update"}, {"/update", "/silent"}, {"/createdb:Sales:pw"}, {"/setlang:de:Sales"}};
  for (const auto &Args : Runs) {
    SCOPED_TRACE(Args[0]);
    const TRunResult R = RunKeeper(Service.Args(Args));
    EXPECT_EQ(R.Exit, rsStarted);
    EXPECT_TRUE(Holds(R.Err, CannotConnectText)) << R.Err;
    // the settings name port 1; the text says where it tried
    EXPECT_TRUE(Holds(R.Err, "localhost, port 1: ")) << R.Err;
  }
  // the option wins over the settings
  std::vector<std::string> Args = Service.Args({"--port", "2", "/update"});
  const TRunResult R = RunKeeper(Args);
  EXPECT_EQ(R.Exit, rsStarted);
  EXPECT_TRUE(Holds(R.Err, "localhost, port 2: ")) << R.Err;
}

TEST(DbKeeperRun, RefusedCommandLinesAndTheMissingWindowExitWithUsage) {
  TTestInstalledService Service;
  const std::vector<std::vector<std::string>> Runs = {
      {}, {"/silent"}, {"/createdb:Sales"}, {"/createdb:Sales:"}, {"/setlang:de"}};
  for (const auto &Args : Runs) {
    SCOPED_TRACE(Args.empty() ? "(none)" : Args[0]);
    const TRunResult R = RunKeeper(Service.Args(Args));
    EXPECT_EQ(R.Exit, ExitUsage);
    EXPECT_FALSE(R.Err.empty());
  }
  // a password to be read from an empty standard input
  EXPECT_EQ(RunKeeper(Service.Args({"/createdb:Sales:-"}), "").Exit, ExitUsage);
}

TEST(DbKeeperRun, TheWindowOpensForTheRunsThatAskForItWhereThereIsADisplay) {
  TTestInstalledService Service; // never started: a run without window fails to connect
  struct TCase {
    std::vector<std::string> Args;
    bool Display;
    bool Window;
    int Exit;
  };
  const std::vector<TCase> Cases = {
      {{}, true, true, 7},
      {{"/silent"}, true, true, 7},
      {{"/update"}, true, true, 7},
      {{"/update", "/silent"}, true, false, rsStarted},
      {{"/update", "/createdb:X:y"}, true, false, rsStarted},
      {{"/setlang:de:A"}, true, false, rsStarted},
      {{}, false, false, ExitUsage},
      {{"/silent"}, false, false, ExitUsage},
      {{"/update"}, false, false, rsStarted},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE((C.Args.empty() ? std::string("(none)") : C.Args[0]) +
                 (C.Display ? " with a display" : " without a display"));
    int Windows = 0;
    TDbKeeperSwitches Seen;
    TWindowRuns Runs;
    Runs.HasDisplay = [&] { return C.Display; };
    Runs.Run = [&](const TDbKeeperSwitches &S) {
      ++Windows;
      Seen = S;
      return 7;
    };
    std::vector<const char *> Argv{"dbkeeper"};
    const std::vector<std::string> Args = Service.Args(C.Args);
    for (const std::string &A : Args)
      Argv.push_back(A.c_str());
    std::istringstream In;
    std::ostringstream Out, Err;
    EXPECT_EQ(RunDbKeeper(static_cast<int>(Argv.size()), Argv.data(), In, Out, Err, &Runs), C.Exit)
        << Err.str();
    EXPECT_EQ(Windows, C.Window ? 1 : 0);
    if (C.Window) {
      EXPECT_EQ(Seen.DataDir, Service.DataDir());
    }
    if (C.Exit == ExitUsage) {
      EXPECT_TRUE(Holds(Err.str(), NoDisplayText)) << Err.str();
    }
  }
}

#ifdef ZEL_DBKEEPER_PROGRAM
// The program itself: its exit code and messages reach the shell. The
// command line runs without a display.
TRunResult RunProgram(const std::string &Arguments) {
  const std::string Command =
      std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + ZEL_DBKEEPER_PROGRAM +
      "' " + Arguments + " 2>&1 </dev/null";
  TRunResult R;
  FILE *P = ::popen(Command.c_str(), "r");
  if (!P)
    return R;
  char Buf[512];
  size_t N;
  while ((N = std::fread(Buf, 1, sizeof Buf, P)) > 0)
    R.Err.append(Buf, N);
  const int Status = ::pclose(P);
  R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return R;
}

TEST(DbKeeperProgram, ExitCodesReachTheShell) {
  TTestInstalledService Service;
  const std::string DataDir = "--data-dir '" + Service.DataDir() + "' ";
  TRunResult R = RunProgram(DataDir);
  EXPECT_EQ(R.Exit, ExitUsage);
#ifdef ZEL_DBKEEPER_PROGRAM_WINDOW
  EXPECT_TRUE(Holds(R.Err, NoDisplayText)) << R.Err;
#else
  EXPECT_TRUE(Holds(R.Err, "Usage")) << R.Err;
#endif
  R = RunProgram(DataDir + "/update /silent");
  EXPECT_EQ(R.Exit, rsStarted);
  EXPECT_TRUE(Holds(R.Err, CannotConnectText)) << R.Err;
  R = RunProgram(DataDir + "/createdb:Sales:-"); // standard input is empty
  EXPECT_EQ(R.Exit, ExitUsage);
}

#ifdef ZEL_DBKEEPER_PROGRAM_WINDOW
std::string ReadAll(const std::string &Path) {
  std::ifstream In(Path);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

// Whether some socket of this computer has an established connection to
// 127.0.0.1:Port.
bool ConnectedTo(int Port) {
  std::ifstream Tcp("/proc/net/tcp");
  std::string Line;
  std::getline(Tcp, Line); // the header
  char Wanted[32];
  std::snprintf(Wanted, sizeof Wanted, "0100007F:%04X", Port);
  while (std::getline(Tcp, Line)) {
    std::istringstream Fields(Line);
    std::string Slot, Local, Remote, State;
    Fields >> Slot >> Local >> Remote >> State;
    if (Remote == Wanted && State == "01")
      return true;
  }
  return false;
}

TEST(DbKeeperProgram, WithoutSwitchesTheWindowOpensAndASignalClosesIt) {
  TTestInstalledService Service;
  Service.Start();
  zel::testing::TTempDir User;
  const std::string Out = User.File("out.txt");
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("OVDESK_USER_DIR", User.Path().c_str(), 1);
    std::freopen(Out.c_str(), "w", stderr);
    std::freopen(Out.c_str(), "a", stdout);
    ::execl(ZEL_DBKEEPER_PROGRAM, ZEL_DBKEEPER_PROGRAM, "--data-dir", Service.DataDir().c_str(),
            static_cast<char *>(nullptr));
    ::_exit(127);
  }
  // the window stands on a connection to the service: once it is there,
  // the program is showing its window (a refused start would have ended)
  bool Connected = false;
  int Status = 0;
  for (int I = 0; I < 400 && !Connected; ++I) {
    ASSERT_EQ(::waitpid(Child, &Status, WNOHANG), 0) << ReadAll(Out);
    Connected = ConnectedTo(Service.Port());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(Connected);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::waitpid(Child, &Status, WNOHANG), 0) << ReadAll(Out);
  ::kill(Child, SIGTERM);
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 0) << ReadAll(Out);
  EXPECT_FALSE(Holds(ReadAll(Out), "Usage"));
}
#endif
#endif

class DbKeeperService : public ::testing::Test {
protected:
  TTestInstalledService Service{"s3cret"};
};

TEST_F(DbKeeperService, SetLangChangesTheLanguageOfEachNamedDatabase) {
  Service.AddSchemaDatabase("Sales", db::kServerSchemaVersion);
  Service.AddSchemaDatabase("Stock", db::kServerSchemaVersion);
  Service.Start();

  TRunResult R = RunKeeper(Service.Args({"/setlang:de:sales:STOCK"}));
  EXPECT_EQ(R.Exit, 0) << R.Err;
  {
    TTestCheckClient Check(Service);
    EXPECT_EQ(Check.Query("Sales", "select lang from sp_language_get"),
              std::vector<std::string>{"de"});
    EXPECT_EQ(Check.Query("Stock", "select lang from sp_language_get"),
              std::vector<std::string>{"de"});
  }

  // an unregistered name ends the run at its stage
  R = RunKeeper(Service.Args({"/setlang:fr:Sales:Missing:Stock"}));
  EXPECT_EQ(R.Exit, rsSettingLanguage);
  EXPECT_TRUE(Holds(R.Err, "Missing")) << R.Err;
  TTestCheckClient Check(Service);
  EXPECT_EQ(Check.Query("Sales", "select lang from sp_language_get"),
            std::vector<std::string>{"fr"});
  EXPECT_EQ(Check.Query("Stock", "select lang from sp_language_get"),
            std::vector<std::string>{"de"});
}

TEST_F(DbKeeperService, SetLangOnADatabaseThatCannotOpenGoesOnAndFails) {
  // regression: such a failure was swallowed and the run exited 0
  Service.RegisterDatabase("Broken", Service.DataDir() + "missing.fdb");
  Service.AddSchemaDatabase("Sales", db::kServerSchemaVersion);
  Service.Start();
  const TRunResult R = RunKeeper(Service.Args({"/setlang:nl:Broken:Sales"}));
  EXPECT_EQ(R.Exit, rsSettingLanguage);
  EXPECT_TRUE(Holds(R.Err, SetLanguageErrorText)) << R.Err;
  TTestCheckClient Check(Service);
  EXPECT_EQ(Check.Query("Sales", "select lang from sp_language_get"),
            std::vector<std::string>{"nl"});
}

TEST_F(DbKeeperService, UpdateBringsOldDatabasesToTheServiceVersion) {
  Service.AddSchemaDatabase("Old", 98);
  Service.AddSchemaDatabase("Current", db::kServerSchemaVersion);
  const std::string Held = Service.AddSchemaDatabase("Held", 98, true);
  const std::string Later = Service.MakeSchemaDatabase("Later", 98);
  Service.Start();

  TRunResult R = RunKeeper(Service.Args({"/update", "/silent"}));
  EXPECT_EQ(R.Exit, 0) << R.Err;
  TTestCheckClient Check(Service);
  EXPECT_EQ(Check.Query("Old", "select data from db_prop where name = 'meta_version'"),
            std::vector<std::string>{std::to_string(db::kServerSchemaVersion)});

  // nothing left to update: a silent run says nothing
  R = RunKeeper(Service.Args({"/update", "/silent"}));
  EXPECT_EQ(R.Exit, 0);
  EXPECT_EQ(R.Err, "");

  // a plain run tells what it updates
  protocol::TRegisterRequest Reg;
  Reg.Name = "Later";
  Reg.Path = Later;
  Reg.User = TTestInstalledService::DatabaseUser;
  Reg.Password = TTestInstalledService::DatabasePassword;
  Check.Client().RegisterDatabase(Reg);
  R = RunKeeper(Service.Args({"/update"}));
  EXPECT_EQ(R.Exit, 0) << R.Err;
  EXPECT_TRUE(Holds(R.Err, "Databases to update:\n  Later\n")) << R.Err;
  EXPECT_TRUE(Holds(R.Err, "Update database: Later...")) << R.Err;
  EXPECT_EQ(Check.Query("Later", "select data from db_prop where name = 'meta_version'"),
            std::vector<std::string>{std::to_string(db::kServerSchemaVersion)});
  R = RunKeeper(Service.Args({"/update"}));
  EXPECT_EQ(R.Exit, 0);
  EXPECT_TRUE(Holds(R.Err, "All databases are updated.")) << R.Err;

  // a blocked database is never touched
  Service.Stop();
  EXPECT_EQ(TTestInstalledService::SchemaVersion(Held), 98);
}

TEST_F(DbKeeperService, UpdateThatFailsForADatabaseExitsWithItsStage) {
  // regression: a failed database was only shown and the run exited 0
  Service.AddSchemaDatabase("Old", 98);
  // the backup before the update cannot be written
  zel::testing::WriteTextFile(Service.DataDir() + "Backup", "not a folder");
  Service.Start();
  const TRunResult R = RunKeeper(Service.Args({"/update", "/silent"}));
  EXPECT_EQ(R.Exit, rsBatchUpdate);
  EXPECT_TRUE(Holds(R.Err, "Error update database 'Old'")) << R.Err;
}

TEST_F(DbKeeperService, CreateDbRegistersTheDatabaseWithTheAdministratorsPassword) {
  Service.Start();
  const TRunResult R = RunKeeper(Service.Args({"/createdb:Sales:p:w"}));
  ASSERT_EQ(R.Exit, 0) << R.Err;

  TTestCheckClient Check(Service);
  ASSERT_TRUE(Check.Client().DatabaseByName("Sales"));
  EXPECT_EQ(Check.Query("Sales", "select data from db_prop where name = 'meta_version'"),
            std::vector<std::string>{std::to_string(db::kServerSchemaVersion)});
  const std::vector<std::string> Digest =
      Check.Query("Sales", "select pswd from resources where id = 2");
  ASSERT_EQ(Digest.size(), 1u);
  EXPECT_TRUE(protocol::VerifyPassword("p:w", Digest[0])) << Digest[0];
  EXPECT_FALSE(protocol::VerifyPassword("p", Digest[0]));
}

TEST_F(DbKeeperService, CreateDbReadsThePasswordFromStandardInputAndStopsAtAnExistingName) {
  Service.Start();
  TRunResult R = RunKeeper(Service.Args({"/createdb:Stock:-"}), "from input\n");
  ASSERT_EQ(R.Exit, 0) << R.Err;
  {
    TTestCheckClient Check(Service);
    const std::vector<std::string> Digest =
        Check.Query("Stock", "select pswd from resources where id = 2");
    ASSERT_EQ(Digest.size(), 1u);
    EXPECT_TRUE(protocol::VerifyPassword("from input", Digest[0]));
  }
  R = RunKeeper(Service.Args({"/createdb:Stock:other"}));
  EXPECT_EQ(R.Exit, rsCreating);
  EXPECT_FALSE(R.Err.empty());
}

} // namespace
} // namespace zel::dbkeeper
