// The LinkService program from outside: started as a process on a
// temporary data folder, spoken to by the probe client, stopped by SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "testing/TempDir.h"

extern char **environ;

// The Firebird engine and the libraries it loads keep allocations for the
// life of the process; under LeakSanitizer they must not count against our
// code, in this program nor in the processes it starts.
#define ZEL_ENGINE_LEAKS                                                                           \
  "leak:libfbclient.so\nleak:libEngine12.so\nleak:libtommath.so\nleak:libicuuc.so\n"               \
  "leak:libicui18n.so\nleak:iconv_open\nleak:__gconv\nleak:_dl_map_object_deps\n"                  \
  "leak:dl_open_worker\n"
extern "C" const char *__lsan_default_suppressions() { return ZEL_ENGINE_LEAKS; }
// the scan of the engine plugins' dynamic thread-local blocks can crash at exit
extern "C" const char *__lsan_default_options() { return "use_tls=0"; }

namespace zel {
namespace {

using testing::TTempDir;

std::string ReadAll(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A child process with its output in a file.
class TProcess {
public:
  TProcess(const std::vector<std::string> &Args, const std::string &OutFile) : FOut(OutFile) {
    posix_spawn_file_actions_t A;
    posix_spawn_file_actions_init(&A);
    posix_spawn_file_actions_addopen(&A, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&A, 1, 2);
    std::vector<char *> Argv;
    for (const std::string &S : Args)
      Argv.push_back(const_cast<char *>(S.c_str()));
    Argv.push_back(nullptr);
    // the children take the same suppressions from a file
    static const TTempDir SuppressionsDir;
    static const std::string Suppressions = [] {
      const std::string F = SuppressionsDir.File("lsan.supp");
      std::ofstream(F) << ZEL_ENGINE_LEAKS;
      return F;
    }();
    std::vector<std::string> Env;
    for (char **E = environ; *E; ++E)
      if (!std::string(*E).starts_with("LSAN_OPTIONS="))
        Env.emplace_back(*E);
    Env.push_back("LSAN_OPTIONS=use_tls=0:suppressions=" + Suppressions);
    std::vector<char *> Envp;
    for (std::string &E : Env)
      Envp.push_back(E.data());
    Envp.push_back(nullptr);
    if (posix_spawn(&FPid, Argv[0], &A, nullptr, Argv.data(), Envp.data()) != 0)
      FPid = -1;
    posix_spawn_file_actions_destroy(&A);
  }
  ~TProcess() {
    if (FPid > 0 && !FExited) {
      kill(FPid, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return FPid; }
  std::string Output() const { return ReadAll(FOut); }
  // The exit code, or -1 when it did not exit normally.
  int Wait() {
    int Status = 0;
    waitpid(FPid, &Status, 0);
    FExited = true;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }

private:
  pid_t FPid = -1;
  bool FExited = false;
  std::string FOut;
};

int RunProcess(const std::vector<std::string> &Args, const std::string &OutFile) {
  TProcess P(Args, OutFile);
  return P.Wait();
}

class LinkServiceProgramTest : public ::testing::Test {
protected:
  // Starts the service; returns its port (0 when it did not come up).
  int StartService(TProcess &P) {
    const auto Bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::regex Listening("listening on port ([0-9]+)");
    while (std::chrono::steady_clock::now() < Bound) {
      std::smatch M;
      const std::string Out = P.Output();
      if (std::regex_search(Out, M, Listening))
        return std::stoi(M[1]);
      int Status = 0;
      if (waitpid(P.Pid(), &Status, WNOHANG) == P.Pid())
        return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  TTempDir Dir;
};

// What `make run` does: a fresh data folder, "Demo" created through the
// service, a login that selects the root task group, then SIGTERM.
TEST_F(LinkServiceProgramTest, CreatesDemoServesALoginAndEndsCleanlyOnSigterm) {
  TProcess Service(
      {LINKSERVICE_BIN, "--data-dir", Dir.Path(), "--port", "0", "--listen", "127.0.0.1"},
      Dir.File("out.txt"));
  const int Port = StartService(Service);
  ASSERT_GT(Port, 0) << Service.Output();
  EXPECT_TRUE(std::ifstream(Dir.File("Keys/ca.key")).good());
  EXPECT_TRUE(std::ifstream(Dir.File("Keys/ca.crt")).good());

  const int Probe = RunProcess({PROBE_BIN, "--data-dir", Dir.Path(), "--port", std::to_string(Port),
                                "--create", "Demo", "--login", "Demo"},
                               Dir.File("probe.txt"));
  EXPECT_EQ(Probe, 0) << ReadAll(Dir.File("probe.txt"));
  EXPECT_NE(ReadAll(Dir.File("probe.txt")).find("root task group \"Demo\""), std::string::npos)
      << ReadAll(Dir.File("probe.txt"));

  ASSERT_EQ(kill(Service.Pid(), SIGTERM), 0);
  EXPECT_EQ(Service.Wait(), 0) << Service.Output();
  std::string Log = ReadAll(Dir.File("BridgeServer.log"));
  while (!Log.empty() && (Log.back() == '\n' || Log.back() == '\r'))
    Log.pop_back();
  const std::string Last = Log.substr(Log.find_last_of('\n') + 1);
  EXPECT_TRUE(Last.ends_with(": Stop logging.")) << Last;
}

// The second service on a data folder used to warn and serve anyway, over
// the first one's databases, log and mail queue.
TEST_F(LinkServiceProgramTest, ASecondServiceOnTheSameDataFolderRefusesAndTheFirstServesOn) {
  TProcess First(
      {LINKSERVICE_BIN, "--data-dir", Dir.Path(), "--port", "0", "--listen", "127.0.0.1"},
      Dir.File("first.txt"));
  const int Port = StartService(First);
  ASSERT_GT(Port, 0) << First.Output();
  const std::string LogBefore = ReadAll(Dir.File("BridgeServer.log"));
  const std::string SettingsBefore = ReadAll(Dir.File("DBRegInfo.ini"));
  const std::string LockBefore = ReadAll(Dir.File("LinkService.lock"));
  EXPECT_EQ(LockBefore, std::to_string(First.Pid()) + "\n");

  // outside the folder, so that the folder holds only the service's files
  testing::TTempDir Out;
  const int Second = RunProcess(
      {LINKSERVICE_BIN, "--data-dir", Dir.Path(), "--port", "0", "--listen", "127.0.0.1"},
      Out.File("second.txt"));
  const std::string Said = ReadAll(Out.File("second.txt"));
  EXPECT_EQ(Second, 1) << Said;
  EXPECT_NE(Said.find("the data folder " + Dir.Path()), std::string::npos) << Said;
  EXPECT_NE(Said.find("process " + std::to_string(First.Pid()) + " holds its lock"),
            std::string::npos)
      << Said;
  EXPECT_EQ(ReadAll(Dir.File("BridgeServer.log")), LogBefore);
  EXPECT_EQ(ReadAll(Dir.File("DBRegInfo.ini")), SettingsBefore);
  EXPECT_EQ(ReadAll(Dir.File("LinkService.lock")), LockBefore);

  const int Probe = RunProcess({PROBE_BIN, "--data-dir", Dir.Path(), "--port", std::to_string(Port),
                                "--create", "Demo", "--login", "Demo"},
                               Out.File("probe.txt"));
  EXPECT_EQ(Probe, 0) << ReadAll(Out.File("probe.txt"));
  ASSERT_EQ(kill(First.Pid(), SIGTERM), 0);
  EXPECT_EQ(First.Wait(), 0) << First.Output();
}

// Every program refuses a bad option value with a text naming the option;
// the probe used to abort on an uncaught exception of the number parser.
// dbkeeper used to read only [Common] Port, which a service started with
// --port does not write.
TEST_F(LinkServiceProgramTest, DbKeeperWithPortCreatesADatabaseOnAServiceStartedWithPort) {
  TProcess Service(
      {LINKSERVICE_BIN, "--data-dir", Dir.Path(), "--port", "0", "--listen", "127.0.0.1"},
      Dir.File("out.txt"));
  const int Port = StartService(Service);
  ASSERT_GT(Port, 0) << Service.Output();
  const int Keeper = RunProcess({DBKEEPER_BIN, "--data-dir", Dir.Path(), "--port",
                                 std::to_string(Port), "/createdb:Sales:pw"},
                                Dir.File("keeper.txt"));
  EXPECT_EQ(Keeper, 0) << ReadAll(Dir.File("keeper.txt"));
  const int Probe = RunProcess(
      {PROBE_BIN, "--data-dir", Dir.Path(), "--port", std::to_string(Port), "--login", "Sales"},
      Dir.File("probe.txt"));
  EXPECT_EQ(Probe, 0) << ReadAll(Dir.File("probe.txt"));
  EXPECT_NE(ReadAll(Dir.File("probe.txt")).find("root task group \"Sales\""), std::string::npos)
      << ReadAll(Dir.File("probe.txt"));
  ASSERT_EQ(kill(Service.Pid(), SIGTERM), 0);
  EXPECT_EQ(Service.Wait(), 0) << Service.Output();
}

TEST_F(LinkServiceProgramTest, BadArgumentsAndHelp) {
  struct TCase {
    std::vector<std::string> Args;
    int Exit;
    std::string Text;
  };
  const std::string D = Dir.Path();
  const std::vector<TCase> Cases = {
      {{LINKSERVICE_BIN, "--port", "x"}, 2, "The option --port needs a number from 0 to 65535"},
      {{LINKSERVICE_BIN, "--port", ""}, 2, "The option --port needs a number from 0 to 65535"},
      {{PROBE_BIN, "--data-dir", D, "--port", "", "--create", "A"},
       2,
       "The option --port needs a number from 1 to 65535, not ''"},
      {{PROBE_BIN, "--data-dir", D, "--port=99999", "--login", "A"},
       2,
       "The option --port needs a number from 1 to 65535, not '99999'"},
      {{PROBE_BIN, "--data-dir", D, "--port", "0", "--login", "A"},
       2,
       "The option --port needs a number from 1 to 65535, not '0'"},
      {{DBKEEPER_BIN, "--data-dir", D, "--port", "", "/createdb:A:b"},
       64,
       "The option --port needs a number from 1 to 65535, not ''"},
      {{DBKEEPER_BIN, "--data-dir", D, "--port=6725x", "/update"},
       64,
       "The option --port needs a number from 1 to 65535, not '6725x'"},
      {{DBKEEPER_BIN, "--data-dir", D, "/update", "--port"}, 64, "--port needs a number"},
  };
  for (const TCase &C : Cases) {
    const int Exit = RunProcess(C.Args, Dir.File("bad.txt"));
    const std::string Said = ReadAll(Dir.File("bad.txt"));
    EXPECT_EQ(Exit, C.Exit) << C.Args[0] << " " << C.Args[C.Args.size() - 2] << ": " << Said;
    EXPECT_NE(Said.find(C.Text), std::string::npos) << C.Args[0] << ": " << Said;
  }
  EXPECT_EQ(RunProcess({LINKSERVICE_BIN, "--help"}, Dir.File("b.txt")), 0);
  EXPECT_NE(ReadAll(Dir.File("b.txt")).find("--data-dir DIR"), std::string::npos);
}

TEST_F(LinkServiceProgramTest, APortInUseEndsTheProgramWithAnError) {
  TProcess First({LINKSERVICE_BIN, "--data-dir", Dir.File("one"), "--port", "0"},
                 Dir.File("1.txt"));
  const int Port = StartService(First);
  ASSERT_GT(Port, 0) << First.Output();
  const int Second =
      RunProcess({LINKSERVICE_BIN, "--data-dir", Dir.File("two"), "--port", std::to_string(Port)},
                 Dir.File("2.txt"));
  EXPECT_EQ(Second, 1) << ReadAll(Dir.File("2.txt"));
  kill(First.Pid(), SIGINT);
  EXPECT_EQ(First.Wait(), 0);
}

} // namespace
} // namespace zel
