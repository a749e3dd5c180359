// What the LinkService program needs around the service module: its
// command line, its lock file, the stop signals, its own folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace zel::service {

struct TLinkServiceOptions {
  std::optional<std::string> DataDir; // --data-dir DIR
  std::optional<int> Port;            // --port N
  std::optional<std::string> Listen;  // --listen ADDRESS
  bool Help = false;                  // --help or -h
};

// Reads "--data-dir DIR", "--port N", "--listen ADDRESS" (each also as
// "--name=value") and "--help". Throws std::invalid_argument with a text for the user on an
// unknown argument, a missing value, or a port outside 0..65535 (0: any
// free port).
TLinkServiceOptions ParseLinkServiceOptions(int Argc, const char *const *Argv);
// The text of --help.
std::string LinkServiceUsage(const std::string &ProgramName);

// The folder of the running program, ending in "/" (empty when unknown).
std::string ProgramFolder();

// An flock()ed lock file held for the object's life: a service holds the
// one of its data folder while it runs, and a second service on that folder
// does not start. The holder writes its process id into the file so that the
// one refused can name it. One owner.
class TLockFile {
public:
  // Creates or opens FileName (mode 0644) and takes an exclusive lock
  // without waiting. Locked() tells whether it got it; when it did, the file
  // holds this process's id. When another holds the lock, the file is only
  // read (HolderPid) and never written. Error() says why it failed: the
  // open's error text, or "locked" when another holds it.
  explicit TLockFile(const std::string &FileName);
  ~TLockFile();
  TLockFile(const TLockFile &) = delete;
  TLockFile &operator=(const TLockFile &) = delete;
  bool Locked() const { return FLocked; }
  // The id that the holder wrote; 0 when unknown or when Locked().
  long HolderPid() const { return FHolderPid; }
  const std::string &Error() const { return FError; }

private:
  int FFd = -1;
  bool FLocked = false;
  long FHolderPid = 0;
  std::string FError;
};

// The text for standard error when Lock of the data folder Folder was not
// taken: names the folder, the lock file and, when known, the holder.
std::string LockRefusedText(const std::string &Folder, const std::string &LockFile,
                            const TLockFile &Lock);

// SIGTERM and SIGINT as a service stop: the constructor blocks both in the
// calling thread (so every thread started afterwards inherits the mask;
// construct it before any other thread) and starts a thread that waits for
// one and then calls OnStop once. The destructor ends the waiting thread.
// Thread rule: one owner; OnStop runs on the waiting thread.
class TStopSignals {
public:
  explicit TStopSignals(std::function<void(int Signal)> OnStop);
  ~TStopSignals();
  TStopSignals(const TStopSignals &) = delete;
  TStopSignals &operator=(const TStopSignals &) = delete;

private:
  std::function<void(int)> FOnStop;
  std::thread FThread;
};

} // namespace zel::service
