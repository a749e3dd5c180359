// TInstanceEndpoint: how a start of ovdesk hands a task number to the
// instance that already runs for this user. The first start holds an
// flock on "ZELOV.lock" for its whole life and listens on the Unix socket
// "ZELOV.sock" beside it; a later start that carries "/zelov:tid=" writes
// "t" + the value there and ends. The folder is private to the user
// (0700, owned by the user), the receiver checks the peer's uid and reads
// at most MaxMessageBytes per connection with a time-out, and only "t"
// followed by digits opens a task.
//
// Not thread-safe: one owner. The owner's socket is served on the main
// thread (TInstanceReceiver, a socket notifier), never on a thread of its own.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::client {

inline constexpr const char *InstanceLockName = "ZELOV.lock";
inline constexpr const char *InstanceSocketName = "ZELOV.sock";
inline constexpr std::size_t MaxMessageBytes = 64;
inline constexpr int MessageTimeoutMs = 500;

// $XDG_RUNTIME_DIR/ovdesk/ when that variable names a folder, else
// "ovdesk-<uid>/" in the temporary folder ($TMPDIR, else /tmp). Ends with "/".
std::string DefaultInstanceFolder();

// The task number a hand-over message asks for: "t" followed by 1 to 18
// digits. 0 for every other text, the empty one included: nothing is to
// be opened.
int64_t TaskIDOfMessage(const std::string &Message);

// The value of the task switch of a command line (Args[0] is the program):
// the rest of the first argument that begins with "/zelov:tid=", or else
// with "zelov:tid=" (a link handed over by a browser), without regard to
// case. Empty when there is none.
std::string TaskSwitchValue(const std::vector<std::string> &Args);

// Writes "t" + Value to the owner's socket in Folder and closes. True when
// every byte was written; false when there is no owner listening, the
// folder is not private to this user, or the write failed.
bool HandOverTask(const std::string &Folder, const std::string &Value);

class TInstanceEndpoint {
public:
  explicit TInstanceEndpoint(std::string Folder = DefaultInstanceFolder());
  // Closes the socket (removing its file when this is the owner) and
  // releases the lock.
  ~TInstanceEndpoint();
  TInstanceEndpoint(const TInstanceEndpoint &) = delete;
  TInstanceEndpoint &operator=(const TInstanceEndpoint &) = delete;

  // Makes the folder (0700) when missing and checks it: a real folder, this
  // user's, no access for others (a folder of ours with a wider mode is
  // narrowed). Then takes the lock without waiting; the holder removes a
  // stale socket file and listens. Returns true when this is the owner;
  // false when another process holds the lock or the folder, lock or
  // socket cannot be used (Error says why). Calling it again after
  // success returns true at once.
  bool TryOwn();
  bool Owner() const { return FListenFd >= 0; }
  // Whether the lock is held by another live process (false after TryOwn
  // failed for another reason).
  bool HeldElsewhere() const { return FHeldElsewhere; }
  const std::string &Error() const { return FError; }
  const std::string &Folder() const { return FFolder; }
  // The listening socket (non-blocking), -1 when not the owner.
  int ListenFd() const { return FListenFd; }

  // Accepts one waiting connection and reads its message: nullopt when none
  // was waiting or it was refused (another uid, more than MaxMessageBytes,
  // no end within TimeoutMs). The empty text when the peer sent nothing.
  std::optional<std::string> ReceiveOne(int TimeoutMs = MessageTimeoutMs);

private:
  std::string FFolder;
  int FLockFd = -1;
  int FListenFd = -1;
  bool FHeldElsewhere = false;
  std::string FError;
};

// Serves an owner's socket on the main thread: each accepted message that
// names a task (TaskIDOfMessage above 0) runs OnTask with the number.
class TInstanceReceiver : public QObject {
public:
  // Endpoint must be the owner and outlive the receiver.
  TInstanceReceiver(TInstanceEndpoint &Endpoint, std::function<void(int64_t TaskID)> OnTask,
                    QObject *Parent = nullptr);

private:
  void Ready();

  TInstanceEndpoint &FEndpoint;
  std::function<void(int64_t)> FOnTask;
  std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace zel::client
