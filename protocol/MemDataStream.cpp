// The dataset stream: "Ver", the version as a double, the field table, then
// the records to the end of the stream. Written as version 1.91; read back
// from every older version.
#include "protocol/MemData.h"

#include "protocol/FieldValues.h"
#include "protocol/MemDataColumns.h"
#include "protocol/ProtocolTypes.h"

#include <algorithm>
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
  // (same type), fill it through a conversion, or nothing (no such field).
  enum class TAction : uint8_t { Skip, Direct, Convert };
  struct TPlan {
    TAction Action = TAction::Skip;
    TColumn *Column = nullptr;
    const TField *Field = nullptr;
    size_t Cut = 0; // longest value in bytes for strings
  };
  std::vector<TPlan> Plans(Table.size());
  for (size_t S = 0; S < Table.size(); ++S) {
    const TStreamField &F = Table[S];
    if (F.Match < 0)
      continue;
    TPlan &P = Plans[S];
    P.Column = &FColumns[F.Match];
    P.Field = FFields[F.Match].get();
    const bool SameFixed = F.Reader != TValueClass::Fixed || F.Size == P.Column->DataSize;
    P.Action = F.Type == P.Field->DataType() && SameFixed ? TAction::Direct : TAction::Convert;
    P.Cut = F.Type == ftWideString ? size_t(P.Field->Size()) * 2 : size_t(P.Field->Size());
  }
  std::vector<TColumn *> Unfilled; // dataset fields the stream does not fill
  for (size_t D = 1; D < FColumns.size(); ++D)
    if (Source[D] < 0)
      Unfilled.push_back(&FColumns[D]);

  TCursor In{Begin, End};
  const int64_t StreamSize = static_cast<int64_t>(Image.size());
  std::string Converted;

  // Room for the records the block announced, but never more than the bytes
  // could hold, so a lying count reserves nothing it cannot fill.
  if (RecordCountHint > 0 && !Table.empty()) {
    int64_t MinRecord = 0;
    for (const TStreamField &F : Table)
      MinRecord += F.Reader == TValueClass::Fixed
                       ? (Version > 0 ? 1 : 0) + std::max<int64_t>(F.Size, 0)
                       : (F.Reader == TValueClass::String && Version >= 1.85 ? 1 : 4);
    const int64_t Rows =
        std::min<int64_t>(RecordCountHint, In.Left() / std::max<int64_t>(MinRecord, 1));
    for (TColumn &C : FColumns)
      C.Reserve(static_cast<int>(Rows));
  }

  // Values go straight into their columns; a record cut short is taken back.
  while (!Table.empty() && In.Left() > 0) {
    const char *const RecordStart = In.P;
    for (size_t S = 0; S < Table.size(); ++S) {
      const TStreamField &F = Table[S];
      const char *Bytes = nullptr;
      uint8_t Flag = 1;
      int32_t Count = 0;
      bool Present = false;
      std::string_view Value;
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
          else if (Value.size() >= 2 &&
                   Value.substr(Value.size() - 2) == std::string_view("\0\0", 2))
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
      if (In.Failed)
        break;
      const TPlan &P = Plans[S];
      if (P.Action == TAction::Skip)
        continue;
      if (!Present) {
        P.Column->Push(false, {});
      } else if (P.Action == TAction::Direct) {
        if (F.Type == ftString)
          Value = CutUtf8(Value, P.Cut);
        else if (F.Type == ftWideString && Value.size() > P.Cut)
          Value = Value.substr(0, P.Cut);
        P.Column->Push(true, Value);
      } else if (F.Type == ftUnknown || (F.Reader == TValueClass::Fixed &&
                                         Value.size() != size_t(FixedDataSize(F.Type)))) {
        P.Column->Push(false, {});
      } else {
        try {
          Converted = EncodeValue(*P.Field, DecodeValue(F.Type, Value));
          P.Column->Push(true, Converted);
        } catch (const Exception &) {
          P.Column->Push(false, {}); // a value the field cannot hold loads as null
        }
      }
    }
    // A record that took no byte (fixed fields of size 0, no version) would
    // repeat without end: such an image holds no record.
    if (In.Failed || In.P == RecordStart) {
      for (TColumn &C : FColumns)
        C.Resize(FRowCount);
      break;
    }
    const int32_t Id = FNextRecId++;
    FColumns[0].Push(true, {reinterpret_cast<const char *>(&Id), 4});
    for (TColumn *C : Unfilled)
      C->Push(false, {});
    ++FRowCount;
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

void TMemData::SaveRecordsToStream(TMemoryStream &Stream) const {
  if (!Active())
    return;
  const std::vector<int> Streamed = StreamedFields();
  // One pass to size the records, so that the stream grows once.
  int64_t Total = 0;
  for (int I : Streamed) {
    const TColumn &C = FColumns[I];
    if (C.Class == TValueClass::Fixed) {
      Total += int64_t(FRowCount) * (1 + C.DataSize);
    } else {
      Total += int64_t(FRowCount) * (C.Class == TValueClass::String ? 1 : 4);
      for (int R = 0; R < FRowCount; ++R)
        if (C.Class == TValueClass::Blob || C.Present[R])
          Total += (C.Class == TValueClass::String ? 4 : 0) + int64_t(C.Length[R]);
    }
  }
  // Claimed, not zero-filled: every byte of the records is written below.
  char *Out = Stream.Claim(Total);

  for (int R = 0; R < FRowCount; ++R) {
    for (int I : Streamed) {
      const TColumn &C = FColumns[I];
      switch (C.Class) {
      case TValueClass::Fixed:
        *Out++ = static_cast<char>(C.Present[R] ? 1 : 0);
        CopyValue(Out, C.Fixed.data() + size_t(R) * C.DataSize, C.DataSize);
        Out += C.DataSize;
        break;
      case TValueClass::String: {
        *Out++ = static_cast<char>(C.Present[R] ? 1 : 0);
        if (!C.Present[R])
          break;
        const std::string_view S = C.VarAt(R);
        const int32_t Chars =
            static_cast<int32_t>(FFields[I]->DataType() == ftWideString ? S.size() / 2 : S.size());
        std::memcpy(Out, &Chars, 4);
        CopyValue(Out + 4, S.data(), S.size());
        Out += 4 + S.size();
        break;
      }
      case TValueClass::Blob: {
        const std::string_view S = C.VarAt(R);
        const int32_t N = static_cast<int32_t>(S.size());
        std::memcpy(Out, &N, 4);
        if (!S.empty()) // an empty value's data may be a null pointer
          std::memcpy(Out + 4, S.data(), S.size());
        Out += 4 + S.size();
        break;
      }
      }
    }
  }
}

} // namespace zel::protocol
