// Old databases walked to version 99 by the update steps end with the
// metadata of a database made by the creation script.
#include "dbschema/SchemaHistory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dbschema/FIBDatabaseProcessor.h"
#include "dbschema/SchemaResources.h"
#include "dbschema/SchemaUpdate.h"
#include "protocol/MemData.h"
#include "protocol/ProtocolTypes.h"
#include "testing/ExpectError.h"
#include "testing/dbschema/TempDatabase.h"

namespace zel::db {
namespace {

using protocol::EFBException;
using testing::Raises;
using testing::TTempDatabase;

// What the system tables say of the user's objects, one line per item.
const char *const kMetadataQueries[] = {
    "select 'relation ' || trim(rdb$relation_name) || iif(rdb$view_blr is null, ' table', ' view')"
    " from rdb$relations where coalesce(rdb$system_flag, 0) = 0",
    "select 'column ' || trim(rf.rdb$relation_name) || ' ' || trim(rf.rdb$field_name) || ' '"
    " || iif(rf.rdb$field_source starting with 'RDB$', f.rdb$field_type || '/' || "
    "coalesce(f.rdb$field_sub_type, 0)"
    " || '/' || coalesce(f.rdb$character_length, 0), trim(rf.rdb$field_source))"
    " || iif(coalesce(rf.rdb$null_flag, 0) = 1, ' not null', '')"
    " from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
    " join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name"
    " where coalesce(r.rdb$system_flag, 0) = 0",
    "select 'procedure ' || trim(rdb$procedure_name) from rdb$procedures where "
    "coalesce(rdb$system_flag, 0) = 0",
    "select 'param ' || trim(p.rdb$procedure_name) || ' ' || p.rdb$parameter_type || ' ' || "
    "p.rdb$parameter_number"
    " || ' ' || trim(p.rdb$parameter_name) || ' ' || f.rdb$field_type || '/' || "
    "coalesce(f.rdb$field_sub_type, 0)"
    " from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source"
    " where coalesce(p.rdb$system_flag, 0) = 0",
    "select 'trigger ' || trim(rdb$trigger_name) || ' ' || coalesce(trim(rdb$relation_name), '') "
    "|| ' '"
    " || rdb$trigger_type || ' ' || coalesce(rdb$trigger_sequence, 0) || ' ' || "
    "coalesce(rdb$trigger_inactive, 0)"
    " from rdb$triggers where coalesce(rdb$system_flag, 0) = 0",
    "select 'constraint ' || trim(rdb$constraint_name) || ' ' || trim(rdb$relation_name) || ' '"
    " || trim(rdb$constraint_type) from rdb$relation_constraints where rdb$constraint_name not "
    "starting with 'INTEG_'",
    "select 'index ' || trim(i.rdb$index_name) || ' ' || trim(i.rdb$relation_name) || ' '"
    " || coalesce(i.rdb$unique_flag, 0) || ' ' || coalesce(i.rdb$index_type, 0)"
    " from rdb$indices i where coalesce(i.rdb$system_flag, 0) = 0 and i.rdb$index_name not "
    "starting with 'RDB$'",
    "select 'segment ' || trim(s.rdb$index_name) || ' ' || s.rdb$field_position || ' ' || "
    "trim(s.rdb$field_name)"
    " from rdb$index_segments s join rdb$indices i on i.rdb$index_name = s.rdb$index_name"
    " where coalesce(i.rdb$system_flag, 0) = 0 and i.rdb$index_name not starting with 'RDB$'",
    "select 'domain ' || trim(rdb$field_name) || ' ' || rdb$field_type from rdb$fields"
    " where coalesce(rdb$system_flag, 0) = 0 and rdb$field_name not starting with 'RDB$'",
};

std::set<std::string> Metadata(const TTempDatabase &Db) {
  auto P = Db.Connect();
  std::set<std::string> Out;
  for (const char *Q : kMetadataQueries) {
    protocol::TMemData D;
    P->SetSQL(Q);
    P->OpenInto(&D);
    for (D.First(); !D.Eof(); D.Next())
      Out.insert(D.Field(1).AsString());
  }
  return Out;
}

std::string Version(const TTempDatabase &Db) {
  auto P = TTempDatabase::NewProcessor();
  return std::to_string(ReadSchemaVersion(*P, Db.Address()));
}

class SchemaHistoryTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Fresh = new TTempDatabase("fresh.fdb");
    auto P = TTempDatabase::NewProcessor();
    CreateSchemaDatabase(
        *P, Fresh->Address(),
        PrepareCreationScript(GetUpdateScript(fbsCreate, 0), "Fresh", {{"%%ADMIN_PSWD%%", "x"}}));
    FreshMetadata = new std::set<std::string>(Metadata(*Fresh));
  }
  static void TearDownTestSuite() {
    delete FreshMetadata;
    delete Fresh;
  }
  static TTempDatabase *Fresh;
  static std::set<std::string> *FreshMetadata;
};
TTempDatabase *SchemaHistoryTest::Fresh = nullptr;
std::set<std::string> *SchemaHistoryTest::FreshMetadata = nullptr;

TEST_F(SchemaHistoryTest, EveryStepHasTheLayoutOfAnUpdateScript) {
  for (int V = 2; V <= 99; ++V) {
    const std::string S = GetUpdateScript(fbsUpdate, V);
    if (V == 19 || V == 39) {
      EXPECT_EQ(S, "") << V;
      continue;
    }
    EXPECT_EQ(S.rfind("SET SQL DIALECT 3;\n\nSET AUTODDL ON;\n", 0), 0u) << V;
    const std::string End = "update DB_PROP set DATA='" + std::to_string(V) +
                            "' where NAME='meta_version';\n\ncommit;\n\n";
    ASSERT_GE(S.size(), End.size());
    EXPECT_EQ(S.substr(S.size() - End.size()), End) << V;
  }
}

class FixtureWalkTest : public SchemaHistoryTest, public ::testing::WithParamInterface<int> {};

TEST_P(FixtureWalkTest, WalkedTo99EndsWithTheMetadataOfAFreshDatabase) {
  const int From = GetParam();
  TTempDatabase Db("old" + std::to_string(From) + ".fdb");
  Db.CreateWithScript(ComposeSchemaAtVersion(GetUpdateScript(fbsCreate, 0), From));
  ASSERT_EQ(Version(Db), std::to_string(From));
  auto P = TTempDatabase::NewProcessor();
  RunUpdateWalk(*P, Db.Address(), From, kServerSchemaVersion,
                DefaultUpdateWalkEvents(*P->DataModule(), *P, Db.Address()));
  EXPECT_EQ(Version(Db), "99");

  ASSERT_GT(FreshMetadata->size(), 1000u);
  const std::set<std::string> Walked = Metadata(Db);
  for (const std::string &Line : *FreshMetadata)
    EXPECT_TRUE(Walked.count(Line)) << "missing after the walk: " << Line;
  for (const std::string &Line : Walked)
    EXPECT_TRUE(FreshMetadata->count(Line)) << "not in a fresh database: " << Line;
  // step 79 brought the message texts with their tables
  TDbValue Walk, New;
  Db.Connect()->ExecuteScalar("select count(*) from lang_msgs", Walk);
  Fresh->Connect()->ExecuteScalar("select count(*) from lang_msgs", New);
  EXPECT_EQ(Walk.AsInteger(), New.AsInteger());
  EXPECT_GT(Walk.AsInteger(), 100);
}

INSTANTIATE_TEST_SUITE_P(Versions, FixtureWalkTest, ::testing::Values(5, 18, 38, 78));

// Rows of an old database survive the walk, and the columns that come
// NOT NULL without a default are filled on the way.
TEST_F(SchemaHistoryTest, OldRowsAreConvertedOnTheWay) {
  TTempDatabase Db("rows.fdb");
  Db.CreateWithScript(ComposeSchemaAtVersion(GetUpdateScript(fbsCreate, 0), 5) + R"(
insert into resources (id, name, email, is_user, is_resource, pswd, is_admin) values (2, 'Admin', '', 1, 1, '', 1);
insert into statuses (id, name, complete_min, complete_max, follow, is_complete_related, is_active)
  values (11, 'Open', 0, 100, 11, 0, 1);
insert into tasks (id, id_parent, name, task_type, follow, is_have_duedate, is_all_day_task, is_havereminder)
  values (21, null, 'Root', 1, 21, 0, 0, 0);
insert into tasks (id, id_parent, name, task_type, follow, id_status, id_owner, is_have_duedate,
  is_all_day_task, is_havereminder) values (22, 21, 'Old task', 2, 22, 11, 2, 0, 0, 0);
commit;
)");
  // a layout as step 69 stored it, before it had a kind
  auto P = TTempDatabase::NewProcessor();
  RunUpdateWalk(*P, Db.Address(), 5, 69,
                DefaultUpdateWalkEvents(*P->DataModule(), *P, Db.Address()));
  {
    auto Q = Db.Connect();
    Q->SetSQL("insert into layouts (id, id_user, name, data) values (31, 2, 'Grid', :data)");
    Q->SetParamValue("data", TDbValue::Blob("<Document/>"));
    Q->Execute();
  }
  RunUpdateWalk(*P, Db.Address(), 69, kServerSchemaVersion,
                DefaultUpdateWalkEvents(*P->DataModule(), *P, Db.Address()));
  EXPECT_EQ(Version(Db), "99");
  auto Q = Db.Connect();
  TDbValue V;
  Q->ExecuteScalar(
      "select sg.is_active from statuses s join status_groups sg on sg.id = s.id_status_group"
      " where s.id = 11",
      V);
  EXPECT_EQ(V.AsInteger(), 1);
  Q->ExecuteScalar("select layout_type from layouts where id = 31", V);
  EXPECT_EQ(V.AsInteger(), 1);
  Q->ExecuteScalar("select name from tasks where id = 22", V);
  EXPECT_EQ(V.AsString(), "Old task");
  Q->ExecuteScalar("select data from db_prop where name = 'lang_name'", V);
  EXPECT_EQ(V.AsString(), "en");
}

TEST_F(SchemaHistoryTest, AStepThatFailsHalfWayKeepsTheOldVersion) {
  TTempDatabase Db("half.fdb");
  // a table of the name step 79 creates, but not the one it expects
  Db.CreateWithScript(ComposeSchemaAtVersion(GetUpdateScript(fbsCreate, 0), 78) +
                      "create table lang_msgs (x integer);\ncommit;\n");
  auto P = TTempDatabase::NewProcessor();
  EXPECT_RAISES(
      RunUpdateWalk(*P, Db.Address(), 78, kServerSchemaVersion,
                    DefaultUpdateWalkEvents(*P->DataModule(), *P, Db.Address())),
      Raises<EFBException>(protocol::fbeDBScriptError, ::testing::HasSubstr("LANG_MSGS")));
  EXPECT_EQ(Version(Db), "78");
}

} // namespace
} // namespace zel::db
