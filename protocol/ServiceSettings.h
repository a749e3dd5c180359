// The service's settings module, shared with the administration program:
// where the service keeps its files, its settings file "DBRegInfo.ini" and
// what it reads from it, and the table of database languages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/SmtpProperties.h"

namespace zel::platform {
class TIniFile;
}

namespace zel::protocol {

inline constexpr const char *SettingsFileName = "DBRegInfo.ini";
inline constexpr const char *MimeTypesFileName = "mimetypes.ini";
inline constexpr const char *ClientSetupFileName = "client_setup.exe";
inline constexpr const char *SmtpSection = "SmtpProps";
inline constexpr const char *LockFileName = "LinkService.lock";

// One database language: its code and its name.
struct TDatabaseLanguage {
  const char *Code;
  const char *Name;
};
inline constexpr std::array<TDatabaseLanguage, 9> DatabaseLanguages{{{"en", "English"},
                                                                     {"de", "German"},
                                                                     {"no", "Norwegian"},
                                                                     {"fr", "French"},
                                                                     {"nl", "Dutch"},
                                                                     {"ru", "Russian"},
                                                                     {"hr", "Croatian"},
                                                                     {"sp", "Spanish"},
                                                                     {"cz", "Czech"}}};

// The service's data folder, ending in "/": DataDir (from --data-dir) when
// given, else $LINKSERVICE_DATA_DIR, else /var/lib/Brannoch/ZEL DB Link Service/.
std::string GetServiceDataFolder(const std::optional<std::string> &DataDir = std::nullopt);
// The data folder + "DBRegInfo.ini".
std::string GetSettingsFileName(const std::optional<std::string> &DataDir = std::nullopt);

// What the service reads from its settings file at start. A value type.
struct TServiceSettings {
  int LogLevel = 150;            // [Logging] LogLevel: the log's MinCode
  int DatabaseLogLevel = 0;      // [Logging] DatabaseLogLevel
  std::string ServerPassword;    // [Common] ServerPassword
  int Port = 6725;               // [Common] Port
  int KeepAliveInterval = 15000; // [Common] KeepAliveInterval
  int KeepAliveTimeout = 2000;   // [Common] KeepAliveTimeout
  std::string AppPath;           // [Common] AppPath, with a trailing "/" when set
  bool LoadedOldDBRegs = false;  // [Common] LoadedOldDBRegs
  // [Common] KeyPassword: the password of the service's private key.
  std::string KeyPassword = "7305";
  // [Common] MasterPassword: accepted by "checkuser" for every login user;
  // empty switches it off.
  std::string MasterPassword = "plume6817";

  TSmtpProperties Smtp;                 // [SmtpProps]
  int32_t DispatchPeriod = 600000;      // [SmtpProps] DispatchPeriod
  int32_t MaxAttachmentSize = 10485760; // [SmtpProps] MaxAttachmentSize
  bool SmtpActive = false;              // [SmtpProps] Active

  // Absent or unreadable values keep their defaults.
  void LoadFromIni(const platform::TIniFile &Ini);

  // Where the key files and the backups go: AppPath + "Keys/" and
  // AppPath + "Backup/"; with no AppPath, in DataFolder.
  std::string KeyFolder(const std::string &DataFolder) const;
  std::string BackupFolder(const std::string &DataFolder) const;
};

// Writes [SmtpProps] of the settings file FileName: the seven SMTP keys,
// DispatchPeriod, MaxAttachmentSize and Active; the rest of the file stays
// as it is. The file is replaced atomically with mode 0600 (it holds
// passwords). Throws platform::EIniError when it cannot be read or written
// or a value holds a line break.
void SaveSmtpSettings(const std::string &FileName, const TSmtpProperties &Smtp,
                      int32_t DispatchPeriod, int32_t MaxAttachmentSize, bool Active);

} // namespace zel::protocol
