// TFBClientComponent: the client's end of a bridge connection.
//
// Design. The component owns an engine (TFBReadWriteController) with three
// threads beside the caller's:
//   read thread   reads messages, hands replies to the waiting requests by
//                 request id and every other message to the main thread;
//   write thread  sends confirmations and resends, then the queued requests
//                 in order once the connection stage allows each;
//   timer thread  retries a lost connection every ReconnectInterval.
// The caller's thread (normally the main thread) connects, queues a request
// and waits for its reply, processing the main thread's posted work every
// 50 ms. The TLS connection is owned by the engine; the read thread reads
// it and the write thread writes it (TFBTLSIOHandler locks its SSL object).
// Connection-state changes (lost, closed, restored) are made under the
// engine lock by the thread that sees them; only the notifications (status,
// log, progress, server messages) go to the main thread through the sync
// manager. So a handler that waits for a reply inside a hand-over still sees
// its request answered, resent or failed.
//
// Lost connection: requests not wholly delivered go out again after the
// reconnection; one whose every part the service confirmed but whose reply
// was lost fails with code 30 (its result is unknown), so that no request
// runs twice. An orderly close, SetActive(false) and the program's end fail
// every waiting request with code 30.
#pragma once

#include "protocol/Arch.h"
#include "protocol/InOutManager.h"
#include "protocol/Logger.h"
#include "protocol/MainThread.h"
#include "protocol/SSLSupportComponent.h"
#include "protocol/SyncManager.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zel::protocol {

class TFBReadWriteController;

// Connection states of the engine.
enum TFBConnectionState : uint8_t { csDisconnected = 0, csConnected = 1, csLost = 2 };
// Connection stages: requests go out when their minimum stage is reached.
inline constexpr int StageNone = 0;
inline constexpr int StageSetup = 1;    // the session is being set up
inline constexpr int StageSession = 10; // batches may go out

inline constexpr const char *ForceDisconnectText = "Force disconnect.";
inline constexpr const char *ResultUnknownText =
    "Connection lost after the request was delivered: its result is unknown.";

// A progress record: direction 0 compress, 1 decompress, 2 send, 3
// receive; phase 0 start, 1 progress, 2 end.
struct TFBWorkItem {
  uint8_t Direction = 0;
  uint8_t Phase = 2;
  int64_t Total = 0;
  int64_t Position = 0;
  int64_t Rate = 0; // KB/s
};

// Writes the text handshake on Io ("run", or "runauth" and the password
// when Password is set) and reads the status and message lines with a
// 5000 ms time-out. Throws EFBConnectInitException with the message line
// when the status is not "ok" (after answering with an empty line and
// closing Io), EFBSocketError when the connection fails.
void ClientHandshake(TFBIOHandler &Io, const std::string &Password);

// Settings are set on the owner's thread while the component is inactive.
// SetActive, SendRequest and Terminate run on any thread but are meant for
// the owner's (main) thread; the virtual Do* operations are called on the
// thread named at each.
class TFBClientComponent : public TFBSSLSupportComponent {
public:
  explicit TFBClientComponent(TFBMainThread &MainThread);
  // Ends the threads and fails every waiting request with code 30
  // "Force disconnect.". A derived class calls Shutdown in its own
  // destructor first.
  ~TFBClientComponent() override;
  TFBClientComponent(const TFBClientComponent &) = delete;
  TFBClientComponent &operator=(const TFBClientComponent &) = delete;

  std::string Host;
  int Port = 0;
  int ConnectTimeout = 2000;     // ms; also the keep-alive probe interval
  int KeepAliveInterval = 15000; // ms idle before keep-alive probes
  int ReconnectTimes = 20;
  int ReconnectInterval = 10000; // ms
  int32_t MaxPartSize = 65536;   // 0 sends whole messages
  int CompressionLevel = 2;      // 0..3
  std::string AuthenticationPassword;
  // Where the fingerprints of services' certificates are pinned when no
  // RootCertFile is set; empty keeps the pins in memory for the
  // component's life.
  std::string FingerprintFile;

  // True: connects to Host:Port when disconnected (TLS, certificate check,
  // handshake, first message, ReadInitPacket, keep-alive). Failures raise
  // (EFBSocketError, EFBTLSError, EFBConnectInitException, EFBException
  // from the first message or ReadInitPacket) and leave the component
  // disconnected. False: closes the connection (also a lost one that is
  // being restored) and fails every waiting request with code 30
  // "Force disconnect.".
  void SetActive(bool Value);
  // True while connected or while a lost connection is being restored.
  bool GetActive() const;
  TFBConnectionState State() const;
  int Stage() const;
  // Number of the last reconnection attempt (1 at a loss).
  int Attempt() const;

  // Queues Body as one message of DataType and waits for the reply of
  // ReplyType; the write thread sends it once the stage reaches MinStage.
  // Returns the reply rewound to its start (the caller owns it). Raises
  // EFBException code 29 "Not connected" when inactive; code 30 when the
  // connection closes (text "Force disconnect."), when it is lost after the
  // request was delivered (ResultUnknownText) or when the program ends
  // (empty text); code 37 "Error while waiting for response" when the wait
  // itself fails; code 1 "Server returned empty packet" for an empty reply
  // and "Invalid stream format (tag)" for a reply of another type; code 1
  // "Error while packet decompressing." for a reply that does not inflate.
  std::unique_ptr<TArch> SendRequest(const TArch &Body, int32_t DataType, int32_t ReplyType,
                                     int MinStage);

  // The program is ending: every wait raises code 30 with an empty message.
  void Terminate();
  // Ends threads and connection (what the destructor does); idempotent.
  void Shutdown();
  // The owner's answer to DoRestoreConnectionAbortive: true starts a new
  // round of attempts, counted from 1.
  void RestoreConnectionAnswer(bool Continue);

  TFBMainThread &MainThread() const { return FMainThread; }
  TFBSyncManager &SyncManager() { return FSync; }

protected:
  friend class TFBReadWriteController;

  // The first message after its head, on the connecting thread (the
  // caller of SetActive, or the timer thread during a restore). Requests it
  // sends go out at stage 1. Throwing makes the attempt fail.
  virtual void ReadInitPacket(TArch &First) = 0;
  // Any thread.
  virtual void DoStatus(TFBStatusCode Code, const std::string &Text) = 0;
  virtual void Log(TFBLogEntry Entry) = 0;
  // The thread that saw the change, after it was made (not under a lock).
  virtual void DoLostConnection();
  virtual void DoTryRestoreConnection(int Attempt, int Attempts);
  virtual void DoRestoreConnection();
  virtual void DoConnect();
  virtual void DoDisconnect();
  virtual void DoReconnectionImpossible() = 0;
  // Attempts ran out (timer thread); the owner answers through
  // RestoreConnectionAnswer, from any thread, whenever it has asked.
  virtual void DoRestoreConnectionAbortive() = 0;
  // The waiting thread, once per request after it was sent.
  virtual void DoWaitForResult();
  // The caller's thread around every request.
  virtual void BeginPacketProcess() = 0;
  virtual void EndPacketProcess() = 0;
  // A message no request waits for (read thread; the owner takes it over).
  virtual void ProcessServerMessage(std::unique_ptr<TArch> Message, int32_t DataType) = 0;
  // Progress of a transfer (the transferring thread).
  virtual void DoWork(const TFBWorkItem &Item) = 0;

private:
  TFBMainThread &FMainThread;
  TFBSyncManager FSync;
  std::unique_ptr<TFBReadWriteController> FEngine;
};

} // namespace zel::protocol
