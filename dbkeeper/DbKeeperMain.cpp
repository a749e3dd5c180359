#include "dbkeeper/DbKeeperMain.h"

#include "platform/DataFolders.h"
#include "platform/IniFile.h"
#include "protocol/PasswordDigest.h"
#include "protocol/ServiceSettings.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zel::dbkeeper {

using namespace protocol;

namespace {

bool FileExists(const std::string &Path) {
  struct stat St {};
  return ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// Ends the batch it opened, whatever happens.
struct TBatch {
  explicit TBatch(TFBPacketBuilder &B) : Builder(B) { Builder.BeginPacket(); }
  ~TBatch() {
    try {
      Builder.EndPacket();
    } catch (...) {
    }
  }
  TFBPacketBuilder &Builder;
};

} // namespace

std::string LanguageFolder(const std::string &ProgramFolder, const std::string &Language) {
  const std::string Base = platform::IncludeTrailingSlash(ProgramFolder);
  const std::string Above = Base + "../Localizations/" + Language + "/";
  if (FileExists(Above + "dbkeeper.lng"))
    return Above;
  return Base + "Localizations/" + Language + "/";
}

std::string ReadInterfaceLanguage(const std::optional<std::string> &DataDir) {
  try {
    const platform::TIniFile Ini(protocol::GetSettingsFileName(DataDir));
    return Ini.ReadString("Language", "Name", "English");
  } catch (const std::exception &) {
    return "English";
  }
}

TDbKeeperMain::TDbKeeperMain(TFBMainThread &MainThread, TKeeperUI &UI,
                             std::optional<std::string> DataDir, std::optional<int> Port)
    : FMainThread(MainThread), FUI(UI), FDataDir(std::move(DataDir)), FPort(Port),
      FClient(std::make_unique<TFBBridgeClient>(MainThread)) {
  TFBBridgeClient &C = *FClient;
  C.ConnectTimeout = 2000;
  C.KeepAliveInterval = 15000;
  C.ReconnectTimes = 20;
  C.ReconnectInterval = 10000;
  C.MaxPartSize = 20480;
  C.CompressionLevel = 1; // fastest
  C.ExtendedStatus = false;
  C.OnRestoreConnectionAbortive.Add([this](bool &Continue) {
    Continue = false;
    ConnectionLost();
  });
  // a service that stops closes its connections in order: lost all the same
  C.OnDisconnect.Add([this](TFBBridgeClient &) {
    if (!FClosing)
      ConnectionLost();
  });
}

void TDbKeeperMain::ConnectionLost() {
  // the end of a connection may be told more than once (the box's own loop
  // lets the next notice in): one box per connection
  if (FLostShown)
    return;
  FLostShown = true;
  FUI.ShowMessage(ConnectionLostText);
  if (OnConnectionLost)
    OnConnectionLost();
}

TDbKeeperMain::~TDbKeeperMain() { Disconnect(); }

void TDbKeeperMain::SetRunStage(TRunStage Stage) {
  if (Stage > RunStage)
    RunStage = Stage;
}

bool TDbKeeperMain::ConnectToService() {
  TFBBridgeClient &C = *FClient;
  FLastConnectError.clear();
  FClosing = false;
  FLostShown = false;
  C.Host = "localhost";
  C.Port = FPort ? *FPort : protocol::TServiceSettings().Port;
  try {
    const std::string DataFolder = protocol::GetServiceDataFolder(FDataDir);
    const platform::TIniFile Ini(protocol::GetSettingsFileName(FDataDir));
    protocol::TServiceSettings Settings;
    Settings.LoadFromIni(Ini);
    if (!FPort)
      C.Port = Settings.Port;
    C.AuthenticationPassword = Settings.ServerPassword;
    C.Version = BridgeProtocolVersion;
    // the service is on this computer: its own certificate is the one to
    // trust, no first-use pinning needed
    const std::string Cert = Settings.KeyFolder(DataFolder) + ServerCertFileName;
    C.RootCertFile = ::access(Cert.c_str(), R_OK) == 0 ? Cert : std::string();
    C.SetActive(true);
  } catch (const std::exception &E) {
    // where it tried, so that a wrong port shows
    FLastConnectError = C.Host + ", port " + std::to_string(C.Port) + ": " + E.what();
    try {
      C.SetActive(false);
    } catch (...) {
    }
  }
  return C.GetActive();
}

bool TDbKeeperMain::ConnectAndLoad() {
  if (!ConnectToService()) {
    FUI.ShowMessage(FLastConnectError.empty()
                        ? std::string(CannotConnectText)
                        : std::string(CannotConnectText) + "\r" + FLastConnectError);
    return false;
  }
  LoadSmtpSettings();
  return true;
}

void TDbKeeperMain::LoadSmtpSettings() {
  std::unique_ptr<TArch> Reply = FClient->SendCommand("getsmtpprop");
  if (Reply->ReadInteger() != 1)
    return;
  const uint8_t Active = Reply->ReadByte();
  const int32_t Period = Reply->ReadInteger();
  protocol::TSmtpProperties Props;
  Props.LoadFromArch(*Reply);
  SmtpActive = Active;
  SmtpDispatchPeriod = Period;
  SmtpProperties = Props;
}

TKeeperSettings TDbKeeperMain::CurrentSettings() const {
  const TFBBridgeClient &C = *FClient;
  return TKeeperSettings::Load(C.GetDefaultDBHost(), C.GetDefaultDBPath(), C.GetDefaultDBLanguage(),
                               SmtpActive, SmtpDispatchPeriod, SmtpProperties);
}

void TDbKeeperMain::SaveSmtpSettings(const TKeeperSettings &S) {
  const TMemoryStream Body = S.SmtpBody(SmtpProperties);
  std::unique_ptr<TArch> Reply = FClient->SendCommand("setsmtpprop", &Body);
  (void)Reply->ReadInteger();
  SmtpActive = S.SmtpEnabled ? 1 : 0;
  SmtpDispatchPeriod = S.DispatchPeriod();
  SmtpProperties = S.SmtpProperties(SmtpProperties);
}

void TDbKeeperMain::ApplySettings(const TKeeperSettings &S) {
  FClient->SetDefaultParams(S.DefaultParams());
  SaveSmtpSettings(S);
}

void TDbKeeperMain::Disconnect() {
  FClosing = true;
  try {
    FClient->SetActive(false);
  } catch (...) {
  }
}

void TDbKeeperMain::CreateDatabaseWithPassword(const std::string &Name,
                                               const std::string &Password) {
  SetRunStage(rsCreating);
  FClient->CreateDatabase(Name, true);
  SetRunStage(rsCreated);
  TBatch Batch(FClient->PacketBuilder());
  TFBSQLQuery &Q = FClient->PacketBuilder().GetCurrentCommand()->GetCurrentQuery();
  Q.SetSQL("update resources set pswd = :password where id=2");
  // the salted form; a login still accepts the old digest as well
  Q.ParamByName("password").SetAsString(Pbkdf2Digest(Password));
  FClient->PacketBuilder().SendPacket();
}

void TDbKeeperMain::SetLanguageForDatabase(const std::string &DatabaseName,
                                           const std::string &Language) {
  SetRunStage(rsSettingLanguage);
  const std::optional<TFBDBRegistryInfo> Entry = FClient->DatabaseByName(DatabaseName);
  if (!Entry)
    throw EFBException(fbeDBNotExist, "Database '" + DatabaseName + "' is not registered.");
  if (!SetDatabaseLanguage(Entry->GetID(), Language, true))
    RunFailed = true;
}

void TDbKeeperMain::DenyDatabaseUpdate(TFBBridgeClient &, bool &Allow) { Allow = false; }

void TDbKeeperMain::InDatabase(const std::string &DatabaseID, const std::function<void()> &Work) {
  TFBBridgeClient &C = *FClient;
  // answers the update question for this scope only
  const platform::TSubscription Deny =
      C.OnRequestDatabaseUpdate.Subscribe(&TDbKeeperMain::DenyDatabaseUpdate);
  C.Login(DatabaseID, true);
  try {
    Work();
  } catch (...) {
    try {
      C.CloseDatabase();
    } catch (...) {
    }
    throw;
  }
  C.CloseDatabase();
}

bool TDbKeeperMain::GetDatabaseLanguage(const std::string &DatabaseID, std::string &Language) {
  Language.clear();
  try {
    InDatabase(DatabaseID, [&] {
      TFBPacketBuilder &B = FClient->PacketBuilder();
      TBatch Batch(B);
      B.GetCurrentCommand()->AddSQL("select * from sp_language_get", nullptr, "Lang");
      B.SendPacket();
      TFBResultItem *Item = B.GetCurrentResults().ItemByName("Lang");
      TMemData *Data = Item ? Item->GetDataSet() : nullptr;
      if (Data && Data->RecordCount() > 0) {
        Data->First();
        Language = Data->FieldByName("lang").AsString();
      }
    });
    return true;
  } catch (const std::exception &E) {
    FUI.ShowMessage(std::string(DefineLanguageErrorText) + "\r\n" + E.what());
    return false;
  }
}

bool TDbKeeperMain::SetDatabaseLanguage(const std::string &DatabaseID, const std::string &Language,
                                        bool ShowErrors) {
  try {
    InDatabase(DatabaseID, [&] {
      TFBPacketBuilder &B = FClient->PacketBuilder();
      TBatch Batch(B);
      TFBSQLQuery &Q = B.GetCurrentCommand()->AddSQL("execute procedure sp_language_set(:lang)");
      Q.ParamByName("lang").SetAsString(Language);
      B.SendPacket();
    });
    return true;
  } catch (const std::exception &E) {
    if (ShowErrors)
      FUI.ShowMessage(std::string(SetLanguageErrorText) + "\r\n" + E.what());
    return false;
  }
}

} // namespace zel::dbkeeper
