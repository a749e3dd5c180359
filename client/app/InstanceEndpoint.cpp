#include "client/app/InstanceEndpoint.h"

#include "client/connection/RunGuarded.h"
#include "client/core/Utils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace zel::client {

namespace {

std::string WithSlash(std::string Path) {
  if (!Path.empty() && Path.back() != '/')
    Path += '/';
  return Path;
}

int64_t NowMs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

// A folder that only this user can reach: ours, a real folder (no link),
// no access for group and others. A folder of ours with a wider mode is
// narrowed; any other is refused.
bool CheckPrivateFolder(const std::string &Folder, bool Create, std::string &Error) {
  if (Create && mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) {
    Error = "cannot create " + Folder + ": " + std::strerror(errno);
    return false;
  }
  // Without its trailing "/", so that a link is seen as the link.
  std::string Bare = Folder;
  while (Bare.size() > 1 && Bare.back() == '/')
    Bare.pop_back();
  struct stat St {};
  if (lstat(Bare.c_str(), &St) != 0) {
    Error = Folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(St.st_mode) || St.st_uid != geteuid()) {
    Error = Folder + " is not a folder of this user";
    return false;
  }
  if ((St.st_mode & 077) != 0 && chmod(Bare.c_str(), 0700) != 0) {
    Error = Folder + " is open to other users";
    return false;
  }
  return true;
}

bool FillAddress(const std::string &Path, sockaddr_un &Addr) {
  std::memset(&Addr, 0, sizeof Addr);
  Addr.sun_family = AF_UNIX;
  if (Path.size() >= sizeof Addr.sun_path)
    return false;
  std::memcpy(Addr.sun_path, Path.c_str(), Path.size() + 1);
  return true;
}

} // namespace

std::string DefaultInstanceFolder() {
  const char *Runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat St {};
  if (Runtime && *Runtime && stat(Runtime, &St) == 0 && S_ISDIR(St.st_mode))
    return WithSlash(Runtime) + "ovdesk/";
  const char *Tmp = std::getenv("TMPDIR");
  const std::string Base = WithSlash(Tmp && *Tmp ? Tmp : "/tmp");
  return Base + "ovdesk-" + std::to_string(geteuid()) + "/";
}

int64_t TaskIDOfMessage(const std::string &Message) {
  if (Message.size() < 2 || Message.size() > 19 || Message[0] != 't')
    return 0;
  int64_t N = 0;
  for (size_t I = 1; I < Message.size(); ++I) {
    if (Message[I] < '0' || Message[I] > '9')
      return 0;
    N = N * 10 + (Message[I] - '0');
  }
  return N;
}

std::string TaskSwitchValue(const std::vector<std::string> &Args) {
  for (const char *Prefix : {"/zelov:tid=", "zelov:tid="}) {
    // Args[0] is the program, never a switch.
    const std::vector<std::string> Rest(Args.size() > 1 ? Args.begin() + 1 : Args.end(),
                                        Args.end());
    const std::string V = GetCmdLineParam(Rest, Prefix);
    if (!V.empty())
      return V;
  }
  return {};
}

bool HandOverTask(const std::string &FolderIn, const std::string &Value) {
  const std::string Folder = WithSlash(FolderIn);
  std::string Error;
  if (!CheckPrivateFolder(Folder, false, Error))
    return false;
  sockaddr_un Addr{};
  if (!FillAddress(Folder + InstanceSocketName, Addr))
    return false;
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0)
    return false;
  bool Ok = connect(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr) == 0;
  const std::string Message = "t" + Value;
  size_t Done = 0;
  while (Ok && Done < Message.size()) {
    const ssize_t N = send(Fd, Message.data() + Done, Message.size() - Done, MSG_NOSIGNAL);
    if (N < 0 && errno == EINTR)
      continue;
    Ok = N > 0;
    if (Ok)
      Done += size_t(N);
  }
  close(Fd);
  return Ok;
}

TInstanceEndpoint::TInstanceEndpoint(std::string Folder) : FFolder(WithSlash(std::move(Folder))) {}

TInstanceEndpoint::~TInstanceEndpoint() {
  if (FListenFd >= 0) {
    close(FListenFd);
    unlink((FFolder + InstanceSocketName).c_str());
  }
  if (FLockFd >= 0)
    close(FLockFd); // releases the flock
}

bool TInstanceEndpoint::TryOwn() {
  if (Owner())
    return true;
  FHeldElsewhere = false;
  FError.clear();
  if (!CheckPrivateFolder(FFolder, true, FError))
    return false;
  if (FLockFd < 0) {
    FLockFd =
        open((FFolder + InstanceLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FLockFd < 0) {
      FError = std::string("cannot open the lock file: ") + std::strerror(errno);
      return false;
    }
  }
  if (flock(FLockFd, LOCK_EX | LOCK_NB) != 0) {
    FHeldElsewhere = errno == EWOULDBLOCK;
    FError = FHeldElsewhere ? "another instance runs" : std::strerror(errno);
    close(FLockFd);
    FLockFd = -1;
    return false;
  }
  // The lock decides who owns the endpoint: a socket file left by an
  // instance that died is stale.
  const std::string SocketPath = FFolder + InstanceSocketName;
  sockaddr_un Addr{};
  if (!FillAddress(SocketPath, Addr)) {
    FError = "the socket path is too long";
    return false;
  }
  unlink(SocketPath.c_str());
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Fd < 0 || bind(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr) != 0 ||
      listen(Fd, 16) != 0) {
    FError = std::string("cannot listen: ") + std::strerror(errno);
    if (Fd >= 0)
      close(Fd);
    return false;
  }
  chmod(SocketPath.c_str(), 0600);
  FListenFd = Fd;
  return true;
}

std::optional<std::string> TInstanceEndpoint::ReceiveOne(int TimeoutMs) {
  if (FListenFd < 0)
    return std::nullopt;
  const int Fd = accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (Fd < 0)
    return std::nullopt;
  struct Closer {
    int Fd;
    ~Closer() { close(Fd); }
  } Close{Fd};
  ucred Cred{};
  socklen_t Len = sizeof Cred;
  if (getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0 || Cred.uid != geteuid())
    return std::nullopt;
  std::string Message;
  char Buf[MaxMessageBytes + 1];
  const int64_t End = NowMs() + TimeoutMs;
  for (;;) {
    const ssize_t N = recv(Fd, Buf, sizeof Buf, 0);
    if (N == 0)
      return Message;
    if (N > 0) {
      Message.append(Buf, size_t(N));
      if (Message.size() > MaxMessageBytes)
        return std::nullopt;
      continue;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return std::nullopt;
    const int64_t Left = End - NowMs();
    if (Left <= 0)
      return std::nullopt;
    pollfd P{Fd, POLLIN, 0};
    poll(&P, 1, int(Left));
  }
}

TInstanceReceiver::TInstanceReceiver(TInstanceEndpoint &Endpoint,
                                     std::function<void(int64_t)> OnTask, QObject *Parent)
    : QObject(Parent), FEndpoint(Endpoint), FOnTask(std::move(OnTask)) {
  if (Endpoint.ListenFd() < 0)
    return;
  FNotifier = std::make_unique<QSocketNotifier>(Endpoint.ListenFd(), QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { Ready(); });
}

void TInstanceReceiver::Ready() {
  // One connection per wake-up; another one still waiting wakes us again.
  const auto Message = FEndpoint.ReceiveOne();
  if (!Message)
    return;
  const int64_t ID = TaskIDOfMessage(*Message);
  if (ID > 0 && FOnTask)
    RunGuarded([&] { FOnTask(ID); });
}

} // namespace zel::client
