#include "protocol/ServiceSettings.h"

#include "platform/DataFolders.h"
#include "platform/IniFile.h"

namespace zel::protocol {

std::string GetServiceDataFolder(const std::optional<std::string> &DataDir) {
  return platform::ServiceDataDir(DataDir);
}

std::string GetSettingsFileName(const std::optional<std::string> &DataDir) {
  return GetServiceDataFolder(DataDir) + SettingsFileName;
}

void TServiceSettings::LoadFromIni(const platform::TIniFile &Ini) {
  const TServiceSettings D;
  auto Int = [&](const char *Section, const char *Key, int Default) {
    return static_cast<int>(Ini.ReadInteger(Section, Key, Default));
  };
  LogLevel = Int("Logging", "LogLevel", D.LogLevel);
  DatabaseLogLevel = Int("Logging", "DatabaseLogLevel", D.DatabaseLogLevel);
  ServerPassword = Ini.ReadString("Common", "ServerPassword", D.ServerPassword);
  Port = Int("Common", "Port", D.Port);
  KeepAliveInterval = Int("Common", "KeepAliveInterval", D.KeepAliveInterval);
  KeepAliveTimeout = Int("Common", "KeepAliveTimeout", D.KeepAliveTimeout);
  AppPath = platform::IncludeTrailingSlash(Ini.ReadString("Common", "AppPath", D.AppPath));
  LoadedOldDBRegs = Ini.ReadBool("Common", "LoadedOldDBRegs", D.LoadedOldDBRegs);
  KeyPassword = Ini.ReadString("Common", "KeyPassword", D.KeyPassword);
  MasterPassword = Ini.ReadString("Common", "MasterPassword", D.MasterPassword);
  Smtp.LoadFromIni(Ini, SmtpSection);
  DispatchPeriod = Int(SmtpSection, "DispatchPeriod", D.DispatchPeriod);
  MaxAttachmentSize = Int(SmtpSection, "MaxAttachmentSize", D.MaxAttachmentSize);
  SmtpActive = Ini.ReadBool(SmtpSection, "Active", D.SmtpActive);
}

std::string TServiceSettings::KeyFolder(const std::string &DataFolder) const {
  // without an application path the files stay with the service's data,
  // never at the root of the file system
  return (AppPath.empty() ? platform::IncludeTrailingSlash(DataFolder) : AppPath) + "Keys/";
}

std::string TServiceSettings::BackupFolder(const std::string &DataFolder) const {
  return (AppPath.empty() ? platform::IncludeTrailingSlash(DataFolder) : AppPath) + "Backup/";
}

void SaveSmtpSettings(const std::string &FileName, const TSmtpProperties &Smtp,
                      int32_t DispatchPeriod, int32_t MaxAttachmentSize, bool Active) {
  platform::TIniFile Ini(FileName);
  Smtp.SaveToIni(Ini, SmtpSection);
  Ini.WriteInteger(SmtpSection, "DispatchPeriod", DispatchPeriod);
  Ini.WriteInteger(SmtpSection, "MaxAttachmentSize", MaxAttachmentSize);
  Ini.WriteBool(SmtpSection, "Active", Active);
  Ini.UpdateFile(0600);
}

} // namespace zel::protocol
