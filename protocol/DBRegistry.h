// The databases registered with the service: one entry per database and the
// list with the registry defaults, as they travel in the first message and
// in the replies of the registry commands.
#pragma once

#include "protocol/Arch.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::protocol {

// One registered database: a GUID identifier (braced text form, such as
// {0F2D...}), name, where it lives (Host, Path), the service's credentials
// for it, a blocked flag and a state (0 normal, 1 update running, 2 last
// update failed: corrupted). Owned by its list; the list's thread rule.
class TFBDBRegistryInfo {
public:
  // A fresh random identifier.
  TFBDBRegistryInfo();
  virtual ~TFBDBRegistryInfo() = default;

  // Sets the identifier from its text form. A text that is not a GUID gives
  // the entry a fresh identifier and raises EConvertError
  // "'<text>' is not a valid GUID value".
  void SetID(const std::string &Text);
  // The braced upper-case text form.
  const std::string &GetID() const { return FID; }

  std::string Name, Host, Path, User, Password;
  bool Blocked = false;
  int32_t State = 0;

  // ID, Name, Host, Path, User, Password (strings), Blocked (byte), State
  // (integer). WithCredentials false writes User and Password empty (what
  // the service sends to clients).
  virtual void LoadFromArch(TArch &Arch);
  virtual void SaveToArch(TArch &Arch, bool WithCredentials = true) const;

private:
  std::string FID;
};

// A new random GUID in braced upper-case text form; and whether Text is one
// (any letter case), giving its canonical form.
std::string NewGUIDText();
bool ParseGUIDText(const std::string &Text, std::string &Canonical);

// The list of registered databases and the registry defaults (where and
// with which credentials new databases are created, and their language).
// Not thread-safe: the service locks it (its registry lock); a client uses
// it on its main thread.
class TFBCustomDBRegistryManager {
public:
  TFBCustomDBRegistryManager() = default;
  virtual ~TFBCustomDBRegistryManager() = default;
  TFBCustomDBRegistryManager(const TFBCustomDBRegistryManager &) = delete;
  TFBCustomDBRegistryManager &operator=(const TFBCustomDBRegistryManager &) = delete;

  const std::string &DefaultDBHost() const { return FDefaultDBHost; }
  const std::string &DefaultDBPath() const { return FDefaultDBPath; }
  const std::string &DefaultDBUser() const { return FDefaultDBUser; }
  const std::string &DefaultDBPassword() const { return FDefaultDBPassword; }
  const std::string &DefaultDBLanguage() const { return FDefaultDBLanguage; }
  virtual void SetDefaultDBHost(const std::string &V) { FDefaultDBHost = V; }
  virtual void SetDefaultDBPath(const std::string &V) { FDefaultDBPath = V; }
  virtual void SetDefaultDBUser(const std::string &V) { FDefaultDBUser = V; }
  virtual void SetDefaultDBPassword(const std::string &V) { FDefaultDBPassword = V; }
  void SetDefaultDBLanguage(const std::string &V) { FDefaultDBLanguage = V; }

  // Appends a new entry (fresh GUID, not blocked, state 0); the list owns it.
  virtual TFBDBRegistryInfo &Add();
  // Frees the entry with that identifier; EFBException code 21
  // "Del - database id <id> not found." when there is none.
  virtual void Delete(const std::string &ID);

  int Count() const { return static_cast<int>(FItems.size()); }
  // Exception "FBDBRegistryManager: index out of bounds" outside the list.
  TFBDBRegistryInfo &GetItem(int Index) const;
  // First entry with that name (without regard to case), or -1.
  int IndexOfName(const std::string &Name) const;
  // The last entry whose identifier text equals ID without regard to
  // case, or -1.
  int IndexOfID(const std::string &ID) const;
  // EFBException code 21 "GetItemByID - database id <id> not found.".
  TFBDBRegistryInfo &ItemByID(const std::string &ID) const;
  void Clear() { FItems.clear(); }

  // The five defaults, the entry count and the entries. Reading replaces
  // everything (entries not in the new list are gone); a list that cannot
  // be read whole raises and leaves the list as it was. WithCredentials false
  // writes the default and per-entry user and password empty.
  void LoadFromArch(TArch &Arch);
  void SaveToArch(TArch &Arch, bool WithCredentials = true) const;

protected:
  // Makes the entry that Add appends (a service list makes its own kind).
  virtual std::unique_ptr<TFBDBRegistryInfo> CreateItem() const;

private:
  std::string FDefaultDBHost, FDefaultDBPath, FDefaultDBUser, FDefaultDBPassword,
      FDefaultDBLanguage;
  std::vector<std::unique_ptr<TFBDBRegistryInfo>> FItems;
};

// The clients' copy of the list.
class TFBClientDBRegistryManager : public TFBCustomDBRegistryManager {};

} // namespace zel::protocol
