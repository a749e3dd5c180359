// Test and benchmark fixture: a TTestLinkService in a child process of its
// own, so that several services (or a service and its clients) are apart
// as installed ones are, and a service's memory can be measured alone.
// Test code only.
#pragma once

#include "dbschema/DatabaseProcessor.h"
#include "testing/service/TestLinkService.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace zel::testing {

// Thread rule: made before the calling process has any thread that holds a
// lock (fork copies only the calling thread), and before the Firebird
// client library is used in this process; one owner.
class TLinkServiceProcess {
public:
  // Forks; the child makes the service with Options, runs Prepare on its
  // database when given (after the script), reports its port and database
  // id and serves until this object ends. Throws std::runtime_error with
  // the child's failure when it did not start.
  explicit TLinkServiceProcess(
      TTestLinkServiceOptions Options,
      std::function<void(const db::TFBDatabaseAddress &)> Prepare = nullptr);
  // Closes the pipe the child waits on and reaps it.
  ~TLinkServiceProcess();
  TLinkServiceProcess(const TLinkServiceProcess &) = delete;
  TLinkServiceProcess &operator=(const TLinkServiceProcess &) = delete;

  pid_t Pid() const { return FPid; }
  int Port() const { return FPort; }
  const std::string &DatabaseID() const { return FDatabaseID; }
  // The database file (embedded) or its path on the server.
  const std::string &DatabasePath() const { return FDatabasePath; }

private:
  pid_t FPid = -1;
  int FPort = 0;
  int FStop = -1;
  std::string FDatabaseID;
  std::string FDatabasePath;
};

} // namespace zel::testing
