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
  Arch.WriteString(FName);
  Arch.WriteInteger(FKind);
  Arch.WriteBlock(FValue);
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

TFBParam *TFBParamList::FindParam(const std::string &Name) const {
  for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
    if (platform::SameTextAscii(It->Name(), Name))
      return &*It;
  return nullptr;
}

TFBParam &TFBParamList::ParamByName(const std::string &Name) {
  if (TFBParam *P = FindParam(Name))
    return *P;
  return FItems.emplace_back(Name);
}

TFBParam &TFBParamList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EFBException(fbePBValueListError, "ParamValueList: Index out of bounds");
  return FItems[Index];
}

void TFBParamList::SaveToArch(TArch &Arch) const {
  Arch.WriteInteger(Count());
  for (const auto &P : FItems)
    P.SaveToArch(Arch);
}

void TFBParamList::LoadFromArch(TArch &Arch) {
  Clear();
  const int32_t N = Arch.ReadInteger();
  // Items are made as they are read: a lying count runs out of bytes
  // instead of reserving its claim.
  for (int32_t I = 0; I < N; ++I)
    FItems.emplace_back().LoadFromArch(Arch);
}

} // namespace zel::protocol
