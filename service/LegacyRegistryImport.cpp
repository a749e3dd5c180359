#include "service/LegacyRegistryImport.h"

#include "platform/IniFile.h"
#include "platform/Text.h"
#include "protocol/Arch.h"

#include <cctype>

namespace zel::service {

namespace {

constexpr const char *CommonSection = "Common";
constexpr const char *LoadedOldDBRegsKey = "LoadedOldDBRegs";

// A value stored in double quotes loses them; "\\" and "\"" inside unescape.
std::string UnquoteValue(const std::string &Raw) {
  if (Raw.size() < 2 || Raw.front() != '"' || Raw.back() != '"')
    return Raw;
  std::string Out;
  for (size_t I = 1; I + 1 < Raw.size(); ++I) {
    if (Raw[I] == '\\' && I + 2 < Raw.size() && (Raw[I + 1] == '\\' || Raw[I + 1] == '"'))
      ++I;
    Out += Raw[I];
  }
  return Out;
}

} // namespace

TRegistryStore::TRegistryStore(const std::string &FileName, std::string RootKey)
    : FRootKey(std::move(RootKey)), FIni(std::make_unique<platform::TIniFile>(FileName)) {}

TRegistryStore::~TRegistryStore() = default;

std::string TRegistryStore::SectionOf(const std::string &Key) const {
  std::string K = Key;
  while (!K.empty() && K.front() == '\\')
    K.erase(0, 1);
  return FRootKey.empty() ? K : FRootKey + "\\" + K;
}

bool TRegistryStore::KeyExists(const std::string &Key) const {
  return FIni->SectionExists(SectionOf(Key));
}

bool TRegistryStore::ValueExists(const std::string &Key, const std::string &Name) const {
  return FIni->ValueExists(SectionOf(Key), Name);
}

std::string TRegistryStore::ReadString(const std::string &Key, const std::string &Name) const {
  return UnquoteValue(FIni->ReadString(SectionOf(Key), Name, ""));
}

std::string TRegistryStore::ReadBinary(const std::string &Key, const std::string &Name) const {
  const std::string Text = FIni->ReadString(SectionOf(Key), Name, "");
  if (Text.empty())
    return {};
  const auto Fail = [&]() -> std::string { throw ERegistryError("Invalid binary value " + Name); };
  if (Text.size() < 4 || Text.compare(0, 4, "hex:") != 0)
    return Fail();
  std::string Bytes;
  Bytes.reserve((Text.size() - 4) / 3 + 1);
  size_t I = 4;
  while (I < Text.size()) {
    while (I < Text.size() && std::isspace(static_cast<unsigned char>(Text[I])))
      ++I;
    if (I == Text.size())
      break;
    if (I + 1 >= Text.size())
      return Fail();
    const int High = platform::HexDigitValue(Text[I]), Low = platform::HexDigitValue(Text[I + 1]);
    if (High < 0 || Low < 0)
      return Fail();
    Bytes += static_cast<char>(High * 16 + Low);
    I += 2;
    while (I < Text.size() && std::isspace(static_cast<unsigned char>(Text[I])))
      ++I;
    if (I < Text.size()) {
      if (Text[I] != ',')
        return Fail();
      ++I;
    }
  }
  return Bytes;
}

TDBRegInfo::TDBRegInfo() : ID(protocol::NewGUIDText()) {}

void TSrvProperties::LoadDefaults() {
  const std::string Key = std::string(RegKey) + "\\Default";
  if (!FStore.KeyExists(Key))
    return;
  UserName = FStore.ReadString(Key, "UserName");
  Password = FStore.ReadString(Key, "Password");
  DBPath = FStore.ReadString(Key, "DBPath");
  if (DBPath.empty()) {
    // The old store holds Windows paths; they are kept as they are.
    std::string AppPath = FStore.ReadString(Key, "AppPath");
    if (!AppPath.empty()) {
      if (AppPath.back() != '\\')
        AppPath += '\\';
      DBPath = AppPath + "DB\\";
    }
  }
}

void TSrvProperties::LoadSvcProp() {
  if (!FStore.KeyExists(SvcPropKey))
    return;
  const std::string Data = FStore.ReadBinary(SvcPropKey, "Data");
  if (Data.empty())
    return;
  protocol::TMemoryStream Stream(Data);
  protocol::TArch Arch(Stream);
  Arch.ReadString();  // not used
  Arch.ReadInteger(); // not used
  UserName = Arch.ReadString();
  Password = Arch.ReadString();
  DBPath = Arch.ReadString();
  const int32_t N = Arch.ReadInteger();
  FItems.clear();
  for (int32_t I = 0; I < N; ++I) {
    // Each read checks what remains, so a count larger than the data ends here.
    TDBRegInfo Info;
    Info.ID = Arch.ReadString();
    Info.Name = Arch.ReadString();
    Info.Host = Arch.ReadString();
    Info.Path = Arch.ReadString();
    FItems.push_back(std::move(Info));
  }
}

int TSrvProperties::AddInfo(const std::string &Name, const std::string &Host,
                            const std::string &Path) {
  TDBRegInfo Info;
  Info.Name = Name;
  Info.Host = Host;
  Info.Path = Path;
  FItems.push_back(std::move(Info));
  return Count() - 1;
}

TLegacyImportResult ImportLegacyRegistry(protocol::TFBCustomDBRegistryManager &Registry,
                                         const std::function<void()> &SaveRegistry,
                                         const std::string &SettingsFileName,
                                         const std::string &StoreFileName) {
  TLegacyImportResult Result;
  try {
    platform::TIniFile Settings(SettingsFileName);
    if (Settings.ReadBool(CommonSection, LoadedOldDBRegsKey, false))
      return Result;
    Settings.WriteBool(CommonSection, LoadedOldDBRegsKey, true);
    Settings.UpdateFile(0600); // the settings hold credentials
  } catch (const std::exception &E) {
    Result.Error = E.what();
    return Result;
  }
  Result.Ran = true;
  try {
    TRegistryStore Store(StoreFileName);
    TSrvProperties Old(Store);
    Old.LoadDefaults();
    Old.LoadSvcProp();
    for (int I = 0; I < Old.Count(); ++I) {
      const TDBRegInfo &Info = Old.GetItem(I);
      protocol::TFBDBRegistryInfo &Entry = Registry.Add(); // a fresh GUID; the old id is not kept
      Entry.Name = Info.Name;
      Entry.Host = Info.Host;
      Entry.Path = Info.Path;
      Entry.User = Old.UserName;
      Entry.Password = Old.Password;
      Entry.Blocked = false;
      Entry.State = 0;
      ++Result.Imported;
    }
    if (SaveRegistry)
      SaveRegistry();
  } catch (const std::exception &E) {
    Result.Error = E.what();
  }
  return Result;
}

TLegacyImportResult ImportLegacyRegistry(TFBServerDBRegistryManager &Registry,
                                         const std::string &StoreFileName) {
  return ImportLegacyRegistry(
      Registry, [&Registry] { Registry.SaveToIni(); }, Registry.IniFileName(), StoreFileName);
}

} // namespace zel::service
