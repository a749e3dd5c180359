#include "testing/dbschema/FirebirdServer.h"
#include "testing/Loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char **environ;

namespace zel::testing {
namespace {

namespace fs = std::filesystem;

const char *const ServerProgram = "/usr/sbin/firebird";

// Debian's layout: /usr/lib/<multiarch>/firebird/3.0 holds the plugins,
// character sets and messages the server loads from its root folder.
std::string LibraryRoot() {
  std::error_code E;
  for (const auto &Entry : fs::directory_iterator("/usr/lib", E)) {
    const fs::path Root = Entry.path() / "firebird" / "3.0";
    if (fs::exists(Root / "plugins" / "libEngine12.so", E))
      return Root.string();
  }
  return "";
}

std::string RandomHex(int Bytes) {
  std::ifstream In("/dev/urandom", std::ios::binary);
  std::string Out;
  static const char Digits[] = "0123456789abcdef";
  for (int I = 0; I < Bytes; ++I) {
    const int C = In.get();
    if (C < 0)
      throw std::runtime_error("Firebird server fixture: /dev/urandom unreadable");
    Out += Digits[C >> 4];
    Out += Digits[C & 15];
  }
  return Out;
}

bool Accepts(int Port) {
  const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_port = htons(static_cast<uint16_t>(Port));
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool Ok = Fd >= 0 && ::connect(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A) == 0;
  if (Fd >= 0)
    ::close(Fd);
  return Ok;
}

std::string Tail(const std::string &Path) {
  std::ifstream In(Path);
  std::string All((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  return All.size() > 2000 ? All.substr(All.size() - 2000) : All;
}

// Starts Args[0] with the engine's root and lock folders set to this
// fixture's, output to LogPath. The child dies with the thread that made it,
// so an aborted test leaves no server behind.
pid_t Spawn(const std::vector<std::string> &Args, const std::string &Root,
            const std::string &LogPath) {
  std::vector<std::string> Env;
  for (char **E = environ; *E; ++E) {
    const std::string V = *E;
    if (V.rfind("FIREBIRD=", 0) != 0 && V.rfind("FIREBIRD_LOCK=", 0) != 0 &&
        V.rfind("ISC_USER=", 0) != 0 && V.rfind("ISC_PASSWORD=", 0) != 0)
      Env.push_back(V);
  }
  Env.push_back("FIREBIRD=" + Root);
  Env.push_back("FIREBIRD_LOCK=" + Root + "lock");
  std::vector<char *> Argv, Envp;
  for (const std::string &A : Args)
    Argv.push_back(const_cast<char *>(A.c_str()));
  Argv.push_back(nullptr);
  for (const std::string &E : Env)
    Envp.push_back(const_cast<char *>(E.c_str()));
  Envp.push_back(nullptr);
  const pid_t Parent = ::getpid();
  const pid_t Pid = ::fork();
  if (Pid < 0)
    throw std::runtime_error("Firebird server fixture: fork failed");
  if (Pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != Parent)
      ::_exit(127);
    const int Null = ::open("/dev/null", O_RDONLY);
    const int Log = ::open(LogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (Null < 0 || Log < 0)
      ::_exit(127);
    ::dup2(Null, 0);
    ::dup2(Log, 1);
    ::dup2(Log, 2);
    ::execve(Argv[0], Argv.data(), Envp.data());
    ::_exit(127);
  }
  return Pid;
}

// Exit status of Pid, or -1 while it runs (Wait false) or when it died of a
// signal.
int Reap(pid_t Pid, bool Wait) {
  int Status = 0;
  const pid_t R = ::waitpid(Pid, &Status, Wait ? 0 : WNOHANG);
  if (R == 0)
    return -1;
  if (R < 0)
    return -2;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -2;
}

} // namespace

std::string TFirebirdServer::ProgramPath() {
  return ::access(ServerProgram, X_OK) == 0 && !LibraryRoot().empty() ? ServerProgram : "";
}

TFirebirdServer::TFirebirdServer() : FPassword(RandomHex(12)) {
  if (ProgramPath().empty())
    throw std::runtime_error("Firebird server fixture: the server package is not installed");
  MakeRoot();
  for (int Attempt = 0; Attempt < 5; ++Attempt)
    if (Start())
      return;
  throw std::runtime_error("Firebird server fixture: the server did not start:\n" +
                           Tail(FRoot.File("server.log")) + Tail(FRoot.File("firebird.log")));
}

TFirebirdServer::~TFirebirdServer() { Stop(); }

std::string TFirebirdServer::Host() const { return "127.0.0.1/" + std::to_string(FPort); }

db::TFBDatabaseAddress TFirebirdServer::Address(const std::string &Path) const {
  return {Host(), Path, "SYSDBA", FPassword};
}

void TFirebirdServer::MakeRoot() {
  const std::string Lib = LibraryRoot();
  for (const char *Name : {"UDF", "intl", "lib", "plugins", "firebird.msg", "plugins.conf"})
    fs::create_symlink(fs::path(Lib) / Name, FRoot.File(Name));
  fs::create_directory(FRoot.File("lock"));
  WriteTextFile(FRoot.File("databases.conf"), "");
  // The security database is made by the engine on its own root (isql in
  // embedded mode), its SYSDBA given this fixture's password; the Srp
  // plugin adds its table on the first user.
  const std::string Security = FRoot.File("security3.fdb");
  WriteTextFile(FRoot.File("init.sql"), "create database '" + Security +
                                            "';\n"
                                            "create user SYSDBA password '" +
                                            FPassword + "' using plugin Srp;\ncommit;\n");
  WriteTextFile(FRoot.File("firebird.conf"), "SecurityDatabase = " + Security + "\n");
  const std::string Log = FRoot.File("init.log");
  const char *Isql = ::access("/usr/bin/isql-fb", X_OK) == 0 ? "/usr/bin/isql-fb" : "/usr/bin/isql";
  const pid_t Pid = Spawn({Isql, "-q", "-bail", "-user", "SYSDBA", "-i", FRoot.File("init.sql")},
                          FRoot.Path(), Log);
  if (Reap(Pid, true) != 0)
    throw std::runtime_error("Firebird server fixture: the security database was not made:\n" +
                             Tail(Log));
}

bool TFirebirdServer::Start() {
  FPort = FreeLoopbackPort();
  WriteTextFile(FRoot.File("firebird.conf"), "RemoteServicePort = " + std::to_string(FPort) +
                                                 "\n"
                                                 "RemoteBindAddress = 127.0.0.1\n"
                                                 "SecurityDatabase = " +
                                                 FRoot.File("security3.fdb") +
                                                 "\n"
                                                 "ServerMode = Super\n"
                                                 "UdfAccess = None\n");
  FPid = Spawn({ServerProgram}, FRoot.Path(), FRoot.File("server.log"));
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < Until) {
    if (Reap(FPid, false) != -1) {
      FPid = -1; // gone: most likely the port was taken meanwhile
      return false;
    }
    if (Accepts(FPort))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return false;
}

void TFirebirdServer::Stop() {
  if (FPid <= 0)
    return;
  ::kill(FPid, SIGTERM);
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Reap(FPid, false) == -1) {
    if (std::chrono::steady_clock::now() >= Until) {
      ::kill(FPid, SIGKILL);
      Reap(FPid, true);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FPid = -1;
}

} // namespace zel::testing
