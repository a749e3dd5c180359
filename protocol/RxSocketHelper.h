// TFBRxSocketHelper: the reader of one connection (frames, reassembly,
// duplicate suppression, envelope). See SocketHelper.h.
#pragma once

#include "protocol/Arch.h"
#include "protocol/SocketHelper.h"
#include "protocol/TxSocketHelper.h"

#include <deque>
#include <memory>

namespace zel::protocol {

// A message whose body could not be decompressed. It carries the request
// id and data type of its envelope so that the request it answers can be
// failed. Code 1 "Error while packet decompressing.".
class EFBDecompressError : public EFBException {
public:
  EFBDecompressError(int32_t DataType, int32_t RequestId, std::string Reason);
  const char *ClassName() const override { return "EFBDecompressError"; }
  int32_t DataType() const { return FDataType; }
  int32_t RequestId() const { return FRequestId; }
  // zlib's side of the story (damaged data, size cap).
  const std::string &Reason() const { return FReason; }

private:
  int32_t FDataType;
  int32_t FRequestId;
  std::string FReason;
};

// Thread rule: one reading thread; Clear and ForgetCompletedIds from the
// owner (the completed ids have their own lock).
class TFBRxSocketHelper : public TFBCustomSocketHelper {
public:
  // Writer is where confirmations go; it must outlive the reader.
  explicit TFBRxSocketHelper(TFBTxConfirmSocketHelper *Writer = nullptr);

  void SetWriter(TFBTxConfirmSocketHelper *Writer) { FWriter = Writer; }
  // Time-out for the start of each frame, ms; 0 waits without limit.
  void SetReadTimeout(int Ms) { FReadTimeout = Ms; }
  int ReadTimeout() const { return FReadTimeout; }

  // Reads frames until a message completes and returns its bytes, or
  // nullptr when terminated. Throws EFBReadTimeout when no frame started
  // within the time-out (parts already in are kept), ESHInvalidPacket or
  // ESHInvalidPacketPart for a bad header (the connection must then be
  // treated as lost), and EFBSocketError for connection failures.
  std::unique_ptr<TMemoryStream> ReadPacket();
  // One whole message: its body as an owned archive rewound to its start,
  // with its data type (low byte) and request id; nullptr when terminated,
  // after a read time-out or for an empty body. Throws EFBDecompressError
  // for a body that does not decompress (or inflates past the cap), a
  // general Exception "Invalid stream size." for a message shorter than its
  // envelope, and what ReadPacket throws.
  std::unique_ptr<TArch> ReadMessage(int32_t &DataType, int32_t &RequestId);

  // The max part size of the peer's last part header (0 or at least
  // MinPartSize: a smaller one is refused as an invalid part header).
  int32_t PeerMaxPartSize() const { return FPeerMaxPartSize; }

  // Also forgets the completed ids.
  void Clear() override;
  // Forgets the completed ids (a new session starts).
  void ForgetCompletedIds();
  bool Connected() override;
  size_t IncompleteCount();

private:
  bool IsCompleted(int32_t PacketId);
  void AddCompleted(int32_t PacketId);
  void ReadAndDrop(TFBIOHandler &Io, int64_t Count);

  TFBTxConfirmSocketHelper *FWriter;
  std::atomic<int> FReadTimeout{0};
  std::atomic<int32_t> FPeerMaxPartSize{0};
  std::mutex FCompletedLock;
  // guarded by FCompletedLock
  std::deque<int32_t> FCompleted;
};

} // namespace zel::protocol
