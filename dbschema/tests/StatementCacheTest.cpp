// The connection's cache of prepared statements: reuse by SQL text, its
// bound, and the cases where a kept statement must not be used again.
#include "dbschema/FBComponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbschema/EngineError.h"
#include "testing/dbschema/TempDatabase.h"

namespace zel::db {
namespace {

using testing::TTempDatabase;

class StatementCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    Db.CreateWithScript("create table items (id integer not null primary key, name varchar(20));\n"
                        "insert into items values (1, 'one');\n"
                        "insert into items values (2, 'two');\n"
                        "commit;\n");
    Connect(Database);
    Database.SetStatementCacheSize(4);
  }
  void Connect(TFBDatabase &D) {
    const TFBDatabaseAddress &A = Db.Address();
    D.Connect(A.Host, A.Path, A.User, A.Password);
  }
  // The rows of SQL (the first column of each, as text), with :id bound
  // when given, through a statement object of its own.
  std::vector<std::string> Select(const std::string &SQL, int Id = 0) {
    TFBStatement S("s", &Database, &Transaction);
    S.SetSQL(SQL);
    if (Id)
      S.SetParam("id", TDbValue::Integer(Id));
    S.Open();
    std::vector<std::string> Rows;
    while (S.Fetch()) {
      std::string Row;
      for (const TDbValue &V : S.Row())
        Row += (Row.empty() ? "" : "|") + (V.IsNull() ? std::string("null") : V.AsString());
      Rows.push_back(Row);
    }
    S.Close();
    return Rows;
  }
  void Execute(TFBDatabase &D, const std::string &SQL) {
    TFBTransaction T("t", &D);
    TFBStatement S("x", &D, &T);
    S.SetSQL(SQL);
    T.Start();
    S.Execute();
    T.Commit();
  }

  TTempDatabase Db;
  TFBDatabase Database{"db"};
  TFBTransaction Transaction{"tr", &Database};
};

TEST_F(StatementCacheTest, ASelectRunAgainReusesItsStatementWithNewValues) {
  const std::string SQL = "select id, name from items where id = :id";
  EXPECT_EQ(Select(SQL, 1), std::vector<std::string>{"1|one"});
  EXPECT_EQ(Database.CachedStatements(), 1u);
  EXPECT_EQ(Select(SQL, 2), std::vector<std::string>{"2|two"});
  // the same text with other parameter names is the same engine statement
  EXPECT_EQ(Select("select id, name from items where id = :other", 0), std::vector<std::string>{});
  EXPECT_EQ(Database.CachedStatements(), 1u);
}

TEST_F(StatementCacheTest, TwoStatementsOfOneTextRunAtOnceEachWithItsOwn) {
  const std::string SQL = "select id from items order by id";
  Select(SQL); // now cached
  TFBStatement A("a", &Database, &Transaction), B("b", &Database, &Transaction);
  A.SetSQL(SQL);
  B.SetSQL(SQL);
  Transaction.Start();
  A.Open();
  B.Open(); // would be a second cursor on one engine statement if shared
  ASSERT_TRUE(A.Fetch());
  ASSERT_TRUE(B.Fetch());
  ASSERT_TRUE(B.Fetch());
  EXPECT_EQ(A.Row()[0].AsInteger(), 1);
  EXPECT_EQ(B.Row()[0].AsInteger(), 2);
  A.Close();
  B.Close();
  Transaction.Commit();
}

TEST_F(StatementCacheTest, TheCacheKeepsOnlyItsSizeAndNothingWhenOff) {
  for (int I = 0; I < 6; ++I)
    Select("select id from items where id > " + std::to_string(I));
  EXPECT_EQ(Database.CachedStatements(), 4u);
  Database.SetStatementCacheSize(1);
  EXPECT_EQ(Database.CachedStatements(), 1u);

  TFBDatabase Plain("plain"); // a connection's default: no cache
  Connect(Plain);
  TFBTransaction T("t", &Plain);
  TFBStatement S("s", &Plain, &T);
  S.SetSQL("select id from items");
  S.Open();
  S.Close();
  S.SetSQL({});
  EXPECT_EQ(Plain.CachedStatements(), 0u);
}

TEST_F(StatementCacheTest, DdlOnTheSameConnectionIsNotBlockedByItsCachedStatements) {
  Select("select id from items");
  ASSERT_EQ(Database.CachedStatements(), 1u);
  Execute(Database, "drop table items");
  EXPECT_EQ(Database.CachedStatements(), 0u);
}

TEST_F(StatementCacheTest, AChangeOfATableMadeOnAnotherConnectionIsSeenByTheNextRun) {
  const std::string SQL = "select * from items where id = :id";
  EXPECT_EQ(Select(SQL, 1), std::vector<std::string>{"1|one"});
  {
    TFBDatabase Other("other");
    Connect(Other);
    Other.SetStatementCacheSize(4);
    Execute(Other, "alter table items add extra integer");
  }
  // a statement kept from before the change would still give two columns
  EXPECT_EQ(Select(SQL, 1), std::vector<std::string>{"1|one|null"});
}

TEST_F(StatementCacheTest, AFailedRunAndAReconnectEmptyTheCache) {
  Select("select id from items");
  Select("select name from items");
  ASSERT_EQ(Database.CachedStatements(), 2u);
  TFBStatement S("s", &Database, &Transaction);
  S.SetSQL("insert into items (id, name) values (:id, 'dup')");
  S.SetParam("id", TDbValue::Integer(1));
  EXPECT_THROW(S.Execute(), EFBEngineError);
  S.SetSQL({});
  EXPECT_EQ(Database.CachedStatements(), 0u);

  Select("select id from items");
  ASSERT_EQ(Database.CachedStatements(), 1u);
  Connect(Database);
  EXPECT_EQ(Database.CachedStatements(), 0u);
  EXPECT_EQ(Select("select id from items where id = :id", 2), std::vector<std::string>{"2"});
}

} // namespace
} // namespace zel::db
