// Periodic queries of a connection: set, pushed with request id -2 while the
// client is silent, only the ones that returned rows.
#include "ServerTestUtil.h"

#include <gtest/gtest.h>

namespace zel::service {
namespace {

using namespace protocol;
using test::ReadHead;
using test::SendCommand;
using testing::TTestLinkService;
using testing::TTestLinkServiceOptions;
using testing::TTestServiceClient;

TTestLinkServiceOptions WithItems() {
  TTestLinkServiceOptions O;
  O.Script = "create table items (id integer);\ninsert into items values (5);\n"
             "insert into items values (6);\ncommit;\n";
  return O;
}

// One push: names and the record count of each dataset.
std::vector<std::pair<std::string, int>> ReadPush(TArch &Body) {
  std::vector<std::pair<std::string, int>> Out;
  const int32_t N = Body.ReadInteger();
  for (int32_t I = 0; I < N; ++I) {
    const std::string Name = Body.ReadString();
    TMemData DS;
    ReadDataSetFromArch(Body, &DS, true);
    Out.emplace_back(Name, DS.RecordCount());
  }
  EXPECT_EQ(Body.GetStream().Remaining(), 0);
  return Out;
}

TEST(PeriodicQueries, AQueryIsPushedEveryPeriodWithItsRowsWhileTheClientIsSilent) {
  TTestLinkService Service(WithItems());
  TTestServiceClient C(Service.Port());
  C.Login(Service.DatabaseID());
  TSetPeriodQueryRequest R;
  R.Queries = {{"pRows", "select id from items order by id", 200},
               {"pNone", "select id from items where id < 0", 200},
               {"pLater", "select id from items", 600000},
               {"pBroken", "select nothing from nowhere", 200}};
  ASSERT_EQ(SendCommand(C, R).Code, 0);
  for (int Push = 0; Push < 3; ++Push) {
    auto M = C.WaitFor(-2, 30000);
    ASSERT_TRUE(M.Body) << "push " << Push;
    EXPECT_EQ(M.DataType, fbdPeriodicResult);
    const auto Items = ReadPush(*M.Body);
    // Only queries that returned rows; the one of the long period has not
    // run yet; a failing one is invisible.
    EXPECT_EQ(Items, (std::vector<std::pair<std::string, int>>{{"pRows", 2}})) << Push;
  }
  // The connection still answers between pushes.
  EXPECT_EQ(test::SendNamed(C, cmdLoadDBList).Code, 0);
}

TEST(PeriodicQueries, SettingAgainReplacesByNameAndDeletingUnknownNamesIsNoFailure) {
  TTestLinkService Service(WithItems());
  TTestServiceClient C(Service.Port());
  C.Login(Service.DatabaseID());
  TSetPeriodQueryRequest R;
  R.Queries = {{"pQ", "select id from items where id < 0", 200}};
  ASSERT_EQ(SendCommand(C, R).Code, 0);
  R.Queries = {{"PQ", "select id from items where id = 6", 200}};
  ASSERT_EQ(SendCommand(C, R).Code, 0);
  auto M = C.WaitFor(-2, 30000);
  ASSERT_TRUE(M.Body);
  EXPECT_EQ(ReadPush(*M.Body), (std::vector<std::pair<std::string, int>>{{"pQ", 1}}))
      << "one query, its name as first set, the new text";
  TDelPeriodQueryRequest D;
  D.Names = {"neverset", "pq"};
  EXPECT_EQ(SendCommand(C, D).Code, 0);
}

TEST(PeriodicQueries, AShortRequestAnswers38AndKeepsTheItemsReadBefore) {
  TTestLinkService Service(WithItems());
  TTestServiceClient C(Service.Port());
  C.Login(Service.DatabaseID());
  TArch A;
  A.WriteString(cmdSetPeriodQuery);
  A.WriteInteger(2);
  A.WriteString("pFirst");
  A.WriteString("select id from items");
  A.WriteInteger(200);
  A.WriteString("pSecond"); // SQL and period missing
  auto Reply = C.RawCommand(A);
  const auto Head = ReadHead(*Reply);
  EXPECT_EQ(Head.Code, fbePeriodicQueryError);
  EXPECT_EQ(Head.Message, "Invalid stream size.");
  auto M = C.WaitFor(-2, 30000);
  ASSERT_TRUE(M.Body);
  EXPECT_EQ(ReadPush(*M.Body), (std::vector<std::pair<std::string, int>>{{"pFirst", 2}}));
}

} // namespace
} // namespace zel::service
