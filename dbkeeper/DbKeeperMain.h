// What dbkeeper's main window does, without its widgets: the bridge client
// aimed at the service on this computer, the service's mail settings, the
// database languages and the command-line workers. The window (and the
// command-line run, RunDbKeeper) holds one.
#pragma once

#include "dbkeeper/KeeperSettings.h"
#include "dbkeeper/KeeperUI.h"
#include "dbkeeper/RunStage.h"
#include "protocol/BridgeClient.h"
#include "protocol/SmtpProperties.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zel::dbkeeper {

inline constexpr const char *ApplicationTitle = "Database Manager";
inline constexpr const char *CannotConnectText = "The program can not connect to server.";
inline constexpr const char *DefineLanguageErrorText =
    "It was not possible to define database language because of the following error:";
inline constexpr const char *SetLanguageErrorText =
    "It was not possible to set database language because of the following error:";
inline constexpr const char *ConnectionLostText =
    "Connection is lost. You need to restart the application.";

// Where the interface language's file "dbkeeper.lng" is looked for:
// ProgramFolder + "../Localizations/" + Language + "/" when the file is
// there, else ProgramFolder + "Localizations/" + Language + "/".
std::string LanguageFolder(const std::string &ProgramFolder, const std::string &Language);
// [Language] Name of the service's settings file, "English" when absent.
std::string ReadInterfaceLanguage(const std::optional<std::string> &DataDir);

// Thread rule: made, used and destroyed on the main thread of MainThread.
class TDbKeeperMain {
public:
  TDbKeeperMain(protocol::TFBMainThread &MainThread, TKeeperUI &UI,
                std::optional<std::string> DataDir = std::nullopt,
                std::optional<int> Port = std::nullopt);
  ~TDbKeeperMain();
  TDbKeeperMain(const TDbKeeperMain &) = delete;
  TDbKeeperMain &operator=(const TDbKeeperMain &) = delete;

  protocol::TFBBridgeClient &Client() { return *FClient; }
  TKeeperUI &UI() { return FUI; }

  // Called after a lost connection was shown (the window closes): the
  // reconnection attempts ran out, or the service closed the connection
  // (it stopped).
  std::function<void()> OnConnectionLost;

  // How far the run got; only grows.
  TRunStage RunStage = rsNone;
  void SetRunStage(TRunStage Stage);
  // A per-database step of the run failed and was reported: the run ends
  // with RunStage although it went on.
  bool RunFailed = false;

  // The service's mail settings as "getsmtpprop" last gave them.
  uint8_t SmtpActive = 0;
  int32_t SmtpDispatchPeriod = 60000;
  protocol::TSmtpProperties SmtpProperties;

  // Connects to "localhost" at the port given at construction, else
  // [Common] Port (6725), with [Common] ServerPassword of the service's
  // settings file, verifying the service's certificate against its own
  // certificate file when it can be read. Failures are swallowed (the client
  // left inactive; the reason in LastConnectError, as "localhost, port N:
  // <why>"). Returns whether the client is active.
  bool ConnectToService();
  const std::string &LastConnectError() const { return FLastConnectError; }
  // ConnectToService, then LoadSmtpSettings; on a failed connection shows
  // CannotConnectText (and the reason) and returns false. A failure of the
  // loading propagates.
  bool ConnectAndLoad();
  // "getsmtpprop": the three fields when the service has a mail dispatcher.
  // Raises the bridge client's errors.
  void LoadSmtpSettings();
  // The pages' values: the registry defaults and the mail fields above.
  TKeeperSettings CurrentSettings() const;
  // "setsmtpprop" with the pages' mail values; the mail fields above take
  // them. Raises the bridge client's errors.
  void SaveSmtpSettings(const TKeeperSettings &S);
  // "setdefparam" with the General values, then SaveSmtpSettings.
  void ApplySettings(const TKeeperSettings &S);
  // Deactivates the client; errors swallowed.
  void Disconnect();

  // "/createdb": "create" with login (stage 2), then the administrator's
  // password digest stored (stage 3). Raises on failure.
  void CreateDatabaseWithPassword(const std::string &Name, const std::string &Password);
  // "/setlang", one database (stage 4): raises EFBException 21 for a name
  // that is not registered; a failure of the database itself is reported
  // (SetLanguageErrorText), marks RunFailed and returns.
  void SetLanguageForDatabase(const std::string &DatabaseName, const std::string &Language);

  // Logs in to the database (an update refused), reads sp_language_get and
  // leaves it with "close". False, after DefineLanguageErrorText, on failure.
  bool GetDatabaseLanguage(const std::string &DatabaseID, std::string &Language);
  // The same frame with sp_language_set. Returns false on failure, shown
  // with SetLanguageErrorText only when ShowErrors.
  bool SetDatabaseLanguage(const std::string &DatabaseID, const std::string &Language,
                           bool ShowErrors);
  // The database-update question answered no.
  static void DenyDatabaseUpdate(protocol::TFBBridgeClient &Sender, bool &Allow);

private:
  // Shows ConnectionLostText, then OnConnectionLost; once a connection.
  void ConnectionLost();
  // Logs in with updates refused, runs Work, and leaves the database with
  // "close"; the update handler is put back in any case.
  void InDatabase(const std::string &DatabaseID, const std::function<void()> &Work);

  protocol::TFBMainThread &FMainThread;
  TKeeperUI &FUI;
  std::optional<std::string> FDataDir;
  std::optional<int> FPort;
  std::unique_ptr<protocol::TFBBridgeClient> FClient;
  std::string FLastConnectError;
  // Disconnect was called: the close that follows is ours.
  bool FClosing = false;
  // ConnectionLostText was shown for this connection.
  bool FLostShown = false;
};

} // namespace zel::dbkeeper
