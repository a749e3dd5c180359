#include "client/filters/Expr.h"

#include "client/core/Convert.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>

using namespace zel::client;
using ::testing::StartsWith;
using zel::testing::Raises;
using zel::testing::RaisesExactly;

namespace {

// The expected message of a table row whose formula is accepted.
const std::string Accepted = "<no error>";

const TExprTypeMap &Fields() {
  static const TExprTypeMap Map = {
      {"name", TExprType::etString},
      {"priority", TExprType::etInteger},
      {"due_date", TExprType::etDate},
      {"start", TExprType::etDateTime},
      {"date_completed", TExprType::etDateTime},
      {"date_started", TExprType::etDateTime},
      {"cf_my_date", TExprType::etDate},
      {"cf_time", TExprType::etTime},
      {"estimated_time", TExprType::etFloat},
      {"a", TExprType::etInteger},
      {"b", TExprType::etInteger},
      {"c", TExprType::etInteger},
  };
  return Map;
}

// The tree in prefix form: (op child...) with leaves as written.
std::string Dump(const TYLNode &Node) {
  switch (Node.Kind()) {
  case TYLNodeKind::nkNumber: return FloatToText(Node.Number());
  case TYLNodeKind::nkField: return "$" + Node.Text();
  case TYLNodeKind::nkString: return "\"" + Node.Text() + "\"";
  default: break;
  }
  static const char *Names[] = {"",  "+", "-", "*",  "/",  "",   "()",  "neg", "",    "", "",
                                ">", "<", "=", "<>", ">=", "<=", "and", "or",  "not", "^"};
  std::string Out = "(";
  Out +=
      Node.Kind() == TYLNodeKind::nkFunction ? Node.Text() : Names[static_cast<int>(Node.Kind())];
  for (int I = 0; I < Node.ChildCount(); ++I)
    Out += " " + Dump(*Node.GetChild(I));
  return Out + ")";
}

std::string ParseDump(const std::string &Text) {
  auto Tree = ParseExpression(Text);
  return Tree ? Dump(*Tree) : "<none>";
}

} // namespace

TEST(ExprTest, TranslatesFormulasToSQLWithTheirTypes) {
  struct Case {
    const char *Formula, *SQL;
    TExprType Type;
  };
  const Case Cases[] = {
      {"$date_completed - $date_started", "\"date_completed\" - \"date_started\"",
       TExprType::etFloat},
      {"ToDateTime($due_date) - ToDateTime($cf_my_date)",
       "cast(\"due_date\" as timestamp) - cast(\"cf_my_date\" as timestamp)", TExprType::etFloat},
      {"iif($priority > 500, \"High\", \"Low\")",
       "case when ((case when (\"priority\" > 500) then 1 else 0 end)<>0) then ('High') else "
       "('Low') end",
       TExprType::etString},
      {"ToInteger(2) ^ ToInteger(3)", "dpower( cast(2 as integer), cast(3 as integer) )",
       TExprType::etInteger},
      {"2 ^ 3", "dpower( 2, 3 )", TExprType::etFloat},
      {"\"it's\"", "'it''s'", TExprType::etString},
      {"ToString($priority) + \"x\"", "cast(\"priority\" as varchar(255)) || 'x'",
       TExprType::etString},
      {"$name + $name", "\"name\" || \"name\"", TExprType::etString},
      {"$a + $b * 2", "\"a\" + \"b\" * 2", TExprType::etFloat},
      {"$a * $b", "\"a\" * \"b\"", TExprType::etInteger},
      // Division is floating point even between integers.
      {"$a / $b", "cast(\"a\" as double precision) / \"b\"", TExprType::etFloat},
      {"-$a ^ 2", "dpower( (-1)*( \"a\" ), 2 )", TExprType::etFloat},
      {"-$a", "(-1)*( \"a\" )", TExprType::etInteger},
      {"(1.5 + 2) * 3", "( 1.5 + 2 ) * 3", TExprType::etFloat},
      {"not $a > 1",
       "case when (not (case when (\"a\" > 1) then 1 else 0 end<>0)) then 1 else 0 end",
       TExprType::etInteger},
      {"$a and $b or $c",
       "case when ((case when ((\"a\"<>0) and (\"b\"<>0)) then 1 else 0 end<>0) or "
       "(\"c\"<>0)) then 1 else 0 end",
       TExprType::etInteger},
      {"$a <> $b", "case when (\"a\" <> \"b\") then 1 else 0 end", TExprType::etInteger},
      {"$a >= 1", "case when (\"a\" >= 1) then 1 else 0 end", TExprType::etInteger},
      {"$a <= 1", "case when (\"a\" <= 1) then 1 else 0 end", TExprType::etInteger},
      {"$a < 1", "case when (\"a\" < 1) then 1 else 0 end", TExprType::etInteger},
      {"$name = \"x\"", "case when (\"name\" = 'x') then 1 else 0 end", TExprType::etInteger},
      {"$start > $due_date", "case when (\"start\" > \"due_date\") then 1 else 0 end",
       TExprType::etInteger},
      {"$due_date + $cf_time", "\"due_date\" + \"cf_time\"", TExprType::etDateTime},
      {"$due_date - $cf_my_date", "\"due_date\" - \"cf_my_date\"", TExprType::etInteger},
      {"$due_date + 1", "\"due_date\" + 1", TExprType::etDate},
      {"tointeger(1)", "cast(1 as integer)", TExprType::etInteger},
      {"IIF(1, 2, 3)", "case when ((1)<>0) then (2) else (3) end", TExprType::etFloat},
      {"iif(1, 2, ToInteger(3))", "case when ((1)<>0) then (2) else (cast(3 as integer)) end",
       TExprType::etFloat},
      {"ToFloat(, 1)", "cast(1 as double precision)", TExprType::etFloat},
      {"ToString($start, 1)", "cast(\"start\" as varchar(255))", TExprType::etString},
      {"ToTime($start)", "cast(\"start\" as time)", TExprType::etTime},
      {"ToDate(\"2026-01-02\")", "cast('2026-01-02' as date)", TExprType::etDate},
      {"1e20 + 0.000001 + 0.00001 + 1.0 + 123456789012345678 + 2.5E+3",
       "1E20 + 1E-6 + 0.00001 + 1 + 1.23456789012346E17 + 2500", TExprType::etFloat},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Formula);
    auto Tree = ParseExpression(C.Formula);
    ASSERT_TRUE(Tree);
    EXPECT_EQ(Tree->CheckType(Fields()), C.Type);
    EXPECT_EQ(Tree->ToSQL(Fields()), C.SQL);
  }
}

TEST(ExprTest, ParsesWithTheLanguagesPrecedenceAndLines) {
  const std::pair<const char *, const char *> Cases[] = {
      {"not $a > $b", "(not (> $a $b))"},
      {"not $a + $b", "(not (+ $a $b))"},
      {"not $a and $b", "(and (not $a) $b)"},
      {"$a > $b > $c", "(> (> $a $b) $c)"},
      {"$a = $b <> $c", "(<> (= $a $b) $c)"},
      {"2 ^ 3 ^ 2", "(^ (^ 2 3) 2)"},
      {"- $a ^ 2", "(^ (neg $a) 2)"},
      {"$a - $b - $c", "(- (- $a $b) $c)"},
      {"$a / $b * $c", "(* (/ $a $b) $c)"},
      {"$a or $b and $c", "(or $a (and $b $c))"},
      {"1 + 2 * 3 ^ 4", "(+ 1 (* 2 (^ 3 4)))"},
      {"1 + not 2 > 3 and 4", "(and (+ 1 (not (> 2 3))) 4)"},
      {"- not 2 + 3", "(neg (not (+ 2 3)))"},
      {"2 * -3", "(* 2 (neg 3))"},
      {"((1))", "(() (() 1))"},
      {"f()", "(f)"},
      {"f(, 1)", "(f 1)"},
      {"f(1, 2, 3)", "(f 1 2 3)"},
      {"f(g(1), (2))", "(f (g 1) (() 2))"},
      {"andy + or1", "<error>"}, // identifiers, not keywords: no call follows
      {"$a\n$b", "$b"},
      {"$a\r\n$b\r$c", "$c"},
      {"$a\n\n$b", "$a"},
      {"$a\n   \n1 +", "$a"},
      {"\n$a", "<none>"},
      {"", "<none>"},
      {"   ", "<none>"},
      {"\"a\nb\"", "\"a\nb\""},
      {"\"a\r\nb\" + 1", "(+ \"a\nb\" 1)"},
      {"  1  ", "1"},
  };
  for (const auto &[Formula, Tree] : Cases) {
    SCOPED_TRACE(Formula);
    std::string Got;
    try {
      Got = ParseDump(Formula);
    } catch (const ESyntaxError &) {
      Got = "<error>";
    }
    EXPECT_EQ(Got, Tree);
  }
}

TEST(ExprTest, SyntaxErrorsGiveTheLineAndColumn) {
  const std::pair<const char *, const char *> Cases[] = {
      {"1 +", "syntax error\rLine: 1, Column: 5"},
      {"$a +\n$b", "syntax error\rLine: 1, Column: 6"},
      {"AND", "syntax error\rLine: 1, Column: 5"},
      {"Not", "syntax error\rLine: 1, Column: 5"},
      {"AND(1)", "<no error>"},
      {"1 2", "syntax error\rLine: 1, Column: 4"},
      {"1\n2 +", "syntax error\rLine: 2, Column: 5"},
      {"1\r\n\t2", "syntax error\rLine: 2, Column: 2"}, // a tab is a token of its own
      {"1 + \t2", "syntax error\rLine: 1, Column: 6"},
      {"f(,)", "syntax error\rLine: 1, Column: 5"},
      {"f(,,1)", "syntax error\rLine: 1, Column: 5"},
      {"f(1,,2)", "syntax error\rLine: 1, Column: 6"},
      {"f(1 2)", "syntax error\rLine: 1, Column: 6"},
      {"$", "syntax error\rLine: 1, Column: 2"},
      {"$1", "syntax error\rLine: 1, Column: 2"},
      {"\"abc", "syntax error\rLine: 1, Column: 2"},
      {"1.", "syntax error\rLine: 1, Column: 3"},
      {"1e999", "syntax error\rLine: 1, Column: 6"},
      {"(1", "syntax error\rLine: 1, Column: 4"},
      {"1)", "syntax error\rLine: 1, Column: 3"},
      {"foo", "syntax error\rLine: 1, Column: 5"},
      {"2 * not", "syntax error\rLine: 1, Column: 9"},
      {"\"a\nb\" 1", "syntax error\rLine: 2, Column: 5"},
      {"1 ; 2", "syntax error\rLine: 1, Column: 4"},
  };
  for (const auto &[Formula, Message] : Cases) {
    SCOPED_TRACE(Formula);
    if (Message == Accepted)
      EXPECT_NO_THROW(ParseExpression(Formula));
    else
      EXPECT_RAISES(ParseExpression(Formula), Raises<ESyntaxError>(Message));
  }
  EXPECT_RAISES(ParseExpression("1 +"),
                Raises<ESyntaxError>().With(
                    ::testing::AllOf(::testing::Property(&ESyntaxError::Message, "syntax error"),
                                     ::testing::Property(&ESyntaxError::Line, 1),
                                     ::testing::Property(&ESyntaxError::Column, 5))));
}

TEST(ExprTest, TypeErrorsGiveTheirTexts) {
  const std::pair<const char *, const char *> Cases[] = {
      {"$Name", "Syntax error.\rUndefined field name 'Name'"},
      {"1 and 1", "Syntax error.\rInvalid type cast Float to Float"},
      {"ToInteger(1) and ToInteger(1)", "<no error>"},
      {"not 1", "Syntax error.\rInvalid type cast Integer to Float"},
      {"not ToInteger(1)", "<no error>"},
      {"iif(1, 2, \"s\")", "Syntax error.\rThere are different type in 'iif' function('Float' "
                           "and 'String')."},
      {"iif($nosuch, 1, 2)", "Syntax error.\rUndefined field name 'nosuch'"},
      {"iif(\"any\", $due_date, $cf_my_date)", "<no error>"},
      {"ToDate(1)", "Syntax error.\rInvalid type cast Float to Date"},
      {"ToInteger($due_date)", "Syntax error.\rInvalid type cast Date to Integer"},
      {"ToTime($due_date)", "Syntax error.\rInvalid type cast Date to Time"},
      {"nosuch(1)", "Syntax error.\rUndefined function name 'nosuch'"},
      {"-\"a\"", "Syntax error.\rInvalid type of expession for '-' operand."},
      {"\"a\" ^ 2", "Syntax error.\rInvalid type of expession for '^' operand."},
      {"$name + 1", "Syntax error.\rInvalid type cast Float to String"},
      {"$due_date > $a", "Syntax error.\rInvalid type cast Integer to Date"},
      {"$due_date - $start", "Syntax error.\rInvalid type cast DateTime to Date"},
      {"$due_date + $due_date", "Syntax error.\rInvalid type cast Date to Date"},
      {"$a * $due_date", "Syntax error.\rInvalid type cast Date to Integer"},
      {"$a / \"2\"", "Syntax error.\rInvalid type cast String to Integer"},
      {"$a or $estimated_time", "Syntax error.\rInvalid type cast Float to Integer"},
      {"$cf_time > $due_date", "Syntax error.\rInvalid type cast Date to Time"},
  };
  for (const auto &[Formula, Message] : Cases) {
    SCOPED_TRACE(Formula);
    auto Tree = ParseExpression(Formula);
    ASSERT_TRUE(Tree);
    if (Message == Accepted)
      EXPECT_NO_THROW(Tree->CheckType(Fields()));
    else
      EXPECT_RAISES(Tree->CheckType(Fields()), Raises<ESyntaxError>(Message));
  }
  for (const char *Formula : {"ToDate()", "iif(1, 2)"}) {
    auto Tree = ParseExpression(Formula);
    EXPECT_RAISES(Tree->CheckType(Fields()), Raises<ERangeError>("Range check error"));
  }
}

TEST(ExprTest, ScannerLimitsArePlainErrors) {
  const std::string Sum2047 = "1" + [] {
    std::string S;
    for (int I = 0; I < 1023; ++I)
      S += "+1";
    return S;
  }();
  ASSERT_EQ(Sum2047.size(), 2047u);
  EXPECT_TRUE(ParseExpression(Sum2047));
  const std::string Line2048 = Sum2047 + " ";
  // exactly std::runtime_error: not a formula error
  EXPECT_RAISES(ParseExpression(Line2048),
                RaisesExactly<std::runtime_error>("LexLib: input buffer overflow"));

  const std::string String255 = "\"" + std::string(253, 'x') + "\"";
  EXPECT_TRUE(ParseExpression(String255));
  for (const std::string &Long : {"\"" + std::string(254, 'x') + "\"",
                                  "\"" + std::string(300, 'x') + "\"", "$" + std::string(300, 'x')})
    EXPECT_RAISES(ParseExpression(Long),
                  RaisesExactly<std::runtime_error>("LexLib: yytext overflow"));
}

TEST(ExprTest, DeepNestingIsRefusedWithoutCrashing) {
  auto Nested = [](int Depth) {
    return std::string(static_cast<size_t>(Depth), '(') + "1" +
           std::string(static_cast<size_t>(Depth), ')');
  };
  EXPECT_EQ(ParseDump("((1))"), "(() (() 1))");
  EXPECT_TRUE(ParseExpression(Nested(1000)));
  EXPECT_RAISES(ParseExpression(Nested(1023)),
                Raises<ESyntaxError>(StartsWith("yyparse stack overflow\rLine: 1, Column: ")));
  EXPECT_RAISES(ParseExpression(std::string(2000, '-') + "1"),
                Raises<ESyntaxError>(StartsWith("yyparse stack overflow")));
}

TEST(ExprTest, NodesOwnTheirChildren) {
  auto Tree = ParseExpression("1 + 2");
  ASSERT_EQ(Tree->ChildCount(), 2);
  EXPECT_EQ(Tree->GetChild(0)->Parent(), Tree.get());
  EXPECT_RAISES(Tree->GetChild(2), Raises<ERangeError>("Range check error"));
  EXPECT_RAISES(Tree->GetChild(-1), Raises<ERangeError>("Range check error"));
  delete Tree->GetChild(0); // a destroyed child leaves its parent's list
  ASSERT_EQ(Tree->ChildCount(), 1);
  EXPECT_EQ(Tree->GetChild(0)->Number(), 2);
}

TEST(ExprTest, FunctionTableListsTheBuiltIns) {
  const TFunctionTable &Table = FunctionTable();
  ASSERT_EQ(Table.Count(), 7);
  const char *Names[] = {"ToInteger",  "ToString", "ToDate", "ToTime",
                         "ToDateTime", "ToFloat",  "iif"};
  for (int I = 0; I < 7; ++I)
    EXPECT_EQ(Table.Item(I).Name, Names[I]);
  EXPECT_EQ(Table.Find("TODATETIME"), &Table.Item(4));
  EXPECT_EQ(Table.Find("ToDateTim"), nullptr);
  EXPECT_THROW(Table.Item(7), ERangeError);
  EXPECT_EQ(CastFunctionName(TExprType::etFloat), "ToFloat");
}
