#include "protocol/TxSocketHelper.h"

#include <algorithm>
#include <cstring>

namespace zel::protocol {

namespace {

void PutInt32(std::string &Out, int32_t Value) {
  char B[4];
  std::memcpy(B, &Value, 4);
  Out.append(B, 4);
}

} // namespace

TFBTxSocketHelper::TFBTxSocketHelper(int32_t IdBase) : FPacketId(IdBase) {}

void TFBTxSocketHelper::SetMaxPartSize(int32_t Size) {
  if (Size < 0)
    Size = 0;
  else if (Size > 0 && Size < MinPartSize)
    Size = MinPartSize;
  FMaxPartSize = Size;
}

TMemoryStream TFBTxSocketHelper::PrepareStream(const TMemoryStream &Body, int32_t DataType,
                                               int32_t RequestId) {
  TMemoryStream Out;
  WriteEnvelopeHead(Out, DataType, RequestId);
  const int32_t Level = CompressionLevel();
  TMemoryStream Source(Body.View());
  TFBCompressZipProgress Zip(Out, Level, FOnProgress, FClock);
  Zip.Compress(Source);
  Zip.Finish();
  return Out;
}

void TFBTxSocketHelper::WriteEnvelopeHead(TMemoryStream &Out, int32_t DataType, int32_t RequestId) {
  const int32_t Level = CompressionLevel();
  Out.Write(&DataType, 4);
  Out.Write(&RequestId, 4);
  Out.Write(&Level, 4);
}

void TFBTxSocketHelper::WriteFrameHeader(std::string &Out, int32_t PacketId, int32_t PartIndex,
                                         int Kind) {
  Out.append(FrameTag, 4);
  PutInt32(Out, PacketId);
  PutInt32(Out, PartIndex);
  Out.push_back(static_cast<char>(Kind));
  Out.append(3, '\0');
}

void TFBTxSocketHelper::WritePacketPart(TFBPacketInfo &Packet, size_t PartIndex) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  if (!FIOHandler)
    throw EFBSocketError("Not connected.");
  const auto &Part = Packet.Parts.at(PartIndex);
  std::string Head;
  WriteFrameHeader(Head, Packet.PacketId, static_cast<int32_t>(PartIndex), FrameKindData);
  PutInt32(Head, static_cast<int32_t>(Packet.Data.Size()));
  PutInt32(Head, static_cast<int32_t>(Packet.Parts.size()));
  PutInt32(Head, static_cast<int32_t>(Part.Offset));
  PutInt32(Head, static_cast<int32_t>(Part.Size));
  PutInt32(Head, Packet.MaxPartSize);
  TFBIOHandler &Io = *FIOHandler;
  Io.OpenWriteBuffer();
  try {
    Io.Write(Head);
    for (int64_t Done = 0; Done < Part.Size; Done += PartChunkSize) {
      const int64_t N = std::min<int64_t>(PartChunkSize, Part.Size - Done);
      Io.Write(std::string_view(Packet.Data.Data() + Part.Offset + Done, static_cast<size_t>(N)));
    }
    Io.FlushWriteBuffer();
  } catch (...) {
    Io.CancelWriteBuffer();
    throw;
  }
  Packet.LastTime = Now();
}

int64_t TFBTxSocketHelper::SendStream(const TMemoryStream &Body, int32_t DataType,
                                      int32_t RequestId) {
  if (Terminated() || !Connected())
    return 0;
  return SendEnveloped(PrepareStream(Body, DataType, RequestId));
}

int64_t TFBTxSocketHelper::SendEnveloped(TMemoryStream Enveloped) {
  if (Terminated() || !Connected())
    return 0;
  auto Packet = std::make_shared<TFBPacketInfo>();
  Packet->Data = std::move(Enveloped);
  const int64_t Size = Packet->Data.Size();
  if (Size > MaxMessageSize())
    throw EFBException(fbeInvalidStream, "Message of " + std::to_string(Size) +
                                             " bytes exceeds the limit of " +
                                             std::to_string(MaxMessageSize()) + " bytes.");
  const int32_t M = FMaxPartSize;
  Packet->MaxPartSize = M;
  const int64_t Count = M > 0 ? std::max<int64_t>(1, (Size + M - 1) / M) : 1;
  Packet->Parts.resize(static_cast<size_t>(Count));
  for (int64_t I = 0; I < Count; ++I) {
    auto &P = Packet->Parts[static_cast<size_t>(I)];
    P.Offset = M > 0 ? I * M : 0;
    P.Size = M > 0 ? std::min<int64_t>(M, Size - P.Offset) : Size;
  }
  int32_t Id;
  {
    std::lock_guard<std::recursive_mutex> G(FLock);
    // Wraps to 1 rather than overflowing; ids only need to differ from the
    // last hundred.
    Id = FPacketId == INT32_MAX ? 1 : FPacketId + 1;
    FPacketId = Id;
    Packet->PacketId = Id;
    FPackets[Id] = Packet;
    ProgressStart(2, Id, Size);
  }
  int64_t Longest = 0, Written = 0;
  try {
    for (size_t I = 0; I < Packet->Parts.size(); ++I) {
      const int64_t Begin = Now();
      WritePacketPart(*Packet, I);
      Longest = std::max(Longest, Now() - Begin);
      Written += Packet->Parts[I].Size;
      std::lock_guard<std::recursive_mutex> G(FLock);
      ProgressStep(Id, Written);
    }
  } catch (...) {
    std::lock_guard<std::recursive_mutex> G(FLock);
    ProgressEnd(Id);
    throw;
  }
  std::lock_guard<std::recursive_mutex> G(FLock);
  ProgressEnd(Id);
  // The resend timer starts once writing is over, with one part's allowance.
  Packet->LastTime = Now() + Longest;
  Packet->Sent = true;
  return Size;
}

void TFBTxSocketHelper::SendConfirmations() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  if (!Connected())
    return;
  auto Items = ConfirmsToSend().TakeAll();
  if (Items.empty())
    return;
  std::string Frames;
  for (const auto &C : Items)
    WriteFrameHeader(Frames, C.PacketId, C.PartIndex, FrameKindConfirm);
  FIOHandler->Write(Frames);
}

void TFBTxSocketHelper::ProcessReceivedConfirmations() {
  auto Items = ConfirmsReceived().TakeAll();
  std::lock_guard<std::recursive_mutex> G(FLock);
  for (const auto &C : Items) {
    auto It = FPackets.find(C.PacketId);
    if (It == FPackets.end())
      continue;
    auto &Parts = It->second->Parts;
    if (C.PartIndex < 0 || static_cast<size_t>(C.PartIndex) >= Parts.size())
      continue;
    Parts[static_cast<size_t>(C.PartIndex)].Done = true;
    if (It->second->Sent && It->second->AllDone())
      FPackets.erase(It);
  }
  // A message confirmed wholly while it was still being written goes now.
  std::erase_if(FPackets, [](const auto &KV) { return KV.second->Sent && KV.second->AllDone(); });
}

void TFBTxSocketHelper::ResendUnconfirmed() {
  ProcessReceivedConfirmations();
  std::lock_guard<std::recursive_mutex> G(FLock);
  if (!Connected())
    return;
  const int64_t T = Now();
  std::vector<std::shared_ptr<TFBPacketInfo>> Due;
  for (auto &[Id, Packet] : FPackets)
    if (Packet->Sent && T - Packet->LastTime > FResendTimeout)
      Due.push_back(Packet);
  for (auto &Packet : Due)
    for (size_t I = 0; I < Packet->Parts.size(); ++I)
      if (!Packet->Parts[I].Done) {
        WritePacketPart(*Packet, I);
        break;
      }
}

size_t TFBTxSocketHelper::PendingCount() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  return FPackets.size();
}

} // namespace zel::protocol
