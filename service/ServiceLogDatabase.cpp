#include "service/ServiceLogDatabase.h"

#include "dbschema/DbValue.h"
#include "service/BridgeServer.h"

#include <algorithm>

namespace zel::service {

bool IsDatabaseLogCode(int Code) {
  switch (Code) {
  case 150:
  case 151:
  case 152:
  case 200:
  case 201: return true;
  default: return false;
  }
}

void SplitLogSource(const std::string &Source, std::string &IP, int &Port) {
  Port = 0;
  const auto First = Source.find(':');
  if (First == std::string::npos) {
    IP = Source;
    return;
  }
  // "a.b.c.d:port" splits at its only colon; an IPv6 peer "::1:port" at its last.
  const auto At = Source.find(':', First + 1) == std::string::npos ? First : Source.rfind(':');
  IP = Source.substr(0, At);
  const std::string PortText = Source.substr(At + 1);
  if (PortText.empty() || PortText.size() > 9 ||
      !std::all_of(PortText.begin(), PortText.end(), [](char C) { return C >= '0' && C <= '9'; }))
    return;
  Port = std::stoi(PortText);
}

db::TFBDatabaseAddress ReadLoggerDatabaseSettings(const platform::TIniFile &Settings) {
  db::TFBDatabaseAddress A;
  A.Host = Settings.ReadString(LoggerDatabaseSection, "Host", "");
  A.Path = Settings.ReadString(LoggerDatabaseSection, "Path", "");
  A.User = Settings.ReadString(LoggerDatabaseSection, "User", "");
  A.Password = Settings.ReadString(LoggerDatabaseSection, "Password", "");
  return A;
}

TFBLoggerDatabase::TFBLoggerDatabase(protocol::TFBCustomLogger &Logger,
                                     db::TFBCustomDatabaseProcessorBuilder *Builder,
                                     const db::TFBDatabaseAddress &Address, TDbNameOf DbNameOf)
    : FLogger(Logger), FDbNameOf(std::move(DbNameOf)) {
  // An empty host is the embedded engine here, so only Path and User are required.
  if (!Builder || Address.Path.empty() || Address.User.empty())
    return;
  try {
    FProcessor = Builder->CreateProcessor(LoggerDatabaseProcessorName);
    if (FProcessor)
      FProcessor->Connect(Address);
  } catch (...) {
    FProcessor.reset();
  }
  Start();
}

TFBLoggerDatabase::TFBLoggerDatabase(protocol::TFBCustomLogger &Logger,
                                     std::unique_ptr<db::TFBCustomDatabaseProcessor> Processor,
                                     TDbNameOf DbNameOf)
    : FLogger(Logger), FProcessor(std::move(Processor)), FDbNameOf(std::move(DbNameOf)) {
  Start();
}

void TFBLoggerDatabase::Start() {
  if (!FProcessor || !FProcessor->Connected()) {
    FProcessor.reset();
    return;
  }
  FPreviousOnLog = FLogger.OnLog;
  FLogger.OnLog = [this](protocol::TFBCustomLogger &Sender, const protocol::TFBLoggerMsg &Event) {
    if (FPreviousOnLog)
      FPreviousOnLog(Sender, Event);
    HandleLog(Event);
  };
  FWriter = std::thread([this] { WriterLoop(); });
}

TFBLoggerDatabase::~TFBLoggerDatabase() {
  if (!FWriter.joinable())
    return;
  FLogger.OnLog = FPreviousOnLog;
  {
    std::lock_guard Guard(FQueueLock);
    FStop = true;
  }
  FQueueChanged.notify_all();
  FWriter.join();
}

void TFBLoggerDatabase::HandleLog(const protocol::TFBLoggerMsg &Event) {
  if (FEnding || !IsDatabaseLogCode(Event.Code))
    return;
  TFBLogDatabaseRow Row;
  SplitLogSource(Event.Source, Row.IP, Row.Port);
  if (Row.IP.empty())
    return;
  if (FDbNameOf) {
    Row.DbName = FDbNameOf(Event.Attached);
  } else if (const auto *Name = std::any_cast<TFBLoggingDbName>(&Event.Attached)) {
    Row.DbName = Name->Name;
  }
  Row.Time = Event.Time;
  Row.Code = Event.Code;
  Row.Text = Event.Message;
  {
    std::lock_guard Guard(FQueueLock);
    if (FStop)
      return;
    if (FQueue.size() >= MaxQueuedRows) {
      ++FDropped;
      return;
    }
    FQueue.push_back(std::move(Row));
    ++FQueuedCount;
  }
  FQueueChanged.notify_all();
}

void TFBLoggerDatabase::Flush() {
  std::unique_lock Guard(FQueueLock);
  const uint64_t Target = FQueuedCount;
  FQueueChanged.wait(Guard, [&] { return FHandledCount >= Target || !FWriter.joinable(); });
}

void TFBLoggerDatabase::WriterLoop() {
  std::unique_lock Guard(FQueueLock);
  for (;;) {
    FQueueChanged.wait(Guard, [&] { return FStop || !FQueue.empty(); });
    if (FQueue.empty())
      return; // stopped, and everything queued before is written
    TFBLogDatabaseRow Row = std::move(FQueue.front());
    FQueue.pop_front();
    Guard.unlock();
    InsertRow(Row);
    Guard.lock();
    ++FHandledCount;
    FQueueChanged.notify_all();
  }
}

void TFBLoggerDatabase::InsertRow(const TFBLogDatabaseRow &Row) {
  db::TFBCustomDatabaseProcessor &P = *FProcessor;
  try {
    if (!P.Connected())
      throw std::runtime_error("not connected");
    P.StartTransaction();
    P.CloseDataSet();
    P.SetSQL(LogMsgsInsertSQL);
    P.SetParamValue("db_name", db::TDbValue::String(Row.DbName));
    P.SetParamValue("ip", db::TDbValue::String(Row.IP));
    P.SetParamValue("msg_datetime", db::TDbValue::DateTime(Row.Time));
    P.SetParamValue("kind", db::TDbValue::Integer(Row.Code));
    P.SetParamValue("msg_text", db::TDbValue::String(Row.Text));
    P.SetParamValue("port", db::TDbValue::Integer(Row.Port));
    P.Execute();
    P.Commit();
  } catch (...) {
    ++FFailed;
    try {
      if (P.Connected() && P.InTransaction())
        P.Rollback();
    } catch (...) {
    }
  }
}

} // namespace zel::service
