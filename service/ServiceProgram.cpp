#include "service/ServiceProgram.h"

#include "platform/DataFolders.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zel::service {

TLinkServiceOptions ParseLinkServiceOptions(int Argc, const char *const *Argv) {
  TLinkServiceOptions O;
  for (int I = 1; I < Argc; ++I) {
    std::string Arg = Argv[I];
    if (Arg == "--help" || Arg == "-h") {
      O.Help = true;
      continue;
    }
    std::string Name = Arg, Value;
    bool HasValue = false;
    if (const size_t Eq = Arg.find('='); Arg.starts_with("--") && Eq != std::string::npos) {
      Name = Arg.substr(0, Eq);
      Value = Arg.substr(Eq + 1);
      HasValue = true;
    }
    if (Name != "--data-dir" && Name != "--port" && Name != "--listen")
      throw std::invalid_argument("Unknown argument '" + Arg + "'");
    if (!HasValue) {
      if (I + 1 >= Argc)
        throw std::invalid_argument("The option " + Name + " needs a value");
      Value = Argv[++I];
    }
    if (Name == "--listen") {
      if (Value.empty())
        throw std::invalid_argument("The option --listen needs an address");
      O.Listen = Value;
      continue;
    }
    if (Name == "--data-dir") {
      if (Value.empty())
        throw std::invalid_argument("The option --data-dir needs a folder");
      O.DataDir = Value;
      continue;
    }
    O.Port = platform::ParsePortOption("--port", Value, 0); // 0: any free port
  }
  return O;
}

std::string LinkServiceUsage(const std::string &ProgramName) {
  return "Usage: " + ProgramName +
         " [--data-dir DIR] [--port N] [--listen ADDR]\n"
         "Runs the ZEL DB Link Service in the foreground until SIGTERM or SIGINT.\n"
         "  --data-dir DIR  the service's data folder (settings \"DBRegInfo.ini\", log,\n"
         "                  databases); else $LINKSERVICE_DATA_DIR, else\n"
         "                  /var/lib/Brannoch/ZEL DB Link Service/\n"
         "  --port N        the port to listen on (0: any free one); else [Common] Port\n"
         "                  of the settings, else 6725\n"
         "  --listen ADDR   the local address to listen on (127.0.0.1: this computer\n"
         "                  only); else every address\n"
         "  --help          this text\n";
}

std::string ProgramFolder() {
  char Buf[PATH_MAX];
  const ssize_t N = ::readlink("/proc/self/exe", Buf, sizeof Buf - 1);
  if (N <= 0)
    return {};
  const std::string Path(Buf, static_cast<size_t>(N));
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

TLockFile::TLockFile(const std::string &FileName) {
  FFd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (FFd < 0) {
    FError = std::strerror(errno);
    return;
  }
  FLocked = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
  if (FLocked) {
    const std::string Pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(FFd, 0) != 0 || ::pwrite(FFd, Pid.data(), Pid.size(), 0) < 0) {
      // the lock holds without the id; only the refused instance's text loses it
    }
    return;
  }
  FError = errno == EWOULDBLOCK ? "locked" : std::strerror(errno);
  char Buf[32] = {};
  const ssize_t N = ::pread(FFd, Buf, sizeof Buf - 1, 0);
  if (N > 0) {
    char *End = nullptr;
    const long Pid = std::strtol(Buf, &End, 10);
    if (End != Buf && Pid > 0)
      FHolderPid = Pid;
  }
}

std::string LockRefusedText(const std::string &Folder, const std::string &LockFile,
                            const TLockFile &Lock) {
  if (Lock.Error() != "locked")
    return "the lock file " + LockFile + " of the data folder " + Folder +
           " cannot be opened: " + Lock.Error() + "; not started";
  const std::string Holder =
      Lock.HolderPid() > 0 ? "process " + std::to_string(Lock.HolderPid()) : "another process";
  return "the data folder " + Folder + " is in use: " + Holder + " holds its lock " + LockFile +
         "; not started";
}

TLockFile::~TLockFile() {
  if (FFd >= 0)
    ::close(FFd); // releases the lock
}

namespace {
sigset_t StopSet() {
  sigset_t S;
  sigemptyset(&S);
  sigaddset(&S, SIGTERM);
  sigaddset(&S, SIGINT);
  return S;
}
std::atomic<bool> GStopping{false};
} // namespace

TStopSignals::TStopSignals(std::function<void(int)> OnStop) : FOnStop(std::move(OnStop)) {
  const sigset_t S = StopSet();
  pthread_sigmask(SIG_BLOCK, &S, nullptr);
  GStopping = false;
  FThread = std::thread([this, S] {
    int Signal = 0;
    if (sigwait(&S, &Signal) == 0 && !GStopping && FOnStop)
      FOnStop(Signal);
  });
}

TStopSignals::~TStopSignals() {
  // wakes the waiting thread when no signal came
  GStopping = true;
  pthread_kill(FThread.native_handle(), SIGTERM);
  FThread.join();
}

} // namespace zel::service
