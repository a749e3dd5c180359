#include "service/ServerDBRegistryManager.h"

#include "platform/IniFile.h"
#include "platform/Text.h"
#include "protocol/Arch.h"
#include "protocol/Compression.h"

#include <openssl/evp.h>

namespace zel::service {

using namespace protocol;

namespace {

constexpr const char *Common = "Common";
// The credential text is a few dozen bytes; anything near this is no
// credential text.
constexpr int64_t MaxUserInfoSize = 1 << 20;

std::string EncodeBase64(const std::string &Bytes) {
  std::string Out(4 * ((Bytes.size() + 2) / 3) + 1, '\0');
  const int N = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(Out.data()),
                                reinterpret_cast<const unsigned char *>(Bytes.data()),
                                static_cast<int>(Bytes.size()));
  Out.resize(static_cast<size_t>(N));
  return Out;
}

bool IsBase64Char(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '+' ||
         C == '/';
}

[[noreturn]] void RaiseInvalidUserInfo() { throw Exception("Invalid user info."); }

std::string DecodeBase64(const std::string &Text) {
  // EVP_DecodeBlock accepts blanks and ignores stray padding: check the
  // form strictly first.
  if (Text.size() % 4 != 0 || Text.size() > MaxUserInfoSize)
    RaiseInvalidUserInfo();
  size_t Pad = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '=') {
      if (I + 2 < Text.size())
        RaiseInvalidUserInfo();
      ++Pad;
    } else if (!IsBase64Char(C) || Pad > 0) {
      RaiseInvalidUserInfo();
    }
  }
  std::string Out(Text.size() / 4 * 3, '\0');
  const int N = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(Out.data()),
                                reinterpret_cast<const unsigned char *>(Text.data()),
                                static_cast<int>(Text.size()));
  if (N < 0 || static_cast<size_t>(N) < Pad)
    RaiseInvalidUserInfo();
  Out.resize(static_cast<size_t>(N) - Pad);
  return Out;
}

std::string SectionName(int Index) { return DBInfoSectionPrefix + std::to_string(Index); }

bool HasPrefix(const std::string &Name) {
  return Name.compare(0, std::char_traits<char>::length(DBInfoSectionPrefix),
                      DBInfoSectionPrefix) == 0;
}

} // namespace

std::string EncodeUserInfo(const std::string &User, const std::string &Password) {
  TArch A;
  A.WriteString(User);
  A.WriteString(Password);
  return EncodeBase64(ZCompress(A.GetStream().View(), zcDefault));
}

std::pair<std::string, std::string> DecodeUserInfo(const std::string &Text) {
  std::string Packed;
  try {
    Packed = ZDecompress(DecodeBase64(Text), MaxUserInfoSize);
  } catch (const EZLibError &) {
    RaiseInvalidUserInfo();
  }
  TMemoryStream S(Packed);
  TArch A(S);
  try {
    std::string User = A.ReadString();
    std::string Password = A.ReadString();
    return {std::move(User), std::move(Password)};
  } catch (const Exception &) {
    RaiseInvalidUserInfo();
  }
}

void TFBServerDBRegistryManager::SetIniFileName(const std::string &Name) {
  if (Name == FIniFileName)
    return;
  FIniFileName = Name;
  if (!FIniFileName.empty())
    LoadFromIni();
}

void TFBServerDBRegistryManager::SetDefaultDBUser(const std::string &V) {
  FKeptDefaultUser.clear();
  TFBCustomDBRegistryManager::SetDefaultDBUser(V);
}

void TFBServerDBRegistryManager::SetDefaultDBPassword(const std::string &V) {
  FKeptDefaultUser.clear();
  TFBCustomDBRegistryManager::SetDefaultDBPassword(V);
}

void TFBServerDBRegistryManager::LoadFromIni() {
  if (FIniFileName.empty())
    return;
  Clear();
  FKeptSections.clear();
  FKeptDefaultUser.clear();
  std::unique_ptr<platform::TIniFile> Ini;
  try {
    Ini = std::make_unique<platform::TIniFile>(FIniFileName);
  } catch (const std::exception &) {
    return;
  }
  TFBCustomDBRegistryManager::SetDefaultDBHost(Ini->ReadString(Common, "DefaultDBHost", ""));
  TFBCustomDBRegistryManager::SetDefaultDBPath(Ini->ReadString(Common, "DefaultDBPath", ""));
  SetDefaultDBLanguage(Ini->ReadString(Common, "DefaultDBLanguage", ""));
  const std::string DefaultUser = Ini->ReadString(Common, "DefaultDBUser", "");
  if (!DefaultUser.empty()) {
    try {
      auto [User, Password] = DecodeUserInfo(DefaultUser);
      TFBCustomDBRegistryManager::SetDefaultDBUser(User);
      TFBCustomDBRegistryManager::SetDefaultDBPassword(Password);
    } catch (const Exception &) {
      FKeptDefaultUser = DefaultUser;
    }
  }
  for (const std::string &Section : Ini->ReadSections()) {
    if (!HasPrefix(Section))
      continue;
    std::string ID;
    if (!ParseGUIDText(Ini->ReadString(Section, "ID", ""), ID)) {
      FKeptSections.insert(Section);
      continue;
    }
    if (IndexOfID(ID) >= 0)
      continue; // a second copy of an entry: only the first counts
    std::string User = DefaultDBUser(), Password = DefaultDBPassword();
    const std::string UserInfo = Ini->ReadString(Section, "UserInfo", "");
    if (!UserInfo.empty()) {
      try {
        std::tie(User, Password) = DecodeUserInfo(UserInfo);
      } catch (const Exception &) {
        FKeptSections.insert(Section);
        continue;
      }
    }
    TFBDBRegistryInfo &E = Add();
    E.SetID(ID);
    E.Name = Ini->ReadString(Section, "Name", "");
    E.Host = Ini->ReadString(Section, "Host", "");
    E.Path = Ini->ReadString(Section, "Path", "");
    E.Blocked = Ini->ReadBool(Section, "Blocked", false);
    E.State = static_cast<int32_t>(Ini->ReadInteger(Section, "State", 0));
    E.User = std::move(User);
    E.Password = std::move(Password);
  }
}

void TFBServerDBRegistryManager::SaveToIni() {
  if (FIniFileName.empty())
    return;
  platform::TIniFile Ini(FIniFileName);
  Ini.WriteString(Common, "Version", "1");
  Ini.WriteString(Common, "DefaultDBHost", DefaultDBHost());
  Ini.WriteString(Common, "DefaultDBPath", DefaultDBPath());
  Ini.WriteString(Common, "DefaultDBLanguage", DefaultDBLanguage());
  Ini.WriteString(Common, "DefaultDBUser",
                  FKeptDefaultUser.empty() ? EncodeUserInfo(DefaultDBUser(), DefaultDBPassword())
                                           : FKeptDefaultUser);
  // Indexes whose section must stay: kept bad sections, and sections that
  // differ from an entry's name only in letter case (the file's lookup
  // ignores case; the service's prefix does not).
  const std::vector<std::string> Before = Ini.ReadSections();
  std::set<std::string> Reserved;
  for (const std::string &Section : Before)
    if (FKeptSections.count(Section) ||
        (!HasPrefix(Section) &&
         platform::UpperAscii(Section).rfind(platform::UpperAscii(DBInfoSectionPrefix), 0) == 0))
      Reserved.insert(platform::UpperAscii(Section));
  std::set<std::string> Written;
  int Index = 0;
  for (int I = 0; I < Count(); ++I) {
    while (Reserved.count(platform::UpperAscii(SectionName(Index))))
      ++Index;
    const std::string Section = SectionName(Index++);
    const TFBDBRegistryInfo &E = GetItem(I);
    Ini.WriteString(Section, "ID", E.GetID());
    Ini.WriteString(Section, "Name", E.Name);
    Ini.WriteString(Section, "Host", E.Host);
    Ini.WriteString(Section, "Path", E.Path);
    Ini.WriteBool(Section, "Blocked", E.Blocked);
    Ini.WriteInteger(Section, "State", E.State);
    Ini.WriteString(Section, "UserInfo", EncodeUserInfo(E.User, E.Password));
    Written.insert(Section);
  }
  for (const std::string &Section : Before)
    if (HasPrefix(Section) && !Written.count(Section) && !FKeptSections.count(Section))
      Ini.EraseSection(Section);
  Ini.UpdateFile(0600);
}

} // namespace zel::service
