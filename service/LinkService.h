// TZELLinkService: the service module of LinkService. It carries the
// bridge server, the database processor builder, the file logger, the mail
// dispatcher and the logging database, reads the settings file at
// creation, and binds the server's events: the schema version query, the
// creation and update scripts, the code update steps and the service's own
// commands.
//
// Threads: created, started, stopped and destroyed on the main thread,
// which also runs the logger's writes (the caller keeps running its main
// thread's queue). The server, the mail dispatcher and the logging database
// run their own threads.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dbschema/FIBDatabaseProcessor.h"
#include "protocol/ServiceSettings.h"
#include "service/BridgeServer.h"
#include "service/MailSender.h"
#include "service/ServiceLog.h"
#include "service/ServiceLogDatabase.h"
#include "service/UserCommands.h"

namespace zel::service {

struct TZELLinkServiceOptions {
  std::optional<std::string> DataDir; // --data-dir: else $LINKSERVICE_DATA_DIR, else the default
  std::optional<int> Port;            // --port: over [Common] Port
  std::string ProgramFolder;          // where "client_setup.exe" is looked for
  std::string ListenAddress = "0.0.0.0";
  std::string MimeTypesFile = "/etc/mime.types";
};

class TZELLinkService : private TMailSenderHost {
public:
  static constexpr const char *ServiceName = "ZELLinkService";
  static constexpr const char *DisplayName = "ZEL DB Link Service";

  // The setup: data folder (made when missing), log "BridgeServer.log",
  // registry from "DBRegInfo.ini", key files in "Keys", the settings, the
  // one-time legacy import, the mail dispatcher, the logging database, and
  // finally the server switched on. A failure of a step is logged (source
  // "Service create") and skips the later steps but not the switching on;
  // whether the server runs tells Server().Active().
  TZELLinkService(protocol::TFBMainThread &MainThread, TZELLinkServiceOptions Options);
  // Switches the server off, stops the mail dispatcher and the logging
  // database, writes what the main thread still holds, then "Stop logging.".
  ~TZELLinkService() override;
  TZELLinkService(const TZELLinkService &) = delete;
  TZELLinkService &operator=(const TZELLinkService &) = delete;

  // Service start and stop: switch the server on and off. A failure is
  // logged (source "Service start" or "Service stop") and passed on.
  void Start();
  void Stop();

  TFBBridgeServer &Server() { return *FServer; }
  TFBLoggerFile &Logger() { return *FLogger; }
  // None when the setup ended before it was made.
  TMailSender *MailSender() { return FMailSender.get(); }
  const std::string &DataFolder() const { return FDataFolder; }
  const std::string &SettingsFile() const { return FSettingsFile; }

private:
  void Setup();
  void BindEvents();
  void LogFailure(const std::string &Source, const std::string &Prefix, const std::exception &E);

  // TMailSenderHost
  protocol::TFBCustomLogger *MailLogger() override;
  std::unique_ptr<db::TFBCustomDatabaseProcessor>
  CreateMailProcessor(const std::string &Name) override;
  std::vector<TMailDatabase> MailDatabases() override;
  void OpenMailDatabase(db::TFBCustomDatabaseProcessor &Processor, const std::string &ID) override;

  protocol::TFBMainThread &FMainThread;
  TZELLinkServiceOptions FOptions;
  std::string FDataFolder;
  std::string FSettingsFile;
  std::shared_ptr<db::Tdm_db_prototype> FPrototype;
  db::TFBFIBDatabaseProcessorBuilder FProcessorBuilder;
  std::unique_ptr<TFBLoggerFile> FLogger;
  std::unique_ptr<TFBBridgeServer> FServer;
  std::unique_ptr<TMailSender> FMailSender;
  std::unique_ptr<TFBLoggerDatabase> FLoggerDatabase;
  std::unique_ptr<TServiceUserCommands> FUserCommands;
};

} // namespace zel::service
