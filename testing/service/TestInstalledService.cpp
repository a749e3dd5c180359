#include "testing/service/TestInstalledService.h"

#include "dbschema/SchemaUpdate.h"
#include "platform/IniFile.h"
#include "protocol/ServiceSettings.h"
#include "service/LinkService.h"
#include "service/ServerDBRegistryManager.h"
#include "testing/service/SchemaTemplate.h"

#include <stdexcept>

namespace zel::testing {

using namespace protocol;

TTestInstalledService::TTestInstalledService(std::string ServerPassword)
    : FServerPassword(std::move(ServerPassword)) {
  platform::TIniFile Ini(SettingsFile());
  Ini.WriteString("Common", "ServerPassword", FServerPassword);
  // an address that refuses until Start names the real port
  Ini.WriteInteger("Common", "Port", 1);
  Ini.UpdateFile(0600);
}

TTestInstalledService::~TTestInstalledService() { Stop(); }

std::string TTestInstalledService::SettingsFile() const {
  return FDir.File(protocol::SettingsFileName);
}

std::vector<std::string> TTestInstalledService::Args(std::vector<std::string> Args) const {
  Args.insert(Args.begin(), {"--data-dir", DataDir()});
  return Args;
}

std::string TTestInstalledService::AddSchemaDatabase(const std::string &Name, int Version,
                                                     bool Blocked) {
  const std::string Path = MakeSchemaDatabase(Name, Version);
  RegisterDatabase(Name, Path, Blocked);
  return Path;
}

std::string TTestInstalledService::MakeSchemaDatabase(const std::string &Name, int Version) {
  const std::string Path = FDir.File(Name + ".fdb");
  CopySchemaDatabase(Name, Path);
  if (Version != db::kServerSchemaVersion)
    RunScriptOn(Path, "update db_prop set data = '" + std::to_string(Version) +
                          "' where name = 'meta_version';\ncommit;\n");
  return Path;
}

void TTestInstalledService::RegisterDatabase(const std::string &Name, const std::string &Path,
                                             bool Blocked) {
  service::TFBServerDBRegistryManager Registry;
  Registry.SetIniFileName(SettingsFile());
  Registry.LoadFromIni();
  AddTestDatabase(Registry, Name, Path).Blocked = Blocked;
  Registry.SaveToIni();
}

void TTestInstalledService::Start() {
  if (FThread.joinable())
    return;
  std::promise<int> Started;
  std::future<int> Port = Started.get_future();
  FThread = std::thread([this, &Started] {
    THeadlessMainThread Main;
    FMain = &Main;
    try {
      service::TZELLinkServiceOptions Options;
      Options.DataDir = FDir.Path();
      Options.Port = 0;
      Options.ListenAddress = "127.0.0.1";
      service::TZELLinkService Service(Main, Options);
      Started.set_value(Service.Server().Active() ? Service.Server().BoundPort() : -1);
      Main.Run();
    } catch (...) {
      try {
        Started.set_exception(std::current_exception());
      } catch (...) {
      }
    }
    FMain = nullptr;
    Main.Shutdown();
  });
  FPort = Port.get();
  if (FPort <= 0)
    throw std::runtime_error("the service did not switch on");
  platform::TIniFile Ini(SettingsFile());
  Ini.WriteInteger("Common", "Port", FPort);
  Ini.UpdateFile(0600);
}

void TTestInstalledService::Stop() {
  if (!FThread.joinable())
    return;
  FMain->Quit();
  FThread.join();
}

TTestCheckClient::TTestCheckClient(const TTestInstalledService &Service)
    : FClient(std::make_unique<TFBBridgeClient>(FMain)) {
  FClient->Host = "127.0.0.1";
  FClient->Port = Service.Port();
  FClient->AuthenticationPassword = Service.ServerPassword();
  FClient->Version = BridgeProtocolVersion;
  // a check never updates a database
  FClient->OnRequestDatabaseUpdate.Add([](TFBBridgeClient &, bool &Allow) { Allow = false; });
  FClient->SetActive(true);
}

TTestCheckClient::~TTestCheckClient() {
  try {
    FClient->SetActive(false);
  } catch (...) {
  }
  FClient.reset();
  FMain.Shutdown();
}

std::vector<std::string> TTestCheckClient::Query(const std::string &Database,
                                                 const std::string &Select) {
  const std::optional<TFBDBRegistryInfo> Entry = FClient->DatabaseByName(Database);
  if (!Entry)
    throw std::runtime_error("database " + Database + " is not registered");
  FClient->Login(Entry->GetID(), true);
  TFBPacketBuilder &B = FClient->PacketBuilder();
  B.BeginPacket();
  std::vector<std::string> Rows;
  try {
    B.GetCurrentCommand()->AddSQL(Select, nullptr, "Q");
    B.SendPacket();
    TFBResultItem *Item = B.GetCurrentResults().ItemByName("Q");
    if (TMemData *D = Item ? Item->GetDataSet() : nullptr) {
      for (D->First(); !D->Eof(); D->Next())
        Rows.push_back(D->Field(D->FieldCount() - 1).AsString());
    }
  } catch (...) {
    B.EndPacket();
    throw;
  }
  B.EndPacket();
  return Rows;
}

} // namespace zel::testing
