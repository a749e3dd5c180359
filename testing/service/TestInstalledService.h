// Test fixture: the whole service module (TZELLinkService) as installed on
// a computer, on its own main thread, listening on an ephemeral 127.0.0.1
// port, with a temporary data folder whose "DBRegInfo.ini" names that port,
// as the programs find it (dbkeeper's runs, the client's journeys); and a
// bridge client for checking what a program did. Test code only.
#pragma once

#include "protocol/BridgeClient.h"
#include "protocol/MainThread.h"
#include "testing/TempDir.h"
#include "testing/service/TestLinkService.h"

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zel::testing {

// Thread rule: one test thread.
class TTestInstalledService {
public:
  static constexpr const char *DatabaseUser = TestDatabaseUser;
  static constexpr const char *DatabasePassword = TestDatabasePassword;

  // Makes the data folder; Start switches the service on.
  explicit TTestInstalledService(std::string ServerPassword = "");
  ~TTestInstalledService();

  // Creates a database with the whole schema at Version and registers it
  // under Name (before Start). Returns its file.
  std::string AddSchemaDatabase(const std::string &Name, int Version, bool Blocked = false);
  // Only makes the file (Name + ".fdb"); returns it.
  std::string MakeSchemaDatabase(const std::string &Name, int Version);
  // Registers Path under Name without making the database (before Start).
  void RegisterDatabase(const std::string &Name, const std::string &Path, bool Blocked = false);
  // The schema version stored in the database file (while stopped).
  static int SchemaVersion(const std::string &Path) { return SchemaVersionOf(Path); }
  void Start();
  // Switches the service off (the data folder stays).
  void Stop();

  const std::string &DataDir() const { return FDir.Path(); }
  std::string SettingsFile() const;
  int Port() const { return FPort; }
  const std::string &ServerPassword() const { return FServerPassword; }
  // Arguments "--data-dir", DataDir(), then Args.
  std::vector<std::string> Args(std::vector<std::string> Args) const;

private:
  TTempDir FDir;
  std::string FServerPassword;
  int FPort = 0;
  std::thread FThread;
  protocol::THeadlessMainThread *FMain = nullptr;
};

// A bridge client on the calling thread, connected to the service the way
// the programs on that computer connect, for checking what a run did.
class TTestCheckClient {
public:
  explicit TTestCheckClient(const TTestInstalledService &Service);
  ~TTestCheckClient();
  protocol::TFBBridgeClient &Client() { return *FClient; }
  // Logs in to the database of that name (an update refused) and returns
  // the one column of every row of Select, as text.
  std::vector<std::string> Query(const std::string &Database, const std::string &Select);

private:
  protocol::THeadlessMainThread FMain;
  std::unique_ptr<protocol::TFBBridgeClient> FClient;
};

} // namespace zel::testing
