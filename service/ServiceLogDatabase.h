// TFBLoggerDatabase: stores the connection and login events of the service
// log in a logging database through
// "execute procedure sp_log_msgs_i(:db_name, :ip, :msg_datetime, :kind, :msg_text, :port)".
//
// Design: the handler it chains into the logger's OnLog runs on the main
// thread and only turns the event into a row and queues it; one writer
// thread owns the database processor and inserts the rows in queue order,
// each in a transaction of its own. So a slow or hanging logging database
// never holds up the main thread, and with it the logins that wait for the
// main thread. The queue is bounded: while the writer is stuck, rows beyond
// MaxQueuedRows are dropped and counted.
#pragma once

#include "dbschema/DatabaseProcessor.h"
#include "platform/IniFile.h"
#include "protocol/Logger.h"

#include <any>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zel::service {

// The settings section of the logging database.
inline constexpr const char *LoggerDatabaseSection = "LoggerDatabase";
// The processor's name given to the builder.
inline constexpr const char *LoggerDatabaseProcessorName = "LoggerDatabase";
inline constexpr const char *LogMsgsInsertSQL =
    "execute procedure sp_log_msgs_i(:db_name, :ip, :msg_datetime, :kind, :msg_text, :port)";

// One row of the logging database.
struct TFBLogDatabaseRow {
  std::string DbName;
  std::string IP;
  double Time = 0; // days since 1899-12-30, local
  int Code = 0;    // stored as "kind"
  std::string Text;
  int Port = 0;
};

// Whether an event of this code goes to the logging database (150, 151,
// 152, 200, 201).
bool IsDatabaseLogCode(int Code);
// Splits a source "address:port" into IP and port: at its only ":", or at
// its last one for an IPv6 address; a source without ":" is all address
// with port 0; a port that is not a number gives 0.
void SplitLogSource(const std::string &Source, std::string &IP, int &Port);
// [LoggerDatabase] Host, Path, User and Password of the settings.
db::TFBDatabaseAddress ReadLoggerDatabaseSettings(const platform::TIniFile &Settings);

// Thread rule: create and destroy on the logger's main thread (the thread
// that runs OnLog); Flush and the counters are safe from any thread.
class TFBLoggerDatabase {
public:
  // Gives the database name attached to an event (empty when none); when
  // unset, the name of an attached TFBLoggingDbName.
  using TDbNameOf = std::function<std::string(const std::any &Attached)>;

  // When Address names a database (Path and User set; an empty Host is the
  // embedded engine), makes a processor "LoggerDatabase" with Builder and
  // connects it; a failure frees it again and the object stays unused.
  // Once connected it chains its handler into Logger.OnLog (the handler
  // installed before keeps running first) and starts its writer.
  TFBLoggerDatabase(protocol::TFBCustomLogger &Logger,
                    db::TFBCustomDatabaseProcessorBuilder *Builder,
                    const db::TFBDatabaseAddress &Address, TDbNameOf DbNameOf);
  // The same on a processor made by the caller, used when it is connected.
  TFBLoggerDatabase(protocol::TFBCustomLogger &Logger,
                    std::unique_ptr<db::TFBCustomDatabaseProcessor> Processor, TDbNameOf DbNameOf);
  // Puts the earlier OnLog handler back, writes the rows already queued and
  // stops the writer.
  ~TFBLoggerDatabase();
  TFBLoggerDatabase(const TFBLoggerDatabase &) = delete;
  TFBLoggerDatabase &operator=(const TFBLoggerDatabase &) = delete;

  static constexpr size_t MaxQueuedRows = 10000;

  // Whether the logging database is in use (its processor connected).
  bool Used() const { return FWriter.joinable(); }
  // From now on no further event is stored (the program is ending).
  void SetEnding() { FEnding = true; }
  // Waits until every row queued so far has been handled.
  void Flush();
  // Rows that failed to insert, and rows dropped because the queue was full.
  uint64_t FailedRows() const { return FFailed; }
  uint64_t DroppedRows() const { return FDropped; }

private:
  void Start();
  void HandleLog(const protocol::TFBLoggerMsg &Event);
  void WriterLoop();
  void InsertRow(const TFBLogDatabaseRow &Row);

  protocol::TFBCustomLogger &FLogger;
  std::unique_ptr<db::TFBCustomDatabaseProcessor> FProcessor; // the writer's once started
  TDbNameOf FDbNameOf;
  decltype(protocol::TFBCustomLogger::OnLog) FPreviousOnLog;
  std::atomic<bool> FEnding{false};
  std::atomic<uint64_t> FFailed{0};
  std::atomic<uint64_t> FDropped{0};

  std::mutex FQueueLock;
  // guarded by FQueueLock
  std::condition_variable FQueueChanged;
  std::deque<TFBLogDatabaseRow> FQueue;
  uint64_t FQueuedCount = 0;  // rows ever queued
  uint64_t FHandledCount = 0; // rows taken and finished by the writer
  bool FStop = false;

  std::thread FWriter;
};

} // namespace zel::service
