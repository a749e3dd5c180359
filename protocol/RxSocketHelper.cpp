#include "protocol/RxSocketHelper.h"

#include <algorithm>
#include <cstring>

namespace zel::protocol {

namespace {

int32_t GetInt32(const unsigned char *P) {
  int32_t V;
  std::memcpy(&V, P, 4);
  return V;
}

[[noreturn]] void BadPart(const std::string &Text) { throw ESHInvalidPacketPart(Text); }

} // namespace

EFBDecompressError::EFBDecompressError(int32_t DataType, int32_t RequestId, std::string Reason)
    : EFBException(fbeInvalidStream, "Error while packet decompressing."), FDataType(DataType),
      FRequestId(RequestId), FReason(std::move(Reason)) {}

TFBRxSocketHelper::TFBRxSocketHelper(TFBTxConfirmSocketHelper *Writer) : FWriter(Writer) {}

bool TFBRxSocketHelper::Connected() {
  if (FWriter)
    return FWriter->Connected();
  return TFBCustomSocketHelper::Connected();
}

void TFBRxSocketHelper::Clear() {
  TFBCustomSocketHelper::Clear();
  ForgetCompletedIds();
}

void TFBRxSocketHelper::ForgetCompletedIds() {
  std::lock_guard<std::mutex> G(FCompletedLock);
  FCompleted.clear();
}

bool TFBRxSocketHelper::IsCompleted(int32_t PacketId) {
  std::lock_guard<std::mutex> G(FCompletedLock);
  return std::find(FCompleted.begin(), FCompleted.end(), PacketId) != FCompleted.end();
}

void TFBRxSocketHelper::AddCompleted(int32_t PacketId) {
  std::lock_guard<std::mutex> G(FCompletedLock);
  FCompleted.push_back(PacketId);
  while (FCompleted.size() > CompletedIdsKept)
    FCompleted.pop_front();
}

size_t TFBRxSocketHelper::IncompleteCount() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  return FPackets.size();
}

void TFBRxSocketHelper::ReadAndDrop(TFBIOHandler &Io, int64_t Count) {
  char Sink[PartChunkSize];
  while (Count > 0) {
    const int64_t N = std::min<int64_t>(Count, PartChunkSize);
    Io.ReadBytes(Sink, N, false, [this] { return Terminated(); });
    Count -= N;
  }
}

std::unique_ptr<TMemoryStream> TFBRxSocketHelper::ReadPacket() {
  const auto Aborted = [this] { return Terminated(); };
  while (!Terminated()) {
    std::shared_ptr<TFBIOHandler> IoRef = IOHandler();
    if (!IoRef)
      throw EFBSocketError("Not connected.");
    TFBIOHandler &Io = *IoRef;
    Io.SetReadTimeout(FReadTimeout);

    unsigned char H[FrameHeaderSize];
    Io.ReadBytes(H, FrameHeaderSize, true, Aborted); // the only read that may time out
    if (std::memcmp(H, FrameTag, 4) != 0)
      throw ESHInvalidPacket("Socket read: Invalid header Tag.");
    const int Kind = H[12];
    if (Kind != FrameKindData && Kind != FrameKindConfirm)
      throw ESHInvalidPacket("Socket read: Invalid header PacketKind.");
    const int32_t PacketId = GetInt32(H + 4);
    const int32_t PartIndex = GetInt32(H + 8);
    if (PartIndex < 0)
      throw ESHInvalidPacket("Socket read: Invalid header PartIndex (PartIndex < 0).");

    if (Kind == FrameKindConfirm) {
      if (FWriter)
        FWriter->QueueReceived({PacketId, PartIndex});
      continue;
    }

    unsigned char P[PartHeaderSize];
    Io.ReadBytes(P, PartHeaderSize, false, Aborted);
    const int64_t ArchSize = GetInt32(P);
    const int64_t PartCount = GetInt32(P + 4);
    const int64_t PartOffset = GetInt32(P + 8);
    const int64_t PartSize = GetInt32(P + 12);
    const int32_t MaxPart = GetInt32(P + 16);
    if (ArchSize < 0)
      BadPart("Socket read: Invalid ArchSize value in header part (ArchSize < 0).");
    if (ArchSize > MaxMessageSize())
      BadPart("Socket read: Invalid ArchSize value in header part (ArchSize > " +
              std::to_string(MaxMessageSize()) + ").");
    if (PartOffset < 0 || PartSize < 0)
      BadPart("Socket read: Invalid data in header part (PartOffset < 0 or PartSize < 0).");
    if (PartOffset + PartSize > ArchSize)
      BadPart("Socket read: Invalid data in header part (PartOffset + PartSize > ArchSize).");
    if (MaxPart < 0)
      BadPart("Socket read: Invalid MaxPartSize value in header part (MaxPartSize < 0).");
    if (MaxPart > 0 && PartSize > MaxPart)
      BadPart("Socket read: Invalid Size value in header part (PartSize > MaxPartSize).");
    // The floor keeps a peer from making us hold a part table per few bytes.
    if (MaxPart > 0 && MaxPart < MinPartSize)
      BadPart("Socket read: Invalid MaxPartSize value in header part (MaxPartSize < " +
              std::to_string(MinPartSize) + ").");
    // Every writer cuts by its max part size, so the count follows from it.
    const int64_t ExpectedCount =
        MaxPart > 0 ? std::max<int64_t>(1, (ArchSize + MaxPart - 1) / MaxPart) : 1;
    if (PartCount != ExpectedCount)
      BadPart("Socket read: Invalid PartCount value in header part.");
    if (PartIndex >= PartCount)
      BadPart("Socket read: Invalid part index (PartIndex >= PartCount).");
    FPeerMaxPartSize = MaxPart;

    if (IsCompleted(PacketId)) {
      // A resend of a message already delivered: read it past and confirm
      // again so that the sender lets go of it.
      ReadAndDrop(Io, PartSize);
      if (FWriter)
        FWriter->QueueConfirmation({PacketId, PartIndex});
      continue;
    }

    std::shared_ptr<TFBPacketInfo> Packet;
    {
      std::lock_guard<std::recursive_mutex> G(FLock);
      auto It = FPackets.find(PacketId);
      if (It == FPackets.end()) {
        // Nothing is reserved for the announced size: a header alone must
        // not make us hold its ArchSize (fault: 36 bytes took 256 MiB).
        Packet = std::make_shared<TFBPacketInfo>();
        Packet->PacketId = PacketId;
        Packet->DeclaredSize = ArchSize;
        Packet->DeclaredParts = PartCount;
        FPackets[PacketId] = Packet;
        ProgressStart(3, PacketId, ArchSize);
      } else {
        Packet = It->second;
        if (Packet->DeclaredSize != ArchSize || Packet->DeclaredParts != PartCount)
          BadPart("Socket read: Part header does not match its message (ArchSize or PartCount).");
      }
    }
    // Bytes in order go straight to the message; a part ahead of a gap
    // waits aside until the gap is filled or the message completes.
    const int64_t Start = Packet->Data.Size();
    const bool InOrder = PartOffset == Start;
    std::string Aside;
    try {
      for (int64_t Done = 0; Done < PartSize; Done += PartChunkSize) {
        const int64_t N = std::min<int64_t>(PartChunkSize, PartSize - Done);
        char *Dest;
        if (InOrder) {
          Packet->Data.SetSize(Start + Done + N);
          Dest = Packet->Data.Data() + Start + Done;
        } else {
          Aside.resize(static_cast<size_t>(Done + N));
          Dest = Aside.data() + Done;
        }
        Io.ReadBytes(Dest, N, false, Aborted);
        Packet->Received += N;
        std::lock_guard<std::recursive_mutex> G(FLock);
        ProgressStep(PacketId, std::min(Packet->Received, ArchSize));
      }
    } catch (...) {
      Packet->Data.SetSize(Start); // a part cut short leaves nothing behind
      throw;
    }
    // Confirmed only now that its bytes are in.
    if (FWriter)
      FWriter->QueueConfirmation({PacketId, PartIndex});
    std::lock_guard<std::recursive_mutex> G(FLock);
    if (!InOrder && PartSize > 0)
      Packet->Ahead[PartOffset] = std::move(Aside);
    // Parts waiting aside that now join the bytes in order.
    for (auto A = Packet->Ahead.begin();
         A != Packet->Ahead.end() && A->first <= Packet->Data.Size(); A = Packet->Ahead.erase(A)) {
      const int64_t Have = Packet->Data.Size();
      const int64_t End = A->first + static_cast<int64_t>(A->second.size());
      if (End > Have) {
        Packet->Data.SetSize(End);
        std::memcpy(Packet->Data.Data() + Have, A->second.data() + (Have - A->first),
                    static_cast<size_t>(End - Have));
      }
    }
    Packet->PartsIn.insert(PartIndex);
    Packet->LastTime = Now();
    if (static_cast<int64_t>(Packet->PartsIn.size()) == Packet->DeclaredParts) {
      ProgressEnd(PacketId);
      FPackets.erase(PacketId);
      // Every part in but a gap left: the sizes lied (fault: a bodiless part
      // once completed a message of zeros of the announced size).
      if (Packet->Data.Size() != Packet->DeclaredSize)
        BadPart("Socket read: Parts do not cover their message.");
      AddCompleted(PacketId);
      auto Out = std::make_unique<TMemoryStream>(std::move(Packet->Data));
      Out->SetPosition(0);
      return Out;
    }
  }
  return nullptr;
}

std::unique_ptr<TArch> TFBRxSocketHelper::ReadMessage(int32_t &DataType, int32_t &RequestId) {
  if (Terminated())
    return nullptr;
  std::unique_ptr<TMemoryStream> Message;
  try {
    Message = ReadPacket();
  } catch (const EFBReadTimeout &) {
    return nullptr;
  }
  if (!Message)
    return nullptr;
  TArch Envelope(*Message);
  DataType = Envelope.ReadInteger() & 0xFF;
  RequestId = Envelope.ReadInteger();
  SetCompressionLevel(Envelope.ReadInteger());
  auto Body = std::make_unique<TArch>();
  if (Message->Remaining() > 0) {
    try {
      TFBDecompressZipProgress Unzip(*Message, FOnProgress, MaxInflatedSize(), FClock);
      Unzip.Decompress(Body->GetStream());
    } catch (const EZLibError &E) {
      throw EFBDecompressError(DataType, RequestId, E.what());
    }
  }
  if (Body->GetStream().Size() == 0)
    return nullptr;
  Body->GetStream().SetPosition(0);
  return Body;
}

} // namespace zel::protocol
