// TFBServerDBRegistryManager: the service's list of registered databases
// kept in its settings file "DBRegInfo.ini", and the credential coder that
// stores database user names and passwords there.
#pragma once

#include "protocol/DBRegistry.h"

#include <set>
#include <string>
#include <utility>

namespace zel::service {

// The registry's sections of the settings file (protocol::SettingsFileName).
inline constexpr const char *DBInfoSectionPrefix = "DBInfo_";

// The credential text: the archive strings User and Password, compressed
// as one zlib stream at the default level, then base64 (standard alphabet,
// padded, no line breaks).
std::string EncodeUserInfo(const std::string &User, const std::string &Password);
// Reverses EncodeUserInfo. Throws protocol::Exception "Invalid user info."
// for a text that is not base64, does not inflate or holds no two strings.
std::pair<std::string, std::string> DecodeUserInfo(const std::string &Text);

// The registry list of the service. Not thread-safe: the bridge server
// guards it with its registry lock; the file is written by whichever thread
// made the change.
class TFBServerDBRegistryManager : public protocol::TFBCustomDBRegistryManager {
public:
  const std::string &IniFileName() const { return FIniFileName; }
  // Stores a different name and, when it is not empty, loads the file.
  void SetIniFileName(const std::string &Name);

  // Replaces the entries by those of the file (the defaults are read over
  // the current ones). Never fails: a file that cannot be read leaves the
  // list empty; a section whose ID is no GUID or whose UserInfo does not
  // decode is skipped and remembered, so that saving keeps it untouched; a
  // section with an ID already loaded is skipped. Nothing without a file
  // name.
  void LoadFromIni();
  // Writes [Common] and one section "DBInfo_<n>" per entry, numbered from 0
  // over the indexes that no kept bad section holds, and erases every other
  // "DBInfo_" section; other sections and keys stay as they are. The file
  // is replaced atomically with mode 0600. Throws platform::EIniError when
  // it cannot be written. Nothing without a file name.
  void SaveToIni();

  void SetDefaultDBUser(const std::string &V) override;
  void SetDefaultDBPassword(const std::string &V) override;

  // Names of the sections skipped as unreadable by the last load.
  const std::set<std::string> &KeptSections() const { return FKeptSections; }

private:
  std::string FIniFileName;
  std::set<std::string> FKeptSections;
  // DefaultDBUser as read when it did not decode; written back unchanged
  // until the defaults are set.
  std::string FKeptDefaultUser;
};

} // namespace zel::service
