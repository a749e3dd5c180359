#include "dbschema/SqlText.h"

#include <gtest/gtest.h>

namespace zel::db {
namespace {

struct TParamCase {
  const char *SQL;
  const char *Expected;
  std::vector<std::string> Names;
};

TEST(SqlTextTest, RewritesNamedParametersOutsideLiteralsAndBodies) {
  const TParamCase Cases[] = {
      {"select * from t where id = :id", "select * from t where id = ?", {"ID"}},
      {"insert into t values (:a, :B, :a)", "insert into t values (?, ?, ?)", {"A", "B", "A"}},
      {"select ':x', \":y\" from t where a=:z", "select ':x', \":y\" from t where a=?", {"Z"}},
      {"select 'it''s :x' from t where a = :p1", "select 'it''s :x' from t where a = ?", {"P1"}},
      {"select q'{ :x }' from t", "select q'{ :x }' from t", {}},
      {"select a -- :x\n from t /* :y */ where b=:b_2$",
       "select a -- :x\n from t /* :y */ where b=?",
       {"B_2$"}},
      {"select cast('12:30' as time), a[1:2] from t",
       "select cast('12:30' as time), a[1:2] from t",
       {}},
      {"create procedure p (a int) as begin select x from t into :a; end",
       "create procedure p (a int) as begin select x from t into :a; end",
       {}},
      {"  CREATE OR ALTER TRIGGER tr for t as begin new.x = :v; end",
       "  CREATE OR ALTER TRIGGER tr for t as begin new.x = :v; end",
       {}},
      {"recreate function f returns int as begin return :x; end",
       "recreate function f returns int as begin return :x; end",
       {}},
      {"execute block (p int = :p, q varchar(10) = :q) returns (r int) as "
       "declare v int; begin select 1 from rdb$database into :v; r = :p; suspend; end",
       "execute block (p int = ?, q varchar(10) = ?) returns (r int) as "
       "declare v int; begin select 1 from rdb$database into :v; r = :p; suspend; end",
       {"P", "Q"}},
      {"update t set a = :a where b = :b returning c",
       "update t set a = ? where b = ? returning c",
       {"A", "B"}},
  };
  for (const TParamCase &C : Cases) {
    const TFBParsedSQL P = ParseNamedParams(C.SQL);
    EXPECT_EQ(P.SQL, C.Expected) << C.SQL;
    EXPECT_EQ(P.Names, C.Names) << C.SQL;
  }
}

TEST(SqlTextTest, NormalizedHeadDropsCommentsAndUpperCases) {
  EXPECT_EQ(NormalizedHead("  /* c */ set\tterm ^ ;\n"), "SET TERM ^ ;");
  EXPECT_EQ(NormalizedHead("-- note\nSeT  sql dialect 3"), "SET SQL DIALECT 3");
  EXPECT_EQ(NormalizedHead("select 'abc' from x"), "SELECT 'abc' FROM X");
}

} // namespace
} // namespace zel::db
