#include "service/MailSender.h"

#include <chrono>

#include "dbschema/DbValue.h"
#include "protocol/Logger.h"
#include "protocol/MemData.h"

namespace zel::service {

namespace {
constexpr const char *kSource = "MailSender";
} // namespace

TMailSender::TMailSender(TMailSenderHost &Host, const std::string &MimeIniFile,
                         const std::string &MimeTypesFile)
    : FHost(Host) {
  FMailClient = std::make_unique<TMailClient>(
      [this](protocol::TFBLogEntry Entry) { Log(std::move(Entry)); }, MimeIniFile, MimeTypesFile);
  FMailClient->SetAbortFlag(&FTerminated);
  FProcessor = FHost.CreateMailProcessor("MailSender");
  FThread = std::thread([this] { Execute(); });
}

TMailSender::~TMailSender() { Terminate(); }

void TMailSender::Terminate() {
  {
    std::lock_guard<std::mutex> G(FWakeLock);
    FTerminated = true;
  }
  FWake.notify_all();
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
    FThread.join();
}

void TMailSender::Log(protocol::TFBLogEntry Entry) {
  if (protocol::TFBCustomLogger *L = FHost.MailLogger()) {
    Entry.Source = kSource;
    L->Log(std::move(Entry));
  }
}

void TMailSender::Execute() {
  int64_t Counter = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> G(FWakeLock);
      if (FWake.wait_for(G, std::chrono::milliseconds(1000), [this] { return FTerminated.load(); }))
        return;
    }
    Counter += 1000;
    const int32_t Period = DispatchPeriod;
    if (Period >= 0 && Counter < Period)
      continue;
    Counter = 0;
    try {
      RunPass();
    } catch (const std::exception &E) {
      Log({.Kind = protocol::lkError, .Message = "Pass failed", .Details = E.what()});
    }
  }
}

void TMailSender::RunPass() {
  std::lock_guard<std::mutex> G(FPassLock);
  Log({.Kind = protocol::lkMessage, .Message = "Begin send e-mails"});
  if (FProcessor) {
    for (const TMailDatabase &D : FHost.MailDatabases()) {
      if (FTerminated)
        break;
      Log({.Kind = protocol::lkMessage, .Message = "Connecting to database: " + D.Name});
      db::TFBCustomDatabaseProcessor &P = *FProcessor;
      try {
        FHost.OpenMailDatabase(P, D.ID);
      } catch (const std::exception &E) {
        try {
          P.Disconnect();
        } catch (const std::exception &) {
        }
        Log({.Kind = protocol::lkError,
             .Message = "Connect to database fail: " + D.Name,
             .Details = E.what()});
        continue;
      }
      Log({.Kind = protocol::lkMessage, .Message = "Connected OK"});
      try {
        if (Active)
          SendMessages(P);
      } catch (const std::exception &E) {
        Log({.Kind = protocol::lkError, .Message = "SendMessages failed", .Details = E.what()});
      }
      Purge(P);
      try {
        P.Disconnect();
      } catch (const std::exception &E) {
        Log({.Kind = protocol::lkError, .Message = "Disconnect failed", .Details = E.what()});
      }
    }
  }
  Log({.Kind = protocol::lkMessage, .Message = "End send e-mails"});
  ++FPassCount;
}

void TMailSender::SendMessages(db::TFBCustomDatabaseProcessor &P) {
  const double StartTime = protocol::NowAsDateTime();
  Log({.Kind = protocol::lkMessage, .Message = "SendMessages: Start"});
  std::optional<TMailMessageHeader> Msg = GetMessage(P, StartTime);
  if (!Msg)
    return;
  Log({.Kind = protocol::lkMessage, .Message = "SendMessages: Start 2"});
  if (!FMailClient->Connect()) {
    // the message was taken out of the queue by the fetch: put it back
    ReturnMessage(P, Msg->Id);
    return;
  }
  Log({.Kind = protocol::lkMessage, .Message = "SendMessages: FMailClient.ConnectED"});
  while (Msg) {
    if (FTerminated) {
      ReturnMessage(P, Msg->Id);
      break;
    }
    Log({.Kind = protocol::lkMessage, .Message = "Find mail in queue: " + Msg->BCC});
    const std::vector<TMailMessagePart> Parts = GetParts(P, Msg->Id);
    bool Sent = false;
    try {
      TMailMessage M = FMailClient->NewMessage(*Msg);
      for (const TMailMessagePart &Part : Parts)
        M.AddPart(Part, FMailClient->MimeMap());
      Sent = FMailClient->Send(M);
    } catch (const std::exception &E) {
      Log({.Kind = protocol::lkError,
           .Message = "TMailClient.Send Exception: " + std::string(E.what())});
    }
    if (!Sent && FTerminated) {
      // abandoned because the service stops: not the message's fault
      ReturnMessage(P, Msg->Id);
      break;
    }
    SetResult(P, Msg->Id, Sent ? 0 : 1);
    if (Sent)
      Log({.Kind = protocol::lkMessage, .Message = "Complete send mail to " + Msg->BCC});
    else
      Log({.Kind = protocol::lkError, .Message = "Error send mail to " + Msg->BCC});
    Msg = GetMessage(P, StartTime);
  }
  FMailClient->Disconnect();
}

std::optional<TMailMessageHeader> TMailSender::GetMessage(db::TFBCustomDatabaseProcessor &P,
                                                          double StartTime) {
  Log({.Kind = protocol::lkMessage, .Message = "GetMessage: Start"});
  if (!P.Connected())
    return std::nullopt;
  Log({.Kind = protocol::lkMessage, .Message = "GetMessage: FDatabaseProcessor.Connected"});
  try {
    P.StartTransaction();
    P.SetSQL("select * from SP_EM_GET_MSG(:start_time)");
    P.SetParamValue("start_time", db::TDbValue::DateTime(StartTime));
    protocol::TMemData M;
    P.OpenInto(&M);
    std::optional<TMailMessageHeader> H;
    // a procedure without a row to give answers a row of nulls
    if (M.RecordCount() > 0) {
      M.First();
      if (!M.FieldByName("ID").IsNull()) {
        H = TMailMessageHeader{M.FieldByName("ID").AsLargeInt(), M.FieldByName("BCC").AsString(),
                               M.FieldByName("SUBJECT").AsString()};
        Log({.Kind = protocol::lkMessage, .Message = "GetMessage: Result.Subject - " + H->Subject});
      }
    }
    P.CloseDataSet();
    P.Commit();
    return H;
  } catch (const std::exception &E) {
    P.Rollback();
    Log({.Kind = protocol::lkError, .Message = "GetMessage failed", .Details = E.what()});
    return std::nullopt;
  }
}

std::vector<TMailMessagePart> TMailSender::GetParts(db::TFBCustomDatabaseProcessor &P, int64_t Id) {
  std::vector<TMailMessagePart> Parts;
  struct TRow {
    TMailMessagePart Part;
    int64_t Attachment = 0;
  };
  std::vector<TRow> Rows;
  try {
    P.StartTransaction();
    P.SetSQL("select * from SP_EM_PARTS_SELECT(" + std::to_string(Id) + ")");
    protocol::TMemData M;
    P.OpenInto(&M);
    for (M.First(); !M.Eof(); M.Next()) {
      if (M.FieldByName("ID").IsNull())
        continue;
      TRow R;
      R.Part.Id = M.FieldByName("ID").AsLargeInt();
      R.Part.ContentType = M.FieldByName("CONTENT_TYPE").AsString();
      R.Part.ContentDisposition = M.FieldByName("CONTENT_DISPOSITION").AsString();
      R.Part.ContentTransfer = M.FieldByName("CONTENT_TRANSFER").AsString();
      R.Part.EventDescription = M.FieldByName("EVENT_DESCRIPTION").AsString();
      if (!M.FieldByName("DATA").IsNull())
        R.Part.Data = M.FieldByName("DATA").AsString();
      else if (!M.FieldByName("ID_ATTACHMENT").IsNull())
        R.Attachment = M.FieldByName("ID_ATTACHMENT").AsLargeInt();
      Rows.push_back(std::move(R));
    }
    P.CloseDataSet();
    for (TRow &R : Rows) {
      if (R.Attachment > 0) {
        // a null or too large attachment leaves its part out
        P.SetSQL("select data from attachments where id=" + std::to_string(R.Attachment));
        protocol::TMemData A;
        P.OpenInto(&A);
        A.First();
        const protocol::TField *Data = A.FindField("DATA");
        const size_t Limit = static_cast<size_t>(std::max<int32_t>(0, MaxAttachmentSize));
        const bool Usable =
            A.RecordCount() > 0 && Data && !Data->IsNull() && Data->AsString().size() <= Limit;
        if (Usable)
          R.Part.Data = Data->AsString();
        P.CloseDataSet();
        if (!Usable)
          continue;
      }
      Parts.push_back(std::move(R.Part));
    }
    P.Commit();
  } catch (const std::exception &E) {
    P.Rollback();
    Log({.Kind = protocol::lkError, .Message = "GetParts failed", .Details = E.what()});
    Parts.clear();
  }
  return Parts;
}

void TMailSender::SetResult(db::TFBCustomDatabaseProcessor &P, int64_t Id, int Result) {
  try {
    P.StartTransaction();
    P.SetSQL("execute procedure SP_EM_SET_MSG_RESULT(:id, :result, :now_time)");
    P.SetParamValue("id", db::TDbValue::Integer(Id));
    P.SetParamValue("result", db::TDbValue::Integer(Result));
    P.SetParamValue("now_time", db::TDbValue::DateTime(protocol::NowAsDateTime()));
    P.Execute();
    P.Commit();
  } catch (const std::exception &E) {
    P.Rollback();
    Log({.Kind = protocol::lkError, .Message = "SetMessageResult failed", .Details = E.what()});
  }
}

void TMailSender::ReturnMessage(db::TFBCustomDatabaseProcessor &P, int64_t Id) {
  // unsent through no fault of its own: waiting again, no attempt counted
  try {
    P.StartTransaction();
    P.SetSQL("update EMAIL_MSGS set IN_PROCESS = 0 where ID = :id");
    P.SetParamValue("id", db::TDbValue::Integer(Id));
    P.Execute();
    P.Commit();
  } catch (const std::exception &E) {
    P.Rollback();
    Log({.Kind = protocol::lkError, .Message = "ReturnMessage failed", .Details = E.what()});
  }
}

void TMailSender::Purge(db::TFBCustomDatabaseProcessor &P) {
  try {
    P.StartTransaction();
    P.SetSQL(std::string("execute procedure ") + "SP_EM_PURGE_MSG");
    P.Execute();
    P.Commit();
  } catch (const std::exception &E) {
    P.Rollback();
    Log({.Kind = protocol::lkError, .Message = "Purge failed", .Details = E.what()});
  }
}

} // namespace zel::service
