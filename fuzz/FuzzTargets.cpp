#include "fuzz/FuzzTargets.h"

#include "platform/rtf/Rtf.h"
#include "protocol/CommandBodies.h"
#include "protocol/DataSetBlock.h"
#include "protocol/MessageModel.h"
#include "protocol/Packet.h"
#include "protocol/PacketBuilder.h"
#include "protocol/Transport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zel::fuzz {

using namespace zel::protocol;

namespace {

TMemoryStream StreamOf(const uint8_t *Data, size_t Size) {
  return TMemoryStream(std::string(reinterpret_cast<const char *>(Data), Size));
}

// A broken round trip is a fault of the reader or the writer: stop loudly.
void Check(bool Ok, const char *What) {
  if (!Ok) {
    std::fprintf(stderr, "fuzz: %s\n", What);
    std::abort();
  }
}

template <typename TRequest> void RoundTripRequest(TArch &In) {
  TRequest R;
  R.LoadFromArch(In);
  TArch First;
  R.SaveToArch(First);
  TRequest Again;
  First.GetStream().SetPosition(0);
  Again.LoadFromArch(First);
  TArch Second;
  Again.SaveToArch(Second);
  Check(First.GetStream().View() == Second.GetStream().View(), "request body round trip differs");
}

} // namespace

int64_t TBytesIOHandler::DoRead(char *Dest, int64_t Count, int) {
  if (FClosed)
    throw EFBSocketError("Closed.");
  if (FPos >= FBytes.size())
    throw EFBConnClosedGracefully();
  const int64_t N = std::min<int64_t>(Count, static_cast<int64_t>(FBytes.size() - FPos));
  std::memcpy(Dest, FBytes.data() + FPos, static_cast<size_t>(N));
  FPos += static_cast<size_t>(N);
  return N;
}

int FuzzArchive(const uint8_t *Data, size_t Size) {
  TMemoryStream S = StreamOf(Data, Size);
  TArch A(S);
  std::string Text;
  try {
    while (S.Remaining() > 0) {
      switch (A.ReadByte() % 6) {
      case 0: A.ReadInteger(); break;
      case 1: A.ReadDouble(); break;
      case 2: A.ReadString(Text); break;
      case 3: {
        TMemoryStream Dest;
        A.ReadStream(Dest);
        Check(Dest.Size() <= static_cast<int64_t>(Size), "block larger than its input");
        break;
      }
      case 4: A.ReadBlock(); break;
      default: ReadLenString(S); break;
      }
      Check(S.Position() <= S.Size(), "position past the end");
    }
  } catch (const Exception &) {
    Check(S.Position() <= S.Size(), "position past the end after a refused read");
  }
  return 0;
}

int FuzzFrames(const uint8_t *Data, size_t Size) {
  auto Io =
      std::make_shared<TBytesIOHandler>(std::string(reinterpret_cast<const char *>(Data), Size));
  TFBTxSocketHelper Tx;
  TFBRxSocketHelper Rx(&Tx);
  Tx.SetIOHandler(Io);
  Rx.SetIOHandler(Io);
  try {
    for (int I = 0; I < 1000; ++I) {
      int32_t DataType = 0, RequestId = 0;
      std::unique_ptr<TArch> Body = Rx.ReadMessage(DataType, RequestId);
      if (Body) {
        // What the service does next with a body: its first string.
        try {
          Body->ReadString();
        } catch (const Exception &) {
        }
      }
    }
  } catch (const Exception &) {
  }
  Rx.Clear();
  Tx.Clear();
  return 0;
}

int FuzzBatch(const uint8_t *Data, size_t Size) {
  if (Size < 1)
    return 0;
  TMemoryStream S = StreamOf(Data + 1, Size - 1);
  TArch In(S);
  TFBPacketBuilder Builder;
  try {
    if (Data[0] & 1) {
      TFBPacket Packet(Builder);
      Packet.LoadResultFromArch(In);
      TArch Out;
      Packet.SaveResultToArch(Out);
    } else {
      TFBPacket Packet(Builder);
      Packet.LoadFromArch(In);
      TArch First;
      Packet.SaveToArch(First);
      TFBPacket Again(Builder);
      First.GetStream().SetPosition(0);
      Again.LoadFromArch(First);
      TArch Second;
      Again.SaveToArch(Second);
      Check(First.GetStream().View() == Second.GetStream().View(), "batch round trip differs");
    }
  } catch (const Exception &) {
  }
  return 0;
}

int FuzzDataSetStream(const uint8_t *Data, size_t Size) {
  if (Size < 1)
    return 0;
  const bool CreateStructure = (Data[0] & 1) != 0;
  const bool AsBlock = (Data[0] & 2) != 0;
  TMemData D;
  if (!CreateStructure) {
    // A dataset that a caller prepared: a few fields of common names.
    D.AddField("ID", ftInteger);
    D.AddField("NAME", ftString, 40);
    D.AddField("VALUE", ftFloat);
  }
  try {
    if (AsBlock) {
      TMemoryStream S = StreamOf(Data + 1, Size - 1);
      TArch A(S);
      ReadDataSetFromArch(A, &D, CreateStructure);
    } else {
      D.LoadFromImage(std::string_view(reinterpret_cast<const char *>(Data + 1), Size - 1),
                      CreateStructure);
      D.First();
    }
  } catch (const Exception &) {
    return 0;
  }
  if (!D.Active())
    return 0;
  int Rows = 0;
  for (D.First(); !D.Eof() && Rows < 10000; D.Next(), ++Rows)
    for (int F = 0; F < D.FieldCount(); ++F)
      try {
        (void)D.Field(F).AsString();
      } catch (const Exception &) {
      }
  TMemoryStream Image;
  D.SaveDataToStream(Image);
  TMemData Again;
  Again.LoadFromImage(Image.View(), true);
  // Without a streamed field an image carries no record count.
  if (D.FieldCount() > 1)
    Check(Again.RecordCount() == D.RecordCount(), "dataset round trip lost records");
  return 0;
}

int FuzzCommandBodies(const uint8_t *Data, size_t Size) {
  if (Size < 1)
    return 0;
  TMemoryStream S = StreamOf(Data + 1, Size - 1);
  TArch In(S);
  try {
    switch (Data[0] % 14) {
    case 0: RoundTripRequest<TLoginRequest>(In); break;
    case 1: RoundTripRequest<TCreateRequest>(In); break;
    case 2: RoundTripRequest<TUpdateRequest>(In); break;
    case 3: RoundTripRequest<TRegisterRequest>(In); break;
    case 4: RoundTripRequest<TUnregisterRequest>(In); break;
    case 5: RoundTripRequest<TRegEditRequest>(In); break;
    case 6: RoundTripRequest<TSetDefParamRequest>(In); break;
    case 7: RoundTripRequest<TReserveIDsRequest>(In); break;
    case 8: RoundTripRequest<TSetPeriodQueryRequest>(In); break;
    case 9: RoundTripRequest<TDelPeriodQueryRequest>(In); break;
    case 10: {
      TFBClientDBRegistryManager List;
      ReadNewDatabaseReply(In, &List);
      break;
    }
    case 11: {
      TFBClientDBRegistryManager List;
      const int32_t Count = In.ReadInteger();
      ReadReserveIDsReply(In, Count, &List);
      break;
    }
    case 12: ReadConnectionList(In); break;
    default: {
      TFBClientDBRegistryManager List;
      List.LoadFromArch(In);
      TArch Out;
      List.SaveToArch(Out, true);
      break;
    }
    }
  } catch (const Exception &) {
  }
  return 0;
}

int FuzzRtf(const uint8_t *Data, size_t Size) {
  using namespace zel::rtf;
  const std::string_view Input(reinterpret_cast<const char *>(Data), Size);
  const TRtfReadResult First = TRtfReader().Read(Input);
  Check(First.IsRtf == LooksLikeRtf(Input), "rtf: IsRtf disagrees with the head test");
  Check(!First.Damaged || !First.Error.empty(), "rtf: damage without a reason");
  const std::string Written = TRtfWriter::Write(First.Document);
  const TRtfReadResult Again = TRtfReader().Read(Written);
  Check(!Again.Damaged, "rtf: the writer wrote a damaged document");
  Check(Again.Document == First.Document, "rtf: written document reads back different");
  Check(PlainTextOf(Again.Document) == PlainTextOf(First.Document), "rtf: plain text differs");
  return 0;
}

const std::vector<TFuzzTarget> &FuzzTargets() {
  static const std::vector<TFuzzTarget> Targets = {
      {"archive", FuzzArchive},
      {"frames", FuzzFrames},
      {"batch", FuzzBatch},
      {"dataset_stream", FuzzDataSetStream},
      {"command_bodies", FuzzCommandBodies},
      {"rtf", FuzzRtf},
  };
  return Targets;
}

} // namespace zel::fuzz
