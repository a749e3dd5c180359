// TFBLoggerFile: the service log "BridgeServer.log". Every report of the
// service goes through it: a log call from any thread is queued for the main
// thread (TFBCustomLogger), which hands it to OnLog and writes its line when
// its code reaches MinCode. Lines are appended as their bytes, each ending in
// CR LF: "<time>: <kind word>- <source> - <message> - <detail>".
//
// Callers never pass a password or the server password in any field: the
// log is read by people who must not learn them.
#pragma once

#include "protocol/Logger.h"

#include <atomic>
#include <mutex>
#include <string>

namespace zel::service {

// The log file's name in the service's data folder.
inline constexpr const char *ServiceLogFileName = "BridgeServer.log";
// [Logging] LogLevel when the settings give none.
inline constexpr int DefaultLogLevel = 150;

// Codes of the service's log events, shared by every writer.
enum TFBLogCode : int {
  lcTrace = 0,                // information and traces
  lcMessageRead = 100,        // message read
  lcMessageWritten = 101,     // message written
  lcDatabaseOpened = 150,     // database opened for a login (also SMTP failures)
  lcLoginFailed = 151,        // login failed
  lcDatabaseClosed = 152,     // database closed at disconnect
  lcCloseFailed = 153,        // the command "close" failed
  lcClientConnected = 200,    // client connected
  lcClientDisconnected = 201, // client disconnected
  lcError = 99999             // error
};

// The file logger. MinCode starts at DefaultLogLevel. It is active when its
// flag is set and its file is open.
// Thread rule: Log from any thread; SetActive, SetLogFileName and the
// destructor from the owner's thread (the main thread in the service);
// lines are written under the file lock, so the start and stop lines and the
// main thread's lines never interleave.
class TFBLoggerFile : public protocol::TFBCustomLogger {
public:
  explicit TFBLoggerFile(protocol::TFBMainThread &MainThread);
  // Writes "Stop logging." and closes the file when active.
  ~TFBLoggerFile() override;

  // True: opens the file (creating it and its missing folders; an existing
  // file is appended to) and writes an empty line pair and
  // "<time>: Start logging.". The file is locked against other writers;
  // when it cannot be opened or is locked by another writer the logger stays
  // inactive and OpenError() says why. False: writes "<time>: Stop logging."
  // and closes the file. Both lines are written whatever MinCode is.
  void SetActive(bool Value) override;
  bool GetActive() const override;

  const std::string &LogFileName() const { return FLogFileName; }
  // A different name switches the logger off, stores the name and switches
  // it on again when it was on.
  void SetLogFileName(const std::string &Name);
  // Why the last SetActive(true) left the logger off, as "cannot be opened:
  // <reason>" or "is locked by another writer"; empty after a good open.
  std::string OpenError() const;

protected:
  // Appends Line as it is; nothing when no file is open; never fails.
  void WriteLog(int Code, const std::string &Line) override;

private:
  bool OpenFile();
  void CloseFile();

  std::string FLogFileName;
  mutable std::mutex FFileLock;
  // guarded by FFileLock
  int FFile = -1;
  std::string FOpenError;
  std::atomic<bool> FOpen{false}; // FFile >= 0, readable without the lock
};

} // namespace zel::service
