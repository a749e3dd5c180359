// The one-time import of the databases that an earlier form of the service
// kept in the machine's registry. Here that registry is an INI-backed store
// in the service's data folder, "LegacyRegistry.ini": one section per key,
// named by its full path ("HKEY_LOCAL_MACHINE\Software\Brannoch\ZEL
// AutoDBInfo\Default"), one line per value. String values are written as
// they are (a value enclosed in double quotes has them stripped, "\\" and
// "\"" inside unescaped); binary values as "hex:" and comma-separated byte
// pairs ("hex:0a,00,ff"). The store is only read, never changed.
#pragma once

#include "platform/Exception.h"
#include "protocol/DBRegistry.h"
#include "service/ServerDBRegistryManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::platform {
class TIniFile;
}

namespace zel::service {

// The store's file name in the service's data folder.
inline constexpr const char *LegacyRegistryFileName = "LegacyRegistry.ini";

// A value of the store that cannot be read as its type.
class ERegistryError : public platform::Exception {
public:
  using platform::Exception::Exception;
};

// Read-only access to the INI-backed registry store under one root key.
// Keys and value names are found without regard to letter case, as in the
// registry. Not thread-safe: one owner.
class TRegistryStore {
public:
  // Loads FileName; a missing file is an empty store. Throws
  // platform::EIniError when the file exists but cannot be read.
  explicit TRegistryStore(const std::string &FileName, std::string RootKey = "HKEY_LOCAL_MACHINE");
  ~TRegistryStore();

  bool KeyExists(const std::string &Key) const;
  bool ValueExists(const std::string &Key, const std::string &Name) const;
  // The string value; empty when the key or value is missing.
  std::string ReadString(const std::string &Key, const std::string &Name) const;
  // The binary value's bytes; empty when the key or value is missing.
  // Throws ERegistryError "Invalid binary value <name>" when its text is not
  // "hex:" and byte pairs.
  std::string ReadBinary(const std::string &Key, const std::string &Name) const;

private:
  std::string SectionOf(const std::string &Key) const;
  std::string FRootKey;
  std::unique_ptr<platform::TIniFile> FIni;
};

// One old database entry: a GUID text (fresh when created), name, host, path.
struct TDBRegInfo {
  TDBRegInfo();
  std::string ID, Name, Host, Path;
};

// Reader of the old store's defaults and database list. Not thread-safe.
class TSrvProperties {
public:
  explicit TSrvProperties(const TRegistryStore &Store) : FStore(Store) {}

  static constexpr const char *RegKey = "Software\\Brannoch\\ZEL AutoDBInfo";
  static constexpr const char *SvcPropKey = "Software\\Brannoch\\ZEL AutoDBInfo\\SvcProp";

  std::string UserName, Password, DBPath;

  // Reads "UserName", "Password" and "DBPath" of RegKey "\Default" when
  // the key exists; an empty "DBPath" becomes "AppPath" with a trailing
  // backslash and "DB\" when "AppPath" is set.
  void LoadDefaults();
  // When SvcPropKey exists and its "Data" is not empty: reads from the
  // archive a string and an int32 (not used), UserName, Password, DBPath,
  // the count and per entry its id, name, host and path, replacing the
  // list. Throws the archive's "Invalid stream size." for a short archive
  // (the entries read before stay) and ERegistryError for a "Data" that is
  // not binary.
  void LoadSvcProp();

  int Count() const { return static_cast<int>(FItems.size()); }
  // std::out_of_range outside the list.
  const TDBRegInfo &GetItem(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  // Appends an entry with a fresh id; returns its index.
  int AddInfo(const std::string &Name, const std::string &Host, const std::string &Path);
  void Clear() { FItems.clear(); }

private:
  const TRegistryStore &FStore;
  std::vector<TDBRegInfo> FItems;
};

// What one run of the import did.
struct TLegacyImportResult {
  bool Ran = false;  // false: LoadedOldDBRegs was already set
  int Imported = 0;  // entries added to the registry
  std::string Error; // why the import ended early; empty when it did not
};

// The import, run once at the service's setup before the server starts:
// unless [Common] LoadedOldDBRegs of SettingsFileName is true, writes it as
// true to that file first (so the import is tried once, even when it
// fails), then adds each old entry to Registry (fresh GUID, the old name,
// host and path, the old store's user name and password, not blocked, state
// 0) and calls SaveRegistry, also when there were none. When the flag cannot
// be written nothing is imported (a later start would import again).
// Failures end the import without throwing: entries added before stay in
// Registry and go with its next save; Error tells what happened.
TLegacyImportResult ImportLegacyRegistry(protocol::TFBCustomDBRegistryManager &Registry,
                                         const std::function<void()> &SaveRegistry,
                                         const std::string &SettingsFileName,
                                         const std::string &StoreFileName);

// The same on the service's registry: its settings file and its SaveToIni.
TLegacyImportResult ImportLegacyRegistry(TFBServerDBRegistryManager &Registry,
                                         const std::string &StoreFileName);

} // namespace zel::service
