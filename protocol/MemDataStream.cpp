// The dataset stream: "Ver", the version as a double, the field table, then
// the records to the end of the stream. Written as version 1.91; read back
// from every older version.
#include "protocol/MemData.h"

#include "protocol/FieldValues.h"
#include "protocol/MemDataColumns.h"
#include "protocol/ProtocolTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zel::protocol {

namespace {

constexpr double WrittenVersion = 1.91;

[[noreturn]] void DataIncorrect() { throw Exception("The data is incorrect"); }

// A bounded reader over the stream's bytes; a short read sets Failed.
struct TCursor {
  const char *P;
  const char *End;
  bool Failed = false;

  int64_t Left() const { return End - P; }
  bool Take(int64_t N, const char *&Out) {
    if (N < 0 || Left() < N) {
      Failed = true;
      return false;
    }
    Out = P;
    P += N;
    return true;
  }
  template <typename T> bool Get(T &V) {
    const char *Src;
    if (!Take(sizeof(T), Src))
      return false;
    std::memcpy(&V, Src, sizeof(T));
    return true;
  }
};

} // namespace

struct TMemData::TStreamField {
  int32_t Size = 0;
  uint16_t Code = 0;
  std::string Name;
  TFieldType Type = ftUnknown; // ftUnknown for a code outside 1 to 24
  TValueClass Reader = TValueClass::Fixed;
  int Chars = 0;  // string types: characters of one value
  int Match = -1; // index of the dataset field it fills
};

void TMemData::ReadStreamTable(const char *&P, const char *End, double &Version,
                               std::vector<TStreamField> &Table) const {
  TCursor In{P, End};
  Version = 0;
  const char *Header;
  if (In.Left() >= 3 && std::memcmp(In.P, "Ver", 3) == 0) {
    In.Take(3, Header);
    if (In.Get(Version) && Version < 1.0)
      Version = 1.0;
  }
  int32_t Count = 0;
  In.Get(Count);
  for (int32_t I = 0; I < Count && !In.Failed; ++I) {
    TStreamField F;
    uint16_t NameLen = 0;
    const char *Name;
    if (!In.Get(F.Size) || !In.Get(F.Code) || !In.Get(NameLen))
      break;
    if (NameLen > 255)
      DataIncorrect();
    if (!In.Take(NameLen, Name))
      break;
    F.Name.assign(Name, strnlen(Name, NameLen));
    F.Type = F.Code >= 1 && F.Code <= 24 ? static_cast<TFieldType>(F.Code) : ftUnknown;
    F.Reader = F.Type == ftUnknown ? TValueClass::Fixed : ValueClassOf(F.Type);
    if (F.Reader == TValueClass::String) {
      if (Version >= 1.905)
        F.Chars = F.Size;
      else
        F.Chars = static_cast<int>(
            std::max<int64_t>(F.Type == ftWideString ? F.Size / 2 - 1 : int64_t(F.Size) - 1,
                              0)); // no overflow at INT_MIN
      F.Chars = std::max(F.Chars, 0);
    }
    Table.push_back(std::move(F));
  }
  P = In.P;
}

namespace {

// Where the stream's image begins and ends.
std::string_view ImageOf(const TMemoryStream &Stream) {
  return Stream.View().substr(static_cast<size_t>(std::min(Stream.Position(), Stream.Size())));
}

} // namespace

void TMemData::LoadStructureFromStream(TMemoryStream &Stream) {
  const std::string_view Image = ImageOf(Stream);
  LoadStructure(Image);
  Stream.SetPosition(Stream.Size());
}

void TMemData::LoadDataFromStream(TMemoryStream &Stream) {
  LoadData(ImageOf(Stream), 0);
  Stream.SetPosition(Stream.Size());
}

void TMemData::LoadFromImage(std::string_view Image, bool CreateStructure, int RecordCountHint) {
  if (CreateStructure)
    LoadStructure(Image);
  LoadData(Image, RecordCountHint);
}

void TMemData::LoadStructure(std::string_view Image) {
  double Version;
  std::vector<TStreamField> Table;
  const char *P = Image.data();
  ReadStreamTable(P, P + Image.size(), Version, Table);
  CheckNotEditing();
  Close();
  for (const TStreamField &S : Table) {
    if (S.Type == ftUnknown)
      continue;
    TField *F = FindField(S.Name);
    if (!F)
      F = &AddField(S.Name, S.Type, S.Chars);
    SetStringFieldSize(*F, S.Chars);
  }
}

namespace {

// How the records' values of one stream field are read and where they go.
enum class TLoadOp : uint8_t {
  Fixed4,    // presence byte and 4 bytes straight into the field's column
  Fixed8,    // the same with 8 bytes
  Fixed2,    // the same with 2 bytes
  Fixed,     // the same with another size
  SkipFixed, // presence byte and value of a field the dataset lacks
  String,    // presence byte, count and text straight into the column
  Blob,      // count and bytes straight into the column
  Decode,    // the rest: older layouts, wide text, conversions
};

// Where a loader writes the fixed values of one column: its presence bytes
// and values, with room made for the rows it writes.
struct TFixedRoom {
  uint8_t *Present = nullptr;
  char *Fixed = nullptr;
};

// Stores the fixed value of N bytes after the presence byte at Src in Row:
// a value when the byte is 1, else null with zero bytes.
template <size_t N> void PutFixed(const TFixedRoom &Room, int Row, const char *Src) {
  const bool Present = Src[0] == 1;
  char Value[N];
  std::memcpy(Value, Src + 1, N);
  if (!Present)
    std::memset(Value, 0, N);
  Room.Present[Row] = Present ? 1 : 0;
  std::memcpy(Room.Fixed + static_cast<size_t>(Row) * N, Value, N);
}

// PutFixed for a size known only at run time.
void PutFixed(const TFixedRoom &Room, size_t Size, int Row, const char *Src) {
  const bool Present = Src[0] == 1;
  char *Dest = Room.Fixed + static_cast<size_t>(Row) * Size;
  if (Present)
    std::memcpy(Dest, Src + 1, Size);
  else
    std::memset(Dest, 0, Size);
  Room.Present[Row] = Present ? 1 : 0;
}

} // namespace

void TMemData::LoadData(std::string_view Image, int RecordCountHint) {
  double Version;
  std::vector<TStreamField> Table;
  const char *Begin = Image.data();
  const char *const End = Begin + Image.size();
  ReadStreamTable(Begin, End, Version, Table);
  Cancel();
  DisableControls();
  Close();

  std::vector<int> Source(FFields.size(), -1); // dataset field -> stream field
  for (size_t S = 0; S < Table.size(); ++S) {
    TField *F = FindField(Table[S].Name);
    if (F && F->FieldKind() == fkData && Source[F->Index()] < 0) {
      Table[S].Match = F->Index();
      Source[F->Index()] = static_cast<int>(S);
    }
  }

  // What each stream field does with its value: fill its field as it came
  // (same type), fill it through a conversion, or nothing (no such field);
  // and the reader that does it, a direct one for the common layouts.
  enum class TAction : uint8_t { Skip, Direct, Convert };
  struct TPlan {
    TLoadOp Op = TLoadOp::Decode;
    TAction Action = TAction::Skip;
    TColumn *Column = nullptr;
    const TField *Field = nullptr;
    size_t Cut = 0;    // longest value in bytes for strings
    int64_t Bytes = 0; // presence byte and value for SkipFixed
    TFixedRoom Room;   // where Fixed ops write
  };
  std::vector<TPlan> Plans(Table.size());
  for (size_t S = 0; S < Table.size(); ++S) {
    const TStreamField &F = Table[S];
    TPlan &P = Plans[S];
    const bool Flagged = F.Reader == TValueClass::Fixed && Version > 0;
    if (F.Match < 0) {
      if (Flagged) {
        P.Op = TLoadOp::SkipFixed;
        P.Bytes = 1 + std::max<int64_t>(F.Size, 0);
      }
      continue;
    }
    P.Column = &FColumns[F.Match];
    P.Field = FFields[F.Match].get();
    const bool SameFixed = F.Reader != TValueClass::Fixed || F.Size == P.Column->DataSize;
    P.Action = F.Type == P.Field->DataType() && SameFixed ? TAction::Direct : TAction::Convert;
    P.Cut = F.Type == ftWideString ? size_t(P.Field->Size()) * 2 : size_t(P.Field->Size());
    if (P.Action == TAction::Direct && Flagged && F.Size == 4)
      P.Op = TLoadOp::Fixed4;
    else if (P.Action == TAction::Direct && Flagged && F.Size == 8)
      P.Op = TLoadOp::Fixed8;
    else if (P.Action == TAction::Direct && Flagged && F.Size == 2)
      P.Op = TLoadOp::Fixed2;
    else if (P.Action == TAction::Direct && Flagged && F.Size > 0)
      P.Op = TLoadOp::Fixed;
    else if (P.Action == TAction::Direct && F.Type == ftString && Version >= 1.85)
      P.Op = TLoadOp::String;
    else if (P.Action == TAction::Direct && F.Reader == TValueClass::Blob)
      P.Op = TLoadOp::Blob;
  }

  TCursor In{Begin, End};
  const int64_t StreamSize = static_cast<int64_t>(Image.size());
  std::string Converted;

  // Reads one value in the layout of F; false when the record is cut short.
  const auto ReadValue = [&](const TStreamField &F, bool &Present, std::string_view &Value) {
    const char *Bytes = nullptr;
    uint8_t Flag = 1;
    int32_t Count = 0;
    Present = false;
    switch (F.Reader) {
    case TValueClass::Fixed:
      if (Version > 0)
        In.Get(Flag);
      In.Take(std::max(F.Size, 0), Bytes);
      Present = Flag == 1;
      Value = {Bytes, static_cast<size_t>(std::max(F.Size, 0))};
      break;
    case TValueClass::String: {
      const int CharSize = F.Type == ftWideString ? 2 : 1;
      if (Version >= 1.85) {
        if (!In.Get(Flag) || Flag != 1)
          break;
        In.Get(Count);
        Count = static_cast<int32_t>(std::clamp<int64_t>(Count, 0, StreamSize));
        In.Take(int64_t(Count) * CharSize, Bytes);
        Present = true;
        Value = {Bytes, static_cast<size_t>(Count) * CharSize};
      } else {
        In.Get(Count);
        Count = static_cast<int32_t>(std::clamp<int64_t>(Count, 0, StreamSize));
        const char *Skip;
        if (Count > 1 && CharSize == 2)
          In.Take(1, Skip);
        In.Take(Count, Bytes);
        // The old layout counts the terminating zero.
        Value = std::string_view(Bytes, In.Failed ? 0 : Count);
        if (CharSize == 2 && Value.size() % 2 != 0)
          Value.remove_suffix(1);            // half a character (fault: saved back misaligned)
        if (CharSize == 1 && !Value.empty()) // strnlen of no bytes may get a null pointer
          Value = Value.substr(0, strnlen(Value.data(), Value.size()));
        else if (Value.size() >= 2 && Value.substr(Value.size() - 2) == std::string_view("\0\0", 2))
          Value.remove_suffix(2);
        Present = Count > 1;
      }
      break;
    }
    case TValueClass::Blob:
      In.Get(Count);
      Count = static_cast<int32_t>(std::clamp<int64_t>(Count, 0, StreamSize));
      In.Take(Count, Bytes);
      Present = Count > 0;
      Value = {Bytes, static_cast<size_t>(Count)};
      break;
    }
    return !In.Failed;
  };

  // Stores a value read by ReadValue as the plan says.
  const auto StoreValue = [&](const TStreamField &F, const TPlan &P, int Row, bool Present,
                              std::string_view Value) {
    if (P.Action == TAction::Skip)
      return;
    if (!Present) {
      P.Column->Put(Row, false, {});
    } else if (P.Action == TAction::Direct) {
      if (F.Type == ftString)
        Value = CutUtf8(Value, P.Cut);
      else if (F.Type == ftWideString && Value.size() > P.Cut)
        Value = Value.substr(0, P.Cut);
      P.Column->Put(Row, true, Value);
    } else if (F.Type == ftUnknown ||
               (F.Reader == TValueClass::Fixed && Value.size() != size_t(FixedDataSize(F.Type)))) {
      P.Column->Put(Row, false, {});
    } else {
      try {
        Converted = EncodeValue(*P.Field, DecodeValue(F.Type, Value));
        P.Column->Put(Row, true, Converted);
      } catch (const Exception &) {
        P.Column->Put(Row, false, {}); // a value the field cannot hold loads as null
      }
    }
  };

  // Room for the records is made before each record or block is read, so
  // that the values go straight into their columns without a check each. The room
  // starts at the count the block announced (or a little when none is
  // known), never more than the bytes could hold, so a lying count
  // reserves nothing it cannot fill; it doubles when the records pass it.
  int64_t MinRecord = 0;
  for (const TStreamField &F : Table)
    MinRecord += F.Reader == TValueClass::Fixed
                     ? (Version > 0 ? 1 : 0) + std::max<int64_t>(F.Size, 0)
                     : (F.Reader == TValueClass::String && Version >= 1.85 ? 1 : 4);
  MinRecord = std::max<int64_t>(MinRecord, 1);
  int Room = 0;
  TFixedRoom RecIds;
  const auto MakeRoom = [&](int Row, int64_t Wanted, int64_t Left) {
    const int64_t Fit = Row + 1 + Left / MinRecord;
    Room =
        static_cast<int>(std::max<int64_t>(Row + 1, std::min<int64_t>({Wanted, Fit, INT32_MAX})));
    for (TColumn &C : FColumns)
      C.Reserve(Room);
    for (TPlan &P : Plans)
      if (P.Column)
        P.Room = {P.Column->Present.data(), P.Column->Fixed.data()};
    RecIds = {FColumns[0].Present.data(), FColumns[0].Fixed.data()};
  };

  // The cursor and end of the loop below: locals that nothing else sees, so
  // that they stay in registers; In follows the cursor only around Decode.
  const char *At = In.P;
  const char *const Stop = End;
  int Row = 0;
  TPlan *const FirstPlan = Plans.data();
  TPlan *const EndPlan = FirstPlan + Plans.size();
  if (!Table.empty())
    MakeRoom(0, RecordCountHint > 0 ? RecordCountHint : 1024, Stop - At);

  // The common layouts (every field read directly) go block by block: a
  // first pass finds where each record's values lie, one check per run of
  // fixed values; a second fills each column from the block's bytes in one
  // loop per column, so that a column is written in order.
  const bool Blocks = !Table.empty() && std::none_of(FirstPlan, EndPlan, [](const TPlan &P) {
    return P.Op == TLoadOp::Decode;
  });
  // A record is a row of segments: runs of fixed values (one length for
  // all), texts and blobs.
  enum class TSegmentKind : uint8_t { Run, Text, Blob };
  struct TSegment {
    TSegmentKind Kind = TSegmentKind::Run;
    int64_t Bytes = 0;           // of a run
    const TPlan *Plan = nullptr; // of a text or blob
  };
  struct TRunValue {
    size_t Segment;
    int64_t Offset; // of its presence byte in the run
    const TPlan *Plan;
  };
  std::vector<TSegment> Segments;
  std::vector<TRunValue> RunValues;
  for (const TPlan *P = FirstPlan; Blocks && P != EndPlan; ++P) {
    if (P->Op == TLoadOp::String || P->Op == TLoadOp::Blob) {
      Segments.push_back(
          {P->Op == TLoadOp::String ? TSegmentKind::Text : TSegmentKind::Blob, 0, P});
      continue;
    }
    if (Segments.empty() || Segments.back().Kind != TSegmentKind::Run)
      Segments.push_back({});
    const int64_t Bytes = P->Op == TLoadOp::SkipFixed ? P->Bytes : 1 + P->Column->DataSize;
    if (P->Op != TLoadOp::SkipFixed)
      RunValues.push_back({Segments.size() - 1, Segments.back().Bytes, P});
    Segments.back().Bytes += Bytes;
  }
  // A block of records is small enough to stay in the cache between the
  // two passes.
  constexpr size_t BlockRows = 256;
  // Where[K * BlockRows + r]: the run, or the text or blob bytes, of segment
  // K in row r of the block; Count: the bytes of a text or blob, -1 for null.
  std::vector<const char *> Where(Segments.size() * BlockRows);
  std::vector<int32_t> Count(Segments.size() * BlockRows);
  bool Cut = !Blocks;
  while (!Cut && At < Stop) {
    if (Row == Room)
      MakeRoom(Row, int64_t(Row) * 2, Stop - At);
    const size_t Most = std::min(BlockRows, static_cast<size_t>(Room - Row));
    size_t N = 0;
    for (; N < Most && At < Stop && !Cut; ++N) {
      for (size_t K = 0; K < Segments.size() && !Cut; ++K) {
        const TSegment &G = Segments[K];
        const size_t Cell = K * BlockRows + N;
        if (G.Kind == TSegmentKind::Run) {
          if (!(Cut = Stop - At < G.Bytes)) {
            Where[Cell] = At;
            At += G.Bytes;
          }
          continue;
        }
        const bool Text = G.Kind == TSegmentKind::Text;
        const int64_t Head = Text ? 5 : 4; // presence byte of a text, count
        if (Text && At < Stop && *At != 1) {
          Count[Cell] = -1;
          At += 1;
          continue;
        }
        int32_t Bytes = 0;
        if (Stop - At >= Head)
          std::memcpy(&Bytes, At + Head - 4, 4);
        Bytes = std::max(Bytes, 0);
        if ((Cut = Stop - At < Head || Stop - At - Head < Bytes))
          break;
        Where[Cell] = At + Head;
        Count[Cell] = !Text && Bytes == 0 ? -1 : Bytes; // an empty blob is null
        At += Head + Bytes;
      }
    }
    if (Cut)
      --N; // the record cut short
    for (const TRunValue &V : RunValues) {
      const char *const *const Runs = &Where[V.Segment * BlockRows];
      // Copies, so that they stay in registers.
      const TFixedRoom Dest = V.Plan->Room;
      const int64_t Offset = V.Offset;
      const size_t Size = size_t(V.Plan->Column->DataSize);
      switch (V.Plan->Op) {
      case TLoadOp::Fixed4:
        for (size_t R = 0; R < N; ++R)
          PutFixed<4>(Dest, Row + int(R), Runs[R] + Offset);
        break;
      case TLoadOp::Fixed8:
        for (size_t R = 0; R < N; ++R)
          PutFixed<8>(Dest, Row + int(R), Runs[R] + Offset);
        break;
      case TLoadOp::Fixed2:
        for (size_t R = 0; R < N; ++R)
          PutFixed<2>(Dest, Row + int(R), Runs[R] + Offset);
        break;
      default:
        for (size_t R = 0; R < N; ++R)
          PutFixed(Dest, Size, Row + int(R), Runs[R] + Offset);
        break;
      }
    }
    for (size_t K = 0; K < Segments.size(); ++K) {
      const TSegment &G = Segments[K];
      if (G.Kind == TSegmentKind::Run)
        continue;
      const char *const *const Bytes = &Where[K * BlockRows];
      const int32_t *const Counts = &Count[K * BlockRows];
      // When the heap must grow, it grows to hold the rest of the room at
      // this block's bytes a record (and a quarter more), so that it is
      // moved about once instead of at every doubling; never more than the
      // bytes left could fill.
      size_t BlockBytes = 0;
      for (size_t R = 0; R < N; ++R)
        BlockBytes += static_cast<size_t>(std::max(Counts[R], 0));
      TByteBuffer &Heap = G.Plan->Column->Heap;
      if (Heap.size() + BlockBytes > Heap.capacity()) {
        const size_t Rest =
            std::min(BlockBytes / std::max<size_t>(N, 1) * size_t(Room - Row) / 4 * 5,
                     BlockBytes + static_cast<size_t>(Stop - At));
        Heap.reserve(Heap.size() + std::max(BlockBytes, Rest));
      }
      // The heap now holds the block: its values go in through locals that
      // no store of value bytes can change, so they stay in registers.
      TColumn &C = *G.Plan->Column;
      uint8_t *const Present = C.Present.data() + Row;
      uint64_t *const Offsets = C.Offset.data() + Row;
      uint32_t *const Lengths = C.Length.data() + Row;
      char *const HeapData = Heap.data();
      size_t HeapSize = Heap.size();
      const bool IsString = G.Kind == TSegmentKind::Text;
      const size_t Longest = G.Plan->Cut;
      for (size_t R = 0; R < N; ++R) {
        std::string_view Value;
        if (Counts[R] >= 0)
          Value = {Bytes[R], static_cast<size_t>(Counts[R])};
        if (IsString && Value.size() > Longest)
          Value = CutUtf8(Value, Longest);
        Present[R] = Counts[R] >= 0 ? 1 : 0;
        Offsets[R] = HeapSize;
        Lengths[R] = static_cast<uint32_t>(Value.size());
        CopyBytes(HeapData + HeapSize, Value.data(), Value.size());
        HeapSize += Value.size();
      }
      Heap.extend_to(HeapSize);
    }
    for (size_t R = 0; R < N; ++R, ++Row) {
      const int32_t Id = FNextRecId++;
      RecIds.Present[Row] = 1;
      std::memcpy(RecIds.Fixed + static_cast<size_t>(Row) * 4, &Id, 4);
    }
  }

  // Every other layout, record by record.
  while (!Blocks && !Table.empty() && At < Stop) {
    if (Row == Room)
      MakeRoom(Row, int64_t(Row) * 2, Stop - At);
    const char *const RecordStart = At;
    Cut = false;
    for (TPlan *P = FirstPlan; P != EndPlan && !Cut; ++P) {
      switch (P->Op) {
      case TLoadOp::Fixed4:
        if ((Cut = Stop - At < 5))
          break;
        PutFixed<4>(P->Room, Row, At);
        At += 5;
        break;
      case TLoadOp::Fixed8:
        if ((Cut = Stop - At < 9))
          break;
        PutFixed<8>(P->Room, Row, At);
        At += 9;
        break;
      case TLoadOp::Fixed2:
        if ((Cut = Stop - At < 3))
          break;
        PutFixed<2>(P->Room, Row, At);
        At += 3;
        break;
      case TLoadOp::Fixed:
        if ((Cut = Stop - At < 1 + P->Column->DataSize))
          break;
        PutFixed(P->Room, size_t(P->Column->DataSize), Row, At);
        At += 1 + P->Column->DataSize;
        break;
      case TLoadOp::SkipFixed:
        if (!(Cut = Stop - At < P->Bytes))
          At += P->Bytes;
        break;
      case TLoadOp::Blob: {
        int32_t Count = 0;
        if (Stop - At >= 4)
          std::memcpy(&Count, At, 4);
        Count = std::max(Count, 0);
        if ((Cut = Stop - At < 4 || Stop - At - 4 < Count))
          break;
        P->Column->PutVar(Row, Count > 0, {At + 4, static_cast<size_t>(Count)});
        At += 4 + int64_t(Count);
        break;
      }
      case TLoadOp::String: {
        if (At < Stop && *At != 1) {
          P->Column->PutVar(Row, false, {});
          At += 1;
          break;
        }
        int32_t Count = 0;
        if (Stop - At >= 5)
          std::memcpy(&Count, At + 1, 4);
        Count = std::max(Count, 0);
        if ((Cut = Stop - At < 5 || Stop - At - 5 < Count))
          break;
        std::string_view Value(At + 5, static_cast<size_t>(Count));
        if (Value.size() > P->Cut)
          Value = CutUtf8(Value, P->Cut);
        P->Column->PutVar(Row, true, Value);
        At += 5 + int64_t(Count);
        break;
      }
      case TLoadOp::Decode: {
        bool Present;
        std::string_view Value;
        const TStreamField &F = Table[size_t(P - FirstPlan)];
        In.P = At;
        if (ReadValue(F, Present, Value))
          StoreValue(F, *P, Row, Present, Value);
        At = In.P;
        Cut = In.Failed;
        break;
      }
      }
    }
    // A record cut short is not taken in; one that took no byte (fixed
    // fields of size 0, no version) would repeat without end: such an image
    // holds no record.
    if (Cut || At == RecordStart)
      break;
    const int32_t Id = FNextRecId++;
    RecIds.Present[Row] = 1;
    std::memcpy(RecIds.Fixed + static_cast<size_t>(Row) * 4, &Id, 4);
    ++Row;
  }
  FRowCount = Row;
  FColumns[0].ExtendTo(Row);
  for (size_t D = 1; D < FColumns.size(); ++D) {
    if (Source[D] < 0)
      FColumns[D].Resize(Row); // fields the stream does not fill are null
    else
      FColumns[D].ExtendTo(Row);
  }
  FState = dsBrowse;
  First();
  EnableControls();
}

void TMemData::SaveDataToStream(TMemoryStream &Stream) const {
  if (!Active())
    return;
  SaveStreamHeader(Stream);
  SaveRecordsToStream(Stream);
}

std::vector<int> TMemData::StreamedFields() const {
  std::vector<int> Streamed;
  for (const auto &F : FFields)
    if (F->IsStreamed())
      Streamed.push_back(F->Index());
  return Streamed;
}

void TMemData::SaveStreamHeader(TMemoryStream &Stream) const {
  if (!Active())
    return;
  const std::vector<int> Streamed = StreamedFields();
  Stream.Write("Ver", 3);
  const double Version = WrittenVersion;
  Stream.Write(&Version, 8);
  const int32_t Count = static_cast<int32_t>(Streamed.size());
  Stream.Write(&Count, 4);
  for (int I : Streamed) {
    const TField &F = *FFields[I];
    const int32_t Size = F.StreamSize();
    const uint16_t Code = F.DataType();
    const uint16_t NameLen = static_cast<uint16_t>(F.FieldName().size() + 1);
    Stream.Write(&Size, 4);
    Stream.Write(&Code, 2);
    Stream.Write(&NameLen, 2);
    Stream.Write(F.FieldName().c_str(), NameLen);
  }
}

namespace {

// Writes the presence byte and the N bytes of each of the Rows fixed values
// at Values to Out + At[r] + Offset.
template <size_t N>
void WriteFixed(char *Out, const size_t *At, size_t Offset, size_t Rows, const uint8_t *Present,
                const char *Values) {
  for (size_t R = 0; R < Rows; ++R) {
    char *Dest = Out + At[R] + Offset;
    Dest[0] = static_cast<char>(Present[R] ? 1 : 0);
    std::memcpy(Dest + 1, Values + R * N, N);
  }
}

} // namespace

void TMemData::SaveRecordsToStream(TMemoryStream &Stream) const {
  if (!Active())
    return;
  // Each streamed column with the writer of its values, and one pass to
  // size the records, so that the stream grows once.
  enum class TSaveOp : uint8_t { Fixed4, Fixed8, Fixed, String, WideString, Blob };
  struct TOut {
    TSaveOp Op;
    const TColumn *Column;
    // Fixed values that follow each other in a record form a run: each
    // writes at its offset in the run, and the last moves past the run.
    size_t Offset = 0;
    size_t RunBytes = 0; // on the last of a run
  };
  std::vector<TOut> Outs;
  const size_t Rows = static_cast<size_t>(FRowCount);
  int64_t Total = 0;
  size_t FixedRecord = 0; // bytes of a record whatever its values
  for (int I : StreamedFields()) {
    const TColumn &C = FColumns[I];
    TSaveOp Op = TSaveOp::Blob;
    if (C.IsFixed()) {
      Op = C.DataSize == 4 ? TSaveOp::Fixed4 : C.DataSize == 8 ? TSaveOp::Fixed8 : TSaveOp::Fixed;
      Total += int64_t(Rows) * (1 + C.DataSize);
      FixedRecord += 1 + size_t(C.DataSize);
    } else if (C.Class == TValueClass::String) {
      Op = FFields[I]->DataType() == ftWideString ? TSaveOp::WideString : TSaveOp::String;
      Total += int64_t(Rows);
      FixedRecord += 1;
      for (size_t R = 0; R < Rows; ++R)
        Total += C.Present[R] ? 4 + int64_t(C.Length[R]) : 0;
    } else {
      Total += int64_t(Rows) * 4;
      FixedRecord += 4;
      for (size_t R = 0; R < Rows; ++R)
        Total += C.Length[R];
    }
    const bool Fixed = C.IsFixed();
    const bool InRun = Fixed && !Outs.empty() && Outs.back().RunBytes > 0;
    const size_t Offset = InRun ? Outs.back().RunBytes : 0;
    if (InRun)
      Outs.back().RunBytes = 0;
    Outs.push_back({Op, &C, Offset, Fixed ? Offset + 1 + size_t(C.DataSize) : 0});
  }
  // Claimed, not zero-filled: every byte of the records is written below.
  char *Out = Stream.Claim(Total);

  // Records go out in blocks of rows, column by column within a block: each
  // column is read in order, in stretches long enough for the processor's
  // read-ahead to follow, one writer runs over the whole block, and the
  // block's records stay in the cache while the columns fill them. At[r] is
  // where the next value of row r goes.
  constexpr size_t BlockRows = 512;
  size_t At[BlockRows];
  for (size_t Row0 = 0; Row0 < Rows; Row0 += BlockRows) {
    const size_t N = std::min(BlockRows, Rows - Row0);
    for (size_t R = 0; R < N; ++R)
      At[R] = FixedRecord;
    for (const TOut &O : Outs) {
      const TColumn &C = *O.Column;
      if (O.Op == TSaveOp::String || O.Op == TSaveOp::WideString) {
        for (size_t R = 0; R < N; ++R)
          At[R] += C.Present[Row0 + R] ? 4 + size_t(C.Length[Row0 + R]) : 0;
      } else if (O.Op == TSaveOp::Blob) {
        for (size_t R = 0; R < N; ++R)
          At[R] += C.Length[Row0 + R];
      }
    }
    size_t BlockBytes = 0;
    for (size_t R = 0; R < N; ++R) {
      const size_t Size = At[R];
      At[R] = BlockBytes;
      BlockBytes += Size;
    }
    for (const TOut &O : Outs) {
      const TColumn &C = *O.Column;
      const uint8_t *const Present = C.Present.data() + Row0;
      switch (O.Op) {
      case TSaveOp::Fixed4:
        WriteFixed<4>(Out, At, O.Offset, N, Present, C.Fixed.data() + Row0 * 4);
        break;
      case TSaveOp::Fixed8:
        WriteFixed<8>(Out, At, O.Offset, N, Present, C.Fixed.data() + Row0 * 8);
        break;
      case TSaveOp::Fixed: {
        const size_t Size = size_t(C.DataSize);
        const char *Src = C.Fixed.data() + Row0 * Size;
        for (size_t R = 0; R < N; ++R) {
          char *Dest = Out + At[R] + O.Offset;
          Dest[0] = static_cast<char>(Present[R] ? 1 : 0);
          CopyValue(Dest + 1, Src + R * Size, Size);
        }
        break;
      }
      case TSaveOp::String:
      case TSaveOp::WideString: {
        const bool Wide = O.Op == TSaveOp::WideString;
        for (size_t R = 0; R < N; ++R) {
          char *Dest = Out + At[R];
          Dest[0] = static_cast<char>(Present[R] ? 1 : 0);
          if (!Present[R]) {
            At[R] += 1;
            continue;
          }
          const uint32_t Len = C.Length[Row0 + R];
          const int32_t Chars = static_cast<int32_t>(Wide ? Len / 2 : Len);
          std::memcpy(Dest + 1, &Chars, 4);
          CopyBytes(Dest + 5, C.Heap.data() + C.Offset[Row0 + R], Len);
          At[R] += 5 + Len;
        }
        break;
      }
      case TSaveOp::Blob:
        for (size_t R = 0; R < N; ++R) {
          char *Dest = Out + At[R];
          const uint32_t Len = C.Length[Row0 + R];
          std::memcpy(Dest, &Len, 4);
          CopyBytes(Dest + 4, C.Heap.data() + C.Offset[Row0 + R], Len);
          At[R] += 4 + Len;
        }
        break;
      }
      if (O.RunBytes > 0)
        for (size_t R = 0; R < N; ++R)
          At[R] += O.RunBytes;
    }
    Out += BlockBytes;
  }
}

} // namespace zel::protocol
