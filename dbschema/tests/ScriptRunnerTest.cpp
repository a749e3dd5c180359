#include "dbschema/ScriptRunner.h"

#include <gtest/gtest.h>

#include <thread>

#include "dbschema/FIBDatabaseProcessor.h"
#include "protocol/MemData.h"
#include "testing/ExpectError.h"
#include "testing/dbschema/TempDatabase.h"

namespace zel::db {
namespace {

using protocol::EFBException;
using testing::Raises;
using testing::TTempDatabase;

int64_t Scalar(const TTempDatabase &Db, const std::string &SQL) {
  auto P = Db.Connect();
  TDbValue V;
  P->ExecuteScalar(SQL, V);
  return V.AsInteger();
}

bool TableExists(const TTempDatabase &Db, const std::string &Name) {
  return Scalar(Db,
                "select count(*) from rdb$relations where rdb$relation_name = '" + Name + "'") == 1;
}

// Runs Script on Db; the failure text of the run, empty on success.
std::string RunFailing(const TTempDatabase &Db, const std::string &Script) {
  auto P = TTempDatabase::NewProcessor();
  const auto &A = Db.Address();
  try {
    P->ExecuteScript(A.Host, A.Path, A.User, A.Password, Script);
  } catch (const EFBException &E) {
    EXPECT_EQ(E.Code(), protocol::fbeDBScriptError);
    return E.what();
  }
  return {};
}

TEST(ScriptRunnerTest, SplitsOnTheTerminatorInForceOutsideLiteralsAndComments) {
  const std::string Script = "-- a comment; with a semicolon\n"
                             "create table a (s varchar(10) default ';');\n"
                             "/* block; comment */ insert into a values ('x;y');\r\n"
                             "SeT TeRm !! ;\n"
                             "create procedure p as begin\n  insert into a values (';');\nend!!\n"
                             "set term ; !!\n"
                             "insert into a values (q'{;}');\n"
                             "insert into a values (\"s;\")\n";
  const std::vector<TScriptStatement> S = SplitScript(Script);
  ASSERT_EQ(S.size(), 5u);
  EXPECT_EQ(S[0].Text,
            "-- a comment; with a semicolon\ncreate table a (s varchar(10) default ';')");
  EXPECT_EQ(S[1].Text, "/* block; comment */ insert into a values ('x;y')");
  EXPECT_EQ(S[2].Text, "create procedure p as begin\n  insert into a values (';');\nend");
  EXPECT_EQ(S[2].Terminator, "!!");
  EXPECT_EQ(S[3].Text, "insert into a values (q'{;}')");
  EXPECT_EQ(S[4].Text, "insert into a values (\"s;\")"); // the last one needs no terminator
}

const char *const kProcedureScript = R"(SET SQL DIALECT 3;
SET NAMES NONE;
create table items (id integer not null primary key, name varchar(40), stamp integer);
create generator gen_items;
set term ^ ;
create procedure sp_add (name varchar(40)) returns (id integer) as
begin
  id = gen_id(gen_items, 1);
  insert into items (id, name) values (:id, :name);
  suspend;
end^
create trigger items_bi for items before insert as
begin
  new.stamp = 1; /* a ; inside a body */
end^
SET TERM ; ^
execute procedure sp_add('first');
commit;
execute procedure sp_add('second');
insert into items (id, name) values (1, 'duplicate key');
execute procedure sp_add('never');
create table never_made (id integer);
commit;
)";

TEST(ScriptRunnerTest, AFailingStatementStopsTheRunAndKeepsWhatWasCommitted) {
  TTempDatabase Db;
  Db.Create();
  const std::string Message = RunFailing(Db, kProcedureScript);
  // "Exception: ", the engine's message, CR and the statement in quotes
  EXPECT_EQ(Message.rfind("Exception: ", 0), 0u) << Message;
  EXPECT_NE(Message.find("Violation of PRIMARY or UNIQUE KEY constraint"), std::string::npos)
      << Message;
  const std::string Tail = "\r'insert into items (id, name) values (1, 'duplicate key')'";
  ASSERT_GE(Message.size(), Tail.size());
  EXPECT_EQ(Message.substr(Message.size() - Tail.size()), Tail) << Message;
  // the procedure, the trigger and the committed row are there
  EXPECT_EQ(Scalar(Db, "select count(*) from items where name = 'first' and stamp = 1"), 1);
  EXPECT_EQ(Scalar(Db, "select count(*) from rdb$procedures where rdb$procedure_name='SP_ADD'"), 1);
  // the uncommitted row and everything after the failure are not
  EXPECT_EQ(Scalar(Db, "select count(*) from items"), 1);
  EXPECT_FALSE(TableExists(Db, "NEVER_MADE"));
}

TEST(ScriptRunnerTest, TheWholeScriptRunsAndTheEndCommits) {
  TTempDatabase Db;
  Db.Create();
  std::string Script = kProcedureScript;
  Script.replace(Script.find("insert into items (id, name) values (1, 'duplicate key');"),
                 std::string("insert into items (id, name) values (1, 'duplicate key');").size(),
                 "");
  Script += "insert into never_made values (5);\n"; // no COMMIT at the end
  EXPECT_EQ(RunFailing(Db, Script), "");
  EXPECT_EQ(Scalar(Db, "select count(*) from items"), 3);
  EXPECT_EQ(Scalar(Db, "select id from never_made"), 5);
}

TEST(ScriptRunnerTest, AutoDdlOffLeavesDdlToTheScriptsCommit) {
  TTempDatabase Db;
  Db.Create();
  EXPECT_EQ(RunFailing(Db, "set autoddl off;\ncreate table a (id integer);\ncommit;\n"
                           "create table b (id integer);\nrollback;\n"
                           "SET AUTODDL ON;\ncreate table c (id integer);\nrollback;\n"),
            "");
  EXPECT_TRUE(TableExists(Db, "A"));
  EXPECT_FALSE(TableExists(Db, "B"));
  EXPECT_TRUE(TableExists(Db, "C")); // committed at once despite the rollback
}

TEST(ScriptRunnerTest, SqlDialectOneTakesDoubleQuotesAsLiterals) {
  TTempDatabase Db;
  Db.CreateWithScript("create table a (s varchar(10));\ncommit;\n");
  EXPECT_EQ(RunFailing(Db, "set sql dialect 1;\ninsert into a values (\"one\");\n"), "");
  EXPECT_EQ(Scalar(Db, "select count(*) from a where s = 'one'"), 1);
  EXPECT_NE(RunFailing(Db, "set sql dialect 3;\ninsert into a values (\"one\");\n"), "");
  EXPECT_NE(RunFailing(Db, "set sql dialect 4;\n"), "");
}

TEST(ScriptRunnerTest, ShellInputOutputAndLateSetNamesAreRefused) {
  TTempDatabase Db;
  Db.CreateWithScript("create table a (id integer);\ncommit;\n");
  const char *const Refused[] = {
      "shell rm -rf /tmp/x", "INPUT /etc/passwd", "output /tmp/out.txt", "in other.sql", "edit",
      "blobdump 1:2 /tmp/b"};
  for (const char *R : Refused) {
    const std::string Message = RunFailing(Db, std::string("insert into a values (1);\n") + R +
                                                   ";\ninsert into a values (2);\n");
    EXPECT_EQ(Message,
              std::string("Exception: The statement is not allowed in a script.\r'") + R + "'")
        << R;
  }
  EXPECT_EQ(Scalar(Db, "select count(*) from a"), 0);
  EXPECT_NE(RunFailing(Db, "insert into a values (1);\nset names utf8;\n")
                .find("SET NAMES must come before"),
            std::string::npos);
}

TEST(ScriptRunnerTest, EventsReportEachStatementAndCanStopTheRun) {
  TTempDatabase Db;
  Db.CreateWithScript("create table a (id integer);\ncommit;\n");
  TIBEScript R("runner");
  const auto &A = Db.Address();
  R.SetConnection(A.Host, A.Path, A.User, A.Password);
  R.SetSQLs({"insert into a values (1);", "commit;", "insert into a values (2);",
             "insert into a values (3);"});
  std::vector<std::pair<std::string, int>> Seen;
  R.OnAfterExec = [&](TIBEScript &, const std::string &Text, int N, bool Ok, bool &Continue) {
    EXPECT_TRUE(Ok);
    Seen.emplace_back(Text, N);
    Continue = N < 3; // stop after the third statement
  };
  R.Execute();
  EXPECT_EQ(Seen,
            (std::vector<std::pair<std::string, int>>{
                {"insert into a values (1)", 1}, {"commit", 2}, {"insert into a values (2)", 3}}));
  // stopping rolls back what the script had not committed
  EXPECT_EQ(Scalar(Db, "select count(*) from a"), 1);

  std::string ErrStmt, ErrText;
  R.SetText("insert into a values ('x');");
  R.OnAfterExec = nullptr;
  R.OnError = [&](TIBEScript &, const std::string &S, const std::string &M) {
    ErrStmt = S;
    ErrText = M;
  };
  EXPECT_THROW(R.Execute(), EIBEScriptError);
  EXPECT_EQ(ErrStmt, "insert into a values ('x')");
  EXPECT_NE(ErrText.find("Conversion error"), std::string::npos) << ErrText;
}

TEST(ScriptRunnerTest, RunnersInSeparateProcessorsRunAtOnceWithoutInterfering) {
  TTempDatabase Db1("one.fdb"), Db2("two.fdb");
  Db1.Create();
  Db2.Create();
  auto Body = [](int Rows, const char *Term) {
    std::string S = "create table t (id integer);\nSET TERM " + std::string(Term) +
                    " ;\n"
                    "create procedure fill (n integer) as declare i integer = 0; begin\n"
                    "  while (i < n) do begin insert into t values (:i); i = i + 1; end\nend" +
                    Term + "\nset term ; " + Term + "\n";
    for (int I = 0; I < 20; ++I)
      S += "execute procedure fill(" + std::to_string(Rows) + ");\ncommit;\n";
    return S;
  };
  std::string E1, E2;
  std::thread T1([&] { E1 = RunFailing(Db1, Body(10, "^")); });
  std::thread T2([&] { E2 = RunFailing(Db2, Body(7, "#")); });
  T1.join();
  T2.join();
  EXPECT_EQ(E1, "");
  EXPECT_EQ(E2, "");
  EXPECT_EQ(Scalar(Db1, "select count(*) from t"), 200);
  EXPECT_EQ(Scalar(Db2, "select count(*) from t"), 140);
}

TEST(ScriptRunnerTest, ConnectFailureAndEmptyScript) {
  TTempDatabase Db("absent.fdb");
  auto P = TTempDatabase::NewProcessor();
  const auto &A = Db.Address();
  EXPECT_NO_THROW(P->ExecuteScript(A.Host, A.Path, A.User, A.Password, " \r\n"));
  EXPECT_RAISES(
      P->ExecuteScript(A.Host, A.Path, A.User, A.Password, "create table x (id integer);"),
      Raises<EFBException>(protocol::fbeDBScriptError, ::testing::StartsWith("EFBEngineError: ")));
}

} // namespace
} // namespace zel::db
