#include "protocol/CommandBodies.h"
#include "protocol/ReplyStatus.h"
#include "protocol/tests/Vectors.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>

using namespace zel::protocol;
using zel::protocol::test::Vector;
using zel::testing::Raises;

namespace {

const char *MainID = "{0F2D1B3C-4A5E-4F60-8172-93A4B5C6D7E8}";

template <typename TRequest> std::string Request(const TRequest &R) {
  TArch A;
  WriteCommand(A, R);
  return A.GetStream().Bytes();
}

// Reads the vector's command name (checked) and fields, then writes them
// again: the bytes must come back.
template <typename TRequest> TRequest ReadBack(const std::string &VectorName) {
  TMemoryStream In(Vector(VectorName));
  TArch A(In);
  EXPECT_EQ(TRequest::Command, A.ReadString());
  TRequest R;
  R.LoadFromArch(A);
  EXPECT_EQ(In.Size(), In.Position()) << VectorName;
  EXPECT_BYTES_EQ(Vector(VectorName), Request(R));
  return R;
}

std::string NameOnly(const char *Name) {
  TArch A;
  A.WriteString(Name);
  return A.GetStream().Bytes();
}

} // namespace

TEST(CommandBodiesTest, RequestsMatchVectorsBothWays) {
  EXPECT_BYTES_EQ(Vector("cmd.login"), Request(TLoginRequest{MainID}));
  EXPECT_EQ(MainID, ReadBack<TLoginRequest>("cmd.login").DatabaseID);

  TCreateRequest C;
  C.Name = "New";
  C.LoginAfter = true;
  EXPECT_BYTES_EQ(Vector("cmd.create"), Request(C));
  EXPECT_TRUE(ReadBack<TCreateRequest>("cmd.create").LoginAfter);
  TCreateRequest CE{"New", false, true, "srv", "/db/new.fdb", "SYSDBA", "pw", "de"};
  EXPECT_BYTES_EQ(Vector("cmd.create.explicit"), Request(CE));
  EXPECT_EQ("de", ReadBack<TCreateRequest>("cmd.create.explicit").Language);

  EXPECT_BYTES_EQ(Vector("cmd.update"), Request(TUpdateRequest{MainID, true}));
  ReadBack<TUpdateRequest>("cmd.update");
  EXPECT_BYTES_EQ(Vector("cmd.register"),
                  Request(TRegisterRequest{"Main", "", "/db/main.fdb", "SYSDBA", "pw", false}));
  EXPECT_EQ("/db/main.fdb", ReadBack<TRegisterRequest>("cmd.register").Path);
  EXPECT_BYTES_EQ(Vector("cmd.unregister"), Request(TUnregisterRequest{MainID}));
  ReadBack<TUnregisterRequest>("cmd.unregister");
  EXPECT_BYTES_EQ(
      Vector("cmd.regedit"),
      Request(TRegEditRequest{MainID, "Main", "srv", "/db/main.fdb", "SYSDBA", "", true}));
  EXPECT_TRUE(ReadBack<TRegEditRequest>("cmd.regedit").Blocked);
  EXPECT_BYTES_EQ(Vector("cmd.setdefparam"),
                  Request(TSetDefParamRequest{"srv", "/db", "SYSDBA", "pw", "en"}));
  ReadBack<TSetDefParamRequest>("cmd.setdefparam");
  EXPECT_BYTES_EQ(Vector("cmd.reserveids"),
                  Request(TReserveIDsRequest{"select gen_id(g,1) from rdb$database", 3}));
  EXPECT_EQ(3, ReadBack<TReserveIDsRequest>("cmd.reserveids").Count);

  EXPECT_BYTES_EQ(Vector("cmd.close"), NameOnly(cmdClose));
  EXPECT_BYTES_EQ(Vector("cmd.loaddblist"), NameOnly(cmdLoadDBList));
  EXPECT_BYTES_EQ(Vector("cmd.loadauthuserslist"), NameOnly(cmdLoadAuthUsersList));
}

TEST(CommandBodiesTest, PeriodQueryBodiesComeFromTheCollection) {
  TFBPeriodicalQueries Q;
  TFBPeriodicalQuery &R = Q.Add();
  R.SetName("pReminderCheck");
  R.SetSQLText("select 1 from rdb$database");
  R.SetPeriod(30000);
  TFBPeriodicalQuery &N = Q.Add();
  N.SetName("pNotificationsCheck");
  N.SetSQLText("select 2 from rdb$database");
  N.SetPeriod(30000);
  EXPECT_BYTES_EQ(Vector("cmd.setperiodquery"), Request(TSetPeriodQueryRequest::From(Q)));
  EXPECT_EQ(2u, ReadBack<TSetPeriodQueryRequest>("cmd.setperiodquery").Queries.size());

  EXPECT_BYTES_EQ(Vector("cmd.delperiodquery"),
                  Request(TDelPeriodQueryRequest{{"pQuery1", "pQuery2"}}));
  EXPECT_EQ("pQuery2", ReadBack<TDelPeriodQueryRequest>("cmd.delperiodquery").Names[1]);
}

TEST(CommandBodiesTest, ReplyPayloadsMatchVectorsBothWays) {
  TFBClientDBRegistryManager List;
  {
    TMemoryStream S(Vector("registry.one"));
    TArch A(S);
    List.LoadFromArch(A);
  }
  TArch Create;
  WriteReplyStatus(Create, 0, "");
  WriteNewDatabaseReply(Create, MainID, List, true);
  EXPECT_BYTES_EQ(Vector("reply.create"), Create.GetStream().Bytes());
  {
    TMemoryStream S(Vector("reply.create"));
    TArch A(S);
    CheckReplyStatus(A);
    TFBClientDBRegistryManager Got;
    EXPECT_EQ(MainID, ReadNewDatabaseReply(A, &Got));
    EXPECT_EQ(1, Got.Count());
  }

  TFBClientDBRegistryManager Empty;
  TArch Reserve;
  WriteReplyStatus(Reserve, 0, "");
  WriteReserveIDsReply(Reserve, {101, 102, 103}, Empty, false);
  EXPECT_BYTES_EQ(Vector("reply.reserveids"), Reserve.GetStream().Bytes());
  {
    TMemoryStream S(Vector("reply.reserveids"));
    TArch A(S);
    CheckReplyStatus(A);
    EXPECT_EQ((std::vector<int32_t>{101, 102, 103}), ReadReserveIDsReply(A, 3, nullptr));
  }

  // A refused "register" carries nothing after the message.
  TMemoryStream Failed(Vector("reply.register.failed"));
  TArch F(Failed);
  EXPECT_THROW(CheckReplyStatus(F), EFBException);
  EXPECT_EQ(Failed.Size(), Failed.Position());

  const std::vector<TFBConnectionInfo> Conns{{"10.0.0.5", 6725, MainID, -1, 45000.5, 45000.75}};
  TArch Users;
  WriteReplyStatus(Users, 0, "");
  WriteConnectionList(Users, Conns);
  EXPECT_BYTES_EQ(Vector("reply.loadauthuserslist"), Users.GetStream().Bytes());
  TMemoryStream U(Vector("reply.loadauthuserslist"));
  TArch UA(U);
  CheckReplyStatus(UA);
  EXPECT_EQ(Conns, ReadConnectionList(UA));
}

TEST(CommandBodiesTest, ConnectionListWithAnotherTagIsRefused) {
  TArch A;
  A.WriteString("ausr");
  A.WriteInteger(1);
  A.WriteInteger(0);
  A.GetStream().SetPosition(0);
  EXPECT_RAISES(ReadConnectionList(A), Raises<EFBException>(fbeInvalidStream, ::testing::_));
}
