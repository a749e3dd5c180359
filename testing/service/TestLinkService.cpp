#include "testing/service/TestLinkService.h"

#include "dbschema/SchemaUpdate.h"
#include "testing/service/SchemaTemplate.h"

#include <future>

namespace zel::testing {

using namespace protocol;

void RunScriptOn(const std::string &Path, const std::string &Script) {
  db::TFBFIBDatabaseProcessorBuilder Builder;
  db::TFBFIBDatabaseProcessor Processor(&Builder, std::make_unique<db::Tdm_db_prototype>());
  Processor.ExecuteScript("", Path, TestDatabaseUser, TestDatabasePassword, Script);
}

int SchemaVersionOf(const std::string &Path) {
  db::TFBFIBDatabaseProcessorBuilder Builder;
  db::TFBFIBDatabaseProcessor Processor(&Builder, std::make_unique<db::Tdm_db_prototype>());
  return db::ReadSchemaVersion(Processor, {"", Path, TestDatabaseUser, TestDatabasePassword});
}

TFBDBRegistryInfo &AddTestDatabase(TFBCustomDBRegistryManager &Registry, const std::string &Name,
                                   const std::string &Path) {
  TFBDBRegistryInfo &E = Registry.Add();
  E.Name = Name;
  E.Path = Path;
  E.User = TestDatabaseUser;
  E.Password = TestDatabasePassword;
  return E;
}

TTestLogger::TTestLogger(TFBMainThread &MainThread) : TFBCustomLogger(MainThread) {
  SetMinCode(0);
  SetActive(true);
}

TTestLogger::~TTestLogger() { SetActive(false); }

std::vector<std::string> TTestLogger::Lines() {
  std::lock_guard<std::mutex> G(FLock);
  return FLines;
}

bool TTestLogger::Contains(const std::string &Text) {
  std::lock_guard<std::mutex> G(FLock);
  for (const std::string &L : FLines)
    if (L.find(Text) != std::string::npos)
      return true;
  return false;
}

void TTestLogger::WriteLog(int Code, const std::string &Line) {
  std::lock_guard<std::mutex> G(FLock);
  FLines.push_back(std::to_string(Code) + " " + Line);
}

TTestLinkService::TTestLinkService(TTestLinkServiceOptions Options) {
  // Made on its own thread, which becomes its main thread; freed by this
  // object after that thread has ended (Quit may still be signalling).
  std::promise<THeadlessMainThread *> Made;
  FMainThreadRunner = std::thread([&Made] {
    auto *Main = new THeadlessMainThread();
    Made.set_value(Main);
    Main->Run();
    Main->Shutdown();
  });
  FMainThread = Made.get_future().get();
  FLogger = std::make_unique<TTestLogger>(*FMainThread);

  FServer = std::make_unique<service::TFBBridgeServer>(*FMainThread);
  service::TFBBridgeServer &S = *FServer;
  S.Logger = FLogger.get();
  S.ListenAddress = "127.0.0.1";
  S.Port = 0;
  S.Version = BridgeProtocolVersion;
  S.SSLKeyPath = FDir.File("Keys");
  S.AuthenticationPassword = Options.Password;
  S.BackupDBPath = FDir.File("Backup");
  S.OnGetSQLForVersion = [](const TFBDBRegistryInfo &, std::string &SQL, int &Version) {
    SQL = db::kSchemaVersionSQL;
    Version = db::kServerSchemaVersion;
  };
  S.OnGetUpdateScript = [](const TFBDBRegistryInfo *, db::TFBScriptKind Kind, int Version,
                           std::string &Script) { Script = db::GetUpdateScript(Kind, Version); };
  if (Options.WithBuilder) {
    FPrototype = std::make_shared<db::Tdm_db_prototype>();
    FBuilder.SetDataModulePrototype(FPrototype);
    FBuilder.LogPath = FDir.Path();
    S.DatabaseProcessorBuilder = &FBuilder;
  }
  S.SetIniFileName(SettingsFile());

  if (Options.WithDatabase) {
    const bool OnServer = !Options.Remote.Host.empty();
    FAddress = OnServer ? Options.Remote
                        : db::TFBDatabaseAddress{"", FDir.File("test.fdb"), DatabaseUser,
                                                 DatabasePassword};
    FDatabasePath = FAddress.Path;
    db::TFBFIBDatabaseProcessorBuilder Builder;
    db::TFBFIBDatabaseProcessor Processor(&Builder, std::make_unique<db::Tdm_db_prototype>());
    if (OnServer && !Options.MakeRemote) {
      // made and filled by another
    } else if (Options.FullSchema && !OnServer) {
      // A copy of the cached schema database: the creation script takes
      // many seconds.
      CopySchemaDatabase("TestDB", FDatabasePath);
    } else if (Options.FullSchema) {
      db::CreateSchemaDatabase(
          Processor, FAddress,
          db::PrepareCreationScript(db::GetUpdateScript(db::fbsCreate, 0), "TestDB"));
    } else {
      Processor.CreateDatabase(FAddress.Host, FAddress.Path, FAddress.User, FAddress.Password);
      Processor.Disconnect();
      RunScript("create table db_prop (name varchar(31) not null primary key, data "
                "varchar(255));\n"
                "insert into db_prop (name, data) values ('meta_version', '" +
                std::to_string(db::kServerSchemaVersion) + "');\ncommit;\n");
    }
    if (!Options.Script.empty() && (!OnServer || Options.MakeRemote))
      RunScript(Options.Script);
    const service::TFBLockedRegistry Registry = S.Registry();
    TFBDBRegistryInfo &E = AddTestDatabase(*Registry, "TestDB", FAddress.Path);
    E.Host = FAddress.Host;
    E.User = FAddress.User;
    E.Password = FAddress.Password;
    FDatabaseID = E.GetID();
    Registry->SaveToIni();
  }
  S.SetActive(true);
}

TTestLinkService::~TTestLinkService() {
  FServer.reset();
  FlushLog();
  FLogger.reset();
  FMainThread->Quit();
  FMainThreadRunner.join();
  delete FMainThread;
}

void TTestLinkService::FlushLog() {
  auto Done = std::make_shared<std::promise<void>>();
  auto Future = Done->get_future();
  if (FMainThread->Post([Done] { Done->set_value(); }))
    Future.wait();
}

void TTestLinkService::RunScript(const std::string &Script) const {
  db::TFBFIBDatabaseProcessorBuilder Builder;
  db::TFBFIBDatabaseProcessor Processor(&Builder, std::make_unique<db::Tdm_db_prototype>());
  Processor.ExecuteScript(FAddress.Host, FAddress.Path, FAddress.User, FAddress.Password, Script);
}

std::string TTestLinkService::Scalar(const std::string &SQL) const {
  db::TFBFIBDatabaseProcessorBuilder Builder;
  db::TFBFIBDatabaseProcessor Processor(&Builder, std::make_unique<db::Tdm_db_prototype>());
  Processor.Connect(FAddress);
  db::TDbValue V;
  Processor.ExecuteScalar(SQL, V);
  return V.IsNull() ? "<null>" : V.AsString();
}

} // namespace zel::testing

// The Firebird engine and the libraries it loads keep allocations for the
// life of the process; the service tests run under LeakSanitizer, which
// must not count those against our code.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfbclient.so\n"
         "leak:libEngine12.so\n"
         "leak:libtommath.so\n"
         "leak:libicuuc.so\n"
         "leak:libicui18n.so\n"
         "leak:iconv_open\n"
         "leak:__gconv\n"
         // the loader's own blocks of dlopen'ed plugins, reachable only
         // through thread-local storage, which the scan skips
         "leak:_dl_map_object_deps\n"
         "leak:dl_open_worker\n";
}
