#include "client/filters/CalcField.h"

#include "testing/ExpectError.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zel::client;
using zel::testing::Raises;

namespace {

using K = TCFFieldKind;

TCFProcedureField Field(std::string ID, std::string Code, K Kind, std::string Formula,
                        bool Active = true) {
  return {std::move(ID), std::move(Code), Kind, std::move(Formula), Active};
}

// What Compile on these fields throws: "<type>: what()" or "ok".
std::string CompileError(const std::vector<TCFProcedureField> &Fields) {
  TCFCalculationManager Calc;
  try {
    Calc.AddGeneralFields();
    for (const auto &F : Fields)
      Calc.AddField(F.Code, CFExprType(F.Kind), F.Formula);
    Calc.Compile();
  } catch (const ESyntaxError &E) {
    return std::string("ESyntaxError: ") + E.what();
  } catch (const std::exception &E) {
    return std::string("other: ") + E.what();
  }
  return "ok";
}

std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> Out;
  size_t Start = 0;
  for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
    Out.push_back(Text.substr(Start, End - Start));
  EXPECT_EQ(Start, Text.size()) << "every line ends with CR LF";
  return Out;
}

// The lines between the marker line and the next marker (or "begin").
std::vector<std::string> Section(const std::string &Text, const std::string &Marker) {
  std::vector<std::string> All = Lines(Text), Out;
  bool In = false;
  for (const std::string &Line : All) {
    if (In && (Line.find("%%") != std::string::npos || Line == "begin"))
      break;
    if (In)
      Out.push_back(Line);
    if (Line.find(Marker) != std::string::npos)
      In = true;
  }
  return Out;
}

std::string Join(const std::vector<std::string> &Lines) {
  std::string Out;
  for (const auto &L : Lines)
    Out += L + "\n";
  return Out;
}

} // namespace

TEST(CalcFieldTest, CompileRefusesBadFormulasAndCodes) {
  struct Case {
    const char *Name;
    std::vector<TCFProcedureField> Fields;
    std::string Error;
  };
  const Case Cases[] = {
      {"ring of two, codes in lower case",
       {Field("1", "cf_a", K::cfkInteger, "$cf_b + 1"),
        Field("2", "cf_b", K::cfkInteger, "$cf_a + 1")},
       "ESyntaxError: Cycle references."},
      {"ring that misses the first field",
       {Field("1", "cf_r", K::cfkInteger, "$cf_a"), Field("2", "cf_a", K::cfkInteger, "$cf_b"),
        Field("3", "cf_b", K::cfkInteger, "$cf_a")},
       "ESyntaxError: Cycle references."},
      {"own field",
       {Field("1", "cf_x", K::cfkInteger, "$cf_x * 2")},
       "ESyntaxError: Cycle reference."},
      {"date from a date-time", {Field("1", "cf_d", K::cfkDate, "$start")}, "ok"},
      {"integer from a date",
       {Field("1", "cf_i", K::cfkInteger, "$due_date")},
       "ESyntaxError: Syntax error.\rInvalid type cast Date to Integer"},
      {"general field's code",
       {Field("1", "priority", K::cfkInteger, "")},
       "other: Field 'priority' already exist."},
      {"another field's code, other case",
       {Field("1", "cf_a", K::cfkInteger, ""), Field("2", "CF_A", K::cfkString, "")},
       "other: Field 'CF_A' already exist."},
      {"reference spelled in another case",
       {Field("1", "cf_a", K::cfkInteger, ""), Field("2", "cf_b", K::cfkInteger, "$CF_A")},
       "ESyntaxError: Syntax error.\rUndefined field name 'CF_A'"},
      {"syntax error keeps its position",
       {Field("1", "cf_a", K::cfkFloat, "1 +")},
       "ESyntaxError: syntax error\rLine: 1, Column: 5"},
      {"working variable",
       {Field("1", "Task_Type", K::cfkInteger, "")},
       "ESyntaxError: Field code 'Task_Type' is reserved."},
      {"working variable edit_kind",
       {Field("1", "edit_kind", K::cfkInteger, "")},
       "ESyntaxError: Field code 'edit_kind' is reserved."},
      {"the procedure's parameter",
       {Field("1", "ID_TASK", K::cfkInteger, "")},
       "ESyntaxError: Field code 'ID_TASK' is reserved."},
      {"31 bytes", {Field("1", std::string(31, 'c'), K::cfkInteger, "")}, "ok"},
      {"32 bytes",
       {Field("1", std::string(32, 'c'), K::cfkInteger, "")},
       "ESyntaxError: Field code '" + std::string(32, 'c') + "' is longer than 31 characters."},
      {"quote in a code",
       {Field("1", "a\" = 1; --", K::cfkInteger, "")},
       "ESyntaxError: Field code 'a\" = 1; --' is not valid: it must begin with a letter or "
       "'_' and hold only letters, digits and '_'."},
      {"letter outside ASCII",
       {Field("1", "cf_\xc3\xa9", K::cfkInteger, "")},
       "ESyntaxError: Field code 'cf_\xc3\xa9' is not valid: it must begin with a letter or "
       "'_' and hold only letters, digits and '_'."},
      {"digit first",
       {Field("1", "1abc", K::cfkInteger, "")},
       "ESyntaxError: Field code '1abc' is not valid: it must begin with a letter or '_' and "
       "hold only letters, digits and '_'."},
      {"chain",
       {Field("1", "cf_a", K::cfkFloat, "$cf_b * 2"),
        Field("2", "cf_b", K::cfkFloat, "$actual_time")},
       "ok"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(CompileError(C.Fields), C.Error);
  }
}

TEST(CalcFieldTest, ItemsCollectReferencesAndOrderByDependency) {
  TCFCalculationManager Calc;
  Calc.AddGeneralFields();
  ASSERT_EQ(Calc.Count(), 26);
  Calc.AddField("cf_total", TExprType::etFloat, "$cf_base + $cf_Extra + $cf_base");
  Calc.AddField("cf_one", TExprType::etInteger, "1");
  Calc.AddField("cf_base", TExprType::etFloat, "$estimated_time * 2");
  Calc.AddField("cf_Extra", TExprType::etFloat, "$cf_base + $Cf_Two");
  Calc.AddField("Cf_Two", TExprType::etInteger, "   ");
  Calc.Compile();

  EXPECT_EQ(Calc.FindItem("CF_TOTAL")->References(),
            (std::vector<std::string>{"CF_BASE", "CF_EXTRA"}));
  EXPECT_EQ(Calc.FindItem("cf_two")->Tree(), nullptr); // blanks only: no expression
  EXPECT_EQ(Calc.FindItem("cf_two")->GetSQL(), "");
  EXPECT_EQ(Calc.FindItem("cf_one")->GetSQL(), "\"cf_one\" = cast(1 as integer);");
  EXPECT_TRUE(Calc.IsReferenced("cf_extra"));
  EXPECT_TRUE(Calc.IsReferenced("ESTIMATED_TIME"));
  EXPECT_FALSE(Calc.IsReferenced("cf_total"));
  EXPECT_EQ(Calc.FindItem("nosuch"), nullptr);
  EXPECT_THROW(Calc.Item(31), ERangeError);

  std::vector<std::string> Order = Calc.GetCalculationOrder();
  ASSERT_EQ(Order.size(), 31u);
  const std::vector<std::string> Tail(Order.end() - 5, Order.end());
  // First pass: the general fields, cf_one, cf_base, Cf_Two; then cf_Extra; then cf_total.
  EXPECT_EQ(Tail,
            (std::vector<std::string>{"cf_one", "cf_base", "Cf_Two", "cf_Extra", "cf_total"}));

  EXPECT_EQ(std::string(TCFCalcItem(&Calc, "x", TExprType::etInteger, "").Code()), "x");
  EXPECT_RAISES(TCFCalcItem(nullptr, "x", TExprType::etInteger, ""),
                Raises<std::invalid_argument>("AManager = nil"));
  EXPECT_RAISES(TCFCalcItem(&Calc, "", TExprType::etInteger, ""),
                Raises<std::invalid_argument>("AFieldName = ''"));
}

TEST(CalcFieldTest, ProcedureHoldsEveryFieldAndTheCalculationsInOrder) {
  TCFCalculationManager Calc;
  const std::string Text =
      BuildCalcProcedure(Calc, {Field("1703348", "cf_diff", K::cfkCurrency,
                                      "ToDateTime($due_date) - ToDateTime($cf_my_date)"),
                                Field("17", "cf_my_date", K::cfkDate, ""),
                                Field("18", "cf_label", K::cfkString, "\"n: \" + $name", false),
                                Field("19", "cf_first", K::cfkInteger, "$priority")});
  EXPECT_EQ(Text.rfind("ALTER PROCEDURE SP_RECALC_TASK_CF (\r\nID_TASK BIGINT)\r\nAS\r\n", 0), 0u);
  EXPECT_EQ(Join(Section(Text, "%%VAR%%")), "declare variable \"cf_diff\" double precision;\n"
                                            "declare variable \"cf_my_date\" date;\n"
                                            "declare variable \"cf_label\" varchar(255);\n"
                                            "declare variable \"cf_first\" integer;\n");
  EXPECT_EQ(Join(Section(Text, "%%INIT%%")),
            "  \"cf_diff\" = null;\n  \"cf_my_date\" = null;\n  \"cf_label\" = null;\n"
            "  \"cf_first\" = null;\n");
  // The inactive field's stored value is not read.
  EXPECT_EQ(Join(Section(Text, "%%SELECT_SRC%%")),
            "  select CV.val from CF_CURRENCY CV where CV.id_task = :id_task and "
            "CV.id_cf=1703348 and (select is_enable from sp_calc_cf_options(:id_task,CV.id_CF,1/"
            "*edit for self*/)) = 1 into :\"cf_diff\";\n"
            "  select CV.val from CF_DATE CV where CV.id_task = :id_task and CV.id_cf=17 and "
            "(select is_enable from sp_calc_cf_options(:id_task,CV.id_CF,1/*edit for self*/)) = "
            "1 into :\"cf_my_date\";\n"
            "  select CV.val from CF_INTEGER CV where CV.id_task = :id_task and CV.id_cf=19 and "
            "(select is_enable from sp_calc_cf_options(:id_task,CV.id_CF,1/*edit for self*/)) = "
            "1 into :\"cf_first\";\n");
  const std::string Calculation = Join(Section(Text, "%%CALC%%"));
  EXPECT_NE(Calculation.find(
                "        \"cf_diff\" = cast(cast(\"due_date\" as timestamp) - cast(\"cf_my_date\" "
                "as timestamp) as double precision);\n"),
            std::string::npos)
      << Calculation;
  EXPECT_NE(
      Calculation.find("    execute procedure CF_CURRENCY_IU (:id_task,1703348,:\"cf_diff\");\n"),
      std::string::npos);
  // Independent calculated fields keep list order, the inactive one
  // included; cf_diff waits for cf_my_date, which follows it in the list.
  const size_t Diff = Calculation.find("/* Calculation field - \"cf_diff\" */");
  const size_t Label = Calculation.find("/* Calculation field - \"cf_label\" */");
  const size_t First = Calculation.find("/* Calculation field - \"cf_first\" */");
  EXPECT_LT(Label, First);
  EXPECT_LT(First, Diff);
  EXPECT_NE(Diff, std::string::npos);
  EXPECT_EQ(Calculation.find("cf_my_date\" */"), std::string::npos);
  EXPECT_NE(Text.find("  /* %%WRITE%% */\r\n  suspend;\r\nend\r\n"), std::string::npos);
}

TEST(CalcFieldTest, ProcedureMatchesTheStoredText) {
  TCFCalculationManager Calc;
  const std::string Text = BuildCalcProcedure(
      Calc, {Field("21", "cf_sum", K::cfkFloat, "$cf_base / 2"),
             Field("22", "cf_base", K::cfkInteger, "iif($priority > 500, 10, 1)")});
  EXPECT_EQ(Text, zel::testing::ReadTextFile(ZEL_TEST_DATA_DIR "CalcProcedureExpected.sql"));
}

TEST(CalcFieldTest, NoCalculatedFieldLeavesOnlyTheCalculationEmpty) {
  TCFCalculationManager Calc;
  const std::string Text = BuildCalcProcedure(Calc, {Field("5", "cf_plain", K::cfkList, "")});
  EXPECT_TRUE(Section(Text, "%%CALC%%").empty());
  EXPECT_EQ(Section(Text, "%%VAR%%").size(), 1u);
  EXPECT_EQ(Section(Text, "%%INIT%%").size(), 1u);
  EXPECT_NE(Join(Section(Text, "%%SELECT_SRC%%")).find("from CF_ARRAY CV"), std::string::npos);
}

TEST(CalcFieldTest, IdentifiersFromDataMustBeSafe) {
  TCFCalculationManager Calc;
  for (const char *ID : {"", "1 or 1=1", "{0B7F}", "12a", "-", "1234567890123456789"}) {
    SCOPED_TRACE(ID);
    EXPECT_RAISES(
        BuildCalcProcedure(Calc, {Field(ID, "cf_a", K::cfkInteger, "")}),
        Raises<std::invalid_argument>(std::string("Invalid custom field ID '") + ID + "'."));
  }
  EXPECT_NO_THROW(
      BuildCalcProcedure(Calc, {Field("123456789012345678", "cf_a", K::cfkInteger, "")}));
  // A formula's string literal cannot break out of its quotes or the markers.
  const std::string Text =
      BuildCalcProcedure(Calc, {Field("1", "cf_s", K::cfkString, "\"'; %%CFID%% %%EXPR%% */\"")});
  EXPECT_NE(Text.find("\"cf_s\" = cast('''; %%CFID%% %%EXPR%% */' as varchar(255));"),
            std::string::npos);
}
