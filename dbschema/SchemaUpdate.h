// Creating a database from the creation script and bringing one up to the
// server's schema version, one step per version.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbschema/DataModule.h"
#include "dbschema/DatabaseProcessor.h"

namespace zel::db {

// The schema version this program brings, and the query that reads a
// database's version.
inline constexpr int kServerSchemaVersion = 99;
inline constexpr const char *kSchemaVersionSQL =
    "select data from db_prop where name='meta_version'";

enum TFBScriptKind : uint8_t { fbsCreate = 0, fbsUpdate = 1 };

// The script the program carries: "CREATE_DB_SQLS" for fbsCreate,
// "UPDATE_SQLS<Version>" for fbsUpdate; empty when there is none.
std::string GetUpdateScript(TFBScriptKind Kind, int Version);

// Markers and their values, such as {"%%ADMIN_PSWD%%", digest}.
using TScriptSubstitutions = std::vector<std::pair<std::string, std::string>>;

// The creation script ready to run: every "%%DBNAME%%" replaced by
// DatabaseName and every further marker by its value, each with its single
// quotes doubled (the markers stand inside SQL string literals). An empty
// script fails with code 18 "The program can not find the database
// creation script".
std::string PrepareCreationScript(const std::string &Script, const std::string &DatabaseName,
                                  const TScriptSubstitutions &Extra = {});

// Creates the database (codes 20 and 16) and runs the prepared creation
// script in it (code 18); when the script fails, the new database is
// dropped again and the script's failure passes on.
void CreateSchemaDatabase(TFBCustomDatabaseProcessor &Processor, const TFBDatabaseAddress &Database,
                          const std::string &PreparedScript);

// Reads a database's schema version (connects, reads, disconnects). Code
// 10 "The program couldn't get DB version" when the value is no number;
// the connect's own codes otherwise.
int ReadSchemaVersion(TFBCustomDatabaseProcessor &Processor, const TFBDatabaseAddress &Database);

// What the walk asks of its caller (the service binds these).
struct TFBUpdateWalkEvents {
  // Decides and, for a code step, does step Version: Kind comes preset to
  // fbuScript and Success to true; a code step sets Kind = fbuUser.
  std::function<void(int Version, TFBUpdateKind &Kind, bool &Success)> OnUpdateDB;
  // The update script of step Version; empty when there is none.
  std::function<std::string(int Version)> OnGetUpdateScript;
  // Told after every step that succeeded (optional).
  std::function<void(int Version, TFBUpdateKind Kind)> OnStepDone;
};

// The events of the service: the code steps of Module, the scripts the
// program carries.
TFBUpdateWalkEvents DefaultUpdateWalkEvents(Tdm_db_prototype &Module,
                                            TFBCustomDatabaseProcessor &Processor,
                                            const TFBDatabaseAddress &Database);

// Runs steps DatabaseVersion + 1 up to ServerVersion in ascending order.
// A failing code step (it throws or reports no success) stops the walk
// with code 23 "Database update to version %d failed.\rMessage:\r%s"; an
// empty script with code 18 "The program can not find update script for
// db_version %d"; a failing script with its own code 18 failure. Steps
// done before a failure stay done.
void RunUpdateWalk(TFBCustomDatabaseProcessor &Processor, const TFBDatabaseAddress &Database,
                   int DatabaseVersion, int ServerVersion, const TFBUpdateWalkEvents &Events);

} // namespace zel::db
