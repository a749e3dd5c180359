// The creation script of schema version 99: made through the creation flow
// it runs without a warning, its metadata matches the list in schema99.txt,
// and the initial data and message texts are there. One database is created
// for the whole suite, named with a quote to catch unquoted substitution.
#include "dbschema/SchemaUpdate.h"
#include "platform/Text.h"
#include "protocol/PasswordDigest.h"
#include "testing/TempDir.h"
#include "testing/dbschema/TempDatabase.h"

#include <firebird/Interface.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace zel::db {
namespace {

using TRow = std::vector<std::optional<std::string>>;
using TRows = std::vector<TRow>;

const char *const DatabaseName = "Bob's team";

// Runs isql-fb on Script; returns what it printed. Throws when it cannot run
// or ends with a failure code.
std::string RunIsql(const zel::testing::TTempDir &Dir, const std::string &Script) {
  const std::string In = Dir.File("create.sql"), Out = Dir.File("isql.out");
  zel::testing::WriteTextFile(In, Script);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  std::vector<std::string> Args = {"isql-fb", "-q", "-i", In};
  std::vector<char *> Argv;
  for (auto &A : Args)
    Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  const int Rc = posix_spawnp(&Pid, "isql-fb", &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0)
    throw std::runtime_error("cannot start isql-fb");
  int Status = 0;
  waitpid(Pid, &Status, 0);
  const std::string Printed = zel::testing::ReadTextFile(Out);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    throw std::runtime_error("isql-fb failed:\n" + Printed);
  return Printed;
}

// A small reader over the Firebird OO API: every selected column comes back
// as text (or null). Test code only.
class TTestDb {
public:
  explicit TTestDb(const std::string &Path)
      : FMaster(Firebird::fb_get_master_interface()), FStatus(FMaster->getStatus()) {
    try {
      auto *Dpb = FMaster->getUtilInterface()->getXpbBuilder(&FStatus, Firebird::IXpbBuilder::DPB,
                                                             nullptr, 0);
      Dpb->insertString(&FStatus, isc_dpb_user_name, "SYSDBA");
      FAtt = FMaster->getDispatcher()->attachDatabase(
          &FStatus, Path.c_str(), Dpb->getBufferLength(&FStatus), Dpb->getBuffer(&FStatus));
      Dpb->dispose();
    } catch (const Firebird::FbException &E) {
      throw std::runtime_error(Message(E));
    }
  }
  ~TTestDb() {
    try {
      if (FAtt)
        FAtt->detach(&FStatus);
    } catch (...) {
    }
    FStatus.dispose();
  }

  TRows Query(const std::string &Sql) {
    try {
      auto *Tra = FAtt->startTransaction(&FStatus, 0, nullptr);
      TRows Rows = Fetch(Tra, Sql);
      Tra->commit(&FStatus);
      return Rows;
    } catch (const Firebird::FbException &E) {
      throw std::runtime_error(Message(E) + "\n" + Sql);
    }
  }

  // Runs the statements in one transaction and commits.
  void Exec(const std::vector<std::string> &Statements) {
    try {
      auto *Tra = FAtt->startTransaction(&FStatus, 0, nullptr);
      for (const auto &Sql : Statements)
        FAtt->execute(&FStatus, Tra, 0, Sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
      Tra->commit(&FStatus);
    } catch (const Firebird::FbException &E) {
      throw std::runtime_error(Message(E));
    }
  }

  // The first column of the first row, "" for none or null.
  std::string Value(const std::string &Sql) {
    const TRows Rows = Query(Sql);
    return Rows.empty() || !Rows[0][0] ? std::string() : *Rows[0][0];
  }

private:
  TRows Fetch(Firebird::ITransaction *Tra, const std::string &Sql) {
    auto *Stmt = FAtt->prepare(&FStatus, Tra, 0, Sql.c_str(), 3,
                               Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    auto *Meta = Stmt->getOutputMetadata(&FStatus);
    const unsigned Count = Meta->getCount(&FStatus);
    auto *Builder = Meta->getBuilder(&FStatus);
    for (unsigned i = 0; i < Count; ++i) {
      Builder->setType(&FStatus, i, SQL_VARYING + 1);
      Builder->setLength(&FStatus, i, 8192);
      Builder->setCharSet(&FStatus, i, 0);
    }
    auto *Text = Builder->getMetadata(&FStatus);
    Builder->release();
    Meta->release();
    std::vector<unsigned char> Buffer(Text->getMessageLength(&FStatus));
    auto *Cursor = Stmt->openCursor(&FStatus, Tra, nullptr, nullptr, Text, 0);
    TRows Rows;
    while (Cursor->fetchNext(&FStatus, Buffer.data()) == Firebird::IStatus::RESULT_OK) {
      TRow Row;
      for (unsigned i = 0; i < Count; ++i) {
        const auto *Null =
            reinterpret_cast<const short *>(&Buffer[Text->getNullOffset(&FStatus, i)]);
        const auto *Field = &Buffer[Text->getOffset(&FStatus, i)];
        if (*Null) {
          Row.emplace_back();
        } else {
          const auto Length = *reinterpret_cast<const unsigned short *>(Field);
          Row.emplace_back(std::string(reinterpret_cast<const char *>(Field + 2), Length));
        }
      }
      Rows.push_back(std::move(Row));
    }
    Cursor->close(&FStatus);
    Text->release();
    Stmt->free(&FStatus);
    return Rows;
  }

  std::string Message(const Firebird::FbException &E) {
    char Text[2048];
    FMaster->getUtilInterface()->formatStatus(Text, sizeof Text, E.getStatus());
    return Text;
  }

  Firebird::IMaster *FMaster;
  Firebird::ThrowStatusWrapper FStatus;
  Firebird::IAttachment *FAtt = nullptr;
};

// Column and parameter types as the script spells them.
std::string TypeText(int Type, int SubType, int CharLength, int Scale) {
  switch (Type) {
  case 7: return Scale ? "NUMERIC" : "SMALLINT";
  case 8: return Scale ? "NUMERIC" : "INTEGER";
  case 16: return Scale ? "NUMERIC" : "BIGINT";
  case 10: return "FLOAT";
  case 27: return "DOUBLE PRECISION";
  case 12: return "DATE";
  case 13: return "TIME";
  case 35: return "TIMESTAMP";
  case 14: return "CHAR(" + std::to_string(CharLength) + ")";
  case 37: return "VARCHAR(" + std::to_string(CharLength) + ")";
  case 261: return "BLOB SUB_TYPE " + std::to_string(SubType);
  default: return "TYPE" + std::to_string(Type);
  }
}

int Int(const std::optional<std::string> &Text) { return Text ? std::stoi(*Text) : 0; }

// "DEFAULT 'now'" -> " default 'now'"; nothing for none.
std::string DefaultText(const std::optional<std::string> &Source) {
  if (!Source)
    return {};
  std::string Text = platform::LowerAscii(*Source);
  if (Text.rfind("default", 0) == 0)
    Text.erase(0, 7);
  Text.erase(0, Text.find_first_not_of(' '));
  return " default " + Text;
}

// "CHECK (VALUE IN (0, 1))" -> " check valuein0,1".
std::string CheckText(const std::optional<std::string> &Source) {
  if (!Source)
    return {};
  std::string Text;
  for (char C : platform::LowerAscii(*Source))
    if (C != ' ' && C != '(' && C != ')' && C != '\n' && C != '\r' && C != '\t')
      Text += C;
  if (Text.rfind("check", 0) == 0)
    Text.erase(0, 5);
  return " check " + Text;
}

// The schema's own objects from the system tables, in the form of the lines
// of schema99.txt. Triggers are left out: later parts of the script add them.
std::set<std::string> DumpMetadata(TTestDb &Db) {
  std::set<std::string> Lines;
  for (const auto &R : Db.Query(
           "select trim(rdb$field_name), rdb$field_type, coalesce(rdb$field_sub_type, 0),"
           " coalesce(rdb$character_length, 0), coalesce(rdb$field_scale, 0), "
           "coalesce(rdb$null_flag, 0),"
           " cast(rdb$default_source as varchar(500)), cast(rdb$validation_source as varchar(500))"
           " from rdb$fields where coalesce(rdb$system_flag, 0) = 0 and rdb$field_name not "
           "starting with 'RDB$'"))
    Lines.insert("domain " + *R[0] + " " + TypeText(Int(R[1]), Int(R[2]), Int(R[3]), Int(R[4])) +
                 DefaultText(R[6]) + (Int(R[5]) ? " not null" : "") + CheckText(R[7]));

  for (const auto &R : Db.Query("select trim(rdb$relation_name), coalesce(rdb$relation_type, 0),"
                                " iif(rdb$view_blr is null, 0, 1)"
                                " from rdb$relations where coalesce(rdb$system_flag, 0) = 0"))
    Lines.insert((Int(R[2]) ? "view " : "table ") + *R[0] +
                 (Int(R[1]) == 5   ? " temporary"
                  : Int(R[1]) == 4 ? " temporary preserve"
                                   : ""));

  for (const auto &R : Db.Query(
           "select trim(rf.rdb$relation_name), rf.rdb$field_position + 1, trim(rf.rdb$field_name),"
           " trim(rf.rdb$field_source), coalesce(rf.rdb$null_flag, 0), cast(rf.rdb$default_source "
           "as varchar(500)),"
           " f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), coalesce(f.rdb$character_length, "
           "0),"
           " coalesce(f.rdb$field_scale, 0), iif(r.rdb$view_blr is null, 0, 1)"
           " from rdb$relation_fields rf"
           " join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name"
           " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
           " where coalesce(r.rdb$system_flag, 0) = 0")) {
    if (Int(R[10])) {
      Lines.insert("viewcolumn " + *R[0] + " " + *R[1] + " " + *R[2]);
      continue;
    }
    const std::string Type =
        R[3]->rfind("RDB$", 0) == 0 ? TypeText(Int(R[6]), Int(R[7]), Int(R[8]), Int(R[9])) : *R[3];
    Lines.insert("column " + *R[0] + " " + *R[1] + " " + *R[2] + " " + Type + DefaultText(R[5]) +
                 (Int(R[4]) ? " not null" : ""));
  }

  std::map<std::string, std::string> Segments;
  for (const auto &R :
       Db.Query("select trim(rdb$index_name), trim(rdb$field_name)"
                " from rdb$index_segments order by rdb$index_name, rdb$field_position")) {
    auto &Cols = Segments[*R[0]];
    Cols += (Cols.empty() ? "" : ",") + *R[1];
  }
  std::map<std::string, std::string> Referenced, Rules;
  for (const auto &R : Db.Query(
           "select trim(ref.rdb$constraint_name), trim(uq.rdb$relation_name),"
           " trim(ref.rdb$delete_rule) from rdb$ref_constraints ref"
           " join rdb$relation_constraints uq on uq.rdb$constraint_name = ref.rdb$const_name_uq")) {
    Referenced[*R[0]] = *R[1];
    std::string Rule = platform::LowerAscii(*R[2]);
    if (Rule == "restrict")
      Rule = "no action";
    Rules[*R[0]] = platform::ReplaceAll(Rule, " ", "_");
  }
  for (const auto &R :
       Db.Query("select trim(rc.rdb$constraint_type), trim(rc.rdb$relation_name),"
                " trim(rc.rdb$index_name), trim(rc.rdb$constraint_name)"
                " from rdb$relation_constraints rc"
                " join rdb$relations r on r.rdb$relation_name = rc.rdb$relation_name"
                " where coalesce(r.rdb$system_flag, 0) = 0"
                " and rc.rdb$constraint_type in ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')")) {
    const std::string &Cols = Segments[*R[2]];
    if (*R[0] == "PRIMARY KEY")
      Lines.insert("pk " + *R[1] + " " + Cols);
    else if (*R[0] == "UNIQUE")
      Lines.insert("unique " + *R[1] + " " + Cols);
    else
      Lines.insert("fk " + *R[1] + " " + Cols + " " + Referenced[*R[3]] + " " + Rules[*R[3]]);
  }
  for (const auto &R :
       Db.Query("select trim(i.rdb$index_name), trim(i.rdb$relation_name),"
                " coalesce(i.rdb$unique_flag, 0), coalesce(i.rdb$index_type, 0) from rdb$indices i"
                " where coalesce(i.rdb$system_flag, 0) = 0 and not exists (select 1 from"
                " rdb$relation_constraints rc where rc.rdb$index_name = i.rdb$index_name)"))
    Lines.insert("index " + *R[0] + " " + *R[1] + " " + Segments[*R[0]] + " " +
                 (Int(R[2])   ? "unique"
                  : Int(R[3]) ? "desc"
                              : "asc"));

  for (const auto &R : Db.Query("select trim(rdb$generator_name) from rdb$generators where "
                                "coalesce(rdb$system_flag, 0) = 0"))
    Lines.insert("generator " + *R[0]);
  for (const auto &R : Db.Query("select trim(rdb$exception_name) from rdb$exceptions where "
                                "coalesce(rdb$system_flag, 0) = 0"))
    Lines.insert("exception " + *R[0]);
  for (const auto &R : Db.Query("select trim(rdb$function_name) from rdb$functions where "
                                "coalesce(rdb$system_flag, 0) = 0"))
    Lines.insert("function " + *R[0]);
  for (const auto &R : Db.Query("select trim(rdb$procedure_name) from rdb$procedures where "
                                "coalesce(rdb$system_flag, 0) = 0"))
    Lines.insert("procedure " + *R[0]);
  for (const auto &R : Db.Query(
           "select trim(p.rdb$procedure_name), p.rdb$parameter_type, p.rdb$parameter_number + 1,"
           " trim(p.rdb$parameter_name), f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0),"
           " coalesce(f.rdb$character_length, 0), coalesce(f.rdb$field_scale, 0)"
           " from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = "
           "p.rdb$field_source"
           " where coalesce(p.rdb$system_flag, 0) = 0"))
    Lines.insert("param " + *R[0] + (Int(R[1]) ? " out " : " in ") + *R[2] + " " + *R[3] + " " +
                 TypeText(Int(R[4]), Int(R[5]), Int(R[6]), Int(R[7])));
  return Lines;
}

std::set<std::string> ExpectedMetadata() {
  std::set<std::string> Lines;
  std::istringstream In(zel::testing::ReadTextFile(ZEL_TEST_DATA_DIR "schema99.txt"));
  for (std::string Line; std::getline(In, Line);)
    if (!Line.empty() && Line[0] != '#')
      Lines.insert(Line);
  return Lines;
}

class SchemaTest : public ::testing::Test {
protected:
  // The database is made by the creation flow of the database layer from
  // the script the library carries, as the service makes it.
  static void SetUpTestSuite() {
    TempDb = std::make_unique<zel::testing::TTempDatabase>("schema.fdb");
    auto Processor = zel::testing::TTempDatabase::NewProcessor();
    CreateSchemaDatabase(*Processor, TempDb->Address(), PreparedScript());
    Processor.reset();
    Db = std::make_unique<TTestDb>(TempDb->Path());
  }
  static void TearDownTestSuite() {
    Db.reset();
    TempDb.reset();
  }

  static std::string PreparedScript() {
    return PrepareCreationScript(GetUpdateScript(fbsCreate, 0), DatabaseName,
                                 {{"%%ADMIN_PSWD%%", zel::protocol::Lookup2Digest("qorvi")}});
  }

  static std::unique_ptr<zel::testing::TTempDatabase> TempDb;
  static std::unique_ptr<TTestDb> Db;
};

std::unique_ptr<zel::testing::TTempDatabase> SchemaTest::TempDb;
std::unique_ptr<TTestDb> SchemaTest::Db;

// The runner of the database layer does not report warnings; isql-fb prints
// them, so the same prepared script goes through it as well.
TEST_F(SchemaTest, ScriptRunsWithoutWarning) {
  const zel::testing::TTempDir Dir;
  const std::string Output =
      RunIsql(Dir, "create database '" + Dir.File("isql.fdb") +
                       "' user 'SYSDBA' page_size 16384;\n" + PreparedScript());
  EXPECT_EQ(Output, "");
}

TEST_F(SchemaTest, ScriptHoldsTheDatabaseNameMarkerOnce) {
  const std::string Script = GetUpdateScript(fbsCreate, 0);
  const auto First = Script.find("%%DBNAME%%");
  ASSERT_NE(First, std::string::npos);
  EXPECT_EQ(Script.find("%%DBNAME%%", First + 1), std::string::npos);
  EXPECT_EQ(Script.rfind("SET SQL DIALECT 3;\n\nSET NAMES NONE;\n", 0), 0u);
}

TEST_F(SchemaTest, MetadataMatchesTheList) {
  const std::set<std::string> Actual = DumpMetadata(*Db), Expected = ExpectedMetadata();
  std::string Missing, Unexpected;
  for (const auto &L : Expected)
    if (!Actual.count(L))
      Missing += "  " + L + "\n";
  for (const auto &L : Actual)
    if (!Expected.count(L))
      Unexpected += "  " + L + "\n";
  EXPECT_EQ(Missing, "") << "missing from the database";
  EXPECT_EQ(Unexpected, "") << "not in schema99.txt";
}

// Every table but the four without one has its id trigger, active before insert.
TEST_F(SchemaTest, TablesFillTheirIdsThroughTriggers) {
  const TRows Missing =
      Db->Query("select trim(r.rdb$relation_name) from rdb$relations r"
                " where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null"
                " and r.rdb$relation_name not in ('DB_PROP', 'TEMP_LIST_ID', 'TMP_DATA', 'LAYOUTS')"
                " and not exists (select 1 from rdb$triggers t where t.rdb$relation_name = "
                "r.rdb$relation_name"
                " and trim(t.rdb$trigger_name) = trim(r.rdb$relation_name) || '_BI'"
                " and t.rdb$trigger_type = 1 and coalesce(t.rdb$trigger_inactive, 0) = 0)");
  for (const auto &R : Missing)
    ADD_FAILURE() << "no id trigger on " << *R[0];
  EXPECT_EQ(Db->Value("select count(*) from rdb$triggers where rdb$trigger_name = 'LAYOUTS_BI'"),
            "0");
}

TEST_F(SchemaTest, PropertiesHoldVersionAndLanguage) {
  EXPECT_EQ(Db->Value("select data from db_prop where name = 'meta_version'"), "99");
  EXPECT_EQ(Db->Value("select data from db_prop where name = 'lang_name'"), "en");
  EXPECT_EQ(Db->Value("select count(*) from db_prop"), "2");
  // Texts are stored as the bytes they are.
  EXPECT_EQ(Db->Value("select coalesce(trim(rdb$character_set_name), 'NONE') from rdb$database"),
            "NONE");
}

TEST_F(SchemaTest, OneRootGroupNamedAfterTheDatabase) {
  const TRows Rows =
      Db->Query("select id, name, task_type, id_parent, follow, task_number from tasks");
  ASSERT_EQ(Rows.size(), 1u);
  const TRow &Root = Rows[0];
  EXPECT_EQ(*Root[1], DatabaseName);
  EXPECT_EQ(*Root[2], "1");
  EXPECT_FALSE(Root[3]);
  EXPECT_EQ(Root[4], Root[0]); // order defaults to the id
  EXPECT_FALSE(Root[5]);       // groups have no number
  EXPECT_LT(std::stoll(*Root[0]), 1000);
}

TEST_F(SchemaTest, BuiltInResourcesRoleAndWorkflow) {
  const TRows Res =
      Db->Query("select id, name, email, is_user, is_resource, is_admin, pswd, is_delete"
                " from resources order by id");
  ASSERT_EQ(Res.size(), 2u);
  EXPECT_EQ(Res[0], (TRow{"1", "Unassigned", "", "0", "0", "0", "", "0"}));
  EXPECT_EQ((TRow{Res[1][0], Res[1][1], Res[1][2], Res[1][3], Res[1][4], Res[1][5], Res[1][7]}),
            (TRow{"2", "Administrator", "", "1", "1", "1", "0"}));
  // The creation's administrator password, in the form a good login rewrites.
  EXPECT_TRUE(zel::protocol::VerifyPassword("qorvi", *Res[1][6]));
  EXPECT_TRUE(zel::protocol::DigestNeedsRewrite(*Res[1][6]));

  EXPECT_EQ(Db->Query("select name, is_default from access_groups where id = 3"),
            (TRows{{"Unlimited", "0"}}));
  // The administrator has its personal role, and so appears among the resources.
  EXPECT_EQ(Db->Query("select ag.name from resource_ag ra join access_groups ag on ag.id = ra.id_ag"
                      " where ra.id_resource = 2 and ag.is_default = 1"),
            (TRows{{"Administrator"}}));
  EXPECT_EQ(Db->Query("select id, name, is_admin from mv_resources"),
            (TRows{{"2", "Administrator", "1"}}));
  EXPECT_EQ(Db->Value("select count(*) from access_groups"), "2");
  EXPECT_EQ(Db->Query("select name, is_active from status_groups where id = 4"),
            (TRows{{"Default", "1"}}));
  const TRows Statuses =
      Db->Query("select name, complete_min, complete_max, is_complete_related, is_draft_mode, "
                "tlxml_status, is_active,"
                " iif(follow = id, 1, 0) from statuses where id_status_group = 4 order by follow");
  const TRows Expected = {
      {"Draft", "0", "0", "0", "1", "-1", "1", "1"},
      {"Created", "0", "0", "1", "0", "0", "1", "1"},
      {"In Progress", "1", "99", "1", "0", "1", "1", "1"},
      {"Cancelled", "100", "100", "0", "0", "4", "1", "1"},
      {"Completed", "100", "100", "1", "0", "5", "1", "1"},
      {"Verified", "100", "100", "0", "0", "-1", "1", "1"},
  };
  EXPECT_EQ(Statuses, Expected);
  EXPECT_EQ(Db->Value("select count(*) from statuses"), "6");
}

TEST_F(SchemaTest, EventKindsInTheirOrder) {
  const TRows Kinds = Db->Query("select name, task_log_fn from event_types order by id");
  const TRows Expected = {
      {"Task (Create/Delete)", "_global_"},
      {"Task (Change \"Name\")", "name"},
      {"Task (Change \"Priority\")", "priority"},
      {"Task (Change \"Parent\")", "id_parent"},
      {"Task (Change \"Status\")", "id_status"},
      {"Task (Change \"Complete\")", "complete"},
      {"Task (Change \"Due Date\")", "due_date"},
      {"Task (Change \"Estimated time\")", "estimated_time"},
      {"Task (Change \"Actual time\")", "actual_time"},
      {"Task (Change \"Start time\")", "begin_date"},
      {"Task (Change \"Finish time\")", "end_date"},
      {"Task (Change \"Note\")", "note"},
      {"Task (Change \"Attachments\")", "attachment"},
      {"Task (Resource Assigned)", "assigned"},
      {"Task (Resource UnAssigned)", "unassigned"},
      {"Task (Change \"Comments\")", "comment"},
      {"Task (Change \"Archive status\")", "arch"},
  };
  EXPECT_EQ(Kinds, Expected);
}

TEST_F(SchemaTest, MessageTextsInEveryLanguage) {
  std::vector<std::pair<std::string, std::string>> English;
  std::istringstream In(zel::testing::ReadTextFile(ZEL_TEST_DATA_DIR "messages_en.txt"));
  for (std::string Line; std::getline(In, Line);)
    if (!Line.empty() && Line[0] != '#')
      English.emplace_back(Line.substr(0, Line.find('\t')), Line.substr(Line.find('\t') + 1));
  ASSERT_EQ(English.size(), 48u);

  // Languages in the order they were added.
  const TRows Langs = Db->Query("select name from langs order by id");
  EXPECT_EQ(Langs, (TRows{{"en"}, {"de"}, {"ru"}, {"hr"}, {"no"}, {"nl"}, {"fr"}, {"sp"}, {"cz"}}));

  for (const auto &L : Langs) {
    const std::string &Lang = *L[0];
    const bool Full = Lang == "en" || Lang == "de" || Lang == "hr";
    std::set<std::string> Want;
    for (std::size_t i = 0; i < (Full ? 48u : 46u); ++i)
      Want.insert(English[i].first);
    std::set<std::string> Have;
    for (const auto &R :
         Db->Query("select m.code, m.text from lang_msgs m join langs l on l.id = m.id_lang"
                   " where l.name = '" +
                   Lang + "'")) {
      Have.insert(*R[0]);
      EXPECT_FALSE(R[1]->empty()) << Lang << " " << *R[0];
    }
    EXPECT_EQ(Have, Want) << Lang;
  }
  for (const auto &[Code, Text] : English)
    EXPECT_EQ(Db->Value("select m.text from lang_msgs m join langs l on l.id = m.id_lang"
                        " where l.name = 'en' and m.code = '" +
                        Code + "'"),
              Text)
        << Code;
  // UTF-8 bytes are stored as they are.
  EXPECT_EQ(Db->Value("select m.text from lang_msgs m join langs l on l.id = m.id_lang"
                      " where l.name = 'de' and m.code = 'StrPriority'"),
            "Priorit\xc3\xa4t");
}

TEST_F(SchemaTest, NoViewHandsOutPasswordDigests) {
  EXPECT_EQ(Db->Value("select count(*) from rdb$relation_fields rf join rdb$relations r"
                      " on r.rdb$relation_name = rf.rdb$relation_name"
                      " where r.rdb$view_blr is not null and rf.rdb$field_name = 'PSWD'"),
            "0");
  EXPECT_EQ(
      Db->Value("select count(*) from rdb$procedure_parameters where rdb$parameter_name = 'PSWD'"),
      "0");
  // The engine grants its own system tables to PUBLIC; the schema grants nothing.
  EXPECT_EQ(Db->Value("select count(*) from rdb$user_privileges where rdb$user = 'PUBLIC'"
                      " and rdb$relation_name not starting with 'RDB$'"
                      " and rdb$relation_name not starting with 'MON$'"
                      " and rdb$relation_name not starting with 'SEC$'"),
            "0");
}

TEST_F(SchemaTest, ColumnHoldsThePbkdf2Form) {
  const std::string Digest = zel::protocol::Pbkdf2Digest("secret", "0123456789abcdef", 1);
  Db->Exec({"insert into resources (name, is_user, pswd) values ('Digest holder', 1, '" + Digest +
            "')"});
  EXPECT_EQ(Db->Value("select pswd from resources where name = 'Digest holder'"), Digest);
  Db->Exec({"delete from resources where name = 'Digest holder'"});
}

// Rows inserted without ids take them from the generator, above the 1000
// of the initial data; a task draws a number, its order defaults to its id.
TEST_F(SchemaTest, NewRowsGetIdsAboveTheInitialData) {
  const std::string Root = Db->Value("select id from tasks where id_parent is null");
  Db->Exec({"insert into tasks (id_parent, name, task_type) values (" + Root + ", 'Numbered', 2)"});
  const TRows Rows = Db->Query(
      "select id, task_number, iif(follow = id, 1, 0) from tasks where name = 'Numbered'");
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_GT(std::stoll(*Rows[0][0]), 1000);
  EXPECT_EQ(*Rows[0][1], "1");
  EXPECT_EQ(*Rows[0][2], "1");
  Db->Exec({"delete from tasks where name = 'Numbered'"});
}

// Deleting a workflow leaves the groups that named it, with none.
TEST_F(SchemaTest, DeletingAWorkflowKeepsItsGroups) {
  const std::string Root = Db->Value("select id from tasks where id_parent is null");
  Db->Exec({"insert into status_groups (id, name, is_active) values (5001, 'Temporary', 1)",
            "insert into tasks (id, id_parent, name, task_type, id_status_group) values (5002, " +
                Root + ", 'Group', 1, 5001)"});
  Db->Exec({"delete from status_groups where id = 5001"});
  EXPECT_EQ(Db->Query("select name, id_status_group from tasks where id = 5002"),
            (TRows{{"Group", std::nullopt}}));
  Db->Exec({"delete from tasks where id = 5002"});
}

// Deleting a group row takes its subtree and the side rows of every item
// with it; a value of a custom field is unique per task and field.
TEST_F(SchemaTest, DeletingATaskTakesItsSubtreeAndSideRows) {
  const std::string Root = Db->Value("select id from tasks where id_parent is null");
  Db->Exec(
      {"insert into custom_fields (id, data, name) values (6001, '<OVCF/>', 'Points')",
       "insert into tasks (id, id_parent, name, task_type) values (6002, " + Root + ", 'G', 1)",
       "insert into tasks (id, id_parent, name, task_type) values (6003, 6002, 'T', 2)",
       "insert into assignments (id_task, id_resource) values (6003, 2)",
       "insert into cf_integer (id_task, id_cf, val) values (6003, 6001, 5)",
       "insert into task_reminder_resource (id_task, id_resource, reminder_time) values (6003, 2, "
       "current_timestamp)",
       "insert into task_log (id, id_resource, id_task) values (6004, 2, 6003)",
       "insert into task_log_s (id, id_task_log, field_name, description) values (6005, 6004, "
       "'comment', 'x')"});
  EXPECT_THROW(Db->Exec({"insert into cf_integer (id_task, id_cf, val) values (6003, 6001, 6)"}),
               std::runtime_error);

  Db->Exec({"delete from tasks where id = 6002"});
  const char *SideTables[] = {"tasks where id in (6002, 6003)",
                              "assignments",
                              "cf_integer",
                              "task_reminder_resource",
                              "task_log",
                              "task_log_s",
                              "task_tree_cnt where id_slave in (6002, 6003)"};
  for (const char *T : SideTables)
    EXPECT_EQ(Db->Value(std::string("select count(*) from ") + T), "0") << T;
  Db->Exec({"delete from custom_fields where id = 6001"});
}

TEST_F(SchemaTest, ScratchRowsLastOneTransaction) {
  Db->Exec({"insert into tmp_data (kind, val) values (1, 42)"});
  EXPECT_EQ(Db->Value("select count(*) from tmp_data"), "0");
}

TEST_F(SchemaTest, TextCutKeepsUtf8SequencesWhole) {
  struct TCase {
    const char *Text;
    int Bytes;
    const char *Cut;
  } Cases[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"a\xc3\xa4", 2, "a"}, // a 2-byte letter at the edge goes whole
      {"a\xc3\xa4", 3, "a\xc3\xa4"},
      {"\xe2\x82\xac\xe2\x82\xac", 5, "\xe2\x82\xac"},
      {"abc", 0, ""},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(Db->Value("select utf8_left('" + std::string(C.Text) + "', " +
                        std::to_string(C.Bytes) + ") from rdb$database"),
              C.Cut)
        << C.Text << " " << C.Bytes;
  EXPECT_EQ(Db->Value("select cast(dpower(2, 10) as integer) from rdb$database"), "1024");
}

} // namespace
} // namespace zel::db
