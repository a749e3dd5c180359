#include "protocol/Param.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zel::protocol {

namespace {

template <typename T> std::string_view RawBytes(const T &V) {
  return std::string_view(reinterpret_cast<const char *>(&V), sizeof(T));
}

// A fixed-width value out of a value's bytes; too few raise as a short
// archive does.
template <typename T> T ReadValue(std::string_view Value) {
  if (Value.size() < sizeof(T))
    RaiseInvalidStreamSize();
  T V;
  std::memcpy(&V, Value.data(), sizeof(T));
  return V;
}

int32_t ReadInt(const char *P) {
  int32_t V;
  std::memcpy(&V, P, 4);
  return V;
}

void PutInt(char *P, int32_t V) { std::memcpy(P, &V, 4); }

} // namespace

// --- TFBParam ---

TFBParam::TFBParam(const TFBParam &Other)
    : FName(Other.FName), FKind(Other.Kind()), FValue(Other.Value()) {}

TFBParam &TFBParam::operator=(const TFBParam &Other) {
  if (this == &Other)
    return *this;
  // Other may view the same list, whose bytes the changes below move.
  const std::string Name = Other.FName;
  const TFBParamKind Kind = Other.Kind();
  const std::string Value(Other.Value());
  SetName(Name);
  SetValue(Kind, Value);
  return *this;
}

void TFBParam::SetName(const std::string &Name) {
  if (FList)
    FList->SetNameAt(FIndex, Name);
  FName = Name;
}

TFBParamKind TFBParam::Kind() const { return FList ? FList->KindAt(FIndex) : FKind; }

std::string_view TFBParam::Value() const { return FList ? FList->ValueAt(FIndex) : FValue; }

void TFBParam::SetValue(TFBParamKind Kind, std::string_view Head, std::string_view Tail) {
  if (FList) {
    FList->SetValueAt(FIndex, Kind, Head, Tail);
    return;
  }
  FValue.reserve(Head.size() + Tail.size());
  FValue.assign(Head);
  FValue.append(Tail);
  FKind = Kind;
}

void TFBParam::SetAsInteger(int32_t Value) { SetValue(vkInteger, RawBytes(Value)); }
void TFBParam::SetAsFloat(double Value) { SetValue(vkFloat, RawBytes(Value)); }
void TFBParam::SetAsDateTime(double Value) { SetValue(vkDateTime, RawBytes(Value)); }

void TFBParam::SetAsString(const std::string &Value) {
  const int32_t N = static_cast<int32_t>(Value.size());
  SetValue(vkString, RawBytes(N), Value);
}

void TFBParam::LoadFromStream(const TMemoryStream &Source) { SetAsBlob(Source.View()); }

void TFBParam::SetAsBlob(std::string_view Bytes) {
  if (!FList && Bytes.data() == FValue.data())
    return FKind = vkBlob, void(); // its own bytes: only the kind changes
  SetValue(vkBlob, Bytes);
}

void TFBParam::LoadFromFile(const std::string &FileName) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In)
    throw Exception("Cannot open file \"" + FileName + "\"");
  std::string Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad())
    throw Exception("Cannot open file \"" + FileName + "\"");
  SetAsBlob(Data);
}

void TFBParam::Clear() { SetValue(vkNull, {}); }

void TFBParam::CheckKind(TFBParamKind Wanted) const {
  const TFBParamKind Have = Kind();
  if (Have != Wanted)
    throw EFBException(fbePBValueError, "FBValue '" + FName + "' could not convert type " +
                                            FBParamKindName(Have) + " to " +
                                            FBParamKindName(Wanted));
}

std::string TFBParam::GetAsString() const {
  CheckKind(vkString);
  const std::string_view V = Value();
  const int32_t N = ReadValue<int32_t>(V);
  if (N <= 0)
    return {};
  if (V.size() - 4 < static_cast<size_t>(N))
    RaiseInvalidStreamSize();
  return std::string(V.substr(4, static_cast<size_t>(N)));
}

int32_t TFBParam::GetAsInteger() const {
  CheckKind(vkInteger);
  return ReadValue<int32_t>(Value());
}

double TFBParam::GetAsFloat() const {
  CheckKind(vkFloat);
  return ReadValue<double>(Value());
}

double TFBParam::GetAsDateTime() const {
  CheckKind(vkDateTime);
  return ReadValue<double>(Value());
}

const std::string &TFBParam::GetValueStream() const {
  if (FList)
    FValue.assign(Value());
  return FValue;
}

void TFBParam::SaveToArch(TArch &Arch) const {
  // name (length, bytes), kind, value (length, bytes) in one step
  const std::string_view V = Value();
  const int32_t NameLen = static_cast<int32_t>(FName.size());
  const int32_t Kind = this->Kind();
  const int32_t ValueLen = static_cast<int32_t>(V.size());
  char *P = Arch.GetStream().Claim(12 + int64_t(NameLen) + ValueLen);
  PutInt(P, NameLen);
  std::memcpy(P + 4, FName.data(), size_t(NameLen));
  P += 4 + NameLen;
  PutInt(P, Kind);
  PutInt(P + 4, ValueLen);
  std::memcpy(P + 8, V.data(), size_t(ValueLen));
}

void TFBParam::LoadFromArch(TArch &Arch) {
  if (FList) {
    TFBParam Read;
    Read.LoadFromArch(Arch);
    *this = Read;
    return;
  }
  FName.clear();
  try {
    Arch.ReadString(FName);
    const int32_t Kind = Arch.ReadInteger();
    if (Kind < vkNone || Kind > vkNull)
      throw Exception("unknown parameter kind");
    FKind = static_cast<TFBParamKind>(Kind);
    Arch.ReadBlock(FValue);
  } catch (const std::exception &) {
    throw EFBException(fbePBValueError, "FBValue '" + FName + "' cannot read");
  }
}

// --- TFBParamList ---

int32_t TFBParamList::LengthAt(size_t Pos) const { return ReadInt(FData + Pos); }

std::string &TFBParamList::Bytes() const {
  if (!FLookup)
    FLookup = std::make_unique<TLookup>();
  return FLookup->Bytes;
}

void TFBParamList::Sync() {
  FData = FLookup->Bytes.data();
  FSize = FLookup->Bytes.size();
}

void TFBParamList::Own() {
  if (FBorrowed) {
    Bytes().assign(View());
    FBorrowed = false;
  }
  Bytes();
  Sync();
}

void TFBParamList::Index() const {
  Bytes();
  std::vector<size_t> &Found = Starts();
  if (static_cast<int>(Found.size()) == FCount)
    return;
  Found.clear();
  Found.reserve(static_cast<size_t>(FCount));
  size_t Pos = 0;
  for (int I = 0; I < FCount; ++I) {
    Found.push_back(Pos);
    Pos += 4 + static_cast<size_t>(LengthAt(Pos)); // name
    Pos += 4;                                      // kind
    Pos += 4 + static_cast<size_t>(LengthAt(Pos)); // value
  }
}

std::string_view TFBParamList::NameAt(int Index) const {
  const size_t Pos = Starts()[static_cast<size_t>(Index)];
  return View().substr(Pos + 4, static_cast<size_t>(LengthAt(Pos)));
}

size_t TFBParamList::KindPos(int Index) const {
  const size_t Pos = Starts()[static_cast<size_t>(Index)];
  return Pos + 4 + static_cast<size_t>(LengthAt(Pos));
}

TFBParamKind TFBParamList::KindAt(int Index) const {
  return static_cast<TFBParamKind>(LengthAt(KindPos(Index)));
}

std::string_view TFBParamList::ValueAt(int Index) const {
  const size_t Pos = KindPos(Index) + 4;
  return View().substr(Pos + 4, static_cast<size_t>(LengthAt(Pos)));
}

void TFBParamList::Splice(int Index, size_t Pos, size_t Old, std::string_view Head,
                          std::string_view Tail) {
  Own();
  std::string &B = Bytes();
  const size_t New = Head.size() + Tail.size();
  if (New != Old) {
    B.replace(Pos, Old, New, '\0');
    for (size_t I = static_cast<size_t>(Index) + 1; I < Starts().size(); ++I)
      Starts()[I] = Starts()[I] + New - Old; // unsigned wrap-around adds a negative change
  }
  std::memcpy(B.data() + Pos, Head.data(), Head.size());
  std::memcpy(B.data() + Pos + Head.size(), Tail.data(), Tail.size());
  Sync();
}

void TFBParamList::SetNameAt(int Index, std::string_view Name) {
  const size_t Pos = Starts()[static_cast<size_t>(Index)];
  const int32_t N = static_cast<int32_t>(Name.size());
  Splice(Index, Pos, 4 + static_cast<size_t>(LengthAt(Pos)), RawBytes(N), Name);
}

void TFBParamList::SetValueAt(int Index, TFBParamKind Kind, std::string_view Head,
                              std::string_view Tail) {
  const size_t Pos = KindPos(Index);
  const size_t Old = 8 + static_cast<size_t>(LengthAt(Pos + 4));
  char Prefix[8];
  PutInt(Prefix, Kind);
  PutInt(Prefix + 4, static_cast<int32_t>(Head.size() + Tail.size()));
  if (Old == 8 + Head.size() + Tail.size()) {
    // Same size (a number replacing a number): overwrite in place.
    Own();
    char *const At = Bytes().data() + Pos;
    std::memcpy(At, Prefix, 8);
    std::memcpy(At + 8, Head.data(), Head.size());
    std::memcpy(At + 8 + Head.size(), Tail.data(), Tail.size());
    return;
  }
  // Head and Tail are the caller's bytes, never this list's.
  std::string Value;
  Value.reserve(Head.size() + Tail.size());
  Value.append(Head).append(Tail);
  Splice(Index, Pos, Old, std::string_view(Prefix, 8), Value);
}

TFBParam &TFBParamList::Handle(int Index) const {
  auto &Handles = FLookup->Handles;
  if (Handles.size() < static_cast<size_t>(FCount))
    Handles.resize(static_cast<size_t>(FCount));
  auto &H = Handles[static_cast<size_t>(Index)];
  if (!H)
    H.reset(new TFBParam(const_cast<TFBParamList *>(this), Index, NameAt(Index)));
  return *H;
}

void TFBParamList::Clear() {
  FData = nullptr;
  FSize = 0;
  FBorrowed = false;
  FLookup.reset();
  FCount = 0;
}

TFBParam *TFBParamList::FindParam(const std::string &Name) const {
  Index();
  for (int I = FCount - 1; I >= 0; --I)
    if (platform::SameTextAscii(NameAt(I), Name))
      return &Handle(I);
  return nullptr;
}

TFBParam &TFBParamList::ParamByName(const std::string &Name) {
  if (TFBParam *P = FindParam(Name))
    return *P;
  // name, kind vkNone, no value
  const int32_t N = static_cast<int32_t>(Name.size());
  Own();
  std::string &B = Bytes();
  Starts().push_back(B.size());
  B.append(RawBytes(N)).append(Name);
  B.append(8, '\0');
  Sync();
  ++FCount;
  return Handle(FCount - 1);
}

TFBParam &TFBParamList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EFBException(fbePBValueListError, "ParamValueList: Index out of bounds");
  this->Index();
  return Handle(Index);
}

void TFBParamList::SaveToArch(TArch &Arch) const {
  char *P = Arch.GetStream().Claim(4 + static_cast<int64_t>(FSize));
  PutInt(P, FCount);
  if (FSize)
    std::memcpy(P + 4, FData, FSize);
}

void TFBParamList::LoadFromArch(TArch &Arch) {
  Clear();
  LoadFromArch(Arch, false, nullptr);
}

bool TFBParamList::Matches(const char *D, int64_t &Pos, int64_t End, int32_t Count,
                           const TShape &Shape) {
  if (Count != Shape.Count || End - Pos < Shape.Bytes)
    return false;
  // The same lengths put every parameter at the same offset, so the reads
  // need not wait for each other; a kind matched is one already checked.
  const char *const B = D + Pos;
  for (int32_t I = 0; I < Count; ++I) {
    const TShape::TParam &P = Shape.Params[I];
    uint64_t KindAndLength;
    std::memcpy(&KindAndLength, B + P.KindAt, 8);
    if (ReadInt(B + P.NameAt) != P.NameLength || KindAndLength != P.KindAndLength)
      return false;
  }
  Pos += Shape.Bytes;
  return true;
}

void TFBParamList::LoadLists(TArch &Arch, int32_t N, TFBParamList *Into,
                             std::vector<TFBParamList *> &Order, char *Arena) {
  TShape Shape;
  TMemoryStream &S = Arch.GetStream();
  const char *const D = S.Data();
  const int64_t End = S.Size();
  const int64_t From = S.Position();
  // The bytes checked go to the arena a few pages at a time, while they
  // are still at hand; the lists view them there.
  int64_t Copied = From;
  const size_t First = Order.size();
  const auto CopyTo = [&](int64_t To) {
    if (Arena && To > Copied)
      std::memcpy(Arena + (Copied - From), D + Copied, static_cast<size_t>(To - Copied));
    Copied = To;
  };
  const auto Repoint = [&] {
    if (Arena)
      for (size_t L = First; L < Order.size(); ++L)
        Order[L]->Rebase(D + From, Arena);
  };
  try {
    for (int32_t I = 0; I < N; ++I, ++Into) {
      Order.push_back(Into);
      const int64_t Begin = S.Position() + 4;
      int64_t Pos = Begin;
      const int32_t Count = End - Begin >= 0 ? ReadInt(D + Begin - 4) : 0;
      // The lists of one query mostly share their names and value widths:
      // a list like the one before is checked without walking it.
      if (End - Begin >= 0 && Matches(D, Pos, End, Count, Shape)) {
        Into->FData = D + Begin;
        Into->FSize = static_cast<size_t>(Pos - Begin);
        Into->FCount = Count;
        Into->FBorrowed = true;
        S.SetPosition(Pos);
      } else {
        Into->LoadFromArch(Arch, true, &Shape);
      }
      if (S.Position() - Copied >= 16384)
        CopyTo(S.Position());
    }
  } catch (...) {
    CopyTo(std::min(S.Position(), End));
    Repoint();
    throw;
  }
  CopyTo(S.Position());
  Repoint();
}

void TFBParamList::LoadFromArch(TArch &Arch, bool Borrow, TShape *Shape) {
  const int32_t N = Arch.ReadInteger();
  TMemoryStream &S = Arch.GetStream();
  const char *const D = S.Data();
  const int64_t Begin = S.Position();
  const int64_t End = S.Size();
  int64_t Pos = Begin;
  int64_t Whole = Begin; // the end of the last parameter read whole
  bool Negative = false; // a negative length, which reads as zero
  // Checks the parameters where they lie, then takes their bytes at once.
  auto Take = [&] {
    const std::string_view Read(D + Begin, static_cast<size_t>(Whole - Begin));
    if (Borrow && !Negative) {
      FData = Read.data();
      FSize = Read.size();
      FBorrowed = true;
      return;
    }
    std::string &B = Bytes();
    B.assign(Read);
    Sync();
    if (!Negative)
      return;
    // Written back, a negative length reads as what it means: nothing.
    size_t At = 0;
    for (int I = 0; I < FCount; ++I)
      for (int Part = 0; Part < 2; ++Part) {
        if (LengthAt(At) < 0)
          PutInt(B.data() + At, 0);
        At += 4 + static_cast<size_t>(LengthAt(At)) + (Part == 0 ? 4 : 0);
      }
  };
  // A length at Pos, checked against the bytes left after it.
  auto Length = [&](int64_t &Len) {
    const int32_t L = ReadInt(D + Pos);
    Pos += 4;
    if (L < 0)
      Negative = true;
    Len = L < 0 ? 0 : L;
    return End - Pos >= Len;
  };
  // One pass over the bytes where they lie; on the first fault, Name is
  // the name read so far.
  std::string_view Name;
  bool Failed = false;
  if (Shape)
    Shape->Count = N <= TShape::Size ? N : -1;
  for (int32_t I = 0; I < N; ++I) {
    const int64_t Start = Pos;
    Name = {};
    int64_t L;
    if (End - Pos < 4 || !Length(L)) {
      Failed = true;
      break;
    }
    Name = std::string_view(D + Pos, static_cast<size_t>(L));
    Pos += L;
    if (End - Pos < 8) {
      Failed = true;
      break;
    }
    const int64_t KindPos = Pos;
    const int32_t Kind = ReadInt(D + Pos);
    Pos += 4;
    if (Kind < vkNone || Kind > vkNull || !Length(L)) {
      Failed = true;
      break;
    }
    Pos += L;
    Whole = Pos;
    ++FCount;
    if (Shape && I < TShape::Size) {
      TShape::TParam &P = Shape->Params[I];
      P.NameAt = static_cast<uint32_t>(Start - Begin);
      P.NameLength = ReadInt(D + Start);
      P.KindAt = static_cast<uint32_t>(KindPos - Begin);
      std::memcpy(&P.KindAndLength, D + KindPos, 8);
    }
  }
  // Only a list read whole with no negative length is a shape to follow.
  if (Shape && (Failed || Negative || Whole - Begin > int64_t(UINT32_MAX)))
    Shape->Count = -1;
  else if (Shape)
    Shape->Bytes = Whole - Begin;
  Take();
  S.SetPosition(Pos);
  if (Failed)
    throw EFBException(fbePBValueError, "FBValue '" + std::string(Name) + "' cannot read");
}

} // namespace zel::protocol
