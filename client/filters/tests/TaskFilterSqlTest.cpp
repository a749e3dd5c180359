// The task filter's where texts: each condition over its column, the
// resource, department and task-group conditions inside their subqueries,
// hostile names kept as literals; and every text runs on a database made
// from the schema.
#include "FilterTestSupport.h"

#include "client/filters/TaskFilter.h"
#include "protocol/MemData.h"
#include "testing/dbschema/TempDatabase.h"
#include "testing/service/SchemaTemplate.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zel::client;
using zel::client::testing::TFilterTest;

namespace {

// A manager as the task filter panel sets it up, over the view View.
struct TTaskManager {
  TOVFilterConditionFactory_Concrete Factory;
  TOVFilterManager Manager;
  explicit TTaskManager(std::string View = "mv_tasks") {
    Manager.SetConditionFactory(&Factory);
    RegisterTaskFilterFields(Manager.GetStructManager(), nullptr);
    Manager.OnConditionCreated = [](TOVFilterManager &, TOVFilterCondition *C) {
      if (C)
        SetupTaskConditionFields(*C);
    };
    Manager.OnGetConditionSQL = [View](TOVFilterManager &, const TOVFilterCondition &C,
                                       std::string &SQL) { WrapTaskConditionSQL(C, View, SQL); };
  }
  template <class T> T *Add(const std::string &Name, const std::string &Class = {}) {
    auto *C = Manager.GetCurrentItem()->AddCondition(Name, Class);
    return dynamic_cast<T *>(C);
  }
};

struct TListCase {
  const char *Condition;
  std::vector<std::string> Values;
  const char *Expected;
};

class TaskFilterSql : public TFilterTest {
protected:
  static void SetUpTestSuite() {
    Db = new zel::testing::TTempDatabase("tasks.fdb");
    std::filesystem::remove(Db->Path());
    zel::testing::CopySchemaDatabase("TestDB", Db->Path());
    Conn = Db->Connect().release();
  }
  static void TearDownTestSuite() {
    delete Conn;
    Conn = nullptr;
    delete Db;
    Db = nullptr;
  }
  // Runs Where on the task view of the schema; fails the test when it
  // does not parse.
  static void Run(const std::string &Where) {
    zel::protocol::TMemData M;
    Conn->StartTransaction();
    try {
      Conn->SetSQL("select id from mv_tasks where " + Where);
      Conn->OpenInto(&M);
    } catch (const std::exception &E) {
      Conn->Rollback();
      FAIL() << Where << ": " << E.what();
    }
    Conn->Commit();
  }
  static zel::testing::TTempDatabase *Db;
  static zel::db::TFBFIBDatabaseProcessor *Conn;
};

zel::testing::TTempDatabase *TaskFilterSql::Db = nullptr;
zel::db::TFBFIBDatabaseProcessor *TaskFilterSql::Conn = nullptr;

TEST_F(TaskFilterSql, ListConditionsGiveTheirWrappedTexts) {
  const std::vector<TListCase> Cases = {
      {"Assignment",
       {"2", "5"},
       "((task_type = 1) or (exists(select * from assignments A where (A.id_task = "
       "mv_tasks.id) and (A.id_resource in (2,5)))))"},
      {"Department",
       {"Sales"},
       "((task_type = 1) or (exists(select * from assignments A left join resources R on "
       "R.id=A.id_resource where (A.id_task = mv_tasks.id) and (R.department in "
       "('Sales')))))"},
      {"id_parent",
       {"10"},
       "(((task_type = 2) and (id_parent in (10))) or ((task_type = 1) and (mv_tasks.id in "
       "(select TC11.id_parent from task_tree_cnt TC11 where (TC11.id_slave in (10))))))"},
      {"Status", {"3"}, "((task_type = 1) or (id_status in (3)))"},
      {"Owner", {"7"}, "((task_type = 1) or (id_owner in (7)))"},
      // Names that once went through a format or a "%s" replacement.
      {"Department",
       {"O'Neil"},
       "((task_type = 1) or (exists(select * from assignments A left join resources R on "
       "R.id=A.id_resource where (A.id_task = mv_tasks.id) and (R.department in "
       "('O''Neil')))))"},
      {"Department",
       {"%s"},
       "((task_type = 1) or (exists(select * from assignments A left join resources R on "
       "R.id=A.id_resource where (A.id_task = mv_tasks.id) and (R.department in ('%s')))))"},
      {"Department",
       {"50% %d"},
       "((task_type = 1) or (exists(select * from assignments A left join resources R on "
       "R.id=A.id_resource where (A.id_task = mv_tasks.id) and (R.department in ('50% "
       "%d')))))"},
  };
  for (const TListCase &Case : Cases) {
    SCOPED_TRACE(std::string(Case.Condition) + " " + Case.Values.front());
    TTaskManager T;
    auto *C = T.Add<TOVFilterCondition_Array>(Case.Condition, "TOVFilterCondition_Array");
    ASSERT_NE(C, nullptr);
    if (std::string(Case.Condition) == "Status" || std::string(Case.Condition) == "Owner" ||
        std::string(Case.Condition) == "id_parent")
      C->SetShowNull(false);
    for (const std::string &V : Case.Values)
      C->AddValue(V, V);
    EXPECT_EQ(C->GetSQL(), Case.Expected);
    Run(T.Manager.GetWhereText());
  }
}

TEST_F(TaskFilterSql, ViewNameStandsInTheSubqueries) {
  TTaskManager T("mv_tasks_archive");
  auto *C = T.Add<TOVFilterCondition_Array>("Assignment");
  C->AddValue("4", "x");
  EXPECT_EQ(C->GetSQL(), "((task_type = 1) or (exists(select * from assignments A where "
                         "(A.id_task = mv_tasks_archive.id) and (A.id_resource in (4)))))");
  TTaskManager Empty("");
  auto *D = Empty.Add<TOVFilterCondition_Array>("Assignment");
  D->AddValue("4", "x");
  EXPECT_NE(D->GetSQL().find("(A.id_task = mv_tasks.id)"), std::string::npos);
}

TEST_F(TaskFilterSql, EveryTaskFieldRunsOnTheSchema) {
  TTaskManager T;
  T.Manager.BeginUpdate();
  T.Add<TOVFilterCondition_String>("TaskName")->SetStrValue("it's 100% %s");
  T.Add<TOVFilterCondition_Array>("Priority")->AddValue("500", "Normal");
  T.Add<TOVFilterCondition_Array>("Assignment")->AddValue("1", "Unassignment");
  auto *Dep = T.Add<TOVFilterCondition_Array>("Department");
  Dep->AddValue("x') or (1=1", "x");
  for (const char *Name : {"DateCreated", "DateModified", "DateCompleted", "DateStarted"})
    T.Add<TOVFilterCondition_Date>(Name)->SetDateRangeKind(drkThisWeek);
  auto *Range = T.Add<TOVFilterCondition_Date3>("DateRange");
  Range->SetDateRangeKind(drkThisMonth);
  for (const char *Name : {"EstimatedTime", "ActualTime"}) {
    auto *N = T.Add<TOVFilterCondition_Duration>(Name);
    N->SetKind(nfkBetween);
    N->SetFloatValue(0.5);
    N->SetFloatValue2(2);
  }
  T.Manager.EndUpdate();
  const std::string Where = T.Manager.GetWhereText();
  EXPECT_NE(Where.find("(CREATED_DATE"), std::string::npos) << Where;
  EXPECT_NE(Where.find("due_date"), std::string::npos) << Where;
  Run(Where);
  // The number condition is exclusive: alone it replaces the others.
  TTaskManager N;
  auto *Number = N.Add<TOVFilterCondition_Integer>("TaskNumber");
  EXPECT_TRUE(Number->GetExclusive());
  Number->SetIntValue(12);
  EXPECT_EQ(Number->GetSQL(), "((task_type = 1) or (task_number=12))");
  Run(N.Manager.GetWhereText());
}

TEST(TaskFilterFields, CustomFieldsGetTheirKindsClassesAndColumn) {
  TCFManager CF;
  CF.AddField(TCFFieldKind::cfkList, "L1").SetFiltering(true);
  CF.AddField(TCFFieldKind::cfkInteger, "I1").SetFiltering(true);
  CF.AddField(TCFFieldKind::cfkFloat, "F1"); // not filtering
  TOVFilterStructManager Fields;
  RegisterTaskFilterFields(Fields, &CF);
  ASSERT_EQ(Fields.GetCount(), 16);
  EXPECT_EQ(Fields.GetField(0)->Name, "TaskName");
  EXPECT_EQ(Fields.GetField(13)->Name, "DateStarted");
  EXPECT_EQ(Fields.GetField(14)->Name, "Condition_CFID_L1");
  EXPECT_EQ(Fields.GetField(14)->ConditionClass, "TOVFilterCondition_Array");
  EXPECT_EQ(Fields.GetField(14)->ID, 1000);
  EXPECT_EQ(Fields.GetField(15)->EditorClass, "TOVFilterVGridEditorCtrl_Integer2");
  CF.GetField(0)->SetFiltering(false);
  RegisterCFFilterFields(Fields, &CF);
  ASSERT_EQ(Fields.GetCount(), 15);
  EXPECT_EQ(Fields.GetField(14)->Name, "Condition_CFID_I1");

  TOVFilterConditionFactory_Concrete Factory;
  TOVFilterManager M;
  M.SetConditionFactory(&Factory);
  M.GetCurrentItem()->AddCondition("Condition_CFID_I1", "TOVFilterCondition_Integer2");
  auto *Added = M.GetCurrentItem()->FindCondition("Condition_CFID_I1");
  SetupTaskConditionFields(*Added);
  EXPECT_EQ(Added->GetFieldName(0), "CFT_I1.val");
  EXPECT_EQ(Factory.CreateCondition(CFFilterConditionClass(TCFFieldKind::cfkTime)), nullptr);
}

} // namespace
