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

// An flock()ed lock file held for the object's life: it shows that a
// service uses the data folder; it does not stop a second one. One owner.
class TLockFile {
public:
  // Creates or opens FileName (mode 0644) and takes an exclusive lock
  // without waiting. Locked() tells whether it got it.
  explicit TLockFile(const std::string &FileName);
  ~TLockFile();
  TLockFile(const TLockFile &) = delete;
  TLockFile &operator=(const TLockFile &) = delete;
  bool Locked() const { return FLocked; }

private:
  int FFd = -1;
  bool FLocked = false;
};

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
