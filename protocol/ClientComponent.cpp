#include "protocol/ClientComponent.h"

#include "protocol/Clock.h"
#include "protocol/Logger.h"
#include "protocol/ReplyStatus.h"
#include "protocol/RxSocketHelper.h"
#include "protocol/SocketIOHandler.h"
#include "protocol/TLS.h"
#include "protocol/TxSocketHelper.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <system_error>
#include <thread>

namespace zel::protocol {

namespace {

constexpr int HandshakeTimeoutMs = 5000;
constexpr int FirstMessageTimeoutMs = 5000;
constexpr int ReadTurnMs = 250;  // the read thread's time-out per frame start
constexpr int WriteTurnMs = 250; // the write thread's longest sleep
constexpr int WaitStepMs = 50;
constexpr const char *SetupLostText = "Connection lost while the session was set up.";

// The writer of the client, which can tell whether a message could have
// reached the service whole.
class TClientTxHelper : public TFBTxSocketHelper {
public:
  TClientTxHelper() : TFBTxSocketHelper(10000) {}
  // Whether PacketId is still pending and some part of it was never wholly
  // written: only then can the service not have it all. A message written
  // whole but not yet confirmed may have arrived and run, its confirmations
  // lost with the connection (fault: such a batch was sent again and ran
  // twice).
  bool IsPending(int32_t PacketId) {
    std::lock_guard<std::recursive_mutex> G(FLock);
    const auto It = FPackets.find(PacketId);
    return It != FPackets.end() && !It->second->Sent;
  }
};

} // namespace

void ClientHandshake(TFBIOHandler &Io, const std::string &Password) {
  Io.SetReadTimeout(HandshakeTimeoutMs);
  Io.OpenWriteBuffer();
  if (Password.empty()) {
    Io.WriteLn("run");
  } else {
    Io.WriteLn("runauth");
    Io.WriteLn(Password);
  }
  Io.FlushWriteBuffer();
  const std::string Status = Io.ReadLn();
  const std::string Message = Io.ReadLn();
  Io.SetReadTimeout(0);
  if (Status != "ok") {
    try {
      Io.WriteLn("");
      Io.Close();
    } catch (...) {
    }
    throw EFBConnectInitException(Message);
  }
}

// The engine: connection, threads, requests, reconnection. See the header.
class TFBReadWriteController {
public:
  explicit TFBReadWriteController(TFBClientComponent &Owner);
  ~TFBReadWriteController() { Shutdown(); }

  void Connect(bool Restore);
  void Close();
  void Shutdown();
  std::unique_ptr<TArch> SendAndWait(const TArch &Body, int32_t DataType, int32_t ReplyType,
                                     int MinStage);
  void Terminate() { FTerminating = true; }
  void AbortiveAnswer(bool Continue);

  TFBConnectionState State() const {
    std::lock_guard<std::mutex> G(FLock);
    return FState;
  }
  int Stage() const {
    std::lock_guard<std::mutex> G(FLock);
    return FStage;
  }
  int Attempt() const {
    std::lock_guard<std::mutex> G(FLock);
    return FAttempt;
  }

private:
  void ReadLoop();
  void WriteLoop();
  void TimerLoop();
  void StartSession(const std::shared_ptr<TFBIOHandler> &Io, uint64_t Gen);
  void CheckCertificate(TFBTLSIOHandler &Io, const std::string &Peer);
  // A broken connection of generation Gen: lost (Orderly false) or closed
  // by the service (Orderly true).
  void ConnectionEnded(uint64_t Gen, bool Orderly);
  // Under FLock: closes the current connection, waits for a write in
  // progress, settles the sent requests (when Settle) and clears the helpers.
  void DetachLocked(bool Settle);
  bool SetupRunningLocked() const { return FSetupThread != std::thread::id(); }
  void Wake();
  void Progress(int Direction, int Phase, int64_t Count, int64_t Rate);
  std::string Peer() const { return FOwner.Host + ":" + std::to_string(FOwner.Port); }

  TFBClientComponent &FOwner;
  TClientTxHelper FTx;
  TFBRxSocketHelper FRx{&FTx};
  TFBInOutManager FManager;
  std::atomic<bool> FTerminating{false};

  mutable std::mutex FLock; // the engine lock
  // guarded by FLock
  std::condition_variable FCond;
  TFBConnectionState FState = csDisconnected;
  int FStage = StageNone;
  uint64_t FGeneration = 0; // one per connection; stale threads see theirs is gone
  bool FThreadsEnabled = false;
  std::shared_ptr<TFBIOHandler> FIo;
  int FAttempt = 1;
  bool FBusy = false;
  bool FTimerRunning = false;
  int64_t FTimerDue = 0;
  bool FGaveUp = false;         // the owner answered not to go on after the attempts ran out
  std::thread::id FSetupThread; // the thread setting up a session, if any
  bool FQuit = false;

  // The generation whose writes failed: a reset can then read as an end of
  // stream once the write has taken the socket's error, so such an end is a
  // loss, not an orderly close.
  std::atomic<uint64_t> FWriteFailedGen{0};
  // Whether the connection of Gen ended by a reset rather than the peer's
  // end of stream (a reset whose error another call took reads as an end).
  bool EndedByReset(uint64_t Gen);

  std::mutex FWakeLock;
  // guarded by FWakeLock
  std::condition_variable FWakeCond;
  bool FWakeFlag = false;

  std::mutex FPinLock;
  // guarded by FPinLock
  std::map<std::string, std::string> FMemoryPins;

  TFBWorkItem FOutWork, FInWork; // each touched by its transferring thread only
  std::thread FReader, FWriter, FTimer;
};

TFBReadWriteController::TFBReadWriteController(TFBClientComponent &Owner) : FOwner(Owner) {
  FTx.OnConfirmQueued = [this] { Wake(); };
  auto OnProgress = [this](int Direction, int Phase, int64_t Count, int64_t Rate) {
    Progress(Direction, Phase, Count, Rate);
  };
  FTx.SetOnProgress(OnProgress);
  FRx.SetOnProgress(OnProgress);
  FReader = std::thread([this] { ReadLoop(); });
  FWriter = std::thread([this] { WriteLoop(); });
  FTimer = std::thread([this] { TimerLoop(); });
}

void TFBReadWriteController::Progress(int Direction, int Phase, int64_t Count, int64_t Rate) {
  TFBWorkItem &W = (Direction == 0 || Direction == 2) ? FOutWork : FInWork;
  W.Direction = static_cast<uint8_t>(Direction);
  W.Phase = static_cast<uint8_t>(Phase);
  if (Phase == 0) {
    W.Total = Count;
    W.Position = 0;
    W.Rate = 0;
  } else if (Phase == 1) {
    W.Position = Count;
    W.Rate = Rate;
  }
  try {
    FOwner.DoWork(W);
  } catch (...) {
  }
}

void TFBReadWriteController::Wake() {
  {
    std::lock_guard<std::mutex> G(FWakeLock);
    FWakeFlag = true;
  }
  FWakeCond.notify_all();
}

void TFBReadWriteController::CheckCertificate(TFBTLSIOHandler &Io, const std::string &PeerName) {
  if (!FOwner.GetRootCertFilePath().empty())
    return; // verified against the CA file in the TLS handshake
  const std::string Fingerprint = Io.PeerFingerprint();
  std::lock_guard<std::mutex> G(FPinLock);
  if (!FOwner.FingerprintFile.empty()) {
    TFBFingerprintPins(FOwner.FingerprintFile).Check(PeerName, Fingerprint);
    return;
  }
  if (Fingerprint.empty())
    throw EFBTLSError("The server " + PeerName + " sent no certificate.");
  auto [It, First] = FMemoryPins.emplace(PeerName, Fingerprint);
  if (!First && It->second != Fingerprint)
    throw EFBTLSError("The certificate of the server " + PeerName +
                      " has changed since the first connection (expected " + It->second + ", got " +
                      Fingerprint + ").");
}

void TFBReadWriteController::Connect(bool Restore) {
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FQuit)
      throw EFBException(fbeConnectError, "Not connected");
    if (!Restore && FState != csDisconnected)
      return;
    FStage = StageSetup;
    FSetupThread = std::this_thread::get_id();
  }
  const std::string PeerName = Peer();
  std::shared_ptr<TFBIOHandler> Io;
  uint64_t Gen = 0;
  bool Announced = false; // DoConnect or DoRestoreConnection went out
  try {
    auto Tls = TFBTLSIOHandler::Connect(FOwner.Host, FOwner.Port, FOwner.ConnectTimeout,
                                        FOwner.CreateClientSSLHandler());
    CheckCertificate(*Tls, PeerName);
    Io = std::move(Tls);
    {
      std::lock_guard<std::mutex> G(FLock);
      if (FQuit || (Restore && FState != csLost))
        throw EFBSocketError("The connection was closed meanwhile.");
      FState = csConnected;
      Gen = ++FGeneration;
      FIo = Io;
      FThreadsEnabled = false;
    }
    Announced = true;
    if (Restore)
      FOwner.DoRestoreConnection();
    else
      FOwner.DoConnect();
    StartSession(Io, Gen);
    {
      std::lock_guard<std::mutex> G(FLock);
      if (Gen != FGeneration || FState != csConnected)
        throw EFBSocketError(SetupLostText);
      FStage = StageSession;
      FSetupThread = std::thread::id();
    }
    Wake();
  } catch (...) {
    bool Report = false;
    {
      std::lock_guard<std::mutex> G(FLock);
      FSetupThread = std::thread::id();
      if (Io && Gen == FGeneration && FState == csConnected)
        DetachLocked(true);
      else if (Io)
        Io->Close();
      if (Restore) {
        if (FState != csDisconnected)
          FState = csLost;
      } else if (FState != csDisconnected) {
        FState = csDisconnected;
        FStage = StageNone;
        FTimerRunning = false;
        FManager.FailAll(fbeForceDisconnect, ForceDisconnectText);
        Report = Announced;
      }
    }
    FCond.notify_all();
    if (Report)
      try {
        FOwner.DoDisconnect();
      } catch (...) {
      }
    throw;
  }
  if (!SetSocketKeepAlive(Io.get(), FOwner.KeepAliveInterval, FOwner.ConnectTimeout)) {
    const int Err = errno;
    FOwner.Log({.Kind = lkError,
                .Code = 99999,
                .Source = PeerName,
                .Message = "Cannot enable KeepAlive",
                .Details = "ErrorCode:" + std::to_string(Err)});
  }
}

void TFBReadWriteController::StartSession(const std::shared_ptr<TFBIOHandler> &Io, uint64_t Gen) {
  ClientHandshake(*Io, FOwner.AuthenticationPassword);
  FRx.ForgetCompletedIds();
  FTx.SetMaxPartSize(FOwner.MaxPartSize);
  FTx.SetIOHandler(Io);
  FRx.SetIOHandler(Io);
  FRx.SetReadTimeout(FirstMessageTimeoutMs);
  int32_t Type = 0, Id = 0;
  std::unique_ptr<TArch> First = FRx.ReadMessage(Type, Id);
  FRx.SetReadTimeout(ReadTurnMs);
  if (!First)
    throw EFBException(fbeInvalidStream, "Read empty initialization packet");
  CheckStreamTag(Type, {fbdResult});
  CheckReplyStatus(*First);
  {
    std::lock_guard<std::mutex> G(FLock);
    if (Gen != FGeneration)
      throw EFBSocketError(SetupLostText);
    FThreadsEnabled = true;
  }
  Wake();
  FOwner.ReadInitPacket(*First);
}

void TFBReadWriteController::DetachLocked(bool Settle) {
  ++FGeneration;
  FThreadsEnabled = false;
  if (FIo)
    FIo->Close(); // wakes a blocked read or write of the other threads
  FIo.reset();
  // A write in progress fails at once on the closed connection.
  while (FManager.AnyInFlight())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (Settle) {
    FTx.ProcessReceivedConfirmations();
    FManager.ResetSent([this](int32_t Id) { return FTx.IsPending(Id); }, ResultUnknownText,
                       SetupLostText);
  }
  FTx.SetIOHandler(nullptr);
  FRx.SetIOHandler(nullptr);
  FTx.Clear();
  FRx.Clear();
}

void TFBReadWriteController::ConnectionEnded(uint64_t Gen, bool Orderly) {
  bool Lost = false, Closed = false;
  {
    std::lock_guard<std::mutex> G(FLock);
    if (Gen != FGeneration || FState != csConnected)
      return;
    // During a session set-up the attempt fails and the set-up decides.
    if (Orderly && !SetupRunningLocked()) {
      DetachLocked(false);
      FState = csDisconnected;
      FStage = StageNone;
      FTimerRunning = false;
      FManager.FailAll(fbeForceDisconnect, ForceDisconnectText);
      Closed = true;
    } else {
      DetachLocked(true);
      FState = csLost;
      FStage = StageSetup;
      FGaveUp = false;
      if (!SetupRunningLocked()) {
        FAttempt = 1;
        FTimerRunning = true;
        FTimerDue = SystemTickMs() + FOwner.ReconnectInterval;
        Lost = true;
      }
    }
  }
  FCond.notify_all();
  try {
    if (Closed)
      FOwner.DoDisconnect();
    if (Lost)
      FOwner.DoLostConnection();
  } catch (...) {
  }
}

void TFBReadWriteController::Close() {
  TFBConnectionState Was;
  {
    std::lock_guard<std::mutex> G(FLock);
    Was = FState;
    if (Was == csDisconnected)
      return;
    if (FIo)
      DetachLocked(false);
    FState = csDisconnected;
    FStage = StageNone;
    FTimerRunning = false;
    FManager.FailAll(fbeForceDisconnect, ForceDisconnectText);
  }
  FCond.notify_all();
  try {
    if (Was == csConnected)
      FOwner.DoDisconnect();
    else
      FOwner.DoReconnectionImpossible();
  } catch (...) {
  }
}

void TFBReadWriteController::Shutdown() {
  FTerminating = true;
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FQuit && !FReader.joinable())
      return;
    FQuit = true;
    if (FIo)
      DetachLocked(false);
    FState = csDisconnected;
    FManager.FailAll(fbeForceDisconnect, ForceDisconnectText);
  }
  FRx.Terminate();
  FTx.Terminate();
  FCond.notify_all();
  Wake();
  for (std::thread *T : {&FReader, &FWriter, &FTimer})
    if (T->joinable())
      T->join();
}

void TFBReadWriteController::AbortiveAnswer(bool Continue) {
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FState != csLost)
      return;
    if (!Continue) {
      // Nothing will send them now: a caller must not wait for good.
      FGaveUp = true;
      FManager.FailAll(fbeForceDisconnect, ForceDisconnectText);
      return;
    }
    FGaveUp = false;
    FAttempt = 1;
    FTimerRunning = true;
    FTimerDue = SystemTickMs() + FOwner.ReconnectInterval;
  }
  FCond.notify_all();
}

std::unique_ptr<TArch> TFBReadWriteController::SendAndWait(const TArch &Body, int32_t DataType,
                                                           int32_t ReplyType, int MinStage) {
  auto Item = std::make_shared<TFBInOutItem>(TMemoryStream(Body.GetStream().View()), DataType,
                                             ReplyType, MinStage);
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FState == csDisconnected || (FState == csLost && FGaveUp))
      throw EFBException(fbeConnectError, "Not connected");
    Item->FailOnLoss = std::this_thread::get_id() == FSetupThread;
    FManager.AddRequest(Item);
  }
  Wake();
  struct TRemove {
    TFBInOutManager &M;
    const TFBInOutManager::TItem &I;
    ~TRemove() { M.Remove(I); }
  } Remove{FManager, Item};

  TFBMainThread &Main = FOwner.MainThread();
  const bool OnMain = Main.IsMainThread();
  bool WasSent = false, Reported = false;
  int64_t LastProcessed = SystemTickMs();
  for (;;) {
    if (FTerminating)
      throw EFBException(fbeForceDisconnect, "");
    bool Done;
    try {
      Done = Item->WaitDone(WaitStepMs);
    } catch (const std::system_error &) {
      throw EFBException(fbeWaitResultError, "Error while waiting for response");
    }
    if (Done)
      break;
    if (!Reported && !WasSent && FManager.IsSent(Item)) {
      WasSent = Reported = true;
      FOwner.DoWaitForResult();
    }
    if (OnMain && SystemTickMs() - LastProcessed >= WaitStepMs) {
      try {
        Main.ProcessMessages();
      } catch (...) {
        // a failing handler must not end the wait
      }
      LastProcessed = SystemTickMs();
    }
  }
  if (Item->ErrorCode != 0)
    throw EFBException(Item->ErrorCode, Item->ErrorText);
  if (!Item->Reply)
    throw EFBException(fbeInvalidStream, "Server returned empty packet");
  CheckStreamTag(Item->ReplyDataType, {Item->ReplyType});
  Item->Reply->GetStream().SetPosition(0);
  return std::move(Item->Reply);
}

bool TFBReadWriteController::EndedByReset(uint64_t Gen) {
  std::shared_ptr<TFBIOHandler> Io;
  {
    std::lock_guard<std::mutex> G(FLock);
    if (Gen != FGeneration)
      return false;
    Io = FIo;
  }
  auto *Socket = dynamic_cast<TFBSocketIOHandler *>(Io.get());
  if (!Socket)
    return false;
  tcp_info Info{};
  socklen_t Size = sizeof Info;
  if (::getsockopt(Socket->Fd(), IPPROTO_TCP, TCP_INFO, &Info, &Size) != 0)
    return false;
  // After the peer's FIN the socket waits in CLOSE_WAIT; a reset closes it.
  return Info.tcpi_state == TCP_CLOSE;
}

void TFBReadWriteController::ReadLoop() {
  for (;;) {
    uint64_t Gen;
    {
      std::unique_lock<std::mutex> G(FLock);
      if (FQuit)
        return;
      if (!FThreadsEnabled || FState != csConnected) {
        FCond.wait_for(G, std::chrono::milliseconds(20));
        continue;
      }
      Gen = FGeneration;
    }
    if (!FRx.Connected()) {
      ConnectionEnded(Gen, false);
      continue;
    }
    int32_t Type = 0, Id = 0;
    try {
      std::unique_ptr<TArch> Message = FRx.ReadMessage(Type, Id);
      if (!Message)
        continue;
      FOwner.Log(
          {.Kind = lkMessage,
           .Code = 100,
           .Source = Peer(),
           .Message = "Network read " + std::to_string(Message->GetStream().Size()) + " bytes",
           .Details = FormatStreamTag(*Message, Type, Id)});
      bool Delivered;
      {
        std::lock_guard<std::mutex> G(FLock);
        Delivered = FManager.DeliverResult(Id, Message, Type);
      }
      if (!Delivered)
        FOwner.ProcessServerMessage(std::move(Message), Type);
    } catch (const EFBDecompressError &E) {
      FOwner.Log({.Kind = lkError,
                  .Code = 99999,
                  .Source = Peer(),
                  .Message = "Read error",
                  .Details = std::string(E.what()) + " " + E.Reason()});
      FManager.FailRequest(E.RequestId(), E.Code(), E.what());
    } catch (const EFBConnClosedGracefully &) {
      ConnectionEnded(Gen, FWriteFailedGen != Gen && !EndedByReset(Gen));
    } catch (const ESHInvalidPacket &E) {
      FOwner.Log({.Kind = lkError,
                  .Code = 99999,
                  .Source = Peer(),
                  .Message = "Read invalid header",
                  .Details = E.what()});
      ConnectionEnded(Gen, false);
    } catch (const ESHInvalidPacketPart &E) {
      FOwner.Log({.Kind = lkError,
                  .Code = 99999,
                  .Source = Peer(),
                  .Message = "Read invalid part header",
                  .Details = E.what()});
      ConnectionEnded(Gen, false);
    } catch (const std::exception &E) {
      bool Quit;
      {
        std::lock_guard<std::mutex> G(FLock);
        Quit = FQuit;
      }
      if (!Quit)
        FOwner.Log({.Kind = lkError,
                    .Code = 99999,
                    .Source = Peer(),
                    .Message = "Read error",
                    .Details = E.what()});
      ConnectionEnded(Gen, false);
    }
  }
}

void TFBReadWriteController::WriteLoop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> W(FWakeLock);
      FWakeCond.wait_for(W, std::chrono::milliseconds(WriteTurnMs), [this] { return FWakeFlag; });
      FWakeFlag = false;
    }
    uint64_t Gen;
    {
      std::lock_guard<std::mutex> G(FLock);
      if (FQuit)
        return;
      if (!FThreadsEnabled || FState != csConnected)
        continue;
      Gen = FGeneration;
    }
    try {
      FTx.SendConfirmations();
      FTx.ResendUnconfirmed();
    } catch (...) {
      FWriteFailedGen = Gen;
      continue; // the read thread sees the broken connection
    }
    for (;;) {
      TFBInOutManager::TItem Item;
      {
        std::lock_guard<std::mutex> G(FLock);
        if (Gen != FGeneration || !FThreadsEnabled)
          break;
        Item = FManager.NextToSend(FStage);
      }
      if (!Item)
        break;
      FTx.SetCompressionLevel(FOwner.CompressionLevel);
      int64_t Written = 0;
      bool Failed = false;
      try {
        Written = FTx.SendStream(Item->Body, Item->DataType, Item->RequestId);
      } catch (const EFBException &E) {
        // too large to send: only this request fails
        FManager.EndSend(Item, false, 0);
        Item->Finish(nullptr, -1, E.Code(), E.what());
        continue;
      } catch (const std::exception &) {
        Failed = true;
        FWriteFailedGen = Gen;
      }
      // A message written whole counts as sent even when the connection
      // broke meanwhile: its confirmations decide whether it goes again.
      const bool Sent = !Failed && Written > 0;
      FManager.EndSend(Item, Sent, Sent ? FTx.LastPacketId() : 0);
      if (!Sent)
        break;
      TArch View(Item->Body);
      FOwner.Log({.Kind = lkMessage,
                  .Code = 101,
                  .Source = Peer(),
                  .Message = "Network write " + std::to_string(Written) + " bytes",
                  .Details = FormatStreamTag(View, Item->DataType, Item->RequestId)});
    }
  }
}

void TFBReadWriteController::TimerLoop() {
  std::unique_lock<std::mutex> G(FLock);
  while (!FQuit) {
    if (FState != csLost || !FTimerRunning || FBusy) {
      FCond.wait_for(G, std::chrono::milliseconds(200));
      continue;
    }
    const int64_t Now = SystemTickMs();
    if (Now < FTimerDue) {
      FCond.wait_for(G, std::chrono::milliseconds(std::min<int64_t>(FTimerDue - Now, 200)));
      continue;
    }
    FBusy = true;
    FTimerRunning = false;
    const int Attempt = FAttempt;
    const int Times = FOwner.ReconnectTimes;
    G.unlock();
    bool Ok = false;
    try {
      FOwner.DoTryRestoreConnection(Attempt, Times);
      Connect(true);
      Ok = true;
    } catch (const std::exception &E) {
      FOwner.Log({.Kind = lkError,
                  .Code = 99999,
                  .Source = Peer(),
                  .Message = "Restore connection failed",
                  .Details = E.what()});
    }
    G.lock();
    if (!Ok && FState == csLost && !FQuit) {
      ++FAttempt;
      const bool Ask = FAttempt > Times;
      if (!Ask) {
        FTimerRunning = true;
        FTimerDue = SystemTickMs() + FOwner.ReconnectInterval;
      }
      G.unlock();
      try {
        FOwner.DoLostConnection();
        if (Ask)
          FOwner.DoRestoreConnectionAbortive();
      } catch (...) {
      }
      G.lock();
    }
    FBusy = false;
  }
}

// --- TFBClientComponent ---

TFBClientComponent::TFBClientComponent(TFBMainThread &MainThread)
    : FMainThread(MainThread), FSync(MainThread),
      FEngine(std::make_unique<TFBReadWriteController>(*this)) {}

TFBClientComponent::~TFBClientComponent() { Shutdown(); }

void TFBClientComponent::Shutdown() {
  if (FEngine)
    FEngine->Shutdown();
}

void TFBClientComponent::SetActive(bool Value) {
  if (Value)
    FEngine->Connect(false);
  else
    FEngine->Close();
}

bool TFBClientComponent::GetActive() const { return FEngine->State() != csDisconnected; }
TFBConnectionState TFBClientComponent::State() const { return FEngine->State(); }
int TFBClientComponent::Stage() const { return FEngine->Stage(); }
int TFBClientComponent::Attempt() const { return FEngine->Attempt(); }
void TFBClientComponent::Terminate() { FEngine->Terminate(); }
void TFBClientComponent::RestoreConnectionAnswer(bool Continue) {
  FEngine->AbortiveAnswer(Continue);
}

std::unique_ptr<TArch> TFBClientComponent::SendRequest(const TArch &Body, int32_t DataType,
                                                       int32_t ReplyType, int MinStage) {
  if (!GetActive())
    throw EFBException(fbeConnectError, "Not connected");
  if (DataType == fbdCommand) {
    std::string Name;
    try {
      TMemoryStream Copy(Body.GetStream().View());
      Name = TArch(Copy).ReadString();
    } catch (...) {
    }
    DoStatus(fbsSendCommand, Name);
  } else if (DataType == fbdPacket) {
    DoStatus(fbsSendStream, "Size: " + std::to_string(Body.GetStream().Size()));
  }
  BeginPacketProcess();
  try {
    auto Reply = FEngine->SendAndWait(Body, DataType, ReplyType, MinStage);
    EndPacketProcess();
    return Reply;
  } catch (...) {
    EndPacketProcess();
    throw;
  }
}

void TFBClientComponent::DoLostConnection() { DoStatus(fbsLostConnection, "Lost connection"); }

void TFBClientComponent::DoTryRestoreConnection(int Attempt, int Attempts) {
  DoStatus(fbsTryRestoreConnection, "Try restore connection. Attempt " + std::to_string(Attempt) +
                                        " of " + std::to_string(Attempts));
}

void TFBClientComponent::DoRestoreConnection() {
  DoStatus(fbsRestoreConnection, "Restore connection");
}

void TFBClientComponent::DoConnect() {
  DoStatus(fbsConnect, "Connect - " + Host + ":" + std::to_string(Port));
}

void TFBClientComponent::DoDisconnect() { DoStatus(fbsDisconnect, "Disconnect"); }

void TFBClientComponent::DoWaitForResult() { DoStatus(fbsWaitForResult, "Waiting for result"); }

} // namespace zel::protocol
