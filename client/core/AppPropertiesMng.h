// The client's one settings object: its folders and file names, every
// option with its default, loading and saving them in the per-user settings
// file, the layout version of the ".dsk" files and the change bracket that
// announces option changes. Every file it writes lies in the per-user folder
// (platform::ClientUserDir), never in the program folder. Main thread only.
#pragma once

#include "client/core/HotKeySet.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zel::client {

class TOVAppPropertiesMng {
public:
  // ProgramPath: the running program (default: GetProgramPath()); its folder
  // holds the read-only resources (XSLT, Sound, Help, Localizations, Keys)
  // and its name the file names. UserDirOption: the --user-dir option.
  // Creates the per-user, "Dsk" and "Backup" folders when missing (throws
  // std::runtime_error with the reason when one cannot be made), then Load.
  explicit TOVAppPropertiesMng(const std::string &ProgramPath = {},
                               const std::optional<std::string> &UserDirOption = std::nullopt);
  virtual ~TOVAppPropertiesMng();
  TOVAppPropertiesMng(const TOVAppPropertiesMng &) = delete;
  TOVAppPropertiesMng &operator=(const TOVAppPropertiesMng &) = delete;

  // Reads every option from SettingsFile (a missing key gives its default),
  // then Changed. Never throws for content; a file that exists but cannot be
  // read throws platform::EIniError.
  void Load();
  // Writes every option but ServerPassword and the language, then the
  // autostart entry (set when AutoStart, removed when not and present).
  // Throws platform::EIniError or std::runtime_error when a file cannot be
  // written; the settings file is written before the autostart entry.
  void Save();

  // Change bracket (does not nest): changes inside it announce once at
  // EndUpdate. Outside it each change calls OnChange at once. Changes made
  // by OnChange itself raise no further call.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual void Changed();
  std::function<void(TOVAppPropertiesMng &Sender)> OnChange;

  // Global hot keys, kept in HotKeyFile. The set is not owned; it is
  // watched, so freeing it first is safe. Setting another set clears the
  // old one's hot keys and loads the new one.
  THotKeySet *AMHotKeys() const { return FAMHotKeys; }
  void SetAMHotKeys(THotKeySet *Value);
  // Loads HotKeyFile into the set (nothing without one); fewer than three
  // items become Ctrl+Alt+S, Ctrl+Alt+H and Ctrl+Alt+T, enabled and saved.
  // Item 0 runs HotKeyOnRestore, 1 HotKeyOnHide, 2 HotKeyOnNewTask.
  void LoadHotKeys();
  // Writes the set to HotKeyFile (nothing without one).
  void SaveHotKeys();
  const std::function<void()> &HotKeyOnRestore() const { return FHotKeyOnRestore; }
  void SetHotKeyOnRestore(std::function<void()> V) { FHotKeyOnRestore = std::move(V); }
  const std::function<void()> &HotKeyOnHide() const { return FHotKeyOnHide; }
  void SetHotKeyOnHide(std::function<void()> V) { FHotKeyOnHide = std::move(V); }
  const std::function<void()> &HotKeyOnNewTask() const { return FHotKeyOnNewTask; }
  void SetHotKeyOnNewTask(std::function<void()> V) { FHotKeyOnNewTask = std::move(V); }

  // [General] Version of DskVersionFile; -1 when absent.
  std::int32_t ReadDskVersion() const;
  static constexpr std::int32_t GetCurrentDskVersion() { return 46; }
  // Writes GetCurrentDskVersion() there.
  void WriteDskVersion();

  // Folders end with "/".
  const std::string &ProgramFolder() const { return FProgramFolder; }
  const std::string &ProgramName() const { return FProgramName; }
  const std::string &BaseFolder() const { return FBaseFolder; }
  const std::string &SettingsFile() const { return FSettingsFile; }
  const std::string &DskFolder() const { return FDskFolder; }
  const std::string &ToolbarsFile() const { return FToolbarsFile; }
  const std::string &StylesheetsFile() const { return FStylesheetsFile; } // a prefix
  const std::string &PanelsFile() const { return FPanelsFile; }
  const std::string &DskVersionFile() const { return FDskVersionFile; }
  const std::string &HotKeyFile() const { return FHotKeyFile; }
  const std::string &PrintPreviewFile() const { return FPrintPreviewFile; }
  const std::string &BackupFolder() const { return FBackupFolder; }
  const std::string &XSLTFolder() const { return FXSLTFolder; }
  const std::string &SoundFolder() const { return FSoundFolder; }
  const std::string &HelpFile() const { return FHelpFile; }
  const std::string &LocalizationFolder() const { return FLocalizationFolder; }
  const std::string &LanguageFileName() const { return FLanguageFileName; }

  // [Database]
  const std::string &ServerHost() const { return FServerHost; }
  void SetServerHost(const std::string &V) { FServerHost = V; }
  std::int32_t ServerPort() const { return FServerPort; }
  void SetServerPort(std::int32_t V) { FServerPort = V; }
  const std::string &DatabaseID() const { return FDatabaseID; }
  void SetDatabaseID(const std::string &V) { FDatabaseID = V; }
  const std::string &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string &V) { FDatabaseName = V; }
  bool Remember() const { return FRemember; }
  void SetRemember(bool V) { FRemember = V; }
  std::int32_t LastUserID() const { return FLastUserID; }
  void SetLastUserID(std::int32_t V) { FLastUserID = V; }
  // [Connection]
  std::int32_t ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(std::int32_t V) { FConnectTimeout = V; }
  std::int32_t KeepAliveInterval() const { return FKeepAliveInterval; }
  void SetKeepAliveInterval(std::int32_t V) { FKeepAliveInterval = V; }
  std::int32_t ReconnectTimes() const { return FReconnectTimes; }
  void SetReconnectTimes(std::int32_t V) { FReconnectTimes = V; }
  std::int32_t ReconnectInterval() const { return FReconnectInterval; }
  void SetReconnectInterval(std::int32_t V) { FReconnectInterval = V; }
  std::int32_t MaxPartSize() const { return FMaxPartSize; }
  void SetMaxPartSize(std::int32_t V) { FMaxPartSize = V; }
  std::uint8_t CompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(std::uint8_t V) { FCompressionLevel = V; }
  bool ExtendedStatus() const { return FExtendedStatus; }
  void SetExtendedStatus(bool V) { FExtendedStatus = V; }
  // Where the wizard's search looks besides this computer: a comma list of
  // hosts, and the attached /24 networks when SearchSubnets.
  const std::string &SearchHosts() const { return FSearchHosts; }
  void SetSearchHosts(const std::string &V) { FSearchHosts = V; }
  bool SearchSubnets() const { return FSearchSubnets; }
  void SetSearchSubnets(bool V) { FSearchSubnets = V; }
  // [General]
  const std::string &SSLKeyPath() const { return FSSLKeyPath; }
  void SetSSLKeyPath(const std::string &V) { FSSLKeyPath = V; }
  // Read from the file, never written back.
  const std::string &ServerPassword() const { return FServerPassword; }
  bool MinimizeToTray() const { return FMinimizeToTray; }
  void SetMinimizeToTray(bool V);
  bool AutoStart() const { return FAutoStart; }
  void SetAutoStart(bool V) { FAutoStart = V; }
  bool StartupMinimize() const { return FStartupMinimize; }
  void SetStartupMinimize(bool V) { FStartupMinimize = V; }
  std::int32_t RowHeight() const { return FRowHeight; }
  void SetRowHeight(std::int32_t V);
  std::uint8_t DTRoundType() const { return FDTRoundType; }
  void SetDTRoundType(std::uint8_t V);
  bool ReminderSoundEnable() const { return FReminderSoundEnable; }
  void SetReminderSoundEnable(bool V) { FReminderSoundEnable = V; }
  const std::string &ReminderSoundFile() const { return FReminderSoundFile; }
  void SetReminderSoundFile(const std::string &V) { FReminderSoundFile = V; }
  bool NotificationSoundEnable() const { return FNotificationSoundEnable; }
  void SetNotificationSoundEnable(bool V) { FNotificationSoundEnable = V; }
  const std::string &NotificationSoundFile() const { return FNotificationSoundFile; }
  void SetNotificationSoundFile(const std::string &V) { FNotificationSoundFile = V; }
  std::int32_t CheckNotificationPeriod() const { return FCheckNotificationPeriod; }
  void SetCheckNotificationPeriod(std::int32_t V) { FCheckNotificationPeriod = V; }
  std::int32_t CheckReminderPeriod() const { return FCheckReminderPeriod; }
  void SetCheckReminderPeriod(std::int32_t V) { FCheckReminderPeriod = V; }
  bool ArchiveMode() const { return FArchiveMode; }
  void SetArchiveMode(bool V);
  bool AssigneToOwner() const { return FAssigneToOwner; }
  void SetAssigneToOwner(bool V) { FAssigneToOwner = V; }
  bool HideInactiveStatusesInFilter() const { return FHideInactiveStatusesInFilter; }
  void SetHideInactiveStatusesInFilter(bool V) { FHideInactiveStatusesInFilter = V; }
  // [TaskList]; durations in days (minutes in the file)
  bool HighlightOverdueTask() const { return FHighlightOverdueTask; }
  void SetHighlightOverdueTask(bool V);
  std::int32_t OverdueTaskColor() const { return FOverdueTaskColor; }
  void SetOverdueTaskColor(std::int32_t V);
  std::int32_t OverdueTaskColorBefore1() const { return FOverdueTaskColorBefore1; }
  void SetOverdueTaskColorBefore1(std::int32_t V) { FOverdueTaskColorBefore1 = V; }
  std::int32_t OverdueTaskColorBefore2() const { return FOverdueTaskColorBefore2; }
  void SetOverdueTaskColorBefore2(std::int32_t V) { FOverdueTaskColorBefore2 = V; }
  double DurationOverdue1() const { return FDurationOverdue1; }
  void SetDurationOverdue1(double V);
  double DurationOverdue2() const { return FDurationOverdue2; }
  void SetDurationOverdue2(double V);
  bool HighlightTaskGroup() const { return FHighlightTaskGroup; }
  void SetHighlightTaskGroup(bool V);
  std::int32_t TaskGroupColor() const { return FTaskGroupColor; }
  void SetTaskGroupColor(std::int32_t V);
  bool ViewNoteAsPlainText() const { return FViewNoteAsPlainText; }
  void SetViewNoteAsPlainText(bool V) { FViewNoteAsPlainText = V; }
  // [Attachment] MiB
  std::int32_t MaxFileSize() const { return FMaxFileSize; }
  void SetMaxFileSize(std::int32_t V) { FMaxFileSize = V; }
  // [Language] Name, read only
  const std::string &LanguageName() const { return FLanguageName; }

private:
  template <class T> void SetAnnounced(T &Field, const T &Value) {
    if (Field == Value)
      return;
    Field = Value;
    Changed();
  }

  void Notify();
  void BindHotKeys();

  THotKeySet *FAMHotKeys = nullptr;
  std::function<void()> FHotKeyOnRestore, FHotKeyOnHide, FHotKeyOnNewTask;

  bool FUpdating = false;
  bool FChangePending = false;
  bool FNotifying = false; // OnChange is running

  std::string FProgramFolder, FProgramName, FBaseFolder, FSettingsFile, FDskFolder, FToolbarsFile,
      FStylesheetsFile, FPanelsFile, FDskVersionFile, FHotKeyFile, FPrintPreviewFile, FBackupFolder,
      FXSLTFolder, FSoundFolder, FHelpFile, FLocalizationFolder, FLanguageFileName;

  std::string FServerHost = "localhost";
  std::int32_t FServerPort = 6725;
  std::string FDatabaseID, FDatabaseName;
  bool FRemember = false;
  std::int32_t FLastUserID = -1;
  std::int32_t FConnectTimeout = 2000, FKeepAliveInterval = 15000, FReconnectTimes = 20,
               FReconnectInterval = 10000, FMaxPartSize = 65536;
  std::uint8_t FCompressionLevel = 0;
  bool FExtendedStatus = false;
  std::string FSearchHosts;
  bool FSearchSubnets = false;
  std::string FSSLKeyPath, FServerPassword;
  bool FMinimizeToTray = false, FAutoStart = false, FStartupMinimize = false;
  std::int32_t FRowHeight = 22;
  std::uint8_t FDTRoundType = 1;
  bool FReminderSoundEnable = true;
  std::string FReminderSoundFile;
  bool FNotificationSoundEnable = true;
  std::string FNotificationSoundFile;
  std::int32_t FCheckNotificationPeriod = 60000, FCheckReminderPeriod = 60000;
  bool FArchiveMode = false, FAssigneToOwner = false, FHideInactiveStatusesInFilter = true;
  bool FHighlightOverdueTask = true;
  std::int32_t FOverdueTaskColor = 4629503, FOverdueTaskColorBefore1 = 0,
               FOverdueTaskColorBefore2 = 0;
  double FDurationOverdue1 = 0, FDurationOverdue2 = 0;
  bool FHighlightTaskGroup = false;
  std::int32_t FTaskGroupColor = 0;
  bool FViewNoteAsPlainText = false;
  std::int32_t FMaxFileSize = 20;
  std::string FLanguageName = "English";
};

} // namespace zel::client
