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
  int Chars = 0;               // string types: characters of one value
  int Match = -1;              // index of the dataset field it fills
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
        F.Chars = F.Type == ftWideString ? F.Size / 2 - 1 : F.Size - 1;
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

  struct TSpan {
    bool Present;
    std::string_view Bytes;
  };
  std::vector<TSpan> Values(Table.size());
  TCursor In{Begin, End};
  const int64_t StreamSize = static_cast<int64_t>(Image.size());
  std::string Converted;

  // Room for the records the block announced, but never more than the bytes
  // could hold, so a lying count reserves nothing it cannot fill.
  if (RecordCountHint > 0 && !Table.empty()) {
    int64_t MinRecord = 0;
    for (const TStreamField &F : Table)
      MinRecord += F.Reader == TValueClass::Fixed
                       ? (Version > 0 ? 1 : 0) + std::max(F.Size, 0)
                       : (F.Reader == TValueClass::String && Version >= 1.85 ? 1 : 4);
    const int64_t Rows = std::min<int64_t>(RecordCountHint, In.Left() / std::max<int64_t>(MinRecord, 1));
    for (TColumn &C : FColumns)
      C.Reserve(static_cast<int>(Rows));
  }

  while (!Table.empty() && In.Left() > 0) {
    for (size_t S = 0; S < Table.size() && !In.Failed; ++S) {
      const TStreamField &F = Table[S];
      TSpan &V = Values[S];
      const char *Bytes = nullptr;
      uint8_t Flag = 1;
      int32_t Count = 0;
      switch (F.Reader) {
      case TValueClass::Fixed:
        if (Version > 0)
          In.Get(Flag);
        In.Take(std::max(F.Size, 0), Bytes);
        V = {Flag == 1, {Bytes, static_cast<size_t>(std::max(F.Size, 0))}};
        break;
      case TValueClass::String: {
        const int CharSize = F.Type == ftWideString ? 2 : 1;
        if (Version >= 1.85) {
          if (!In.Get(Flag) || Flag != 1) {
            V = {false, {}};
            break;
          }
          In.Get(Count);
          Count = static_cast<int32_t>(std::clamp<int64_t>(Count, 0, StreamSize));
          In.Take(int64_t(Count) * CharSize, Bytes);
          V = {true, {Bytes, static_cast<size_t>(Count) * CharSize}};
        } else {
          In.Get(Count);
          Count = static_cast<int32_t>(std::clamp<int64_t>(Count, 0, StreamSize));
          const char *Skip;
          if (Count > 1 && CharSize == 2)
            In.Take(1, Skip);
          In.Take(Count, Bytes);
          // The old layout counts the terminating zero.
          std::string_view Text(Bytes, In.Failed ? 0 : Count);
          if (CharSize == 1)
            Text = Text.substr(0, strnlen(Text.data(), Text.size()));
          else if (Text.size() >= 2 && Text.substr(Text.size() - 2) == std::string_view("\0\0", 2))
            Text.remove_suffix(2);
          V = {Count > 1, Text};
        }
        break;
      }
      case TValueClass::Blob:
        In.Get(Count);
        Count = static_cast<int32_t>(std::clamp<int64_t>(Count, 0, StreamSize));
        In.Take(Count, Bytes);
        V = {Count > 0, {Bytes, static_cast<size_t>(Count)}};
        break;
      }
    }
    if (In.Failed)
      break; // a record cut short is not appended

    for (size_t D = 0; D < FColumns.size(); ++D) {
      TColumn &C = FColumns[D];
      if (D == 0) {
        const int32_t Id = FNextRecId++;
        C.Push(true, {reinterpret_cast<const char *>(&Id), 4});
        continue;
      }
      const int S = Source[D];
      if (S < 0 || !Values[S].Present) {
        C.Push(false, {});
        continue;
      }
      const TStreamField &F = Table[S];
      const TField &Dest = *FFields[D];
      std::string_view Bytes = Values[S].Bytes;
      if (F.Type == Dest.DataType()) {
        // Same type: the bytes as they came, strings cut to the field.
        if (F.Type == ftString)
          Bytes = CutUtf8(Bytes, static_cast<size_t>(Dest.Size()));
        else if (F.Type == ftWideString && Bytes.size() > size_t(Dest.Size()) * 2)
          Bytes = Bytes.substr(0, size_t(Dest.Size()) * 2);
        if (C.Class != TValueClass::Fixed || Bytes.size() == size_t(C.DataSize)) {
          C.Push(true, Bytes);
          continue;
        }
      }
      if (F.Type == ftUnknown ||
          (F.Reader == TValueClass::Fixed && Bytes.size() != size_t(FixedDataSize(F.Type)))) {
        C.Push(false, {});
        continue;
      }
      try {
        Converted = EncodeValue(Dest, DecodeValue(F.Type, Bytes));
        C.Push(true, Converted);
      } catch (const Exception &) {
        C.Push(false, {}); // a value the field cannot hold loads as null
      }
    }
    ++FRowCount;
  }
  FState = dsBrowse;
  First();
  EnableControls();
}

void TMemData::SaveDataToStream(TMemoryStream &Stream) const {
  if (!Active())
    return;
  std::vector<int> Streamed;
  for (const auto &F : FFields)
    if (F->IsStreamed())
      Streamed.push_back(F->Index());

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
          Total += (C.Class == TValueClass::String ? 4 : 0) + int64_t(C.Var[R].size());
    }
  }
  const int64_t Start = Stream.Position();
  Stream.Reserve(Start + Total);
  Stream.SetSize(std::max(Stream.Size(), Start + Total));
  char *Out = Stream.Data() + Start;

  for (int R = 0; R < FRowCount; ++R) {
    for (int I : Streamed) {
      const TColumn &C = FColumns[I];
      switch (C.Class) {
      case TValueClass::Fixed:
        *Out++ = static_cast<char>(C.Present[R] ? 1 : 0);
        std::memcpy(Out, C.Fixed.data() + size_t(R) * C.DataSize, C.DataSize);
        Out += C.DataSize;
        break;
      case TValueClass::String: {
        *Out++ = static_cast<char>(C.Present[R] ? 1 : 0);
        if (!C.Present[R])
          break;
        const std::string &S = C.Var[R];
        const int32_t Chars = static_cast<int32_t>(
            FFields[I]->DataType() == ftWideString ? S.size() / 2 : S.size());
        std::memcpy(Out, &Chars, 4);
        std::memcpy(Out + 4, S.data(), S.size());
        Out += 4 + S.size();
        break;
      }
      case TValueClass::Blob: {
        const std::string &S = C.Var[R];
        const int32_t N = static_cast<int32_t>(S.size());
        std::memcpy(Out, &N, 4);
        std::memcpy(Out + 4, S.data(), S.size());
        Out += 4 + S.size();
        break;
      }
      }
    }
  }
  Stream.SetPosition(Start + Total);
}

} // namespace zel::protocol
