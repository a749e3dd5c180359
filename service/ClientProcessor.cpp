// The connection loop of one client: handshake, first message, turns,
// dispatch and the per-connection log lines.
#include "service/ClientProcessor.h"

#include "platform/Exception.h"
#include "protocol/Clock.h"
#include "protocol/ReplyStatus.h"
#include "service/ServiceText.h"

namespace zel::service {

using namespace protocol;

TFBClientProcessor::TFBClientProcessor(TFBBridgeServer &Server,
                                       std::shared_ptr<TFBIOHandler> Connection,
                                       std::unique_ptr<db::TFBCustomDatabaseProcessor> Database,
                                       std::string PeerIP, int32_t PeerPort)
    : TFBConnection(std::move(PeerIP), PeerPort), FServer(&Server),
      FConnection(std::move(Connection)), FDatabaseProcessor(std::move(Database)) {}

TFBClientProcessor::~TFBClientProcessor() {
  FReader.SetIOHandler(nullptr);
  FWriter.SetIOHandler(nullptr);
}

void TFBClientProcessor::Log(TFBLogEntry Entry) {
  TFBCustomLogger *Logger = FServer->Logger;
  if (!Logger)
    return;
  Entry.Source = PeerIP() + ":" + std::to_string(PeerPort());
  Logger->Log(std::move(Entry));
}

void TFBClientProcessor::LogConnect() {
  Log({.Kind = lkMessage, .Code = 200, .Message = "Client connect"});
}

void TFBClientProcessor::ForceDisconnect(std::string Body) {
  std::lock_guard<std::mutex> G(FOutboxLock);
  FOutbox.push_back(std::move(Body));
}

bool TFBClientProcessor::HandleForcedDisconnect() {
  std::string Body;
  {
    std::lock_guard<std::mutex> G(FOutboxLock);
    if (FOutbox.empty())
      return false;
    Body = std::move(FOutbox.front());
    FOutbox.clear();
  }
  const TMemoryStream Stream(Body);
  try {
    FWriter.SendStream(Stream, fbdResult, -1);
  } catch (const std::exception &) {
    // the connection ends either way
  }
  FConnection->Close();
  return true;
}

void TFBClientProcessor::Handshake() {
  // Set first: a failed handshake is never repeated on this connection.
  FHandshakeDone = true;
  TFBIOHandler &Io = *FConnection;
  const bool WithPassword = !FServer->AuthenticationPassword.empty();
  std::string Status = "ok", Message;
  Io.SetReadTimeout(HandshakeTimeoutMs);
  try {
    const std::string First = Io.ReadLn();
    if (First != (WithPassword ? "runauth" : "run")) {
      Log({.Kind = lkError,
           .Message = "Client connection refused",
           .Details = "Receive not 'run' command"});
      Io.Close();
      return;
    }
    // The password itself is never logged.
    if (WithPassword && !FServer->CheckPassword(Io.ReadLn())) {
      Status = "autherr";
      Message = "Authentication fail";
    }
  } catch (const Exception &E) {
    Status = "initerr";
    Message = E.Message();
  }
  if (Io.Connected()) {
    // The two status lines in one write; the first message follows in
    // frames of its own (the client's one buffered reader serves both).
    Io.OpenWriteBuffer();
    Io.WriteLn(Status);
    Io.WriteLn(Message);
    Io.FlushWriteBuffer();
    if (Status == "ok") {
      FReader.SetIOHandler(FConnection);
      FWriter.SetIOHandler(FConnection);
      FWriter.SetMaxMessageSize(FServer->MaxReplySize());
      FDatabaseProcessor->SetLogger(FServer->Logger);
      SendFirstMessage();
    }
  }
  if (Status != "ok") {
    if (Io.Connected()) {
      try {
        Io.ReadLn(); // the client answers a refusal with an empty line
      } catch (const Exception &) {
      }
      Io.Close();
    }
    throw Exception("Disconnet by Error: " + Status);
  }
  if (!Io.Connected())
    throw Exception("Disconnet by unknown error");
  Log({.Kind = lkMessage, .Message = "ClientProcessor create success"});
}

void TFBClientProcessor::SendFirstMessage() {
  TArch Body;
  WriteReplyStatus(Body, fbeOK, "");
  Body.WriteInteger(FServer->Version);
  WriteRegistryList(Body);
  FWriter.SendStream(Body, fbdResult, -1);
}

void TFBClientProcessor::WriteRegistryList(TArch &Arch) {
  // Clients never get the service's database credentials.
  FServer->Registry()->SaveToArch(Arch, false);
}

std::string TFBClientProcessor::CurrentDatabaseName() {
  const std::string ID = CurrentDatabaseID();
  const TFBLockedRegistry Registry = FServer->Registry();
  const int I = ID.empty() ? -1 : Registry->IndexOfID(ID);
  return I < 0 ? "'database not register'" : Registry->GetItem(I).Name;
}

void TFBClientProcessor::DoExecute() {
  if (FServer->Terminating()) {
    FConnection->Close();
    return;
  }
  try {
    if (!FHandshakeDone)
      Handshake();
    if (HandleForcedDisconnect() || !FConnection->Connected())
      return;
    int32_t DataType = 0, RequestId = 0;
    FReader.SetReadTimeout(ServiceReadTimeoutMs);
    std::unique_ptr<TArch> Body = FReader.ReadMessage(DataType, RequestId);
    const int64_t Arrived = SystemTickMs();
    if (FServer->Terminating())
      return;
    if (Body)
      FWriter.SetMaxPartSize(FReader.PeerMaxPartSize());
    FWriter.SendConfirmations();
    if (HandleForcedDisconnect())
      return;
    if (Body) {
      Log({.Kind = lkMessage,
           .Code = 100,
           .Message = "Read stream",
           .Details = FormatStreamTag(*Body, DataType, RequestId)});
      TArch Reply;
      int32_t ReplyType = fbdResult;
      // A batch's reply is deflated while it is written.
      TFBBodyDeflater Deflater(FWriter.CompressionLevel());
      FReplyDeflater = DataType == fbdPacket ? &Deflater : nullptr;
      bool Processed = false;
      try {
        Processed = ProcessMessage(*Body, DataType, RequestId, Reply, ReplyType);
      } catch (...) {
        FReplyDeflater = nullptr;
        throw;
      }
      FReplyDeflater = nullptr;
      if (!Processed) {
        FConnection->Close();
        return;
      }
      const int64_t Start = SystemTickMs();
      int64_t Bytes = 0;
      try {
        Bytes = DataType == fbdPacket ? SendStreamedReply(Reply, Deflater, ReplyType, RequestId)
                                      : FWriter.SendStream(Reply, ReplyType, RequestId);
      } catch (const EFBException &E) {
        // Too large to send: the caller hears why instead of waiting.
        TArch Failure;
        WriteReplyStatus(Failure, E.Code(), E.what());
        Bytes = FWriter.SendStream(Failure, ReplyType, RequestId);
      }
      const int64_t End = SystemTickMs();
      Log({.Kind = lkMessage,
           .Code = 101,
           .Message = Format("===>  NETWORK WRITE %lld bytes (process/send times %lld/%lld ms)",
                             static_cast<long long>(Bytes), static_cast<long long>(Start - Arrived),
                             static_cast<long long>(End - Start)),
           .Details = FormatStreamTag(Reply, ReplyType, RequestId)});
    }
    FWriter.ResendUnconfirmed();
    RunPeriodicPush();
  } catch (const EFBReadTimeout &) {
    // silence is no failure
  } catch (const EFBSocketError &E) {
    if (!FServer->Terminating())
      Log({.Kind = lkMessage,
           .Message = Format("DoExecute(Exception=%s) Message: %s", E.ClassName(), E.what())});
    throw;
  } catch (const EFBDecompressError &E) {
    // The envelope is readable though the body is not: fail that request
    // so that its caller is not left waiting, and read on.
    Log({.Kind = lkError,
         .Code = 99999,
         .Message = Format("DoExecute(Exception=%s) Message: %s", E.ClassName(), E.what()),
         .Details = E.Reason()});
    FWriter.SendConfirmations();
    TArch Reply;
    WriteReplyStatus(Reply, E.Code(), E.what());
    FWriter.SendStream(Reply, E.DataType() == fbdPacket ? fbdPacketResult : fbdResult,
                       E.RequestId());
  } catch (const EFBException &E) {
    // Any other protocol failure: the connection reads on.
    Log({.Kind = lkError,
         .Code = 99999,
         .Message = Format("DoExecute(Exception=%s) Message: %s", E.ClassName(), E.what()),
         .Details = E.what()});
  } catch (const std::exception &E) {
    if (!FServer->Terminating())
      Log({.Kind = lkError,
           .Code = 99999,
           .Message = Format("DoExecute(Exception=%s) Message: %s",
                             platform::ClassNameOf(E).c_str(), E.what()),
           .Details = E.what()});
    throw;
  }
}

void TFBClientProcessor::RunPeriodicPush() {
  const int64_t Start = SystemTickMs();
  TArch Push;
  if (RunPeriodicalQueries(Push) <= 0)
    return;
  const int64_t Sent = SystemTickMs();
  const int64_t Bytes = FWriter.SendStream(Push, fbdPeriodicResult, -2);
  const int64_t End = SystemTickMs();
  Log({.Kind = lkMessage,
       .Code = 101,
       .Message = Format("===>  NETWORK WRITE %lld bytes (process/send times %lld/%lld ms)",
                         static_cast<long long>(Bytes), static_cast<long long>(Sent - Start),
                         static_cast<long long>(End - Sent)),
       .Details = FormatStreamTag(Push, fbdPeriodicResult, -2)});
}

bool TFBClientProcessor::ProcessMessage(TArch &Body, int32_t DataType, int32_t, TArch &Reply,
                                        int32_t &ReplyType) {
  TouchLastRequestTime();
  switch (DataType) {
  case fbdCommand:
    ReplyType = fbdResult;
    DoCommandProcess(Body, Reply);
    return true;
  case fbdPacket: ReplyType = fbdPacketResult; return DoPacketProcess(Body, Reply);
  default: return false;
  }
}

void TFBClientProcessor::CloseDatabase() {
  if (!FDatabaseProcessor || !FDatabaseProcessor->Connected())
    return;
  try {
    if (FDatabaseProcessor->InTransaction())
      FDatabaseProcessor->Rollback();
  } catch (const std::exception &) {
  }
  try {
    FDatabaseProcessor->Disconnect();
  } catch (const std::exception &) {
  }
  const std::string Name = CurrentDatabaseName();
  Log({.Kind = lkMessage,
       .Code = 152,
       .Message = "Close database '" + Name + "'",
       .Attached = TFBLoggingDbName{Name}});
}

void TFBClientProcessor::ClientDisconnected() {
  CloseDatabase();
  Log({.Kind = lkMessage, .Code = 201, .Message = "Client disconnect"});
  FReader.Terminate();
  FWriter.Terminate();
}

} // namespace zel::service
