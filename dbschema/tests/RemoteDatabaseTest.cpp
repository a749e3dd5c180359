// The processor against a Firebird server over TCP (the "host:path" form),
// on a private server on loopback. Skipped where the server package is not
// installed.
#include "dbschema/FIBDatabaseProcessor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "protocol/MemData.h"
#include "testing/dbschema/FirebirdServer.h"
#include "testing/dbschema/TempDatabase.h"

namespace zel::db {
namespace {

using protocol::EFBException;
using protocol::TMemData;
using testing::TFirebirdServer;
using testing::TTempDatabase;

template <class F> EFBException CatchFB(F &&Fn) {
  try {
    Fn();
  } catch (const EFBException &E) {
    return E;
  }
  ADD_FAILURE() << "no EFBException";
  return EFBException(0, "");
}

TEST(RemoteDatabaseTest, AProcessorCreatesFillsReadsAndBacksUpThroughAServer) {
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

  const std::string File = P->BackupDatabase(A.Host, A.Path, A.User, A.Password, Server.Dir().Path());
  struct stat St {};
  ASSERT_EQ(::stat(File.c_str(), &St), 0) << File;
  EXPECT_GT(St.st_size, 0);
  P->Disconnect();

  // The server checks the login; the processor reports it with its code.
  const EFBException Refused = CatchFB([&] { P->Connect(A.Host, A.Path, A.User, "wrong"); });
  EXPECT_EQ(Refused.Code(), protocol::fbeDBOpenError) << Refused.what();
  EXPECT_NE(std::string(Refused.what()).find("user name and password"), std::string::npos)
      << Refused.what();
  const EFBException Twice =
      CatchFB([&] { P->CreateDatabase(A.Host, A.Path, A.User, A.Password); });
  EXPECT_EQ(Twice.Code(), protocol::fbeDBCreateError) << Twice.what();
}

} // namespace
} // namespace zel::db
