// Framing of bridge messages: every message is cut into parts, each sent in
// a frame with a 16-byte header ("PTPH", packet id, part index, kind); the
// receiver confirms each data part with a bodiless frame, the sender keeps a
// message until every part is confirmed and rewrites the first unconfirmed
// part after the resend time-out, and the receiver drops the parts of
// messages it has already completed. All of it is per connection.
//
// Threads: a reader (TFBRxSocketHelper) runs on one thread, its linked
// writer (TFBTxSocketHelper) on another, or both on one connection thread.
// The reader hands confirmations to the writer through the writer's two
// locked queues; nothing else is shared between them.
#pragma once

#include "protocol/Clock.h"
#include "protocol/Compression.h"
#include "protocol/IOHandler.h"
#include "protocol/MemoryStream.h"
#include "protocol/ProtocolTypes.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zel::protocol {

inline constexpr char FrameTag[4] = {'P', 'T', 'P', 'H'};
inline constexpr int FrameHeaderSize = 16;
inline constexpr int PartHeaderSize = 20;
inline constexpr int FrameKindData = 0;
inline constexpr int FrameKindConfirm = 1;
// Bytes per single copy while writing or reading a part.
inline constexpr int PartChunkSize = 8196;
inline constexpr int32_t DefaultMaxPartSize = 65536;
// The smallest positive part size used, whatever a setting or a peer asks.
inline constexpr int32_t MinPartSize = 1024;
inline constexpr int DefaultResendTimeoutMs = 4000;
// Largest message accepted or sent by default (256 MiB).
inline constexpr int64_t DefaultMaxMessageSize = int64_t(256) << 20;
// Completed packet ids remembered for duplicate suppression.
inline constexpr size_t CompletedIdsKept = 99;

// Framing errors; the caller treats each as a broken connection.
class ESHException : public Exception {
public:
  using Exception::Exception;
  const char *ClassName() const override { return "ESHException"; }
};
// A bad frame header.
class ESHInvalidPacket : public ESHException {
public:
  using ESHException::ESHException;
  const char *ClassName() const override { return "ESHInvalidPacket"; }
};
// A bad part header.
class ESHInvalidPacketPart : public ESHException {
public:
  using ESHException::ESHException;
  const char *ClassName() const override { return "ESHInvalidPacketPart"; }
};

// One message in progress, outgoing or incoming. Owned by its helper;
// guarded by the helper's lock.
struct TFBPacketInfo {
  struct TPart {
    int64_t Offset = 0;
    int64_t Size = 0;
    bool Done = false;
  };
  int32_t PacketId = 0;
  TMemoryStream Data;
  std::vector<TPart> Parts;
  int32_t MaxPartSize = 0; // the size the message was cut with (outgoing)
  bool Sent = false;
  int64_t LastTime = 0; // tick of the last write or receipt
  int64_t Received = 0; // bytes of data read so far (incoming)
  // Incoming only: the size and part count the headers announced, the
  // indexes whose bytes are in, and parts that came before the bytes in
  // front of them (by offset). Data holds only the bytes in order so far,
  // so memory follows what arrived, never what a header claims.
  int64_t DeclaredSize = 0;
  int64_t DeclaredParts = 0;
  std::set<int32_t> PartsIn;
  std::map<int64_t, std::string> Ahead;

  bool AllDone() const;
};

// A confirmed or to-be-confirmed part.
struct TFBConfirmItem {
  int32_t PacketId = 0;
  int32_t PartIndex = 0;
  bool operator==(const TFBConfirmItem &) const = default;
};

// A locked first-in-first-out queue of confirmations; safe from any thread.
class TFBConfirmArray {
public:
  void Push(TFBConfirmItem Item);
  // Takes everything queued, oldest first.
  std::vector<TFBConfirmItem> TakeAll();
  size_t Count();
  void Clear();

private:
  std::mutex FLock;
  // guarded by FLock
  std::deque<TFBConfirmItem> FItems;
};

// The common base of reader and writer: the bound connection, the lock,
// the messages in progress, progress reporting, the compression level and
// the terminated flag. Thread rule: see the file comment; Terminate and
// Connected are safe from any thread.
class TFBCustomSocketHelper {
public:
  TFBCustomSocketHelper();
  TFBCustomSocketHelper(const TFBCustomSocketHelper &) = delete;
  TFBCustomSocketHelper &operator=(const TFBCustomSocketHelper &) = delete;
  virtual ~TFBCustomSocketHelper();

  // Binds the connection (nullptr unbinds); the helper shares its ownership.
  virtual void SetIOHandler(std::shared_ptr<TFBIOHandler> Handler);
  std::shared_ptr<TFBIOHandler> IOHandler();
  // Frees every message in progress.
  virtual void Clear();
  virtual bool Connected();
  virtual void Lock() { FLock.lock(); }
  virtual void Unlock() { FLock.unlock(); }

  // Reads then return nothing and sends do nothing.
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // Level 0..3 of outgoing bodies; remembered level of incoming ones.
  int CompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(int Level) { FCompressionLevel = CompressionLevelFromWire(Level); }

  void SetOnProgress(TFBProgressEvent Handler) { FOnProgress = std::move(Handler); }
  // Replaces the millisecond clock (tests).
  void SetClock(TFBClock Clock) { FClock = std::move(Clock); }

  // Largest message accepted (reader) or sent (writer); inflated bodies are
  // capped by MaxInflatedSize. Defaults 256 MiB each.
  // (The wire holds sizes in 32 bits: larger values are taken as INT32_MAX.)
  void SetMaxMessageSize(int64_t Bytes) {
    FMaxMessageSize = Bytes < 0 ? 0 : (Bytes > INT32_MAX ? INT32_MAX : Bytes);
  }
  int64_t MaxMessageSize() const { return FMaxMessageSize; }
  void SetMaxInflatedSize(int64_t Bytes) { FMaxInflatedSize = Bytes; }
  int64_t MaxInflatedSize() const { return FMaxInflatedSize; }

protected:
  int64_t Now() const { return FClock(); }
  // Starts progress reporting for PacketId unless another is being reported
  // or Size is 16 bytes or less.
  void ProgressStart(int Direction, int32_t PacketId, int64_t Size);
  void ProgressStep(int32_t PacketId, int64_t Done);
  void ProgressEnd(int32_t PacketId);

  std::recursive_mutex FLock;
  // guarded by FLock
  std::shared_ptr<TFBIOHandler> FIOHandler;
  std::map<int32_t, std::shared_ptr<TFBPacketInfo>> FPackets;
  int32_t FProgressId = -1;
  std::unique_ptr<TFBProgressReporter> FProgress;

  std::atomic<bool> FTerminated{false};
  std::atomic<int> FCompressionLevel{zcDefault};
  TFBProgressEvent FOnProgress;
  TFBClock FClock;
  std::atomic<int64_t> FMaxMessageSize{DefaultMaxMessageSize};
  std::atomic<int64_t> FMaxInflatedSize{DefaultMaxInflatedSize};
};

// The writer base: the two confirmation queues.
class TFBTxConfirmSocketHelper : public TFBCustomSocketHelper {
public:
  // Confirmations to write to the peer (filled by the linked reader).
  TFBConfirmArray &ConfirmsToSend() { return FToSend; }
  // Confirmations the peer sent (filled by the linked reader).
  TFBConfirmArray &ConfirmsReceived() { return FReceived; }
  // Queues a confirmation to send and fires OnConfirmQueued.
  void QueueConfirmation(TFBConfirmItem Item);
  void QueueReceived(TFBConfirmItem Item) { FReceived.Push(Item); }
  // Also empties both queues.
  void Clear() override;

  // Fired on the reader's thread whenever a confirmation is queued (the
  // write thread wakes itself with it). Set before the threads start.
  std::function<void()> OnConfirmQueued;

private:
  TFBConfirmArray FToSend;
  TFBConfirmArray FReceived;
};

} // namespace zel::protocol
