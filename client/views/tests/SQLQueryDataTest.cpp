// The select model: the statement texts a view sends.
#include "client/views/SQLQueryData.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zel::client;

namespace {

struct TTextCase {
  const char *Name;
  std::function<void(TSQLQueryData &)> Build;
  const char *Text;
};

class SQLQueryDataText : public ::testing::TestWithParam<TTextCase> {};

TEST_P(SQLQueryDataText, GivesTheStatement) {
  TSQLQueryData Q;
  GetParam().Build(Q);
  EXPECT_EQ(Q.Text(), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SQLQueryDataText,
    ::testing::Values(
        TTextCase{"NewWithAlias",
                  [](TSQLQueryData &Q) {
                    Q.View = "mv_tasks";
                    Q.ViewSynonim = "T";
                  },
                  "select T.* from mv_tasks T "},
        TTextCase{"OneJoinGivesTwoBlanks",
                  [](TSQLQueryData &Q) {
                    Q.View = "mv_tasks";
                    Q.ViewSynonim = "T";
                    Q.SetJoin("st", "left join statuses S on S.id=T.id_status");
                  },
                  "select T.* from mv_tasks T  left join statuses S on S.id=T.id_status"},
        TTextCase{"NoAliasPrefixesTheView",
                  [](TSQLQueryData &Q) {
                    Q.View = "mv_tasks";
                    Q.ClearSelectItems();
                    Q.SetSelectItem("ID", "1");
                    Q.SetSelectItem("S.name", "1");
                  },
                  "select mv_tasks.ID, S.NAME from mv_tasks  "},
        TTextCase{"ItemsSortByUpperCasedName",
                  [](TSQLQueryData &Q) {
                    Q.View = "v";
                    Q.ViewSynonim = "T";
                    Q.SetSelectItem("zeta", "1");
                    Q.SetSelectItem("_x", "0");
                    Q.SetSelectItem("Alpha", "");
                    Q.SetSelectItem("is_delete", "is_delete");
                  },
                  "select T.*, null as ALPHA, is_delete as IS_DELETE, T.ZETA, null as _X "
                  "from v T "},
        // The calendar's event start is a column named by a reserved word.
        TTextCase{"ReservedWordColumnIsQuoted",
                  [](TSQLQueryData &Q) {
                    Q.View = "mv_calendar_events";
                    Q.ViewSynonim = "T";
                    Q.ClearSelectItems();
                    Q.SetSelectItem("START", "1");
                    Q.SetSelectItem("FINISH", "1");
                  },
                  "select T.FINISH, T.\"START\" from mv_calendar_events T "},
        TTextCase{"ConditionsAndOrder",
                  [](TSQLQueryData &Q) {
                    Q.View = "v";
                    Q.WhereItems.SetValue("Filter", "a");
                    Q.WhereItems.SetValue("second", "b");
                    Q.HardWhereItems.SetValue("is_arch", "is_arch=0");
                    Q.OrderBy = "name";
                  },
                  "select v.* from v   where a and (b) and is_arch=0 order by name"},
        TTextCase{"HardWhereAlone",
                  [](TSQLQueryData &Q) {
                    Q.View = "v";
                    Q.HardWhereItems.SetValue("is_arch", "is_arch=0");
                    Q.HardWhereItems.SetValue("is_delete", "is_delete=0");
                  },
                  "select v.* from v   where is_arch=0 and (is_delete=0)"},
        TTextCase{"EmptyValueRemovesTheCondition",
                  [](TSQLQueryData &Q) {
                    Q.View = "v";
                    Q.WhereItems.SetValue("Filter", "a");
                    Q.WhereItems.SetValue("FILTER", "");
                  },
                  "select v.* from v  "}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(SQLQueryData, NameValueListsIgnoreCaseAndKeepOrder) {
  TNameValueList L;
  L.SetValue("b", "2");
  L.SetValue("A", "1");
  L.SetValue("B", "3");
  EXPECT_EQ(L.Value("b"), "3");
  EXPECT_EQ(L.Value("missing"), "");
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Lines()[0].first, "b");
  EXPECT_EQ(TSQLQueryData::JoinConditions(L), "3 and (1)");
  EXPECT_EQ(TSQLQueryData::JoinConditions(TNameValueList()), "");
}

TEST(SQLQueryData, JoinsAndOrderPairs) {
  TSQLQueryData Q;
  Q.SetJoin("cf_1", "join a");
  Q.SetJoin("x", "join x");
  Q.SetJoin("cf_2", "join b");
  Q.RemoveJoins("cf_");
  EXPECT_EQ(Q.GetJoins(), " join x");
  Q.RemoveJoins("X"); // case-sensitive prefix
  EXPECT_EQ(Q.GetJoins(), " join x");

  Q.OrderByFiledPairs.SetValue("name", "upper(name)");
  EXPECT_EQ(Q.ProcessOrderByFieldName("NAME"), "upper(name)");
  EXPECT_EQ(Q.ProcessOrderByFieldName("priority"), "priority");
  EXPECT_EQ(Q.GetViewSQLName(), "");
  Q.View = "mv";
  EXPECT_EQ(Q.GetViewSQLName(), "mv");
  EXPECT_EQ(Q.GetSelectItem("*"), "1");
  EXPECT_EQ(Q.UpdateMode(), ovuAllRecords);
  EXPECT_EQ(Q.LastModifiedDate(), 0);
}

} // namespace
