// The where texts of the filters run on an embedded Firebird database: every
// kind parses, and hostile values stay literals, also after the filter
// document was written and read back.
#include "FilterTestSupport.h"
#include "platform/Text.h"

#include "protocol/MemData.h"
#include "testing/dbschema/TempDatabase.h"

#include <algorithm>
#include <set>

using namespace zel::client;
using zel::client::testing::TFilterTest;
using zel::client::testing::TOwnedManager;
using zel::testing::TTempDatabase;

namespace {

const std::vector<std::string> &HostileValues() {
  static const std::vector<std::string> Values = {"o'neil",
                                                  "'",
                                                  "''",
                                                  "a''b",
                                                  "'; drop table tasks; --",
                                                  "1' or '1'='1",
                                                  "x') or (1=1) or ('",
                                                  "]]>",
                                                  "a]]>b<![CDATA[",
                                                  "%s",
                                                  "100%s%d%n",
                                                  "%%s",
                                                  "%oneplus1 %start",
                                                  "?",
                                                  ":id",
                                                  "\" or \"\"=\"",
                                                  "line\nnext",
                                                  "tab\there",
                                                  "back\\slash",
                                                  "/* open comment",
                                                  "-- dash",
                                                  "\xc3\xa9t\xc3\xa9 \xc3\xbc",
                                                  "select 1 from rdb$database",
                                                  ") or (1=1",
                                                  "<b>&amp;</b>"};
  return Values;
}

class FilterSqlFirebird : public TFilterTest {
protected:
  static void SetUpTestSuite() {
    Db = new TTempDatabase("filters.fdb");
    Db->CreateWithScript(
        "create table tasks (id integer not null primary key, task_type integer, name "
        "varchar(200), "
        "department varchar(200), id_status integer, task_number integer, due_date timestamp, "
        "begin_date timestamp, end_date timestamp, estimated_time double precision, "
        "created date);\n"
        "create table resources (id integer not null primary key, department varchar(200));\n"
        "create table assignments (id_task integer, id_resource integer);\n");
    auto P = Db->Connect();
    P->StartTransaction();
    for (size_t I = 0; I < HostileValues().size(); ++I) {
      const int64_t Id = static_cast<int64_t>(I) + 1;
      const zel::db::TDbValue Value = zel::db::TDbValue::String(HostileValues()[I]);
      P->SetSQL("insert into tasks (id, task_type, name, department, id_status) "
                "values (:id, 2, :name, :dep, :id)");
      P->SetParamValue("id", zel::db::TDbValue::Integer(Id));
      P->SetParamValue("name", Value);
      P->SetParamValue("dep", Value);
      P->Execute();
      P->SetSQL("insert into resources (id, department) values (:id, :dep)");
      P->SetParamValue("id", zel::db::TDbValue::Integer(Id));
      P->SetParamValue("dep", Value);
      P->Execute();
      P->SetSQL("insert into assignments (id_task, id_resource) values (:id, :id)");
      P->SetParamValue("id", zel::db::TDbValue::Integer(Id));
      P->Execute();
    }
    P->Commit();
    Conn = P.release();
  }
  static void TearDownTestSuite() {
    delete Conn;
    Conn = nullptr;
    delete Db;
    Db = nullptr;
  }

  // The ids of the tasks that pass Where (which must parse).
  static std::set<int> Select(const std::string &Where) {
    zel::protocol::TMemData M;
    Conn->StartTransaction();
    Conn->SetSQL("select id from tasks where " + Where);
    Conn->OpenInto(&M);
    Conn->Commit();
    std::set<int> Ids;
    for (M.First(); !M.Eof(); M.Next())
      Ids.insert(M.FieldByName("id").AsInteger());
    return Ids;
  }
  // The ids whose value satisfies Pass.
  template <class F> static std::set<int> Expected(F Pass) {
    std::set<int> Ids;
    for (size_t I = 0; I < HostileValues().size(); ++I)
      if (Pass(HostileValues()[I]))
        Ids.insert(static_cast<int>(I) + 1);
    return Ids;
  }

  static TTempDatabase *Db;
  static zel::db::TFBFIBDatabaseProcessor *Conn;
};

TTempDatabase *FilterSqlFirebird::Db = nullptr;
zel::db::TFBFIBDatabaseProcessor *FilterSqlFirebird::Conn = nullptr;

// A filter of the hostile value V: a text, a quoted list, a list wrapped by
// the owner over another table, and an unquoted list.
void FillHostile(TOwnedManager &O, const std::string &V) {
  O.Manager.OnGetConditionSQL = [](TOVFilterManager &, const TOVFilterCondition &C,
                                   std::string &SQL) {
    if (C.GetName() == "Department")
      SQL = "exists(select * from assignments A left join resources R on R.id=A.id_resource "
            "where (A.id_task = tasks.id) and (" +
            C.GetSQLWithColumn("R.department") + "))";
  };
  O.Columns["Department"] = {{0, "%s"}};
  O.Manager.BeginUpdate();
  O.Add("TaskName");
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue(V);
  O.Add("Department");
  auto *Dep = O.Cond<TOVFilterCondition_Array>("Department");
  Dep->SetQuoteValues(true);
  Dep->SetShowNull(false);
  Dep->AddValue(V, V);
  O.Add("Status");
  auto *Status = O.Cond<TOVFilterCondition_Array>("Status");
  Status->SetShowNull(false);
  Status->AddValue(V, V);
  O.Manager.EndUpdate();
  O.Manager.AddPreset(V);
}

} // namespace

TEST_F(FilterSqlFirebird, HostileTextsStayLiterals) {
  for (const std::string &V : HostileValues()) {
    SCOPED_TRACE(V);
    TOVFilterCondition_String Text;
    Text.SetFieldName(0, "name");
    Text.SetStrValue(V);
    EXPECT_EQ(Select(Text.GetSQL()), Expected([&](const std::string &Name) {
                return zel::platform::UpperAscii(Name).find(zel::platform::UpperAscii(V)) !=
                       std::string::npos;
              }));

    for (bool Replace : {false, true}) {
      TOVFilterCondition_Array List;
      List.SetFieldName(0, "department");
      List.SetQuoteValues(true);
      List.SetReplaseSQLChar(Replace);
      List.SetShowNull(false);
      List.AddValue(V, "");
      List.AddValue("no such department", "");
      EXPECT_EQ(Select(List.GetSQL()), Expected([&](const std::string &D) { return D == V; }))
          << "quotes are doubled whatever ReplaseSQLChar says";
    }

    TOVFilterCondition_Array Numbers;
    Numbers.SetFieldName(0, "id_status");
    Numbers.SetShowNull(false);
    Numbers.AddValue(V, "");
    EXPECT_EQ(Select(Numbers.GetSQL()), std::set<int>())
        << "a value that is no number matches nothing";
    Numbers.AddValue(" 3", "");
    EXPECT_EQ(Select(Numbers.GetSQL()), std::set<int>{3});
  }
}

TEST_F(FilterSqlFirebird, OwnerWrappedConditionsAndStoredDocumentsKeepTheValue) {
  for (const std::string &V : HostileValues()) {
    SCOPED_TRACE(V);
    TOwnedManager O;
    FillHostile(O, V);
    const std::string Where = O.Manager.GetWhereText();
    const std::set<int> Want = Expected([&](const std::string &Value) { return Value == V; });
    EXPECT_EQ(Select(Where), std::set<int>()) << "the unquoted list of a text matches nothing";
    O.Manager.GetCurrentItem()->DeleteCondition(
        O.Manager.GetCurrentItem()->IndexOfCondition("Status"));
    const std::string WhereWithoutStatus = O.Manager.GetWhereText();
    EXPECT_EQ(Select(WhereWithoutStatus), Want);
    O.Manager.SaveToXML();

    TOwnedManager Copy;
    Copy.Manager.OnGetConditionSQL = O.Manager.OnGetConditionSQL;
    Copy.Columns = O.Columns;
    Copy.Stored = O.Stored;
    Copy.Manager.LoadFromXML();
    ASSERT_EQ(Copy.Manager.GetPresetCount(), 1);
    EXPECT_EQ(Copy.Manager.GetPreset(0)->GetName(), V) << "the preset's name reads back equal";
    EXPECT_TRUE(Copy.Manager.GetPreset(0)->Equals(*O.Manager.GetPreset(0), true));
    EXPECT_TRUE(Copy.Manager.GetCurrentItem()->Equals(*O.Manager.GetCurrentItem(), true));
    EXPECT_EQ(Copy.Manager.GetWhereText(), WhereWithoutStatus);
    Copy.Manager.ApplyPreset(0);
    EXPECT_EQ(Copy.Manager.GetWhereText(), Where);
    EXPECT_EQ(Select(Copy.Manager.GetWhereText()), std::set<int>());
  }
}

TEST_F(FilterSqlFirebird, EveryKindOfConditionGivesSQLThatFirebirdRuns) {
  TOwnedManager O;
  TOVFilterManager &M = O.Manager;
  O.Columns["EstimatedTime"] = {{0, "estimated_time"}};
  M.GetStructManager().AddField("Created", "Created", 20, "", "TOVFilterCondition_DateOnly");
  M.GetStructManager().AddField("Number", "Number", 21, "", "TOVFilterCondition_Integer2");
  M.GetStructManager().AddField("Amount", "Amount", 22, "", "TOVFilterCondition_Currency");
  M.GetStructManager().AddField("Ratio", "Ratio", 23, "", "TOVFilterCondition_Float");
  O.Columns["Created"] = {{0, "created"}};
  O.Columns["Number"] = {{0, "id_status"}};
  O.Columns["Amount"] = {{0, "estimated_time"}};
  O.Columns["Ratio"] = {{0, "estimated_time"}};
  for (const char *Name : {"TaskName", "Status", "Department", "DateRange", "DateCreated",
                           "EstimatedTime", "Created", "Number", "Amount", "Ratio"})
    ASSERT_TRUE(O.Add(Name)) << Name;
  O.Columns["DateCreated"] = {{0, "due_date"}};
  M.GetCurrentItem()->FindCondition("DateCreated")->SetFieldName(0, "due_date");
  auto *Range = O.Cond<TOVFilterCondition_Date3>("DateRange");
  auto *Created = O.Cond<TOVFilterCondition_Date>("DateCreated");
  auto *DateOnly = O.Cond<TOVFilterCondition_Date>("Created");
  for (int Kind = 1; Kind <= 19; ++Kind)
    for (int Scope = 0; Scope <= 2; ++Scope)
      for (bool Empty : {false, true}) {
        SCOPED_TRACE("kind " + std::to_string(Kind) + " scope " + std::to_string(Scope));
        M.BeginUpdate();
        for (TOVFilterCondition_Date *D :
             {static_cast<TOVFilterCondition_Date *>(Range), Created, DateOnly}) {
          D->SetDateRangeKind(static_cast<uint8_t>(Kind));
          D->SetShowTasksWithoutDates(Empty);
        }
        Range->SetFilterDateApplyScope(static_cast<uint8_t>(Scope));
        M.EndUpdate();
        EXPECT_NO_THROW(Select(M.GetWhereText())) << M.GetWhereText();
      }
  for (int Kind = 1; Kind <= 9; ++Kind) {
    SCOPED_TRACE("number kind " + std::to_string(Kind));
    for (const char *Name : {"EstimatedTime", "Number", "Amount", "Ratio"}) {
      auto *F = O.Cond<TOVFilterCondition_Float>(Name);
      F->SetFloatValue(-1.5e-7);
      F->SetFloatValue2(1e20);
      F->SetKind(static_cast<uint8_t>(Kind));
    }
    EXPECT_NO_THROW(Select(M.GetWhereText())) << M.GetWhereText();
  }
  auto *Status = O.Cond<TOVFilterCondition_Array>("Status");
  Status->ClearValue();
  Status->SetShowNull(false);
  EXPECT_NO_THROW(Select(M.GetWhereText())) << "a list of nothing: is not null";
  auto *Dep = O.Cond<TOVFilterCondition_Array>("Department");
  Dep->SetQuoteValues(true);
  Dep->SetShowNull(false);
  EXPECT_NO_THROW(Select(M.GetWhereText())) << "a quoted list of nothing: <> ''";
  Dep->AddValue("x", "x");
  Dep->SetShowNull(true);
  EXPECT_NO_THROW(Select(M.GetWhereText())) << M.GetWhereText();
}
