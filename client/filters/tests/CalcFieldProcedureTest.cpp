// The generated recalculation procedure on a database made by the creation
// script: the server accepts it and computes what the formulas say.
#include "client/filters/CalcField.h"

#include "client/core/Convert.h"
#include "dbschema/DbSchema.h"
#include "testing/dbschema/TempDatabase.h"

#include <gtest/gtest.h>

using namespace zel::client;
using zel::db::TDbValue;

namespace {

using K = TCFFieldKind;

class CalcFieldProcedureTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Db = new zel::testing::TTempDatabase("calc.fdb");
    auto P = zel::testing::TTempDatabase::NewProcessor();
    const std::string Script = zel::db::PrepareCreationScript(
        zel::db::GetUpdateScript(zel::db::fbsCreate, zel::db::kServerSchemaVersion), "Calc",
        {{"%%ADMIN_PSWD%%", "0"}});
    zel::db::CreateSchemaDatabase(*P, Db->Address(), Script);
  }
  static void TearDownTestSuite() {
    delete Db;
    Db = nullptr;
  }

  void SetUp() override { P = Db->Connect(); }
  void TearDown() override {
    P->Rollback();
    P->Disconnect();
  }

  void Run(const std::string &SQL) {
    P->StartTransaction();
    P->SetSQL(SQL);
    P->Execute();
    P->Commit();
  }
  TDbValue Scalar(const std::string &SQL) {
    TDbValue V;
    P->ExecuteScalar(SQL, V);
    return V;
  }

  static zel::testing::TTempDatabase *Db;
  std::unique_ptr<zel::db::TFBFIBDatabaseProcessor> P;
};

zel::testing::TTempDatabase *CalcFieldProcedureTest::Db = nullptr;

} // namespace

TEST_F(CalcFieldProcedureTest, ServerAcceptsTheProcedureAndComputesEveryKind) {
  // Definitions of every kind, stored as the client stores them.
  TXmlDoc Doc;
  TCFManager Definitions;
  Definitions.SaveFieldsSeparately = true;
  Definitions.SetXMLDocument(&Doc);
  std::vector<std::pair<std::string, std::string>> Stored; // ID, document
  Definitions.OnSaveField = [&](TCFManager &, const std::string &ID, const std::string &Data) {
    Stored.emplace_back(ID, Data);
  };
  struct Def {
    const char *ID, *Code;
    K Kind;
    const char *Formula;
    bool Active;
  };
  const Def Defs[] = {
      {"9001", "cf_flt", K::cfkFloat, "$cf_int / 4", true}, // before what it uses
      {"9002", "cf_base", K::cfkInteger, "", true},
      {"9003", "cf_int", K::cfkInteger, "$priority + $cf_base", true},
      {"9004", "cf_str", K::cfkString, "ToString($priority) + \" \" + $name", true},
      {"9005", "cf_date", K::cfkDate, "$start", true},
      {"9006", "cf_time", K::cfkTime, "$start", true},
      {"9007", "cf_dt", K::cfkDateTime, "$start + 1", true},
      {"9008", "cf_list", K::cfkList, "iif($priority > 500 and $time_interval_flag, 2, 1)", true},
      {"9009", "cf_cur", K::cfkCurrency, "$estimated_time * 2", true},
      {"9010", "cf_dur", K::cfkDuration, "ToFloat(2) ^ 3", true},
      {"9011", "cf_err", K::cfkFloat, "ToFloat($name)", true}, // fails at run time
      {"9012", "cf_off", K::cfkInteger, "not 0 = 1", false},
      {"9013", "cf_days", K::cfkInteger, "$due_date - ToDate($created_date)", true},
  };
  Definitions.BeginUpdate();
  for (const Def &D : Defs) {
    TCFField &F = Definitions.AddField(D.Kind, D.ID);
    F.SetTitle(std::string("Field ") + D.Code);
    F.SetMCode(D.Code);
    F.SetFormula(D.Formula);
    F.SetActive(D.Active);
  }
  Definitions.EndUpdate();
  ASSERT_EQ(Stored.size(), 13u);
  P->StartTransaction();
  P->SetSQL("execute procedure custom_fields_iu(:id, :name, :kind, :data)");
  P->Prepare();
  for (const auto &[ID, Data] : Stored) {
    P->SetParamValue("id", TDbValue::Integer(std::stoll(ID)));
    P->SetParamValue("name", TDbValue::String(Definitions.FindField(ID)->Title()));
    P->SetParamValue("kind",
                     TDbValue::Integer(static_cast<int>(Definitions.FindField(ID)->Kind())));
    P->SetParamValue("data", TDbValue::Blob(Data));
    P->Execute();
  }
  P->Commit();

  TCFCalculationManager Calc;
  const std::string Procedure = BuildCalcProcedure(Calc, Definitions);
  ASSERT_NO_THROW(Run(Procedure)) << Procedure;

  // A task with the values the formulas read.
  const std::string Root = Scalar("select id from tasks where id_parent is null").AsString();
  Run("insert into tasks (id_parent, name, task_type, is_have_duedate, is_all_day_task,"
      " is_have_datetime, priority, is_havereminder, begin_date, end_date, due_date,"
      " estimated_time, created_date) values (" +
      Root +
      ", 'Alpha', 2, 1, 0, 1, 700, 0, '2026-03-04 10:30:00', '2026-03-04 12:00:00',"
      " '2026-03-14 00:00:00', 0.25, '2026-03-01 09:00:00')");
  const std::string Task = Scalar("select id from tasks where name = 'Alpha'").AsString();
  // Every field enabled from the root down, as a new field is (unless the
  // schema has done so already).
  Run("insert into cf_task_options (id_task, is_self, id_cf, is_enable, is_view, edit_kind,"
      " ag_kind, id_cf_src) select " +
      Root +
      ", 0, cf.id, 1, 0, 2, 2, cf.id from custom_fields cf where not exists (select 1"
      " from cf_task_options o where o.id_task = " +
      Root + " and o.id_cf = cf.id and o.is_self = 0)");
  Run("insert into cf_integer (id_task, id_cf, val) values (" + Task + ", 9002, 5)");

  // A group whose cf_str is calculated by the formula (edit kind 3); its
  // other fields are aggregated from its children (it has none).
  Run("insert into tasks (id_parent, name, task_type, is_have_duedate, is_all_day_task,"
      " priority, is_havereminder) values (" +
      Root + ", 'Gamma', 1, 0, 0, 300, 0)");
  const std::string Group = Scalar("select id from tasks where name = 'Gamma'").AsString();
  Run("insert into cf_task_options (id_task, is_self, id_cf, is_enable, is_view, edit_kind)"
      " values (" +
      Group + ", 1, 9004, 1, 0, 3)");

  Run("execute procedure sp_recalc_all_tasks");

  auto Value = [&](const char *Table, const char *ID) {
    return Scalar(std::string("select val from ") + Table + " where id_task = " + Task +
                  " and id_cf = " + ID);
  };
  EXPECT_EQ(Value("cf_integer", "9003").AsInteger(), 705);
  EXPECT_DOUBLE_EQ(Value("cf_currency", "9001").AsFloat(), 176.25); // not integer division
  EXPECT_EQ(Value("cf_string", "9004").AsString(), "700 Alpha");
  EXPECT_DOUBLE_EQ(Value("cf_date", "9005").AsFloat(), EncodeDate(2026, 3, 4));
  EXPECT_NEAR(Value("cf_time", "9006").AsFloat(), EncodeTime(10, 30, 0), 1e-9);
  EXPECT_NEAR(Value("cf_datetime", "9007").AsFloat(),
              EncodeDate(2026, 3, 5) + EncodeTime(10, 30, 0), 1e-9);
  EXPECT_EQ(Value("cf_array", "9008").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(Value("cf_currency", "9009").AsFloat(), 0.5);
  EXPECT_DOUBLE_EQ(Value("cf_currency", "9010").AsFloat(), 8);
  EXPECT_TRUE(Value("cf_currency", "9011").IsNull());    // the error became null
  EXPECT_EQ(Value("cf_integer", "9012").AsInteger(), 1); // inactive, still calculated
  EXPECT_EQ(Value("cf_integer", "9013").AsInteger(), 13);
  EXPECT_EQ(Value("cf_integer", "9002").AsInteger(), 5); // typed values stay

  auto GroupValue = [&](const char *Table, const char *ID) {
    return Scalar(std::string("select val from ") + Table + " where id_task = " + Group +
                  " and id_cf = " + ID);
  };
  EXPECT_EQ(GroupValue("cf_string", "9004").AsString(), "300 Gamma");
  EXPECT_TRUE(GroupValue("cf_currency", "9010").IsNull()); // aggregated, not calculated
}

TEST_F(CalcFieldProcedureTest, ServerAcceptsTheProcedureWithoutCalculatedFields) {
  TCFCalculationManager Calc;
  EXPECT_NO_THROW(Run(BuildCalcProcedure(Calc, std::vector<TCFProcedureField>{})));
  const std::string Source = Scalar("select rdb$procedure_source from rdb$procedures"
                                    " where rdb$procedure_name = 'SP_RECALC_TASK_CF'")
                                 .AsString();
  EXPECT_NE(Source.find("/* %%CALC%% calc formula CF */"), std::string::npos);
}
