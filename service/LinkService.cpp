#include "service/LinkService.h"

#include <cstdio>

#include "dbschema/SchemaUpdate.h"
#include "platform/DataFolders.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "protocol/ProtocolTypes.h"
#include "service/ClientProcessor.h"
#include "service/LegacyRegistryImport.h"

namespace zel::service {

using protocol::GetServiceDataFolder;
using protocol::MimeTypesFileName;
using protocol::SettingsFileName;
using protocol::TServiceSettings;

namespace {

// Debug output of the service's start, as the service framework's trace.
void DebugOutput(const char *Text) {
  std::fputs(Text, stderr);
  std::fflush(stderr);
}

} // namespace

TZELLinkService::TZELLinkService(protocol::TFBMainThread &MainThread,
                                 TZELLinkServiceOptions Options)
    : FMainThread(MainThread), FOptions(std::move(Options)) {
  FLogger = std::make_unique<TFBLoggerFile>(FMainThread);
  FLogger->SetMinCode(0); // until the settings are read
  FServer = std::make_unique<TFBBridgeServer>(FMainThread);
  FServer->Logger = FLogger.get();
  FServer->DatabaseProcessorBuilder = &FProcessorBuilder;
  FServer->ListenAddress = FOptions.ListenAddress;
  FServer->CertificateCommonName = DisplayName;
  BindEvents();
  Setup();
}

TZELLinkService::~TZELLinkService() {
  try {
    FServer->SetActive(false);
  } catch (const std::exception &E) {
    LogFailure("Service stop", "Error: ", E);
  }
  FUserCommands.reset();
  FMailSender.reset(); // stops its thread and waits for it
  if (FLoggerDatabase)
    FLoggerDatabase->SetEnding();
  FMainThread.ProcessMessages(); // lines logged so far reach the file and the database
  FLoggerDatabase.reset();
  FServer.reset();
  FMainThread.ProcessMessages();
  FLogger->SetActive(false); // "Stop logging." is the last line
}

void TZELLinkService::LogFailure(const std::string &Source, const std::string &Prefix,
                                 const std::exception &E) {
  FLogger->Log({.Kind = protocol::lkError,
                .Source = Source,
                .Message = Prefix + platform::ClassNameOf(E),
                .Details = E.what()});
}

void TZELLinkService::BindEvents() {
  TFBBridgeServer &S = *FServer;
  S.OnGetSQLForVersion = [](const protocol::TFBDBRegistryInfo &, std::string &SQL, int &Version) {
    SQL = db::kSchemaVersionSQL;
    Version = db::kServerSchemaVersion;
  };
  S.OnGetUpdateScript = [](const protocol::TFBDBRegistryInfo *, db::TFBScriptKind Kind, int Version,
                           std::string &Script) { Script = db::GetUpdateScript(Kind, Version); };
  S.OnUpdateDB = [this](TFBClientProcessor &Client, const protocol::TFBDBRegistryInfo &DBInfo,
                        int ToVersion, db::TFBUpdateKind &UpdateType, bool &Success) {
    // the code steps run on the calling connection's own data module
    db::TFBCustomDatabaseProcessor &P = Client.DatabaseProcessor();
    auto *Fib = dynamic_cast<db::TFBFIBDatabaseProcessor *>(&P);
    db::Tdm_db_prototype *Module = Fib && Fib->DataModule() ? Fib->DataModule() : FPrototype.get();
    UpdateType = db::fbuUser;
    if (!Module) {
      UpdateType = db::fbuScript;
      return;
    }
    Module->UpdateDB(P, {DBInfo.Host, DBInfo.Path, DBInfo.User, DBInfo.Password}, ToVersion,
                     UpdateType, Success);
  };
  S.OnUserCommand = [this](TFBBridgeServer &, TFBClientProcessor &Client,
                           const std::string &Command, protocol::TArch &Request,
                           protocol::TArch &Reply, bool &Handled) {
    if (FUserCommands)
      Handled = FUserCommands->Handle(Command, Request, Reply, Client.PeerIsLocal());
  };
}

void TZELLinkService::Setup() {
  // A failure before the settings are read may come before the log file is
  // open: then it goes to stderr as well.
  bool ReadingSettings = false;
  try {
    // The log file lives in the data folder, so the folder comes first.
    FPrototype = std::make_shared<db::Tdm_db_prototype>();
    FProcessorBuilder.SetDataModulePrototype(FPrototype);
    FDataFolder = GetServiceDataFolder(FOptions.DataDir);
    FSettingsFile = FDataFolder + SettingsFileName;
    FProcessorBuilder.LogPath = FDataFolder;
    if (!platform::ForceDirectories(FDataFolder, 0750)) {
      FStartError = "The data folder '" + FDataFolder + "' cannot be created";
      std::fprintf(stderr, "LinkService: %s\n", FStartError.c_str());
      return;
    }
    // A service that cannot write its log must not run unseen.
    FLogger->SetLogFileName(FDataFolder + ServiceLogFileName);
    FLogger->SetActive(true);
    if (!FLogger->GetActive()) {
      FStartError = "The log file '" + FLogger->LogFileName() + "' " + FLogger->OpenError();
      std::fprintf(stderr, "LinkService: %s; not started\n", FStartError.c_str());
      return;
    }
    // The registry file, key files and protocol version need only the folder.
    FServer->SetIniFileName(FSettingsFile);
    FServer->KeyFile = protocol::ServerKeyFileName;
    FServer->CertFile = protocol::ServerCertFileName;
    FServer->Version = protocol::BridgeProtocolVersion;
    FLogger->Log({.Kind = protocol::lkMessage,
                  .Source = "Service create",
                  .Message = "bs.IniFileName = ",
                  .Details = FSettingsFile});
    FLogger->Log({.Kind = protocol::lkMessage,
                  .Source = "Service create",
                  .Message = "Logger.LogFileName = ",
                  .Details = FLogger->LogFileName()});
    FUserCommands =
        std::make_unique<TServiceUserCommands>(FOptions.ProgramFolder, FSettingsFile, nullptr);

    ReadingSettings = true;
    try {
      const platform::TIniFile Ini(FSettingsFile);
      TServiceSettings Settings;
      Settings.LoadFromIni(Ini);
      FLogger->SetMinCode(Settings.LogLevel);
      FServer->DatabaseLogLevel =
          static_cast<db::TFBDatabaseLogLevel>(Settings.DatabaseLogLevel != 0);
      FServer->AuthenticationPassword = Settings.ServerPassword;
      FServer->Port = FOptions.Port ? *FOptions.Port : Settings.Port;
      FServer->KeepAliveInterval = Settings.KeepAliveInterval;
      FServer->KeepAliveTimeout = Settings.KeepAliveTimeout;
      FServer->SSLKeyPassword = Settings.KeyPassword;
      FServer->MasterPassword = Settings.MasterPassword;
      FServer->SSLKeyPath = Settings.KeyFolder(FDataFolder);
      FServer->BackupDBPath = Settings.BackupFolder(FDataFolder);
      platform::ForceDirectories(FServer->BackupDBPath, 0750);
      FLogger->Log({.Kind = protocol::lkMessage,
                    .Source = "Service create",
                    .Message = "bs.SSLKeyPath = ",
                    .Details = FServer->SSLKeyPath});

      // The old registry store is imported once; the settings remember it.
      if (!Settings.LoadedOldDBRegs) {
        const TFBLockedRegistry Registry = FServer->Registry();
        ImportLegacyRegistry(
            *Registry, [&Registry] { Registry->SaveToIni(); }, FSettingsFile,
            FDataFolder + LegacyRegistryFileName);
      }

      // The mail dispatcher, with the SMTP settings.
      FMailSender =
          std::make_unique<TMailSender>(static_cast<TMailSenderHost &>(*this),
                                        FDataFolder + MimeTypesFileName, FOptions.MimeTypesFile);
      FMailSender->MailClient().SetProperties(Settings.Smtp);
      FMailSender->DispatchPeriod = Settings.DispatchPeriod;
      FMailSender->MaxAttachmentSize = Settings.MaxAttachmentSize;
      FMailSender->Active = Settings.SmtpActive;
      FUserCommands = std::make_unique<TServiceUserCommands>(FOptions.ProgramFolder, FSettingsFile,
                                                             FMailSender.get());

      // The logging database, named by the settings.
      FLoggerDatabase = std::make_unique<TFBLoggerDatabase>(
          *FLogger, &FProcessorBuilder, ReadLoggerDatabaseSettings(Ini), [](const std::any &A) {
            const auto *N = std::any_cast<TFBLoggingDbName>(&A);
            return N ? N->Name : std::string();
          });
    } catch (const std::exception &E) {
      LogFailure("Service create", "IniFile Error: ", E);
      throw;
    }
  } catch (const std::exception &E) {
    LogFailure("Service create", "Error: ", E);
    if (!ReadingSettings && !FLogger->GetActive())
      std::fprintf(stderr, "LinkService: %s\n", E.what());
  }
  // The server is switched on whatever failed above; Start logs its own
  // failure.
  try {
    Start();
  } catch (const std::exception &) {
    // logged by Start; Server().Active() tells the caller
  }
}

void TZELLinkService::Start() {
  DebugOutput("ZELLinkService start...\n");
  try {
    FServer->SetActive(true);
  } catch (const std::exception &E) {
    DebugOutput("ZELLinkService start FAILED\n");
    LogFailure("Service start", "Error: ", E);
    throw;
  }
  DebugOutput(FServer->Active() ? "ZELLinkService started\n" : "ZELLinkService start FAILED\n");
}

void TZELLinkService::Stop() {
  try {
    FServer->SetActive(false);
  } catch (const std::exception &E) {
    LogFailure("Service stop", "Error: ", E);
    throw;
  }
}

protocol::TFBCustomLogger *TZELLinkService::MailLogger() { return FLogger.get(); }

std::unique_ptr<db::TFBCustomDatabaseProcessor>
TZELLinkService::CreateMailProcessor(const std::string &Name) {
  return FProcessorBuilder.CreateProcessor(Name);
}

std::vector<TMailDatabase> TZELLinkService::MailDatabases() {
  const TFBLockedRegistry Registry = FServer->Registry();
  std::vector<TMailDatabase> List;
  for (int I = 0; I < Registry->Count(); ++I) {
    const protocol::TFBDBRegistryInfo &E = Registry->GetItem(I);
    List.push_back({E.GetID(), E.Name});
  }
  return List;
}

void TZELLinkService::OpenMailDatabase(db::TFBCustomDatabaseProcessor &P, const std::string &ID) {
  using protocol::EFBException;
  P.Disconnect();
  // the checks of a login, at the open gate as a login passes it
  std::shared_lock<std::shared_mutex> Gate(FServer->OpenGate());
  const protocol::TFBDBRegistryInfo E = FServer->OpenableEntry(ID);
  P.Connect(E.Host, E.Path, E.User, E.Password);
  db::TDbValue V;
  P.ExecuteScalar(db::kSchemaVersionSQL, V);
  int Version = 0;
  try {
    Version = V.IsNull() ? 0 : static_cast<int>(V.AsInteger());
  } catch (const std::invalid_argument &) {
  }
  if (Version == 0)
    throw EFBException(protocol::fbeDBVersionReceiveError, "The program couldn't get DB version");
  if (Version > db::kServerSchemaVersion)
    throw EFBException(protocol::fbeServerVerIncorrect,
                       "Database is updated to newer version than the server has.");
  if (Version < db::kServerSchemaVersion)
    throw EFBException(protocol::fbeDBNeedUpdate, "Need update database");
}

} // namespace zel::service
