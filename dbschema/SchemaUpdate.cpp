#include "dbschema/SchemaUpdate.h"

#include <charconv>

#include "dbschema/SchemaHistory.h"
#include "dbschema/SchemaResources.h"
#include "dbschema/SqlText.h"
#include "platform/Text.h"
#include "protocol/ProtocolTypes.h"

namespace zel::db {

using protocol::EFBException;

std::string GetUpdateScript(TFBScriptKind Kind, int Version) {
  if (Kind == fbsCreate)
    return GetSchemaResource("CREATE_DB_SQLS");
  // a step the program carries as a script of its own holds; the others
  // are composed from the creation script
  std::string Script = GetSchemaResource("UPDATE_SQLS" + std::to_string(Version));
  if (Script.empty())
    Script = ComposeUpdateStep(GetSchemaResource("CREATE_DB_SQLS"), Version);
  return Script;
}

namespace {

std::string MessageOf(const std::exception &E) { return E.what(); }

} // namespace

std::string PrepareCreationScript(const std::string &Script, const std::string &DatabaseName,
                                  const TScriptSubstitutions &Extra) {
  if (platform::Trim(Script).empty())
    throw EFBException(protocol::fbeDBScriptError,
                       "The program can not find the database creation script");
  std::string Text =
      platform::ReplaceAll(Script, "%%DBNAME%%", platform::QuoteDoubled(DatabaseName));
  for (const auto &[Marker, Value] : Extra)
    Text = platform::ReplaceAll(std::move(Text), Marker, platform::QuoteDoubled(Value));
  return Text;
}

void CreateSchemaDatabase(TFBCustomDatabaseProcessor &P, const TFBDatabaseAddress &A,
                          const std::string &PreparedScript) {
  if (platform::Trim(PreparedScript).empty())
    throw EFBException(protocol::fbeDBScriptError,
                       "The program can not find the database creation script");
  P.CreateDatabase(A.Host, A.Path, A.User, A.Password);
  try {
    P.ExecuteScript(A.Host, A.Path, A.User, A.Password, PreparedScript);
  } catch (...) {
    try {
      P.DropDatabase(A.Host, A.Path, A.User, A.Password);
    } catch (const std::exception &) {
      // the script's failure is the one to report
    }
    throw;
  }
}

int ReadSchemaVersion(TFBCustomDatabaseProcessor &P, const TFBDatabaseAddress &A) {
  P.Connect(A);
  TDbValue V;
  try {
    P.ExecuteScalar(kSchemaVersionSQL, V);
  } catch (...) {
    P.Disconnect();
    throw;
  }
  P.Disconnect();
  const std::string Text = platform::Trim(V.AsString());
  int Version = 0;
  auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Version);
  if (Text.empty() || Ec != std::errc() || End != Text.data() + Text.size())
    throw EFBException(protocol::fbeDBVersionReceiveError, "The program couldn't get DB version");
  return Version;
}

TFBUpdateWalkEvents DefaultUpdateWalkEvents(Tdm_db_prototype &Module,
                                            TFBCustomDatabaseProcessor &Processor,
                                            const TFBDatabaseAddress &Database) {
  TFBUpdateWalkEvents E;
  E.OnUpdateDB = [&Module, &Processor, Database](int Version, TFBUpdateKind &Kind, bool &Success) {
    Module.UpdateDB(Processor, Database, Version, Kind, Success);
  };
  E.OnGetUpdateScript = [](int Version) { return GetUpdateScript(fbsUpdate, Version); };
  return E;
}

void RunUpdateWalk(TFBCustomDatabaseProcessor &P, const TFBDatabaseAddress &A, int DatabaseVersion,
                   int ServerVersion, const TFBUpdateWalkEvents &Events) {
  for (int V = DatabaseVersion + 1; V <= ServerVersion; ++V) {
    TFBUpdateKind Kind = fbuScript;
    bool Success = true;
    if (Events.OnUpdateDB) {
      std::string Failure;
      try {
        Events.OnUpdateDB(V, Kind, Success);
        if (!Success)
          Failure = "The update step reported a failure.";
      } catch (const std::exception &E) {
        Failure = MessageOf(E);
      }
      if (!Failure.empty())
        throw EFBException(protocol::fbeDBUpdateError, "Database update to version " +
                                                           std::to_string(V) +
                                                           " failed.\rMessage:\r" + Failure);
    }
    if (Kind == fbuScript) {
      const std::string Script = Events.OnGetUpdateScript ? Events.OnGetUpdateScript(V) : "";
      if (platform::Trim(Script).empty())
        throw EFBException(protocol::fbeDBScriptError,
                           "The program can not find update script for db_version " +
                               std::to_string(V));
      P.ExecuteScript(A.Host, A.Path, A.User, A.Password, Script);
    }
    if (Events.OnStepDone)
      Events.OnStepDone(V, Kind);
  }
}

} // namespace zel::db
