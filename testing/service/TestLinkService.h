// Test fixture: a real TFBBridgeServer on an ephemeral 127.0.0.1 port with
// a temporary data folder (settings file, "Keys", the database) and one
// registered embedded database, with its own main thread and a logger that
// keeps every line. For every end-to-end test of the service. Test code
// only.
#pragma once

#include "dbschema/FIBDatabaseProcessor.h"
#include "protocol/DBRegistry.h"
#include "protocol/Logger.h"
#include "protocol/MainThread.h"
#include "protocol/ServiceSettings.h"
#include "service/Service.h"
#include "testing/TempDir.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::testing {

// The account of the embedded engine that the test databases are made and
// registered with.
inline constexpr const char *TestDatabaseUser = "SYSDBA";
inline constexpr const char *TestDatabasePassword = "masterkey";

// Runs Script on the database file Path (embedded engine, the test
// account) on a connection of its own; the script's failure propagates.
void RunScriptOn(const std::string &Path, const std::string &Script);
// The schema version stored in the database file Path.
int SchemaVersionOf(const std::string &Path);
// Adds an entry for the database file Path named Name, with the test
// account, to Registry (not saved); the entry is the registry's.
protocol::TFBDBRegistryInfo &AddTestDatabase(protocol::TFBCustomDBRegistryManager &Registry,
                                             const std::string &Name, const std::string &Path);

// A logger that keeps every event as its formatted line (all codes).
// Safe from any thread.
class TTestLogger : public protocol::TFBCustomLogger {
public:
  explicit TTestLogger(protocol::TFBMainThread &MainThread);
  ~TTestLogger() override;
  // The lines written so far (the event's line and its code).
  std::vector<std::string> Lines();
  // True when some line holds Text.
  bool Contains(const std::string &Text);

protected:
  void WriteLog(int Code, const std::string &Line) override;

private:
  std::mutex FLock;
  // guarded by FLock
  std::vector<std::string> FLines;
};

struct TTestLinkServiceOptions {
  // The server password (empty: clients open with "run").
  std::string Password;
  // The whole schema from the creation script; otherwise a small database
  // holding only DB_PROP at the server's schema version (fast).
  bool FullSchema = false;
  // Run on the database after it was made (tables of a test).
  std::string Script;
  // Register and make the database.
  bool WithDatabase = true;
  // When its Host is set: the database lives on that Firebird server and is
  // registered under this address instead of an embedded file.
  db::TFBDatabaseAddress Remote;
  // Make the database on the server (false: it exists, made by another).
  bool MakeRemote = true;
  // The processor builder is set (false: the server makes none).
  bool WithBuilder = true;
};

// Thread rule: made and destroyed on one test thread; the server serves
// any number of clients meanwhile.
class TTestLinkService {
public:
  explicit TTestLinkService(TTestLinkServiceOptions Options = {});
  ~TTestLinkService();
  TTestLinkService(const TTestLinkService &) = delete;
  TTestLinkService &operator=(const TTestLinkService &) = delete;

  int Port() const { return FServer->BoundPort(); }
  service::TFBBridgeServer &Server() { return *FServer; }
  TTestLogger &Logger() { return *FLogger; }
  // Waits until the main thread has written every line logged before.
  void FlushLog();
  // Queues Work on the service's main thread.
  void PostToMainThread(std::function<void()> Work) { FMainThread->Post(std::move(Work)); }
  const TTempDir &DataDir() const { return FDir; }
  std::string SettingsFile() const { return FDir.File(protocol::SettingsFileName); }
  // The registered test database: its registry id and file.
  const std::string &DatabaseID() const { return FDatabaseID; }
  const std::string &DatabasePath() const { return FDatabasePath; }
  // Runs Script on the test database on a connection of its own.
  void RunScript(const std::string &Script) const;
  // The first value SQL selects from the test database, as text ("<null>"
  // for a null), read on a connection of its own.
  std::string Scalar(const std::string &SQL) const;
  // Where the test database lives and the account it is registered with.
  const db::TFBDatabaseAddress &DatabaseAddress() const { return FAddress; }
  // The database's user and password as registered.
  static constexpr const char *DatabaseUser = TestDatabaseUser;
  static constexpr const char *DatabasePassword = TestDatabasePassword;

private:
  TTempDir FDir;
  std::string FDatabaseID;
  std::string FDatabasePath;
  db::TFBDatabaseAddress FAddress;
  std::thread FMainThreadRunner;
  protocol::THeadlessMainThread *FMainThread = nullptr; // owned; made on FMainThreadRunner
  std::unique_ptr<TTestLogger> FLogger;
  std::shared_ptr<db::Tdm_db_prototype> FPrototype;
  db::TFBFIBDatabaseProcessorBuilder FBuilder;
  std::unique_ptr<service::TFBBridgeServer> FServer;
};

} // namespace zel::testing
