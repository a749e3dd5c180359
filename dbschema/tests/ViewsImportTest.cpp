// Saved filters and layouts, the database language, the import of items
// known by entry id and the triggers, on one database made by the creation
// script (the task-list XML import is in sql/import-tlxml.case). Each test
// runs in a transaction of its own that is rolled back at its end.
#include "dbschema/SchemaUpdate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbschema/FIBDatabaseProcessor.h"
#include "protocol/MemData.h"
#include "protocol/ProtocolTypes.h"
#include "testing/dbschema/TempDatabase.h"

namespace zel::db {
namespace {

using protocol::EFBException;
using testing::TTempDatabase;

class SchemaRulesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Db = new TTempDatabase("rules.fdb");
    auto P = TTempDatabase::NewProcessor();
    CreateSchemaDatabase(
        *P, Db->Address(),
        PrepareCreationScript(GetUpdateScript(fbsCreate, 0), "Rules", {{"%%ADMIN_PSWD%%", "x"}}));
  }
  static void TearDownTestSuite() {
    delete Db;
    Db = nullptr;
  }
  void SetUp() override {
    P = Db->Connect();
    P->StartTransaction();
    // two users (7001 and 7002) and an administrator (2, built in)
    Exec("insert into resources (id, name, is_user, is_resource, is_admin) values (7001, 'Ann', 1, "
         "1, 0)");
    Exec("insert into resources (id, name, is_user, is_resource, is_admin) values (7002, 'Bob', 1, "
         "1, 0)");
  }
  void TearDown() override {
    P->Rollback();
    P->Disconnect();
  }

  void Exec(const std::string &SQL) {
    SetSQL(SQL);
    P->Execute();
  }
  // Sets the statement; a ":data" parameter gets a small layout document.
  void SetSQL(const std::string &SQL) {
    P->SetSQL(SQL);
    if (SQL.find(":data") != std::string::npos)
      P->SetParamValue("data", TDbValue::Blob("<Document/>"));
  }
  std::string Value(const std::string &SQL) {
    const std::vector<std::string> R = Rows(SQL);
    return R.empty() ? "<none>" : R[0].substr(0, R[0].find('|'));
  }
  // The rows of a select, each as its columns joined by "|".
  std::vector<std::string> Rows(const std::string &SQL) {
    protocol::TMemData D;
    SetSQL(SQL);
    P->OpenInto(&D);
    std::vector<std::string> Out;
    for (D.First(); !D.Eof(); D.Next()) {
      std::string Row;
      for (int I = 1; I < D.FieldCount(); ++I) { // field 0 is the record id
        if (I > 1)
          Row += "|";
        Row += D.Field(I).IsNull() ? "<null>" : D.Field(I).AsString();
      }
      Out.push_back(Row);
    }
    return Out;
  }
  // The message of the failure of SQL (within a savepoint, so the
  // transaction goes on); "" when it succeeds.
  std::string Failure(const std::string &SQL) {
    Exec("savepoint s");
    try {
      SetSQL(SQL);
      if (P->IsSelect()) {
        protocol::TMemData D;
        P->OpenInto(&D);
      } else {
        P->Execute();
      }
    } catch (const EFBException &E) {
      Exec("rollback to savepoint s");
      return E.what();
    }
    Exec("release savepoint s");
    return "";
  }

  static TTempDatabase *Db;
  std::unique_ptr<TFBFIBDatabaseProcessor> P;
};

TTempDatabase *SchemaRulesTest::Db = nullptr;

const char *const NotYourLayout = "You can't change a layout of another user.";
const char *const NotYourFilter = "You can't change a filter of another user.";

std::string SaveLayout(const std::string &Id, const std::string &User, int Shared, int Override,
                       const std::string &Name, int Current) {
  return "select id_out, name_out, shared_out, type_out, is_current_out from SP_LAYOUTS_SAVE(" +
         Id + ", " + User + ", " + std::to_string(Shared) + ", " + std::to_string(Override) +
         ", '" + Name + "', 1, " + std::to_string(Current) + ", :data)";
}

TEST_F(SchemaRulesTest, LayoutSaveMatchesByOwnerNameTypeAndCurrentFlag) {
  const std::string Id = Value(SaveLayout("null", "7001", 0, 0, "Mine", 0));
  EXPECT_GT(std::stoll(Id), 1000);
  EXPECT_NE(Failure(SaveLayout("null", "7001", 0, 0, "Mine", 0))
                .find("Layout with the same name already exists."),
            std::string::npos);
  // with override the first one is replaced in place
  EXPECT_EQ(Rows(SaveLayout("null", "7001", 0, 1, "Mine", 0)),
            std::vector<std::string>{Id + "|Mine|0|1|0"});
  EXPECT_EQ(Value("select count(*) from layouts"), "1");
  // the same name for another user, as shared, or as current is another layout
  EXPECT_NE(Value(SaveLayout("null", "7002", 0, 0, "Mine", 0)), Id);
  EXPECT_EQ(Rows(SaveLayout("null", "7001", 1, 0, "Mine", 0)).at(0).substr(Id.size()),
            "|Mine|1|1|0");
  EXPECT_EQ(Value("select count(*) from layouts"), "3");
}

TEST_F(SchemaRulesTest, CurrentLayoutIsAlwaysPrivate) {
  EXPECT_EQ(Rows(SaveLayout("null", "7001", 1, 1, "cur", 1)).at(0).substr(4), "|cur|0|1|1");
  EXPECT_EQ(Value("select id_user from layouts where name = 'cur'"), "7001");
  EXPECT_EQ(Value("select count(*) from SP_LAYOUTS_GET_LIST(7002)"), "0");
}

TEST_F(SchemaRulesTest, LayoutListHasTheSharedOnesAndTheUsersOwn) {
  Value(SaveLayout("null", "7001", 0, 1, "A", 0));
  Value(SaveLayout("null", "7001", 1, 1, "S", 0));
  Value(SaveLayout("null", "7002", 0, 1, "B", 0));
  EXPECT_EQ(Rows("select shrd_out, name_out, type_out, is_current_out, data_out from "
                 "SP_LAYOUTS_GET_LIST(7001)"),
            (std::vector<std::string>{"0|A|1|0|<Document/>", "1|S|1|0|<Document/>"}));
}

TEST_F(SchemaRulesTest, LayoutOfAnotherUserIsRefusedButNotToAnAdministrator) {
  const std::string Id = Value(SaveLayout("null", "7001", 0, 1, "A", 0));
  EXPECT_NE(Failure(SaveLayout(Id, "7002", 0, 1, "Taken", 0)).find(NotYourLayout),
            std::string::npos);
  EXPECT_NE(Failure("select * from SP_LAYOUTS_REMOVE(" + Id + ", 7002)").find(NotYourLayout),
            std::string::npos);
  EXPECT_EQ(Value("select name from layouts where id = " + Id), "A");
  EXPECT_EQ(Failure("select * from SP_LAYOUTS_REMOVE(" + Id + ", 2)"), "");
  EXPECT_EQ(Value("select count(*) from layouts"), "0");
  // the owner, and a caller that names no user, remove it
  const std::string Id2 = Value(SaveLayout("null", "7001", 0, 1, "A", 0));
  EXPECT_EQ(Value("select reserved from SP_LAYOUTS_REMOVE(" + Id2 + ", 7001)"), "0");
  const std::string Id3 = Value(SaveLayout("null", "7001", 0, 1, "A", 0));
  EXPECT_EQ(Value("select reserved from SP_LAYOUTS_REMOVE(" + Id3 + ")"), "0");
  EXPECT_EQ(Value("select count(*) from layouts"), "0");
  // a save without a known user is refused
  EXPECT_NE(Failure(SaveLayout("null", "null", 1, 1, "A", 0)), "");
}

TEST_F(SchemaRulesTest, FiltersBelongToTheirResource) {
  Exec("execute procedure filters_iu_2(7001, 'Filters_7001', 'one', 1000)");
  Exec("execute procedure filters_iu_2(7001, 'ignored', 'two', 1000)");
  EXPECT_EQ(Rows("select name, data, is_active, is_work from filters where id_resource = 7001"),
            std::vector<std::string>{"Filters_7001|two|0|0"});

  Exec("execute procedure filters_iu(null, 7001, 'a', 1000, 'x', 0, 1)");
  Exec("execute procedure filters_iu(0, 7001, 'b', 1000, 'y', 0, 0)");
  const std::string A = Value("select id from filters where name = 'a'");
  const std::string B = Value("select id from filters where name = 'b'");
  Exec("execute procedure filters_setactive(" + A + ")");
  Exec("execute procedure filters_setactive(" + B + ", 7001)");
  EXPECT_EQ(Rows("select name, is_active from filters where id_resource = 7001 order by name"),
            (std::vector<std::string>{"Filters_7001|0", "a|0", "b|1"}));

  EXPECT_NE(Failure("execute procedure filters_iu(" + A + ", 7002, 'mine now', 1000, 'z', 1, 0)")
                .find(NotYourFilter),
            std::string::npos);
  EXPECT_NE(Failure("execute procedure filters_setactive(" + A + ", 7002)").find(NotYourFilter),
            std::string::npos);
  EXPECT_NE(Failure("execute procedure filters_d(" + A + ", 7002)").find(NotYourFilter),
            std::string::npos);
  EXPECT_EQ(Value("select name || id_resource from filters where id = " + A), "a7001");
  Exec("execute procedure filters_iu(" + A + ", 7001, 'a2', 1000, 'x', 0, 0)");
  EXPECT_EQ(Value("select name from filters where id = " + A), "a2");
  EXPECT_EQ(Failure("execute procedure filters_d(" + A + ", 2)"), "");
  Exec("execute procedure filters_d(" + B + ", 7001)");
  EXPECT_EQ(Value("select count(*) from filters where id_resource = 7001"), "1");
}

TEST_F(SchemaRulesTest, LanguageRenamesThePlaceholderAndTheUnlimitedRole) {
  EXPECT_EQ(Value("select lang from sp_language_get"), "en");
  Exec("execute procedure sp_lang_msg_iu('xx', 'StrUnassigned', 'Niemand')");
  Exec("execute procedure sp_lang_msg_iu('xx', 'StrUnassigned', 'Keiner')");
  EXPECT_EQ(
      Value(
          "select count(*) from lang_msgs m join langs l on l.id = m.id_lang where l.name = 'xx'"),
      "1");
  Exec("execute procedure sp_language_set('xx')");
  EXPECT_EQ(Value("select lang from sp_language_get"), "xx");
  EXPECT_EQ(Value("select name from resources where id = 1"), "Keiner");
  // no text of its own in xx: the English one
  EXPECT_EQ(Value("select name from access_groups where id = 3"), "Unlimited");
  EXPECT_EQ(Value("select count(*) from get_blob_null where data is null"), "1");
  Exec("delete from db_prop where name = 'lang_name'");
  EXPECT_EQ(Value("select lang from sp_language_get"), "");
}

TEST_F(SchemaRulesTest, ItemsKnownByEntryIdImportOnceUnlessForced) {
  const std::string Res =
      "select out_entryid, out_imported, out_id from sp_outlook_resource(%d, 'Carl', "
      "'c@x.org', 'Street 1', 'Sales', 'Boss', '123', 'E-RES', 1)";
  auto Call = [&](int Force) {
    std::string S = Res;
    S.replace(S.find("%d"), 2, std::to_string(Force));
    return Rows(S).at(0);
  };
  const std::string First = Call(0);
  ASSERT_EQ(First.substr(0, 8), "E-RES|1|");
  const std::string Id = First.substr(8);
  EXPECT_EQ(Call(0), "E-RES|0|" + Id);
  EXPECT_EQ(Rows("select name, email, is_user, is_resource, is_admin, department from resources "
                 "where id = " +
                 Id),
            std::vector<std::string>{"Carl|c@x.org|0|1|0|Sales"});
  EXPECT_EQ(Value("select count(*) from resource_ag where id_ag = 3 and id_resource = " + Id), "1");
  EXPECT_NE(Call(1), "E-RES|1|" + Id);
  EXPECT_EQ(Value("select count(*) from resources where name = 'Carl'"), "2");

  const std::string Root = Value("select id from tasks where id_parent is null");
  const std::string Task = "select out_imported, out_id from sp_outlook_task(0, 7001, 'E-TASK', " +
                           Root +
                           ", 'Imported', 'Call back', '2026-01-05 10:00', '2026-01-05 16:00', 0, "
                           "null, null, null, null, null, 0,"
                           " '2026-01-05 09:00', null, null, null, 2, null, null)";
  const std::string T = Rows(Task).at(0);
  ASSERT_EQ(T.substr(0, 2), "1|");
  const std::string TaskId = T.substr(2);
  EXPECT_EQ(Rows(Task).at(0), "0|" + TaskId);
  EXPECT_EQ(Rows("select t.name, p.name as parent_name, t.task_type, t.priority, t.estimated_time, "
                 "t.is_have_datetime,"
                 " t.is_havereminder, t.reminder_type, t.is_have_duedate, iif(t.due_date = "
                 "current_date, 1, 0) as today,"
                 " iif(t.task_number is not null, 1, 0) as numbered from tasks t join tasks p on "
                 "p.id = t.id_parent where t.id = " +
                 TaskId),
            std::vector<std::string>{"Call back|Imported|2|500|0.25|1|1|1|0|1|1"});
  EXPECT_EQ(Rows("select id_resource, reminder_time, is_active from task_reminder_resource where "
                 "id_task = " +
                 TaskId),
            std::vector<std::string>{"7001|2026-01-05 09:00:00|1"});
  EXPECT_EQ(
      Rows("select l.id_resource, s.field_name, s.description from task_log l join task_log_s s"
           " on s.id_task_log = l.id where l.id_task = " +
           TaskId),
      std::vector<std::string>{"7001|_global_|The task was created"});
  EXPECT_EQ(
      Rows(
          "select e_type, \"START\", finish, caption, recurrence_index, state, label_color, options"
          " from calendar_events where id_task = " +
          TaskId),
      std::vector<std::string>{
          "0|2026-01-05 10:00:00|2026-01-05 16:00:00|Call back|-1|2|536870912|2"});
  // a second task goes into the same sub-group
  Rows("select out_id from sp_outlook_task(0, 7001, 'E-TASK2', " + Root +
       ", 'Imported', 'Other', null, null, 0, '2026-02-01', null, null, null, null, 0, null, 700, "
       "null, null, 2,"
       " null, null)");
  EXPECT_EQ(Value("select count(*) from tasks where name = 'Imported' and task_type = 1"), "1");
  EXPECT_EQ(Rows("select priority, is_have_datetime, is_have_duedate, estimated_time from tasks "
                 "where name = 'Other'"),
            std::vector<std::string>{"700|0|1|<null>"});
  EXPECT_EQ(
      Rows("select id_task, id_resource from sp_outlook_assignment('E-RES', 'E-TASK')").size(), 1u);
  // the resource imported last owns the entry id now
  EXPECT_EQ(
      Value("select count(*) from assignments where id_task = " + TaskId + " and id_resource <> 1"),
      "1");
  EXPECT_EQ(Rows("select id_task, id_resource from sp_outlook_assignment('E-RES', 'none')"),
            std::vector<std::string>{"<null>|<null>"});
}

TEST_F(SchemaRulesTest, TaskTriggersNumberDateAndProtect) {
  const std::string Root = Value("select id from tasks where id_parent is null");
  Exec("insert into tasks (id, id_parent, name, task_type) values (8001, " + Root + ", 'G', 1)");
  Exec("insert into tasks (id, id_parent, name, task_type, complete) values (8002, 8001, 'T', 2, "
       "0)");
  EXPECT_EQ(Value("select task_number from tasks where id = 8001"), "<null>");
  EXPECT_NE(Value("select task_number from tasks where id = 8002"), "<null>");
  EXPECT_EQ(Value("select follow from tasks where id = 8002"), "8002");

  Exec("update tasks set complete = 50 where id = 8002");
  EXPECT_EQ(Rows("select iif(started_date is not null, 1, 0) as started, iif(completed_date is "
                 "null, 1, 0) as open_ from tasks where id = 8002"),
            std::vector<std::string>{"1|1"});
  Exec("update tasks set complete = 0 where id = 8002");
  EXPECT_EQ(Value("select started_date from tasks where id = 8002"), "<null>");
  Exec("update tasks set complete = 100 where id = 8002");
  EXPECT_EQ(Rows("select iif(started_date is not null, 1, 0) as started, iif(completed_date is not "
                 "null, 1, 0) as done from tasks where id = 8002"),
            std::vector<std::string>{"1|1"});

  EXPECT_NE(Failure("delete from tasks where id = " + Root), "");
  EXPECT_NE(Failure("insert into tasks (name, task_type) values ('second root', 1)"), "");
  EXPECT_NE(Failure("update tasks set id_parent = 8001 where id = " + Root), "");
  EXPECT_NE(Failure("delete from resources where id = 2"), "");
  EXPECT_NE(Failure("delete from access_groups where id = 3"), "");
  EXPECT_NE(Failure("update status_groups set is_active = 0"), "");
}

TEST_F(SchemaRulesTest, PlaceholderAssignmentStandsForNobody) {
  const std::string Root = Value("select id from tasks where id_parent is null");
  Exec("insert into tasks (id, id_parent, name, task_type) values (8002, " + Root + ", 'T', 2)");
  Exec("insert into assignments (id_task, id_resource) values (8002, 1)");
  Exec("insert into assignments (id_task, id_resource) values (8002, 7001)");
  EXPECT_EQ(Rows("select id_resource from assignments where id_task = 8002"),
            std::vector<std::string>{"7001"});
  Exec("delete from assignments where id_task = 8002");
  EXPECT_EQ(Rows("select id_resource from assignments where id_task = 8002"),
            std::vector<std::string>{"1"});
}

TEST_F(SchemaRulesTest, DeletingATaskKeepsAttachmentsOtherTasksHold) {
  const std::string Root = Value("select id from tasks where id_parent is null");
  Exec("insert into tasks (id, id_parent, name, task_type) values (8001, " + Root + ", 'G', 1)");
  Exec("insert into tasks (id, id_parent, name, task_type) values (8002, 8001, 'A', 2)");
  Exec("insert into tasks (id, id_parent, name, task_type) values (8003, " + Root + ", 'B', 2)");
  Exec("insert into attachments (id, name, kind) values (8101, 'shared', 1)");
  Exec("insert into attachments (id, name, kind) values (8102, 'own', 1)");
  Exec("insert into task_attachments (id_task, id_attachment) values (8002, 8101)");
  Exec("insert into task_attachments (id_task, id_attachment) values (8002, 8102)");
  Exec("insert into task_attachments (id_task, id_attachment) values (8003, 8101)");
  Exec("delete from tasks where id = 8001"); // takes its child 8002 along
  EXPECT_EQ(Value("select count(*) from tasks where id in (8001, 8002)"), "0");
  EXPECT_EQ(Rows("select id from attachments where id in (8101, 8102)"),
            std::vector<std::string>{"8101"});
}

TEST_F(SchemaRulesTest, CustomFieldKeepsItsKindOfNotification) {
  Exec("insert into custom_fields (id, data, name, kind) values (8201, '<OVCF/>', 'Cost', 0)");
  EXPECT_EQ(Value("select name from event_types where task_log_fn = 'CF8201'"),
            "Task Change (\"Cost\")");
  Exec("update custom_fields set name = 'Price' where id = 8201");
  EXPECT_EQ(Value("select name from event_types where task_log_fn = 'CF8201'"),
            "Task Change (\"Price\")");
  Exec("delete from custom_fields where id = 8201");
  EXPECT_EQ(Value("select count(*) from event_types where task_log_fn = 'CF8201'"), "0");
}

} // namespace
} // namespace zel::db
