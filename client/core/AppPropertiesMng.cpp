#include "client/core/AppPropertiesMng.h"

#include "client/core/Settings.h"
#include "client/core/Utils.h"
#include "platform/DataFolders.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace zel::client {

namespace {

constexpr const char *AutoRunName = "Orvane Professional";

void CreateFolder(const std::string &Folder) {
  if (!platform::ForceDirectories(Folder, 0700))
    throw std::runtime_error("Cannot create the folder \"" + Folder +
                             "\": " + std::strerror(errno));
}

std::int32_t ReadInt32(const TSettings &S, const char *Section, const char *Key,
                       std::int32_t Default) {
  long long V = S.ReadInteger(Section, Key, Default);
  return V < INT32_MIN || V > INT32_MAX ? 0 : static_cast<std::int32_t>(V);
}

std::uint8_t ReadByte(const TSettings &S, const char *Section, const char *Key,
                      std::uint8_t Default) {
  return static_cast<std::uint8_t>(S.ReadInteger(Section, Key, Default) & 0xFF);
}

} // namespace

TOVAppPropertiesMng::TOVAppPropertiesMng(const std::string &ProgramPath,
                                         const std::optional<std::string> &UserDirOption) {
  namespace fs = std::filesystem;
  fs::path Program(ProgramPath.empty() ? GetProgramPath() : ProgramPath);
  FProgramName = Program.stem().string();
  if (FProgramName.empty())
    FProgramName = "ovdesk";
  FProgramFolder = platform::IncludeTrailingSlash(Program.parent_path().string());

  // The per-user folder holds everything the client writes; the program
  // folder only what it ships.
  FBaseFolder = platform::ClientUserDir(UserDirOption);
  FSettingsFile = FBaseFolder + FProgramName + ".ini";
  FDskFolder = FBaseFolder + "Dsk/";
  FBackupFolder = FBaseFolder + "Backup/";
  CreateFolder(FBaseFolder);
  CreateFolder(FDskFolder);
  CreateFolder(FBackupFolder);
  FXSLTFolder = FProgramFolder + "XSLT/";
  FSoundFolder = FProgramFolder + "Sound/";
  FToolbarsFile = FDskFolder + FProgramName + "_toolbars_pro.dsk";
  FStylesheetsFile = FDskFolder + FProgramName + "_stylesheets_pro";
  FPanelsFile = FDskFolder + FProgramName + "_panels_pro.dsk";
  FDskVersionFile = FDskFolder + FProgramName + "_dskversion_pro.dsk";
  FHotKeyFile = FDskFolder + FProgramName + "_hotkey_pro.dsk";
  FPrintPreviewFile = FDskFolder + FProgramName + "_printpreview_pro.dsk";
  FHelpFile = FProgramFolder + "Help/" + FProgramName + ".chm";
  FSSLKeyPath = FProgramFolder + "Keys";
  FReminderSoundFile = FSoundFolder + "reminder.wav";
  FNotificationSoundFile = FSoundFolder + "notification.wav";
  FLanguageFileName = "app";
  FLocalizationFolder = FProgramFolder + "Localizations/" + FLanguageName + "/";
  Load();
}

void TOVAppPropertiesMng::Load() {
  if (FSettingsFile.empty())
    return;
  TSettings S(FSettingsFile);
  FServerHost = S.ReadString("Database", "server_host", "localhost");
  FServerPort = ReadInt32(S, "Database", "server_port", 6725);
  FDatabaseID = S.ReadString("Database", "database_id", "");
  FDatabaseName = S.ReadString("Database", "database_name", "");
  FRemember = S.ReadBool("Database", "remember2", false);
  FLastUserID = ReadInt32(S, "Database", "LastUserID", -1);

  FConnectTimeout = ReadInt32(S, "Connection", "ConnectTimeout", 2000);
  FKeepAliveInterval = ReadInt32(S, "Connection", "KeepAliveInterval", 15000);
  FReconnectTimes = ReadInt32(S, "Connection", "ReconnectTimes", 20);
  FReconnectInterval = ReadInt32(S, "Connection", "ReconnectInterval", 10000);
  FMaxPartSize = ReadInt32(S, "Connection", "MaxPartSize", 65536);
  FCompressionLevel = ReadByte(S, "Connection", "CompressionLevel", 0);
  FExtendedStatus = S.ReadBool("Connection", "ExtendedStatus", false);
  FSearchHosts = S.ReadString("Connection", "SearchHosts", "");
  FSearchSubnets = S.ReadBool("Connection", "SearchSubnets", false);

  FSSLKeyPath = S.ReadString("General", "SSLKeyPath", FProgramFolder + "Keys");
  FServerPassword = S.ReadString("General", "ServerPassword", "");
  FMinimizeToTray = S.ReadBool("General", "MinimizeToTray", false);
  FAutoStart = S.ReadBool("General", "AutoStart", false);
  FStartupMinimize = S.ReadBool("General", "StartupMinimize", false);
  FRowHeight = ReadInt32(S, "General", "RowHeight", 22);
  FDTRoundType = ReadByte(S, "General", "DTRoundType", 1);
  FReminderSoundEnable = S.ReadBool("General", "ReminderSoundEnable", true);
  FReminderSoundFile = S.ReadString("General", "ReminderSoundFile", FSoundFolder + "reminder.wav");
  FNotificationSoundEnable = S.ReadBool("General", "NotificationSoundEnable", true);
  FNotificationSoundFile =
      S.ReadString("General", "NotificationSoundFile", FSoundFolder + "notification.wav");
  FCheckNotificationPeriod = ReadInt32(S, "General", "CheckNotificationPeriod", 60000);
  FCheckReminderPeriod = ReadInt32(S, "General", "CheckReminderPeriod", 60000);
  FArchiveMode = S.ReadBool("General", "ArchiveMode", false);
  FAssigneToOwner = S.ReadBool("General", "AssigneToOwner", false);
  FHideInactiveStatusesInFilter = S.ReadBool("General", "HideInactiveStatusesInFilter", true);

  FHighlightOverdueTask = S.ReadBool("TaskList", "HighlightOverdueTask", true);
  FOverdueTaskColor = ReadInt32(S, "TaskList", "OverdueTaskColor", 4629503);
  FOverdueTaskColorBefore1 = ReadInt32(S, "TaskList", "OverdueTaskColorBefore1", 0);
  FOverdueTaskColorBefore2 = ReadInt32(S, "TaskList", "OverdueTaskColorBefore2", 0);
  FDurationOverdue1 = S.ReadFloat("TaskList", "DurationOverdue1", 0.0) / 1440;
  FDurationOverdue2 = S.ReadFloat("TaskList", "DurationOverdue2", 0.0) / 1440;
  FHighlightTaskGroup = S.ReadBool("TaskList", "HighlightTaskGroup", false);
  FTaskGroupColor = ReadInt32(S, "TaskList", "TaskGroupColor", 0);
  FViewNoteAsPlainText = S.ReadBool("TaskList", "ViewNoteAsPlainText", false);

  FMaxFileSize = ReadInt32(S, "Attachment", "MaxFileSize", 20);

  FLanguageName = S.ReadString("Language", "Name", "English");
  FLocalizationFolder = FProgramFolder + "Localizations/" + FLanguageName + "/";
  FLanguageFileName = "app";
  LoadHotKeys();
  Changed();
}

void TOVAppPropertiesMng::Save() {
  if (FSettingsFile.empty())
    return;
  TSettings S(FSettingsFile);
  S.Write("Database", "server_host", FServerHost);
  S.Write("Database", "server_port", FServerPort);
  S.Write("Database", "database_id", FDatabaseID);
  S.Write("Database", "database_name", FDatabaseName);
  S.Write("Database", "remember2", FRemember);
  S.Write("Database", "LastUserID", FLastUserID);

  S.Write("Connection", "ConnectTimeout", FConnectTimeout);
  S.Write("Connection", "KeepAliveInterval", FKeepAliveInterval);
  S.Write("Connection", "ReconnectTimes", FReconnectTimes);
  S.Write("Connection", "ReconnectInterval", FReconnectInterval);
  S.Write("Connection", "MaxPartSize", FMaxPartSize);
  S.Write("Connection", "CompressionLevel", static_cast<int>(FCompressionLevel));
  S.Write("Connection", "ExtendedStatus", FExtendedStatus);
  S.Write("Connection", "SearchHosts", FSearchHosts);
  S.Write("Connection", "SearchSubnets", FSearchSubnets);

  S.Write("General", "SSLKeyPath", FSSLKeyPath);
  S.Write("General", "MinimizeToTray", FMinimizeToTray);
  S.Write("General", "AutoStart", FAutoStart);
  S.Write("General", "RowHeight", FRowHeight);
  S.Write("General", "DTRoundType", static_cast<int>(FDTRoundType));
  S.Write("General", "ReminderSoundEnable", FReminderSoundEnable);
  S.Write("General", "ReminderSoundFile", FReminderSoundFile);
  S.Write("General", "NotificationSoundEnable", FNotificationSoundEnable);
  S.Write("General", "NotificationSoundFile", FNotificationSoundFile);
  S.Write("General", "CheckNotificationPeriod", FCheckNotificationPeriod);
  S.Write("General", "CheckReminderPeriod", FCheckReminderPeriod);
  S.Write("General", "ArchiveMode", FArchiveMode);
  S.Write("General", "AssigneToOwner", FAssigneToOwner);
  S.Write("General", "HideInactiveStatusesInFilter", FHideInactiveStatusesInFilter);

  S.Write("TaskList", "HighlightOverdueTask", FHighlightOverdueTask);
  S.Write("TaskList", "OverdueTaskColor", FOverdueTaskColor);
  S.Write("TaskList", "OverdueTaskColorBefore1", FOverdueTaskColorBefore1);
  S.Write("TaskList", "OverdueTaskColorBefore2", FOverdueTaskColorBefore2);
  S.Write("TaskList", "DurationOverdue1",
          static_cast<long long>(std::llround(FDurationOverdue1 * 1440)));
  S.Write("TaskList", "DurationOverdue2",
          static_cast<long long>(std::llround(FDurationOverdue2 * 1440)));
  S.Write("TaskList", "HighlightTaskGroup", FHighlightTaskGroup);
  S.Write("TaskList", "TaskGroupColor", FTaskGroupColor);
  S.Write("TaskList", "ViewNoteAsPlainText", FViewNoteAsPlainText);

  S.Write("Attachment", "MaxFileSize", FMaxFileSize);
  S.Write("General", "StartupMinimize", FStartupMinimize);
  S.UpdateFile();

  if (FAutoStart)
    SetAutoRun(AutoRunName, QuoteExecPath(FProgramFolder + FProgramName));
  else if (IsAutoRun(AutoRunName))
    RemoveAutoRun(AutoRunName);
  SaveHotKeys();
}

TOVAppPropertiesMng::~TOVAppPropertiesMng() {
  if (!FAMHotKeys)
    return;
  FAMHotKeys->Unwatch(this);
  // The items' handlers reach into this object.
  for (std::size_t I = 0; I < FAMHotKeys->Count(); ++I)
    FAMHotKeys->SetOnHotKey(I, nullptr);
}

void TOVAppPropertiesMng::SetAMHotKeys(THotKeySet *Value) {
  if (Value == FAMHotKeys)
    return;
  if (FAMHotKeys) {
    FAMHotKeys->Unwatch(this);
    FAMHotKeys->Clear();
  }
  FAMHotKeys = Value;
  if (FAMHotKeys) {
    FAMHotKeys->Watch(this, [this] { FAMHotKeys = nullptr; });
    LoadHotKeys();
  }
}

void TOVAppPropertiesMng::LoadHotKeys() {
  if (!FAMHotKeys)
    return;
  FAMHotKeys->LoadFromFile(FHotKeyFile);
  if (FAMHotKeys->Count() < 3) {
    FAMHotKeys->Clear();
    const std::uint8_t CtrlAlt = HotKeyCtrl | HotKeyAlt;
    for (const char *Name : {"S", "H", "T"})
      FAMHotKeys->Add(HotKeyByName(Name), CtrlAlt, true);
    FAMHotKeys->SaveToFile(FHotKeyFile);
  }
  BindHotKeys();
}

void TOVAppPropertiesMng::BindHotKeys() {
  // Through this object, so that setting a callback later takes effect.
  FAMHotKeys->SetOnHotKey(0, [this] {
    if (FHotKeyOnRestore)
      FHotKeyOnRestore();
  });
  FAMHotKeys->SetOnHotKey(1, [this] {
    if (FHotKeyOnHide)
      FHotKeyOnHide();
  });
  FAMHotKeys->SetOnHotKey(2, [this] {
    if (FHotKeyOnNewTask)
      FHotKeyOnNewTask();
  });
}

void TOVAppPropertiesMng::SaveHotKeys() {
  if (FAMHotKeys)
    FAMHotKeys->SaveToFile(FHotKeyFile);
}

void TOVAppPropertiesMng::BeginUpdate() {
  FChangePending = false;
  FUpdating = true;
}

void TOVAppPropertiesMng::EndUpdate() {
  if (FChangePending)
    Notify();
  FUpdating = false;
}

void TOVAppPropertiesMng::Changed() {
  if (FUpdating)
    FChangePending = true;
  else
    Notify();
}

void TOVAppPropertiesMng::Notify() {
  // A handler that changes an option raises no further call (and never
  // recurses into itself).
  if (!OnChange || FNotifying)
    return;
  FNotifying = true;
  try {
    OnChange(*this);
  } catch (...) {
    FNotifying = false;
    throw;
  }
  FNotifying = false;
}

std::int32_t TOVAppPropertiesMng::ReadDskVersion() const {
  TSettings S(FDskVersionFile);
  long long V = S.ReadInteger("General", "Version", -1);
  return V < INT32_MIN || V > INT32_MAX ? -1 : static_cast<std::int32_t>(V);
}

void TOVAppPropertiesMng::WriteDskVersion() {
  TSettings S(FDskVersionFile);
  S.Write("General", "Version", GetCurrentDskVersion());
  S.UpdateFile();
}

void TOVAppPropertiesMng::SetMinimizeToTray(bool V) { SetAnnounced(FMinimizeToTray, V); }
void TOVAppPropertiesMng::SetRowHeight(std::int32_t V) { SetAnnounced(FRowHeight, V); }
void TOVAppPropertiesMng::SetDTRoundType(std::uint8_t V) { SetAnnounced(FDTRoundType, V); }
void TOVAppPropertiesMng::SetArchiveMode(bool V) { SetAnnounced(FArchiveMode, V); }
void TOVAppPropertiesMng::SetHighlightOverdueTask(bool V) {
  SetAnnounced(FHighlightOverdueTask, V);
}
void TOVAppPropertiesMng::SetOverdueTaskColor(std::int32_t V) {
  SetAnnounced(FOverdueTaskColor, V);
}
void TOVAppPropertiesMng::SetDurationOverdue1(double V) { SetAnnounced(FDurationOverdue1, V); }
void TOVAppPropertiesMng::SetDurationOverdue2(double V) { SetAnnounced(FDurationOverdue2, V); }
void TOVAppPropertiesMng::SetHighlightTaskGroup(bool V) { SetAnnounced(FHighlightTaskGroup, V); }
void TOVAppPropertiesMng::SetTaskGroupColor(std::int32_t V) { SetAnnounced(FTaskGroupColor, V); }

} // namespace zel::client
