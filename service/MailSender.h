// The mail dispatcher: a thread of the service that once per dispatch
// period visits every registered database, sends its queued e-mail through
// the mail client when dispatch is switched on, records each message's
// result and purges the queue.
//
// Threads: one dispatcher thread owns the database processor and the SMTP
// session; it wakes every second. The settings (Active, DispatchPeriod,
// MaxAttachmentSize) are atomics read at each step; the SMTP settings sit
// under the mail client's lock. The list of databases is a copy that the
// host makes under its registry lock at the start of each pass.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dbschema/DatabaseProcessor.h"
#include "service/MailClient.h"

namespace zel::protocol {
class TFBCustomLogger;
}

namespace zel::service {

// A registered database as a pass sees it.
struct TMailDatabase {
  std::string ID;
  std::string Name;
};

// What the dispatcher needs of the server. Called on the dispatcher's
// thread; implementations are safe from any thread.
class TMailSenderHost {
public:
  virtual ~TMailSenderHost() = default;
  // The server's logger, or none.
  virtual protocol::TFBCustomLogger *MailLogger() = 0;
  // A new database processor named Name (none when the server has no builder).
  virtual std::unique_ptr<db::TFBCustomDatabaseProcessor>
  CreateMailProcessor(const std::string &Name) = 0;
  // The registered databases in list order, copied under the registry lock.
  virtual std::vector<TMailDatabase> MailDatabases() = 0;
  // Opens database ID on Processor exactly as a login does (blocked, being
  // updated, corrupted and version checks). Throws EFBException when it
  // may not or cannot be opened.
  virtual void OpenMailDatabase(db::TFBCustomDatabaseProcessor &Processor,
                                const std::string &ID) = 0;
};

// The dispatcher. Created running; the destructor stops the thread and
// waits for it. Thread rule: the settings and RunPass are safe from any
// thread; passes never overlap.
class TMailSender {
public:
  static constexpr int32_t DefaultDispatchPeriod = 600000;
  static constexpr int32_t DefaultMaxAttachmentSize = 10485760;

  // Makes the mail client (its MIME map from MimeIniFile, then
  // MimeTypesFile) and the processor "MailSender", then starts the thread.
  TMailSender(TMailSenderHost &Host, const std::string &MimeIniFile,
              const std::string &MimeTypesFile = "/etc/mime.types");
  ~TMailSender();
  TMailSender(const TMailSender &) = delete;
  TMailSender &operator=(const TMailSender &) = delete;

  TMailClient &MailClient() { return *FMailClient; }

  // Milliseconds between passes; negative: every second.
  std::atomic<int32_t> DispatchPeriod{DefaultDispatchPeriod};
  // Off: nothing is sent, yet every pass purges the queues.
  std::atomic<bool> Active{false};
  // Attachments longer than this many bytes are left out of their message.
  std::atomic<int32_t> MaxAttachmentSize{DefaultMaxAttachmentSize};

  // Runs one pass now on the calling thread (after a running one ends).
  void RunPass();
  // Passes completed so far, by the thread or RunPass.
  int PassCount() const { return FPassCount; }
  // Tells the thread to stop and waits for it; a pass under way ends after
  // its current message (a fetched message not yet sent goes back to the queue).
  void Terminate();
  bool Terminated() const { return FTerminated; }

private:
  void Execute();
  // Through the host's mail logger with "MailSender" as the source.
  void Log(protocol::TFBLogEntry Entry);
  void SendMessages(db::TFBCustomDatabaseProcessor &P);
  std::optional<TMailMessageHeader> GetMessage(db::TFBCustomDatabaseProcessor &P, double StartTime);
  std::vector<TMailMessagePart> GetParts(db::TFBCustomDatabaseProcessor &P, int64_t Id);
  void SetResult(db::TFBCustomDatabaseProcessor &P, int64_t Id, int Result);
  void ReturnMessage(db::TFBCustomDatabaseProcessor &P, int64_t Id);
  void Purge(db::TFBCustomDatabaseProcessor &P);

  TMailSenderHost &FHost;
  std::unique_ptr<TMailClient> FMailClient;
  std::mutex FPassLock; // one pass at a time
  // guarded by FPassLock
  std::unique_ptr<db::TFBCustomDatabaseProcessor> FProcessor;

  std::atomic<int> FPassCount{0};
  std::atomic<bool> FTerminated{false};
  std::mutex FWakeLock;
  std::condition_variable FWake;
  std::thread FThread;
};

} // namespace zel::service
