#include "testing/protocol/TestBridgeServer.h"

#include "protocol/ReplyStatus.h"
#include "protocol/RxSocketHelper.h"
#include "protocol/TxSocketHelper.h"

#include <chrono>

namespace zel::testing {

using namespace protocol;

TTestBridgeServer::TTestBridgeServer(std::shared_ptr<TFBTLSContext> Context, std::string Password,
                                     THandler Handler)
    : FContext(std::move(Context)), FPassword(std::move(Password)), FHandler(std::move(Handler)),
      FListener(std::make_unique<TFBTcpListener>("127.0.0.1", 0)) {
  if (!FHandler)
    FHandler = [](int32_t Type, int32_t, TArch &Body) -> std::optional<TReply> {
      return TReply{Type, Body.GetStream().Bytes()};
    };
  FAcceptThread = std::thread([this] { AcceptLoop(); });
}

TTestBridgeServer::~TTestBridgeServer() {
  FStop = true;
  FListener->Close();
  FAcceptThread.join();
  std::vector<std::thread> Threads;
  {
    std::lock_guard<std::mutex> G(FLock);
    Threads.swap(FThreads);
  }
  for (auto &T : Threads)
    T.join();
}

int TTestBridgeServer::Port() const { return FListener->Port(); }

std::vector<std::string> TTestBridgeServer::Endings() {
  std::lock_guard<std::mutex> G(FLock);
  return FEndings;
}

bool TTestBridgeServer::WaitForEndings(size_t Count, int BoundMs) {
  for (int Waited = 0; Waited < BoundMs; Waited += 10) {
    if (Endings().size() >= Count)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Endings().size() >= Count;
}

void TTestBridgeServer::AcceptLoop() {
  while (!FStop) {
    std::string Host;
    int PeerPort = 0;
    int Fd;
    try {
      Fd = FListener->Accept(100, Host, PeerPort);
    } catch (const EFBSocketError &) {
      return;
    }
    if (Fd < 0)
      continue;
    std::lock_guard<std::mutex> G(FLock);
    FThreads.emplace_back([this, Fd, Host, PeerPort] { Serve(Fd, Host, PeerPort); });
  }
}

void TTestBridgeServer::Serve(int Fd, std::string Host, int PeerPort) {
  std::string Ending;
  try {
    std::shared_ptr<TFBIOHandler> Io = TFBTLSIOHandler::Accept(Fd, Host, PeerPort, 5000, FContext);
    ++FAccepted;
    Io->SetReadTimeout(5000);
    const std::string First = Io->ReadLn();
    bool Admitted = FPassword.empty() ? First == "run" : false;
    if (First == "runauth") {
      const std::string Password = Io->ReadLn();
      Admitted = !FPassword.empty() && Password == FPassword;
    }
    TFBTxSocketHelper Tx(0);
    TFBRxSocketHelper Rx(&Tx);
    Tx.SetIOHandler(Io);
    Rx.SetIOHandler(Io);
    // Status lines and the first message in one write: the client's one
    // buffered reader must serve both.
    Io->OpenWriteBuffer();
    Io->WriteLn(Admitted ? "ok" : "autherr");
    Io->WriteLn(Admitted ? "Welcome" : "Authentication fail");
    if (!Admitted) {
      Io->FlushWriteBuffer();
      Io->Close();
      throw Exception("refused");
    }
    TArch Greeting;
    WriteReplyStatus(Greeting, 0, this->Greeting);
    const TMemoryStream Envelope = Tx.PrepareStream(Greeting.GetStream(), fbdResult, -1);
    // The first message is written whole here, as one part of its own.
    {
      std::string Frame = "PTPH";
      const int32_t Id = 0, Index = 0, Size = static_cast<int32_t>(Envelope.Size());
      Frame.append(reinterpret_cast<const char *>(&Id), 4);
      Frame.append(reinterpret_cast<const char *>(&Index), 4);
      Frame.append(4, '\0');
      for (int32_t V : {Size, int32_t(1), int32_t(0), Size, int32_t(0)})
        Frame.append(reinterpret_cast<const char *>(&V), 4);
      Io->Write(Frame);
      Io->Write(Envelope.View());
    }
    Io->FlushWriteBuffer();
    Rx.SetReadTimeout(50);
    while (!FStop) {
      Tx.SendConfirmations();
      Tx.ResendUnconfirmed();
      int32_t Type = 0, Id = 0;
      auto Body = Rx.ReadMessage(Type, Id);
      Tx.SendConfirmations();
      if (!Body)
        continue;
      if (auto Reply = FHandler(Type, Id, *Body))
        Tx.SendStream(TMemoryStream(Reply->Body), Reply->DataType, Id);
    }
    Ending = "stopped";
    Io->Close();
  } catch (const std::exception &E) {
    Ending = E.what();
  }
  std::lock_guard<std::mutex> G(FLock);
  FEndings.push_back(Ending);
}

} // namespace zel::testing
