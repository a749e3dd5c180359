#include "client/core/SQLBuilder.h"
#include "client/core/Convert.h"

#include "CommaLocale.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace zel::client;

namespace {

struct TValueCase {
  const char *What;
  std::function<void(TSQLBuilder &)> Add;
  const char *Literal;
};

// Each case adds field f and pins the literal that the insert carries.
const TValueCase ValueCases[] = {
    {"quote doubled", [](TSQLBuilder &B) { B.AddString("f", "it's"); }, "'it''s'"},
    {"lone LF becomes CR LF", [](TSQLBuilder &B) { B.AddString("f", "a\nb"); }, "'a\r\nb'"},
    {"lone CR becomes CR LF", [](TSQLBuilder &B) { B.AddString("f", "a\rb"); }, "'a\r\nb'"},
    {"CR LF kept, blank line kept", [](TSQLBuilder &B) { B.AddString("f", "a\r\n\r\nb\n"); },
     "'a\r\n\r\nb'"},
    {"trimmed", [](TSQLBuilder &B) { B.AddString("f", "  x  "); }, "'x'"},
    {"control characters trimmed", [](TSQLBuilder &B) { B.AddString("f", "\t\x01x\x02 "); }, "'x'"},
    {"empty", [](TSQLBuilder &B) { B.AddString("f", ""); }, "''"},
    {"injection stays a text", [](TSQLBuilder &B) { B.AddString("f", "x'); drop table t; --"); },
     "'x''); drop table t; --'"},
    {"integer", [](TSQLBuilder &B) { B.AddInteger("f", -17); }, "-17"},
    {"integer max", [](TSQLBuilder &B) { B.AddInteger("f", 2147483647); }, "2147483647"},
    {"param by field", [](TSQLBuilder &B) { B.AddParam("f"); }, ":f"},
    {"param by name", [](TSQLBuilder &B) { B.AddParam("f", "p1"); }, ":p1"},
    {"time by value", [](TSQLBuilder &B) { B.AddFloat("f", true, 3, 0.5); }, "'12:00:00'"},
    {"date by value", [](TSQLBuilder &B) { B.AddFloat("f", true, 3, 45000.0); }, "'2023-03-15'"},
    {"date-time by value", [](TSQLBuilder &B) { B.AddFloat("f", true, 3, 45000.5); },
     "'2023-03-15 12:00:00'"},
    {"kind 2 always date-time", [](TSQLBuilder &B) { B.AddFloat("f", true, 2, 0.5); },
     "'1899-12-30 12:00:00'"},
    {"kind 1 far from day 0", [](TSQLBuilder &B) { B.AddFloat("f", true, 1, 45000.5); },
     "'2023-03-15 12:00:00'"},
    {"kind 1 half rounds to even 0", [](TSQLBuilder &B) { B.AddFloat("f", true, 1, 1.5 - 1.0); },
     "'12:00:00'"},
    {"kind 3 at 1.5 rounds to 2: date-time", [](TSQLBuilder &B) { B.AddFloat("f", true, 3, 1.5); },
     "'1899-12-31 12:00:00'"},
    {"kind 0 whole", [](TSQLBuilder &B) { B.AddFloat("f", true, 0, 45000.0); }, "'2023-03-15'"},
    {"kind 0 with a time", [](TSQLBuilder &B) { B.AddFloat("f", true, 0, 45000.25); },
     "'2023-03-15 06:00:00'"},
    {"float", [](TSQLBuilder &B) { B.AddFloat("f", false, 0, 1.5); }, "1.5"},
    {"float 15 digits", [](TSQLBuilder &B) { B.AddFloat("f", false, 0, 2.0 / 3.0); },
     "0.666666666666667"},
    {"float large", [](TSQLBuilder &B) { B.AddFloat("f", false, 0, 1.5e20); }, "1.5E20"},
    {"float small", [](TSQLBuilder &B) { B.AddFloat("f", false, 0, -1e-7); }, "-1E-7"},
    {"float whole", [](TSQLBuilder &B) { B.AddFloat("f", false, 0, 1234567.0); }, "1234567"},
    {"currency", [](TSQLBuilder &B) { B.AddCurrency("f", 2.25); }, "2.25"},
    {"currency 4 decimals", [](TSQLBuilder &B) { B.AddCurrency("f", 1234.56789); }, "1234.5679"},
    {"currency negative whole", [](TSQLBuilder &B) { B.AddCurrency("f", -3.0); }, "-3"},
    {"variant text", [](TSQLBuilder &B) { B.AddValue("f", TVariant("o'k")); }, "'o''k'"},
    {"variant date", [](TSQLBuilder &B) { B.AddValue("f", TVariant::Date(45000.0)); },
     "'2023-03-15'"},
    {"variant float", [](TSQLBuilder &B) { B.AddValue("f", TVariant(0.1 + 0.2)); }, "0.3"},
    {"variant currency", [](TSQLBuilder &B) { B.AddVariant("f", TVariant::Currency(9.5)); }, "9.5"},
    {"variant integer", [](TSQLBuilder &B) { B.AddValue("f", TVariant(12)); }, "12"},
    {"variant boolean", [](TSQLBuilder &B) { B.AddValue("f", TVariant(true)); }, "1"},
    {"variant null", [](TSQLBuilder &B) { B.AddValue("f", TVariant::Null()); }, "NULL"},
};

void ExpectLiterals(const char *Where) {
  for (const TValueCase &C : ValueCases) {
    TSQLBuilder B;
    B.SetTableName("t");
    C.Add(B);
    EXPECT_EQ(B.GetInsertSQL(), std::string("insert into t (f) values (") + C.Literal + ")")
        << C.What << Where;
  }
}

} // namespace

TEST(SQLBuilder, ValueLiterals) { ExpectLiterals(""); }

TEST(SQLBuilder, ValueLiteralsUnderACommaDecimalLocale) {
  zel::client::testing::TCommaLocale Locale;
  ExpectLiterals(" (comma locale)");
}

TEST(SQLBuilder, StatementTexts) {
  TSQLBuilder B;
  B.SetTableName("tasks");
  B.AddString("name", "A");
  B.AddInteger("follow", 3);
  B.SetWhere("id=7");
  EXPECT_EQ(B.GetUpdateSQL(), "update tasks set name='A' ,follow=3  where id=7");
  EXPECT_EQ(B.GetInsertSQL(), "insert into tasks (name,follow) values ('A',3)");
  EXPECT_EQ(B.GetDeleteSQL(), "delete from tasks where id=7");
  B.SetWhere("");
  EXPECT_EQ(B.GetUpdateSQL(), "update tasks set name='A' ,follow=3 ");
  EXPECT_EQ(B.GetDeleteSQL(), "delete from tasks");
}

TEST(SQLBuilder, AFieldAddedAgainKeepsItsPlace) {
  TSQLBuilder B;
  B.SetTableName("t");
  B.AddParam("id");
  B.AddString("name", "x");
  B.AddInteger("id", 5);
  EXPECT_EQ(B.FieldCount(), 2);
  EXPECT_EQ(B.IndexOfField("id"), 0);
  EXPECT_EQ(B.GetInsertSQL(), "insert into t (id,name) values (5,'x')");
  B.AddString("Name", "y");
  EXPECT_EQ(B.GetInsertSQL(), "insert into t (id,name,Name) values (5,'x','y')")
      << "names that differ in case are two fields";
  EXPECT_EQ(B.IndexOfField("NAME"), -1);
  B.AddValue("skip", TVariant());
  EXPECT_EQ(B.IndexOfField("skip"), -1) << "an empty value adds nothing";
}

TEST(SQLBuilder, ClearAndClearFields) {
  TSQLBuilder B;
  B.SetTableName("t");
  B.SetWhere("id=1");
  B.AddInteger("a", 1);
  B.ClearFields();
  EXPECT_EQ(B.FieldCount(), 0);
  EXPECT_EQ(B.GetDeleteSQL(), "delete from t where id=1");
  B.AddInteger("a", 1);
  B.Clear();
  EXPECT_EQ(B.FieldCount(), 0);
  EXPECT_EQ(B.GetDeleteSQL(), "delete from ");
}

TEST(SQLBuilder, DateOutsideTheCalendarFails) {
  TSQLBuilder B;
  EXPECT_THROW(B.AddFloat("f", true, 2, 1e12), EConvertError);
  EXPECT_THROW(B.AddFloat("f", true, 2, std::nan("")), EConvertError);
}

TEST(SQLBuilder, Helpers) {
  EXPECT_EQ(IfThenInt(true, 1, 2), 1);
  EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
  EXPECT_EQ(MinFloat(1, 2), 1);
  EXPECT_EQ(MinFloat(2, 1), 1);
  EXPECT_EQ(StrToIntDef0("42"), 42);
  EXPECT_EQ(StrToIntDef0("4x"), 0);
  EXPECT_EQ(StrToFloatDef0("1.5"), 1.5);
  EXPECT_EQ(StrToFloatDef0("abc"), 0.0);
  EXPECT_EQ(StrToCurrDef0("2.123456"), 2.1235);
  EXPECT_EQ(FloatTextWithPoint("1.5"), "1.5");
}

TEST(SQLBuilder, UserNumbersUnderACommaDecimalLocale) {
  zel::client::testing::TCommaLocale Locale;
  if (!Locale.CLibrary())
    GTEST_SKIP() << "no C library locale with a comma decimal separator";
  EXPECT_EQ(FloatTextWithPoint("1,5"), "1.5");
  EXPECT_EQ(StrToFloatDef0("1,5"), 1.5);
  EXPECT_EQ(StrToCurrDef0("-2,25"), -2.25);
}
