// TFBTxSocketHelper: the writer of one connection (envelope, parts,
// confirmations, resend). See SocketHelper.h for the framing and threads.
#pragma once

#include "protocol/Arch.h"
#include "protocol/SocketHelper.h"

namespace zel::protocol {

// Thread rule: one writing thread (the write thread, or the connection
// thread); Clear from the owner while that thread is idle; the queues of
// the base from any thread.
class TFBTxSocketHelper : public TFBTxConfirmSocketHelper {
public:
  // The first message gets IdBase + 1 (the client uses 10000, the service 0).
  explicit TFBTxSocketHelper(int32_t IdBase = 0);

  // The envelope of Body: data type, request id and this writer's level as
  // integers, then Body from its start to its end as one zlib stream.
  TMemoryStream PrepareStream(const TMemoryStream &Body, int32_t DataType, int32_t RequestId);
  // Envelopes Body, registers it under the next packet id and writes all its
  // parts. Returns the enveloped size, 0 when terminated or not connected.
  // Throws EFBException code 1 when the enveloped message is larger than
  // MaxMessageSize; connection failures (EFBSocketError) propagate.
  int64_t SendStream(const TMemoryStream &Body, int32_t DataType, int32_t RequestId);
  int64_t SendStream(const TArch &Body, int32_t DataType, int32_t RequestId) {
    return SendStream(Body.GetStream(), DataType, RequestId);
  }
  // The first 12 bytes of PrepareStream's envelope, for a caller that
  // deflates the body itself (TFBBodyDeflater at this writer's level).
  void WriteEnvelopeHead(TMemoryStream &Out, int32_t DataType, int32_t RequestId);
  // SendStream of an envelope that the caller made (head, then the zlib
  // stream of the body); the same results and failures.
  int64_t SendEnveloped(TMemoryStream Enveloped);

  // Writes every queued confirmation as a kind-1 frame (when connected).
  void SendConfirmations();
  // Marks received confirmations done; frees messages wholly confirmed.
  // Confirmations of unknown ids or parts are ignored.
  void ProcessReceivedConfirmations();
  // ProcessReceivedConfirmations, then for each message sent completely
  // whose last write is older than the resend time-out, rewrites its first
  // unconfirmed part (one part per message per call).
  void ResendUnconfirmed();

  // Part size of new messages: 0 sends whole messages; a negative value is
  // taken as 0 and a positive one below MinPartSize as MinPartSize.
  void SetMaxPartSize(int32_t Size);
  int32_t MaxPartSize() const { return FMaxPartSize; }
  void SetResendTimeout(int Ms) { FResendTimeout = Ms; }
  int ResendTimeout() const { return FResendTimeout; }

  // Messages not yet wholly confirmed.
  size_t PendingCount();
  int32_t LastPacketId() const { return FPacketId; }

  // Writes one data frame (header, part header, bytes) as one write.
  void WritePacketPart(TFBPacketInfo &Packet, size_t PartIndex);

private:
  void WriteFrameHeader(std::string &Out, int32_t PacketId, int32_t PartIndex, int Kind);
  std::atomic<int32_t> FMaxPartSize{DefaultMaxPartSize};
  std::atomic<int> FResendTimeout{DefaultResendTimeoutMs};
  std::atomic<int32_t> FPacketId;
};

} // namespace zel::protocol
