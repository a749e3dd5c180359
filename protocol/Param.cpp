#include "protocol/Param.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zel::protocol {

namespace {

template <typename T> std::string Bytes(T V) {
  return std::string(reinterpret_cast<const char *>(&V), sizeof(T));
}

template <typename T> T ReadValue(const std::string &Value) {
  TMemoryStream S(Value);
  TArch A(S);
  if constexpr (std::is_same_v<T, int32_t>)
    return A.ReadInteger();
  else
    return A.ReadDouble();
}

} // namespace

void TFBParam::SetAsInteger(int32_t Value) { FValue = Bytes(Value), FKind = vkInteger; }
void TFBParam::SetAsFloat(double Value) { FValue = Bytes(Value), FKind = vkFloat; }
void TFBParam::SetAsDateTime(double Value) { FValue = Bytes(Value), FKind = vkDateTime; }

void TFBParam::SetAsString(const std::string &Value) {
  FValue = Bytes(static_cast<int32_t>(Value.size())) + Value;
  FKind = vkString;
}

void TFBParam::LoadFromStream(const TMemoryStream &Source) { SetAsBlob(Source.View()); }

void TFBParam::SetAsBlob(std::string_view Bytes) {
  FValue.assign(Bytes);
  FKind = vkBlob;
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

void TFBParam::Clear() {
  FValue.clear();
  FKind = vkNull;
}

void TFBParam::CheckKind(TFBParamKind Wanted) const {
  if (FKind != Wanted)
    throw EFBException(fbePBValueError, "FBValue '" + FName + "' could not convert type " +
                                            FBParamKindName(FKind) + " to " +
                                            FBParamKindName(Wanted));
}

std::string TFBParam::GetAsString() const {
  CheckKind(vkString);
  TMemoryStream S(FValue);
  return ReadLenString(S);
}

int32_t TFBParam::GetAsInteger() const {
  CheckKind(vkInteger);
  return ReadValue<int32_t>(FValue);
}

double TFBParam::GetAsFloat() const {
  CheckKind(vkFloat);
  return ReadValue<double>(FValue);
}

double TFBParam::GetAsDateTime() const {
  CheckKind(vkDateTime);
  return ReadValue<double>(FValue);
}

void TFBParam::SaveToArch(TArch &Arch) const {
  // name (length, bytes), kind, value (length, bytes) in one step
  const int32_t NameLen = static_cast<int32_t>(FName.size());
  const int32_t Kind = FKind;
  const int32_t ValueLen = static_cast<int32_t>(FValue.size());
  char *P = Arch.GetStream().Claim(12 + int64_t(NameLen) + ValueLen);
  std::memcpy(P, &NameLen, 4);
  std::memcpy(P + 4, FName.data(), size_t(NameLen));
  P += 4 + NameLen;
  std::memcpy(P, &Kind, 4);
  std::memcpy(P + 4, &ValueLen, 4);
  std::memcpy(P + 8, FValue.data(), size_t(ValueLen));
}

void TFBParam::LoadFromArch(TArch &Arch) {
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

TFBParam &TFBParamList::At(int Index) const {
  if (Index < static_cast<int>(FFirst.size()))
    return FFirst[Index];
  Index -= static_cast<int>(FFirst.size());
  for (auto &B : FBlocks) {
    if (Index < static_cast<int>(B.size()))
      return B[Index];
    Index -= static_cast<int>(B.size());
  }
  throw EFBException(fbePBValueListError, "ParamValueList: Index out of bounds");
}

TFBParam &TFBParamList::Append() {
  ++FCount;
  if (FFirst.capacity() == 0)
    FFirst.reserve(8);
  if (FBlocks.empty() && FFirst.size() < FFirst.capacity())
    return FFirst.emplace_back();
  if (FBlocks.empty() || FBlocks.back().size() == FBlocks.back().capacity()) {
    const size_t Last = FBlocks.empty() ? FFirst.capacity() : FBlocks.back().capacity();
    FBlocks.emplace_back().reserve(std::max<size_t>(8, Last * 2));
  }
  return FBlocks.back().emplace_back();
}

void TFBParamList::Clear() {
  FFirst.clear();
  FFirst.shrink_to_fit();
  FBlocks.clear();
  FCount = 0;
}

TFBParam *TFBParamList::FindParam(const std::string &Name) const {
  for (auto B = FBlocks.rbegin(); B != FBlocks.rend(); ++B)
    for (auto It = B->rbegin(); It != B->rend(); ++It)
      if (platform::SameTextAscii(It->Name(), Name))
        return &*It;
  for (auto It = FFirst.rbegin(); It != FFirst.rend(); ++It)
    if (platform::SameTextAscii(It->Name(), Name))
      return &*It;
  return nullptr;
}

TFBParam &TFBParamList::ParamByName(const std::string &Name) {
  if (TFBParam *P = FindParam(Name))
    return *P;
  TFBParam &P = Append();
  P.SetName(Name);
  return P;
}

TFBParam &TFBParamList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EFBException(fbePBValueListError, "ParamValueList: Index out of bounds");
  return At(Index);
}

void TFBParamList::SaveToArch(TArch &Arch) const {
  Arch.WriteInteger(Count());
  for (const auto &P : FFirst)
    P.SaveToArch(Arch);
  for (const auto &B : FBlocks)
    for (const auto &P : B)
      P.SaveToArch(Arch);
}

void TFBParamList::LoadFromArch(TArch &Arch) {
  Clear();
  const int32_t N = Arch.ReadInteger();
  // A parameter takes at least its name's length, its kind and its value's
  // length: a lying count reserves no more than the bytes left could hold.
  constexpr int64_t MinParam = 12;
  const int64_t Room = std::max<int64_t>(Arch.GetStream().Remaining(), 0) / MinParam;
  if (N > 0)
    FFirst.reserve(static_cast<size_t>(std::max<int64_t>(std::min<int64_t>(N, Room), 1)));
  for (int32_t I = 0; I < N; ++I)
    Append().LoadFromArch(Arch);
}

} // namespace zel::protocol
