#include "testing/protocol/TestBridgeServer.h"

#include "protocol/DBRegistry.h"
#include "protocol/ReplyStatus.h"
#include "protocol/RxSocketHelper.h"
#include "protocol/TxSocketHelper.h"

#include <chrono>

#include <sys/socket.h>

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

namespace {

// The cut of a connection, thrown inside Serve.
struct TCutNow {
  TTestBridgeServer::TCutMode Mode;
};

// The server's side of a connection, read one byte at a time so that a cut
// can fall between any two bytes; hooks see every read and write.
class TCutIO : public TFBIOHandler {
public:
  explicit TCutIO(std::shared_ptr<TFBTLSIOHandler> Inner) : FInner(std::move(Inner)) {}
  bool Connected() override { return FInner->Connected(); }
  void Close() override { FInner->Close(); }
  std::string PeerText(bool WithPort, const std::string &Separator) const override {
    return FInner->PeerText(WithPort, Separator);
  }
  TFBTLSIOHandler &Inner() { return *FInner; }
  std::function<void()> OnRead;
  std::function<void()> OnWrite;

protected:
  int64_t DoRead(char *Dest, int64_t, int TimeoutMs) override {
    FInner->SetReadTimeout(TimeoutMs);
    try {
      FInner->ReadBytes(Dest, 1, true);
    } catch (const EFBReadTimeout &) {
      return 0;
    }
    if (OnRead)
      OnRead();
    return 1;
  }
  void DoWrite(const char *Data, int64_t Count) override {
    if (OnWrite)
      OnWrite();
    FInner->Write(std::string_view(Data, static_cast<size_t>(Count)));
  }

private:
  std::shared_ptr<TFBTLSIOHandler> FInner;
};

} // namespace

void TTestBridgeServer::CutAt(TCutPoint Point, int32_t DataType, int Nth, TCutMode Mode) {
  std::lock_guard<std::mutex> G(FLock);
  FCuts.push_back({Point, DataType, Nth, Mode});
}

void TTestBridgeServer::Push(int32_t DataType, std::string Body, int32_t RequestId) {
  std::lock_guard<std::mutex> G(FLock);
  FPushes.push_back({DataType, std::move(Body), RequestId});
}

std::vector<std::string> TTestBridgeServer::HandshakeLines() {
  std::lock_guard<std::mutex> G(FLock);
  return FHandshakeLines;
}

int TTestBridgeServer::CutsPending() {
  std::lock_guard<std::mutex> G(FLock);
  int N = 0;
  for (const auto &C : FCuts)
    N += C.Made ? 0 : 1;
  return N;
}

std::optional<TTestBridgeServer::TCutMode> TTestBridgeServer::Hit(TCutPoint Point, int32_t DataType,
                                                                  int64_t Bytes) {
  std::lock_guard<std::mutex> G(FLock);
  std::optional<TCutMode> Made;
  for (auto &C : FCuts) {
    if (C.Made || C.Point != Point)
      continue;
    if (Point == cpRequestBytes) {
      if (Bytes >= C.Nth && !Made) {
        C.Made = true;
        Made = C.Mode;
      }
      continue;
    }
    if (Point != cpAccepted && C.DataType != -1 && C.DataType != DataType)
      continue;
    // Every armed cut counts every passing, so that Nth means the Nth.
    if (++C.Hits >= C.Nth && !Made) {
      C.Made = true;
      Made = C.Mode;
    }
  }
  return Made;
}

std::function<void(TArch &)>
TTestBridgeServer::BridgeGreeting(int32_t Version, std::vector<std::string> DatabaseIDs) {
  return [Version, DatabaseIDs](TArch &A) {
    A.WriteInteger(Version);
    TFBClientDBRegistryManager List;
    for (const auto &ID : DatabaseIDs) {
      auto &E = List.Add();
      E.SetID(ID);
      E.Name = "Database " + ID;
    }
    List.SaveToArch(A, false);
  };
}

void TTestBridgeServer::Serve(int Fd, std::string Host, int PeerPort) {
  std::string Ending;
  std::shared_ptr<TCutIO> Io;
  TFBTxSocketHelper Tx(0);
  TFBRxSocketHelper Rx(&Tx);
  try {
    std::shared_ptr<TFBTLSIOHandler> Tls =
        TFBTLSIOHandler::Accept(Fd, Host, PeerPort, 5000, FContext);
    ++FAccepted;
    Io = std::make_shared<TCutIO>(Tls);
    if (auto Cut = Hit(cpAccepted, -1))
      throw TCutNow{*Cut};
    Io->SetReadTimeout(5000);
    const std::string First = Io->ReadLn();
    {
      std::lock_guard<std::mutex> G(FLock);
      FHandshakeLines.push_back(First);
    }
    bool Admitted = FPassword.empty() ? First == "run" : false;
    if (First == "runauth") {
      const std::string Password = Io->ReadLn();
      Admitted = !FPassword.empty() && Password == FPassword;
    }
    Tx.SetIOHandler(Io);
    Rx.SetIOHandler(Io);
    Tx.SetMaxPartSize(ReplyPartSize);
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
    WriteReplyStatus(Greeting, GreetingCode, this->Greeting);
    if (GreetingPayload)
      GreetingPayload(Greeting);
    // A message written whole, as one part of its own, outside the writer.
    int32_t OwnPacketId = 1000000;
    const auto WriteWhole = [&](const TMemoryStream &Envelope) {
      std::string Frame = "PTPH";
      const int32_t Id = OwnPacketId++, Index = 0, Size = static_cast<int32_t>(Envelope.Size());
      Frame.append(reinterpret_cast<const char *>(&Id), 4);
      Frame.append(reinterpret_cast<const char *>(&Index), 4);
      Frame.append(4, '\0');
      for (int32_t V : {Size, int32_t(1), int32_t(0), Size, int32_t(0)})
        Frame.append(reinterpret_cast<const char *>(&V), 4);
      Frame.append(Envelope.View());
      Io->Write(Frame);
    };
    // Pushes queued from now on are this connection's (counted before the
    // client can see the greeting).
    size_t PushesSent;
    {
      std::lock_guard<std::mutex> G(FLock);
      PushesSent = FPushes.size();
    }
    WriteWhole(Tx.PrepareStream(Greeting.GetStream(), fbdResult, -1));
    Io->FlushWriteBuffer();
    // Bytes of the message being read; writes of the reply being sent.
    int64_t MessageBytes = 0;
    int ReplyWrites = -1;
    Io->OnRead = [&] {
      ++MessageBytes;
      // Confirm parts as they complete, so that a cut can fall after some.
      Tx.SendConfirmations();
      if (auto Cut = Hit(cpRequestBytes, -1, MessageBytes))
        throw TCutNow{*Cut};
    };
    int32_t ReplyType = -1;
    Io->OnWrite = [&] {
      if (ReplyWrites >= 0 && ++ReplyWrites == 2)
        if (auto Cut = Hit(cpReplyPart, ReplyType))
          throw TCutNow{*Cut};
    };
    Rx.SetReadTimeout(50);
    while (!FStop) {
      Tx.SendConfirmations();
      Tx.ResendUnconfirmed();
      for (;;) {
        TPush P;
        {
          std::lock_guard<std::mutex> G(FLock);
          if (PushesSent >= FPushes.size())
            break;
          P = FPushes[PushesSent++];
        }
        Tx.SendStream(TMemoryStream(P.Body), P.DataType, P.RequestId);
      }
      int32_t Type = 0, Id = 0;
      auto Body = Rx.ReadMessage(Type, Id);
      if (!Body) {
        Tx.SendConfirmations();
        continue;
      }
      MessageBytes = 0;
      if (auto Cut = Hit(cpRequestRead, Type))
        throw TCutNow{*Cut};
      Tx.SendConfirmations();
      if (auto Cut = Hit(cpConfirmed, Type))
        throw TCutNow{*Cut};
      auto Reply = FHandler(Type, Id, *Body);
      if (auto Cut = Hit(cpHandled, Type))
        throw TCutNow{*Cut};
      if (Reply && Reply->Corrupt) {
        TMemoryStream Bad;
        for (int32_t V : {Reply->DataType, Id, int32_t(2)})
          Bad.Write(&V, 4);
        Bad.Write(std::string_view("this is no zlib stream"));
        WriteWhole(Bad);
      } else if (Reply) {
        ReplyType = Type;
        ReplyWrites = 0;
        Tx.SendStream(TMemoryStream(Reply->Body), Reply->DataType, Id);
        ReplyWrites = -1;
        if (auto Cut = Hit(cpReplied, Type))
          throw TCutNow{*Cut};
      }
    }
    Ending = "stopped";
    Io->Close();
  } catch (const TCutNow &Cut) {
    if (Cut.Mode == cmClose) {
      Ending = "closed";
      Io->Close();
    } else {
      Ending = "reset";
      // A reset, not an orderly end: no TLS close notice, RST on close.
      linger L{1, 0};
      ::setsockopt(Io->Inner().Fd(), SOL_SOCKET, SO_LINGER, &L, sizeof L);
    }
  } catch (const std::exception &E) {
    Ending = E.what();
  }
  Tx.SetIOHandler(nullptr);
  Rx.SetIOHandler(nullptr);
  Io.reset();
  std::lock_guard<std::mutex> G(FLock);
  FEndings.push_back(Ending);
}

} // namespace zel::testing
