#include "protocol/DBRegistry.h"

#include "platform/Text.h"
#include "protocol/Param.h"

#include <cctype>
#include <cstdio>
#include <random>

namespace zel::protocol {

std::string NewGUIDText() {
  static thread_local std::mt19937_64 Random{std::random_device{}()};
  unsigned char B[16];
  for (int I = 0; I < 16; I += 8) {
    const uint64_t R = Random();
    for (int K = 0; K < 8; ++K)
      B[I + K] = static_cast<unsigned char>(R >> (8 * K));
  }
  B[6] = static_cast<unsigned char>((B[6] & 0x0F) | 0x40); // version 4
  B[8] = static_cast<unsigned char>((B[8] & 0x3F) | 0x80); // variant 1
  char Text[39];
  std::snprintf(Text, sizeof Text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", B[0],
                B[1], B[2], B[3], B[4], B[5], B[6], B[7], B[8], B[9], B[10], B[11], B[12], B[13],
                B[14], B[15]);
  return Text;
}

bool ParseGUIDText(const std::string &Text, std::string &Canonical) {
  if (Text.size() != 38 || Text.front() != '{' || Text.back() != '}')
    return false;
  for (size_t I = 1; I < 37; ++I) {
    const bool Dash = I == 9 || I == 14 || I == 19 || I == 24;
    if (Dash ? Text[I] != '-' : !std::isxdigit(static_cast<unsigned char>(Text[I])))
      return false;
  }
  Canonical = platform::UpperAscii(Text);
  return true;
}

TFBDBRegistryInfo::TFBDBRegistryInfo() : FID(NewGUIDText()) {}

void TFBDBRegistryInfo::SetID(const std::string &Text) {
  if (!ParseGUIDText(Text, FID)) {
    FID = NewGUIDText();
    throw EConvertError("'" + Text + "' is not a valid GUID value");
  }
}

void TFBDBRegistryInfo::LoadFromArch(TArch &Arch) {
  SetID(Arch.ReadString());
  Name = Arch.ReadString();
  Host = Arch.ReadString();
  Path = Arch.ReadString();
  User = Arch.ReadString();
  Password = Arch.ReadString();
  Blocked = Arch.ReadByte() != 0;
  State = Arch.ReadInteger();
}

void TFBDBRegistryInfo::SaveToArch(TArch &Arch, bool WithCredentials) const {
  Arch.WriteString(FID);
  Arch.WriteString(Name);
  Arch.WriteString(Host);
  Arch.WriteString(Path);
  Arch.WriteString(WithCredentials ? User : std::string());
  Arch.WriteString(WithCredentials ? Password : std::string());
  Arch.WriteByte(Blocked ? 1 : 0);
  Arch.WriteInteger(State);
}

std::unique_ptr<TFBDBRegistryInfo> TFBCustomDBRegistryManager::CreateItem() const {
  return std::make_unique<TFBDBRegistryInfo>();
}

TFBDBRegistryInfo &TFBCustomDBRegistryManager::Add() { return *FItems.emplace_back(CreateItem()); }

void TFBCustomDBRegistryManager::Delete(const std::string &ID) {
  const int I = IndexOfID(ID);
  if (I < 0)
    throw EFBException(fbeDBNotExist, "Del - database id " + ID + " not found.");
  FItems.erase(FItems.begin() + I);
}

TFBDBRegistryInfo &TFBCustomDBRegistryManager::GetItem(int Index) const {
  if (Index < 0 || Index >= Count())
    throw Exception("FBDBRegistryManager: index out of bounds");
  return *FItems[Index];
}

int TFBCustomDBRegistryManager::IndexOfName(const std::string &Name) const {
  for (int I = 0; I < Count(); ++I)
    if (platform::SameTextAscii(FItems[I]->Name, Name))
      return I;
  return -1;
}

int TFBCustomDBRegistryManager::IndexOfID(const std::string &ID) const {
  for (int I = Count() - 1; I >= 0; --I)
    if (platform::SameTextAscii(FItems[I]->GetID(), ID))
      return I;
  return -1;
}

TFBDBRegistryInfo &TFBCustomDBRegistryManager::ItemByID(const std::string &ID) const {
  const int I = IndexOfID(ID);
  if (I < 0)
    throw EFBException(fbeDBNotExist, "GetItemByID - database id " + ID + " not found.");
  return *FItems[I];
}

void TFBCustomDBRegistryManager::LoadFromArch(TArch &Arch) {
  // Read everything first: a list cut short leaves the copy the client had.
  std::string Defaults[5];
  for (std::string &D : Defaults)
    D = Arch.ReadString();
  const int32_t N = Arch.ReadInteger();
  std::vector<std::unique_ptr<TFBDBRegistryInfo>> Items;
  for (int32_t I = 0; I < N; ++I)
    Items.emplace_back(CreateItem())->LoadFromArch(Arch);
  FDefaultDBHost = std::move(Defaults[0]);
  FDefaultDBPath = std::move(Defaults[1]);
  FDefaultDBUser = std::move(Defaults[2]);
  FDefaultDBPassword = std::move(Defaults[3]);
  FDefaultDBLanguage = std::move(Defaults[4]);
  FItems = std::move(Items);
}

void TFBCustomDBRegistryManager::SaveToArch(TArch &Arch, bool WithCredentials) const {
  Arch.WriteString(FDefaultDBHost);
  Arch.WriteString(FDefaultDBPath);
  Arch.WriteString(WithCredentials ? FDefaultDBUser : std::string());
  Arch.WriteString(WithCredentials ? FDefaultDBPassword : std::string());
  Arch.WriteString(FDefaultDBLanguage);
  Arch.WriteInteger(Count());
  for (const auto &I : FItems)
    I->SaveToArch(Arch, WithCredentials);
}

} // namespace zel::protocol
