#include "dbschema/FIBDatabaseProcessor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "dbschema/EngineError.h"
#include "dbschema/ErrorMapping.h"
#include "protocol/Compression.h"
#include "protocol/MemData.h"
#include "protocol/Param.h"
#include "testing/ExpectError.h"
#include "testing/dbschema/FirebirdServer.h"
#include "testing/dbschema/TempDatabase.h"

namespace zel::db {
namespace {

using protocol::EFBException;
using protocol::TFBParam;
using protocol::TMemData;
using ::testing::HasSubstr;
using testing::Raises;
using ::testing::StartsWith;
using testing::TFirebirdServer;
using testing::TTempDatabase;

void Exec(TFBCustomDatabaseProcessor &P, const std::string &SQL) {
  P.SetSQL(SQL);
  P.Execute();
}

TEST(FIBDatabaseProcessorTest, ConnectingToAMissingFileNamesFileAndFolder) {
  TTempDatabase Db("missing.fdb");
  auto P = TTempDatabase::NewProcessor();
  EXPECT_RAISES(
      P->Connect(Db.Address()),
      Raises<EFBException>(protocol::fbeDBNotExist, "Database with name 'missing.fdb' at '" +
                                                        Db.Dir().Path() + "' doesn't exists."));
  EXPECT_FALSE(P->Connected());
}

TEST(FIBDatabaseProcessorTest, CreatingAnExistingFileFailsWithCode20) {
  TTempDatabase Db("twice.fdb");
  Db.Create();
  auto P = TTempDatabase::NewProcessor();
  const auto &A = Db.Address();
  EXPECT_RAISES(
      P->CreateDatabase(A.Host, A.Path, A.User, A.Password),
      Raises<EFBException>(protocol::fbeDBAlreadyExist, "Database with name 'twice.fdb' at '" +
                                                            Db.Dir().Path() + "' already exists."));
}

TEST(FIBDatabaseProcessorTest, CreatedDatabaseHasDialect3PageSize16384AndCharsetNone) {
  TTempDatabase Db;
  Db.Create();
  auto P = Db.Connect();
  TDbValue V;
  P->ExecuteScalar("select mon$page_size from mon$database", V);
  EXPECT_EQ(V.AsInteger(), 16384);
  P->ExecuteScalar("select mon$sql_dialect from mon$database", V);
  EXPECT_EQ(V.AsInteger(), 3);
  P->ExecuteScalar("select trim(rdb$character_set_name) from rdb$database", V);
  EXPECT_EQ(V.AsString(), "NONE");
}

TEST(FIBDatabaseProcessorTest, DropDeletesTheFile) {
  TTempDatabase Db;
  Db.Create();
  auto P = TTempDatabase::NewProcessor();
  const auto &A = Db.Address();
  P->DropDatabase(A.Host, A.Path, A.User, A.Password);
  struct stat St {};
  EXPECT_NE(::stat(A.Path.c_str(), &St), 0);
  EXPECT_RAISES(P->DropDatabase(A.Host, A.Path, A.User, A.Password),
                Raises<EFBException>(protocol::fbeDBDropError, ::testing::_));
}

TEST(FIBDatabaseProcessorTest, SelectIsDecidedByTheTrimmedTextsFirstWord) {
  const struct {
    const char *SQL;
    bool Select;
  } Cases[] = {
      {"  SeLeCt id from t", true},
      {"select 1 from rdb$database", true},
      {"\r\n\tSELECT 1 from rdb$database", true},
      {"with x as (select 1 a from rdb$database) select a from x", false},
      {"execute procedure p", false},
      {"update t set a = 1", false},
  };
  auto P = TTempDatabase::NewProcessor();
  for (const auto &C : Cases) {
    P->SetSQL(C.SQL);
    EXPECT_EQ(P->IsSelect(), C.Select) << C.SQL;
    EXPECT_EQ(P->GetSQL(), C.Select ? C.SQL : "") << C.SQL;
  }
}

TEST(FIBDatabaseProcessorTest, MissingStatementObjectsFailWithCode4) {
  // a data module without components of the builder's names
  TFBFIBDatabaseProcessorBuilder B;
  B.DataSetName = "nods";
  B.QueryName = "noqr";
  TFBFIBDatabaseProcessor P(&B, std::make_unique<Tdm_db_prototype>());
  EXPECT_RAISES(
      P.SetSQL("select 1 from rdb$database"),
      Raises<EFBException>(protocol::fbePBSQLQueryError, "DataSet processor is not ready"));
  EXPECT_RAISES(P.SetSQL("delete from t"),
                Raises<EFBException>(protocol::fbePBSQLQueryError, "Query processor not ready"));
  EXPECT_NO_THROW(P.Commit());
  EXPECT_NO_THROW(P.Rollback());
}

class FIBTypesTest : public ::testing::Test {
protected:
  void SetUp() override {
    Db.CreateWithScript(R"(
create table t (
  id integer not null primary key,
  c_small smallint, c_int integer, c_big bigint, c_num numeric(15,2), c_dec decimal(9,3),
  c_dbl double precision, c_flt float, c_date date, c_time time, c_ts timestamp,
  c_vc varchar(40), c_ch char(5), c_memo blob sub_type 1, c_bin blob sub_type 0,
  c_note blob sub_type -15, c_bool boolean);
commit;
)");
    P = Db.Connect();
  }
  TTempDatabase Db;
  std::unique_ptr<TFBFIBDatabaseProcessor> P;
};

TEST_F(FIBTypesTest, EachParameterKindRoundTripsThroughInsertAndSelect) {
  const std::string Binary("\x00\x01\xff\x7f zero", 9);
  const double When = 45000.75; // 2023-03-15 18:00
  P->StartTransaction();
  P->SetSQL("insert into t (id, c_int, c_dbl, c_ts, c_vc, c_bin, c_note, c_big) "
            "values (:id, :i, :f, :d, :s, :b, :n, :nl)");
  P->Prepare();
  TFBParam Id("id"), I("i"), F("f"), D("d"), S("s"), B("B"), N("n"), Nl("nl");
  Id.SetAsInteger(1);
  I.SetAsInteger(-2147483647);
  F.SetAsFloat(3.25);
  D.SetAsDateTime(When);
  S.SetAsString("Grüße, 'quoted'");
  B.SetAsBlob(Binary);
  N.SetAsBlob("note text");
  Nl.Clear(); // vkNull
  for (const TFBParam *X : {&Id, &I, &F, &D, &S, &B, &N, &Nl})
    P->SetParam(*X);
  P->Execute();
  // a second run with vkNone for every value but the id keeps the values
  Id.SetAsInteger(2);
  P->SetParam(Id);
  P->SetParam(TFBParam("i")); // vkNone binds nothing
  P->Execute();
  P->Commit();

  TMemData M;
  P->SetSQL("select id, c_int, c_dbl, c_ts, c_vc, c_bin, c_note, c_big from t order by id");
  P->OpenInto(&M);
  ASSERT_EQ(M.RecordCount(), 2);
  M.First();
  EXPECT_EQ(M.FieldByName("c_int").AsInteger(), -2147483647);
  EXPECT_EQ(M.FieldByName("c_dbl").AsFloat(), 3.25);
  EXPECT_NEAR(M.FieldByName("c_ts").AsDateTime(), When, 1e-8);
  EXPECT_EQ(M.FieldByName("c_vc").AsString(), "Grüße, 'quoted'");
  EXPECT_EQ(M.FieldByName("c_bin").AsString(), Binary);
  EXPECT_EQ(M.FieldByName("c_note").AsString(), "note text");
  EXPECT_TRUE(M.FieldByName("c_big").IsNull());
  M.Next();
  EXPECT_EQ(M.FieldByName("id").AsInteger(), 2);
  EXPECT_EQ(M.FieldByName("c_int").AsInteger(), -2147483647);
}

// Rows read through a window and streamed on window by window make the
// same dataset image as the rows read whole; no window holds more than
// asked, and an empty result is still flushed once (its header).
TEST_F(FIBTypesTest, AWindowedSelectStreamsTheImageOfTheWholeSelect) {
  P->StartTransaction();
  P->SetSQL("insert into t (id, c_int, c_dbl, c_ts, c_vc, c_memo, c_big, c_bool) "
            "values (:id, :i, :f, :d, :s, :m, :b, :o)");
  P->Prepare();
  for (int Id = 1; Id <= 7; ++Id) {
    P->SetParamValue("id", TDbValue::Integer(Id));
    P->SetParamValue("i", Id % 3 ? TDbValue::Integer(-Id) : TDbValue());
    P->SetParamValue("f", TDbValue::Float(Id * 0.5));
    P->SetParamValue("d", TDbValue::DateTime(45000.5 + Id));
    P->SetParamValue("s", TDbValue::String("r\xC3\xBCw " + std::to_string(Id)));
    P->SetParamValue("m", TDbValue::String(std::string(size_t(Id) * 100, 'm')));
    P->SetParamValue("b", TDbValue::Integer(int64_t(Id) << 40));
    P->SetParamValue("o", TDbValue::Boolean(Id % 2 == 0));
    P->Execute();
  }
  const std::string Select = "select * from t where id <= :last order by id";
  for (int Last : {7, 0}) {
    P->SetSQL(Select);
    P->SetParamValue("last", TDbValue::Integer(Last));
    TMemData Whole;
    P->OpenInto(&Whole);
    protocol::TMemoryStream Expected;
    Whole.SaveDataToStream(Expected);
    for (int Window : {1, 3, 7, 50}) {
      SCOPED_TRACE("last " + std::to_string(Last) + ", window " + std::to_string(Window));
      P->SetSQL(Select);
      P->SetParamValue("last", TDbValue::Integer(Last));
      TMemData W;
      protocol::TMemoryStream Out;
      int Flushes = 0, Rows = 0;
      P->OpenWindowed(W, Window, [&](TMemData &Rows_) {
        if (Flushes++ == 0)
          Rows_.SaveStreamHeader(Out);
        EXPECT_LE(Rows_.RecordCount(), Window);
        Rows += Rows_.RecordCount();
        Rows_.SaveRecordsToStream(Out);
      });
      EXPECT_EQ(Rows, Last);
      EXPECT_EQ(Flushes, Last / Window + 1);
      EXPECT_EQ(W.RecordCount(), 0) << "the window is emptied after each flush";
      EXPECT_EQ(Out.View(), Expected.View());
    }
  }
  P->Rollback();
}

// A long select is fetched on one thread and put into the window on
// another: every row arrives once and in order however far apart the two
// sides run, and a flush that fails ends the select with its own error and
// leaves the processor usable.
TEST_F(FIBTypesTest, ALongWindowedSelectKeepsItsOrderAndEndsOnAFailedFlush) {
  constexpr int Rows = 20000;
  P->StartTransaction();
  P->SetSQL("execute block as declare i integer = 1; begin while (i <= " + std::to_string(Rows) +
            ") do begin insert into t (id, c_vc) values (:i, 'row ' || :i); i = i + 1; end end");
  P->Execute();
  P->Commit();
  for (int FailAt : {0, 3, 150}) {
    SCOPED_TRACE("failing flush " + std::to_string(FailAt));
    P->SetSQL("select id, c_vc from t order by id");
    TMemData W;
    int Flushes = 0, Next = 1;
    bool InOrder = true;
    const auto Run = [&] {
      P->OpenWindowed(W, 97, [&](TMemData &Window) {
        if (++Flushes == FailAt)
          throw EFBException(protocol::fbeInvalidStream, "stop here");
        for (Window.First(); !Window.Eof(); Window.Next()) {
          InOrder = InOrder && Window.FieldByName("id").AsInteger() == Next &&
                    Window.FieldByName("c_vc").AsString() == "row " + std::to_string(Next);
          ++Next;
        }
      });
    };
    if (FailAt == 0) {
      Run();
      EXPECT_EQ(Next, Rows + 1);
    } else {
      EXPECT_RAISES(Run(), Raises<EFBException>(protocol::fbeInvalidStream, "stop here"));
      EXPECT_EQ(Flushes, FailAt) << "no window is flushed after the failed one";
    }
    EXPECT_TRUE(InOrder);
    TDbValue Count;
    P->ExecuteScalar("select count(*) from t", Count);
    EXPECT_EQ(Count.AsInteger(), Rows);
  }
}

TEST_F(FIBTypesTest, EveryColumnTypeMapsToItsFieldTypeAndRoundTrips) {
  const struct {
    const char *Column;
    TDbValue In;
    protocol::TFieldType Field;
    int Size;
    protocol::TFieldValue Out;
  } Cases[] = {
      {"c_small", TDbValue::Integer(-32768), protocol::ftSmallint, 0, int64_t(-32768)},
      {"c_int", TDbValue::Integer(2147483647), protocol::ftInteger, 0, int64_t(2147483647)},
      {"c_big", TDbValue::Integer(9007199254740993), protocol::ftLargeint, 0,
       int64_t(9007199254740993)},
      {"c_num", TDbValue::String("1234567.89"), protocol::ftFloat, 0, 1234567.89},
      {"c_dec", TDbValue::Float(-12.345), protocol::ftFloat, 0, -12.345},
      {"c_dbl", TDbValue::Float(1e300), protocol::ftFloat, 0, 1e300},
      {"c_flt", TDbValue::Float(0.5), protocol::ftFloat, 0, 0.5},
      {"c_date", TDbValue::DateTime(45000), protocol::ftDate, 0, 45000.0},
      {"c_time", TDbValue::DateTime(0.25), protocol::ftTime, 0, 0.25},
      {"c_ts", TDbValue::DateTime(-1.5), protocol::ftDateTime, 0, -1.5},
      {"c_vc", TDbValue::String("text"), protocol::ftString, 40, std::string("text")},
      {"c_ch", TDbValue::String("ab"), protocol::ftString, 5, std::string("ab")},
      {"c_memo", TDbValue::String(std::string(70000, 'm')), protocol::ftMemo, 0,
       std::string(70000, 'm')},
      {"c_bin", TDbValue::Blob(std::string("\0\1\2", 3)), protocol::ftBlob, 0,
       std::string("\0\1\2", 3)},
      {"c_note", TDbValue::Blob("compressed"), protocol::ftBlob, 0, std::string("compressed")},
      {"c_bool", TDbValue::Boolean(true), protocol::ftBoolean, 0, true},
  };
  int Id = 0;
  for (const auto &C : Cases) {
    ++Id;
    const std::string Col = C.Column;
    P->SetSQL("insert into t (id, " + Col + ") values (:id, :v)");
    P->SetParamValue("id", TDbValue::Integer(Id));
    P->SetParamValue("v", C.In);
    P->Execute();
    TMemData M;
    P->SetSQL("select " + Col + " from t where id = :id");
    P->SetParamValue("id", TDbValue::Integer(Id));
    P->OpenInto(&M);
    ASSERT_EQ(M.RecordCount(), 1) << Col;
    protocol::TField &F = M.FieldByName(Col);
    EXPECT_EQ(F.DataType(), C.Field) << Col;
    EXPECT_EQ(F.Size(), C.Size) << Col;
    M.First();
    if (std::holds_alternative<double>(C.Out)) {
      const double Want = std::get<double>(C.Out);
      const double Got = C.Field == protocol::ftFloat ? F.AsFloat() : F.AsDateTime();
      EXPECT_NEAR(Got, Want, std::fabs(Want) * 1e-12 + 1e-7) << Col;
    } else {
      EXPECT_EQ(F.AsVariant(), C.Out) << Col;
    }
    // NULL round-trips for every type
    P->SetSQL("update t set " + Col + " = :v where id = :id");
    P->SetParamValue("id", TDbValue::Integer(Id));
    P->SetParamValue("v", TDbValue());
    P->Execute();
    TDbValue V = TDbValue::Integer(1);
    P->ExecuteScalar("select " + Col + " from t where id = " + std::to_string(Id), V);
    EXPECT_TRUE(V.IsNull()) << Col;
  }
}

TEST_F(FIBTypesTest, NamedParametersBindEveryUseAndLeaveBlockBodiesAlone) {
  P->SetSQL("execute block (v integer = :v, s varchar(40) = :s) as\n"
            "declare x integer;\n"
            "begin\n"
            "  x = :v * 2;\n"
            "  insert into t (id, c_int, c_vc) values (:x, :v, :s || ':v');\n"
            "end");
  P->SetParamValue("V", TDbValue::Integer(21));
  P->SetParamValue("s", TDbValue::String("it's"));
  P->Execute();
  P->SetSQL("update t set c_small = :a, c_big = :A + 1 where id = :a * 2 and c_vc <> ':a'");
  P->SetParamValue("a", TDbValue::Integer(21));
  P->Execute();
  TMemData M;
  P->SetSQL("select id, c_int, c_vc, c_small, c_big from t");
  P->OpenInto(&M);
  ASSERT_EQ(M.RecordCount(), 1);
  M.First();
  EXPECT_EQ(M.FieldByName("id").AsInteger(), 42);
  EXPECT_EQ(M.FieldByName("c_int").AsInteger(), 21);
  EXPECT_EQ(M.FieldByName("c_vc").AsString(), "it's:v");
  EXPECT_EQ(M.FieldByName("c_small").AsInteger(), 21);
  EXPECT_EQ(M.FieldByName("c_big").AsInteger(), 22);
}

TEST_F(FIBTypesTest, CompressedBlobReadsBackEqualAndIsStoredCompressed) {
  std::string Text;
  for (int I = 0; I < 2000; ++I)
    Text += "{\\rtf1 line " + std::to_string(I % 10) + "\\par}";
  P->SetSQL("insert into t (id, c_note) values (1, :n)");
  protocol::TMemoryStream S(Text);
  P->SetParamStream("n", S);
  P->Execute();
  TDbValue V;
  P->ExecuteScalar("select c_note from t where id = 1", V);
  EXPECT_EQ(V.Bytes(), Text);
  // the same column read raw on a connection without the compression
  auto Raw = Db.Connect();
  Raw->Database()->SetBlobCompression(false);
  Raw->ExecuteScalar("select c_note from t where id = 1", V);
  EXPECT_LT(V.Bytes().size(), Text.size() / 4);
  EXPECT_EQ(V.Bytes().substr(0, 1), "\x78"); // zlib header
  EXPECT_EQ(protocol::ZDecompress(V.Bytes()), Text);
  // an empty value stays empty, not a stream of nothing
  P->SetSQL("update t set c_note = :n where id = 1");
  P->SetParamValue("n", TDbValue::Blob(""));
  P->Execute();
  P->ExecuteScalar("select c_note from t where id = 1", V);
  EXPECT_EQ(V.Bytes(), "");
}

TEST_F(FIBTypesTest, DamagedCompressedBlobFailsTheSelectInsteadOfGivingGarbage) {
  auto Raw = Db.Connect();
  Raw->Database()->SetBlobCompression(false);
  Raw->SetSQL("insert into t (id, c_note) values (1, :n)");
  Raw->SetParamValue("n", TDbValue::Blob("stored before compression"));
  Raw->Execute();
  TMemData M;
  P->SetSQL("select c_note from t");
  EXPECT_THROW(P->OpenInto(&M), protocol::EZLibError);
  EXPECT_FALSE(P->InTransaction());
}

TEST_F(FIBTypesTest, SelectRunOncePerParameterListFillsOneDataset) {
  for (int I = 1; I <= 5; ++I)
    Exec(*P, "insert into t (id, c_vc) values (" + std::to_string(I) + ", 'row" +
                 std::to_string(I) + "')");
  TMemData M;
  P->StartTransaction();
  P->SetSQL("select id, c_vc from t where id = :id");
  P->Prepare();
  for (int Id : {4, 2, 5}) {
    TFBParam X("ID");
    X.SetAsInteger(Id);
    P->SetParam(X);
    P->OpenInto(&M);
  }
  P->Commit();
  ASSERT_EQ(M.RecordCount(), 3);
  std::vector<std::string> Names;
  for (M.First(); !M.Eof(); M.Next())
    Names.push_back(M.FieldByName("C_VC").AsString());
  EXPECT_EQ(Names, (std::vector<std::string>{"row4", "row2", "row5"}));
}

TEST_F(FIBTypesTest, ScalarLeavesTheValueWhenNotConnectedAndFailsWithCode19) {
  TDbValue V = TDbValue::String("untouched");
  auto Idle = TTempDatabase::NewProcessor();
  Idle->ExecuteScalar("select 1 from rdb$database", V);
  EXPECT_EQ(V.AsString(), "untouched");
  P->ExecuteScalar("select count(*) from t", V);
  EXPECT_EQ(V.AsInteger(), 0);
  P->SetSQL("select id from t");
  P->ExecuteScalar("select 42 from rdb$database", V);
  EXPECT_EQ(P->GetSQL(), "select id from t"); // the current statement stays
  EXPECT_RAISES(P->ExecuteScalar("select nothing from t", V),
                Raises<EFBException>(protocol::fbeQueryValueError, StartsWith("EFBEngineError: ")));
}

TEST(FIBDatabaseProcessorTest, BusinessRulesAndLockConflictsBecomeCode9) {
  TTempDatabase Db;
  Db.CreateWithScript(R"(
create exception ERR 'error';
create table t (id integer not null primary key, a integer);
insert into t values (1, 0);
set term ^ ;
create procedure p_fail (msg varchar(200)) as
begin
  exception ERR :msg;
end^
create procedure p_plain as
begin
  exception ERR;
end^
create procedure p_outer as
begin
  execute procedure p_fail('Nested rule, with a comma. And a second sentence');
end^
set term ; ^
commit;
)");
  auto P = Db.Connect();
  const struct {
    const char *SQL;
    const char *Message;
  } Rules[] = {
      {"execute procedure p_fail('You have no rights on this task')",
       "You have no rights on this task."},
      {"execute procedure p_fail('Already ends with a dot.')", "Already ends with a dot."},
      {"execute procedure p_outer", "Nested rule, with a comma. And a second sentence."},
      {"execute procedure p_fail('Two lines\rin one message')", "Two lines\rin one message."},
      {"execute procedure p_plain", "Error."}, // the exception's own text
  };
  for (const auto &R : Rules) {
    EXPECT_RAISES(Exec(*P, R.SQL), Raises<EFBException>(protocol::fbeDBUserException, R.Message))
        << R.SQL;
  }
  // lock conflict between two processors on one row
  auto Q = Db.Connect();
  P->StartTransaction();
  Exec(*P, "update t set a = 1 where id = 1");
  Q->StartTransaction();
  EXPECT_RAISES(Exec(*Q, "update t set a = 2 where id = 1"),
                Raises<EFBException>(protocol::fbeDBUserException, kLockConflictText));
  Q->Rollback();
  P->Rollback();
  // any other error passes unchanged, as the engine's error
  EXPECT_RAISES(Exec(*P, "insert into t values (1, 1)"),
                Raises<EFBEngineError>(HasSubstr("PRIMARY or UNIQUE KEY")));
}

TEST(FIBDatabaseProcessorTest, UserExceptionWithoutItsTextFallsBackToTheStatusLines) {
  // the status text as the engine words it, without the raised text found
  const EFBEngineError E({fbUserException}, {}, -836, 0,
                         {"exception 1", "ERR", "Some rule", "At procedure 'P' line: 3, col: 3"});
  const auto M = MapEngineError(E);
  ASSERT_TRUE(M.has_value());
  EXPECT_EQ(M->Code(), protocol::fbeDBUserException);
  EXPECT_STREQ(M->what(), "Some rule.");
  EXPECT_FALSE(MapEngineError(EFBEngineError({335544569}, {}, -104, 0, {"Dynamic SQL Error"})));
}

TEST(FIBDatabaseProcessorTest, BackupFileNameFollowsTheDatabaseName) {
  std::tm T{};
  T.tm_year = 2011 - 1900;
  T.tm_mon = 8;
  T.tm_mday = 6;
  T.tm_hour = 15;
  T.tm_min = 11;
  T.tm_sec = 38;
  EXPECT_EQ(MakeBackupFileName("/data/tasks.gdb", "/svc/Backup", T),
            "/svc/Backup/tasks_2011_09_06_15_11_38.gbk");
  EXPECT_EQ(MakeBackupFileName("/data/tasks.gdb", "/svc/Backup/", T),
            "/svc/Backup/tasks_2011_09_06_15_11_38.gbk");
  EXPECT_EQ(MakeBackupFileName("/data/Data.old/tasks", "", T),
            "/data/Data.old/tasks_2011_09_06_15_11_38.gbk");
  EXPECT_EQ(MakeBackupFileName("/data/my.tasks.fdb", "", T),
            "/data/my.tasks_2011_09_06_15_11_38.gbk");
}

TEST(FIBDatabaseProcessorTest, BackupIsWrittenAndRestoresWithGbak) {
  TTempDatabase Db("tasks.fdb");
  Db.CreateWithScript("create table t (id integer, s varchar(20));\n"
                      "insert into t values (7, 'seven');\ncommit;\n");
  auto P = TTempDatabase::NewProcessor();
  const auto &A = Db.Address();
  const std::string Folder = Db.Dir().File("backup");
  ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
  const std::string File = P->BackupDatabase(A.Host, A.Path, A.User, A.Password, Folder);
  EXPECT_EQ(File.rfind(Folder + "/tasks_", 0), 0u) << File;
  EXPECT_EQ(File.substr(File.size() - 4), ".gbk");
  struct stat St {};
  ASSERT_EQ(::stat(File.c_str(), &St), 0);
  EXPECT_GT(St.st_size, 0);

  const std::string Restored = Db.Dir().File("restored.fdb");
  const std::string Cmd = "gbak -c '" + File + "' '" + Restored + "' -user SYSDBA >/dev/null 2>&1";
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  auto R = TTempDatabase::NewProcessor();
  R->Connect("", Restored, "SYSDBA", "");
  TDbValue V;
  R->ExecuteScalar("select s from t where id = 7", V);
  EXPECT_EQ(V.AsString(), "seven");

  EXPECT_RAISES(P->BackupDatabase("", Db.Dir().File("none.fdb"), A.User, A.Password, Folder),
                Raises<EFBException>(protocol::fbeDBBackupError, ::testing::_));
}

TEST(FIBDatabaseProcessorTest, SqlLogWritesStatementsWithoutSecrets) {
  TTempDatabase Db;
  Db.CreateWithScript("create table r (id integer, pswd varchar(80));\ncommit;\n");
  std::shared_ptr<Tdm_db_prototype> Proto = std::make_shared<Tdm_db_prototype>();
  TFBFIBDatabaseProcessorBuilder B;
  B.LogPath = Db.Dir().Path();
  B.SetDataModulePrototype(Proto);
  auto Made = B.CreateProcessor("127.0.0.1p5000");
  ASSERT_TRUE(Made);
  auto *P = dynamic_cast<TFBFIBDatabaseProcessor *>(Made.get());
  ASSERT_TRUE(P && P->SQLLogger());
  const std::string Log = P->SQLLogger()->FileName();
  EXPECT_EQ(Log.rfind(Db.Dir().Path() + "BridgeSQL_", 0), 0u) << Log;
  EXPECT_EQ(Log.substr(Log.size() - 19), "_127.0.0.1p5000.log") << Log;

  P->Connect(Db.Address());
  Exec(*P, "insert into r values (1, 'before')"); // logging is off at first
  P->SetLogLevel(dllNormal);
  P->SetSQL("insert into r values (:id, :pswd)");
  P->SetParamValue("id", TDbValue::Integer(2));
  P->SetParamValue("pswd", TDbValue::String("s3cret-digest"));
  P->Execute();
  P->SetLogLevel(dllDisable);
  Exec(*P, "insert into r values (3, 'after')");

  const std::string Text = testing::ReadTextFile(Log);
  EXPECT_EQ(Text.find("before"), std::string::npos);
  EXPECT_EQ(Text.find("after"), std::string::npos);
  EXPECT_NE(Text.find("insert into r values (:id, :pswd)"), std::string::npos);
  EXPECT_NE(Text.find(":ID = 2"), std::string::npos);
  EXPECT_EQ(Text.find("s3cret"), std::string::npos);
  struct stat St {};
  ASSERT_EQ(::stat(Log.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);

  // once the prototype is gone the builder makes no processors
  Proto.reset();
  EXPECT_FALSE(B.CreateProcessor("x"));
}

// The "host:path" form: a private Firebird server on loopback, over TCP.
// Skipped where the server package is not installed.
TEST(FIBDatabaseProcessorTest, AProcessorCreatesFillsReadsAndBacksUpThroughAServer) {
  if (TFirebirdServer::ProgramPath().empty())
    GTEST_SKIP() << "the Firebird server package is not installed";
  TFirebirdServer Server;
  const TFBDatabaseAddress A = Server.Address(Server.Dir().File("remote.fdb"));
  auto P = TTempDatabase::NewProcessor();
  P->CreateDatabase(A.Host, A.Path, A.User, A.Password);
  EXPECT_TRUE(P->Connected());
  P->ExecuteScript(A.Host, A.Path, A.User, A.Password,
                   "set term ^ ;\n"
                   "create table t (id integer not null primary key, s varchar(20))^\n"
                   "create procedure fill as begin insert into t values (7, 'seven'); end^\n"
                   "set term ; ^\ncommit;\nexecute procedure fill;\ncommit;\n");

  P->Connect(A);
  P->SetSQL("select id, s from t where id = :id");
  P->SetParamValue("id", TDbValue::Integer(7));
  TMemData Rows;
  P->OpenInto(&Rows);
  ASSERT_EQ(Rows.RecordCount(), 1);
  Rows.First();
  EXPECT_EQ(Rows.FieldByName("S").AsString(), "seven");

  const std::string File =
      P->BackupDatabase(A.Host, A.Path, A.User, A.Password, Server.Dir().Path());
  struct stat St {};
  ASSERT_EQ(::stat(File.c_str(), &St), 0) << File;
  EXPECT_GT(St.st_size, 0);
  P->Disconnect();

  // The server checks the login; the processor reports it with its code.
  EXPECT_RAISES(
      P->Connect(A.Host, A.Path, A.User, "wrong"),
      Raises<EFBException>(protocol::fbeDBOpenError, HasSubstr("user name and password")));
  EXPECT_RAISES(P->CreateDatabase(A.Host, A.Path, A.User, A.Password),
                Raises<EFBException>(protocol::fbeDBCreateError, ::testing::_));
}

} // namespace
} // namespace zel::db
