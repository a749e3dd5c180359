#include "testing/service/TestServiceClient.h"

#include "protocol/Clock.h"
#include "protocol/CommandBodies.h"
#include "protocol/ReplyStatus.h"

namespace zel::testing {

using namespace protocol;

std::shared_ptr<TFBTLSIOHandler> TTestServiceClient::ConnectTLS(int Port) {
  static const std::shared_ptr<TFBTLSContext> Context = TFBTLSContext::CreateClient({});
  return TFBTLSIOHandler::Connect("127.0.0.1", Port, 10000, Context);
}

TTestServiceClient::TTestServiceClient(int Port, const std::string &Password, bool Auth)
    : FIo(ConnectTLS(Port)) {
  FIo->SetReadTimeout(20000);
  if (Auth || !Password.empty()) {
    FIo->WriteLn("runauth");
    FIo->WriteLn(Password);
  } else {
    FIo->WriteLn("run");
  }
  const std::string Status = FIo->ReadLn();
  const std::string Message = FIo->ReadLn();
  if (Status != "ok") {
    FIo->WriteLn("");
    throw Exception(Status + ": " + Message);
  }
  FTx.SetIOHandler(FIo);
  FRx.SetIOHandler(FIo);
  TMessage First = WaitFor(-1, 60000);
  if (!First.Body)
    throw Exception("No first message");
  CheckReplyStatus(*First.Body);
  ServerVersion = First.Body->ReadInteger();
  Registry.LoadFromArch(*First.Body);
  FBuilder.OnSendPacket = [this](TArch &Request) {
    return std::move(this->Request(fbdPacket, Request).Body);
  };
}

TTestServiceClient::~TTestServiceClient() {
  FTx.SetIOHandler(nullptr);
  FRx.SetIOHandler(nullptr);
  FIo->Close();
}

void TTestServiceClient::Send(int32_t DataType, const TArch &Body, int32_t RequestId) {
  FTx.SendStream(Body, DataType, RequestId);
}

TTestServiceClient::TMessage TTestServiceClient::WaitFor(int32_t RequestId, int BoundMs) {
  for (auto It = FAside.begin(); It != FAside.end(); ++It)
    if (It->RequestId == RequestId) {
      TMessage M = std::move(*It);
      FAside.erase(It);
      return M;
    }
  FRx.SetReadTimeout(100);
  const int64_t Until = SystemTickMs() + BoundMs;
  while (SystemTickMs() < Until && FIo->Connected()) {
    TMessage M;
    M.Body = FRx.ReadMessage(M.DataType, M.RequestId);
    FTx.SendConfirmations();
    FTx.ResendUnconfirmed();
    if (!M.Body)
      continue;
    if (M.RequestId == RequestId)
      return M;
    FAside.push_back(std::move(M));
  }
  return {};
}

TTestServiceClient::TMessage TTestServiceClient::Request(int32_t DataType, const TArch &Body,
                                                         int BoundMs) {
  const int32_t Id = FNextId++;
  Send(DataType, Body, Id);
  TMessage M = WaitFor(Id, BoundMs);
  if (!M.Body)
    throw Exception("No reply");
  return M;
}

std::unique_ptr<TArch> TTestServiceClient::RawCommand(const TArch &Body) {
  return std::move(Request(fbdCommand, Body).Body);
}

std::unique_ptr<TArch> TTestServiceClient::Command(const TArch &Body) {
  auto Reply = RawCommand(Body);
  CheckReplyStatus(*Reply);
  return Reply;
}

void TTestServiceClient::Login(const std::string &DatabaseID) {
  TArch A;
  TLoginRequest R;
  R.DatabaseID = DatabaseID;
  WriteCommand(A, R);
  Command(A);
}

void TTestServiceClient::SendRawEnvelope(const std::string &Envelope) {
  TFBPacketInfo Packet;
  Packet.PacketId = 900000 + FNextId++;
  Packet.Data.Write(Envelope);
  Packet.Parts.push_back({0, static_cast<int64_t>(Envelope.size()), false});
  FTx.WritePacketPart(Packet, 0);
}

bool TTestServiceClient::Closed(int BoundMs) {
  try {
    WaitFor(-12345, BoundMs);
  } catch (const Exception &) {
    return true;
  }
  return !FIo->Connected();
}

} // namespace zel::testing
