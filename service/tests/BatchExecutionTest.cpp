// SQL batches end to end: a real server on an embedded database, spoken to
// over TLS and framed messages.
#include "ServerTestUtil.h"

#include <gtest/gtest.h>

namespace zel::service {
namespace {

using namespace protocol;
using test::ReadHead;
using testing::TTestLinkService;
using testing::TTestServiceClient;

constexpr const char *Tables = "create table items (id integer not null primary key, name "
                               "varchar(40));\n"
                               "create generator g_items;\n"
                               "commit;\n";

class BatchExecution : public ::testing::Test {
protected:
  static testing::TTestLinkServiceOptions Options() {
    testing::TTestLinkServiceOptions O;
    O.Script = Tables;
    return O;
  }
  TTestLinkService Service{Options()};

  std::unique_ptr<TTestServiceClient> LoggedIn() {
    auto C = std::make_unique<TTestServiceClient>(Service.Port());
    C->Login(Service.DatabaseID());
    return C;
  }
  // The reply to the current packet of C's builder, head unread.
  std::unique_ptr<TArch> SendRaw(TTestServiceClient &C) {
    TArch Request;
    C.Builder().GetCurrentPacket()->SaveToArch(Request);
    return std::move(C.Request(fbdPacket, Request).Body);
  }
  int CountItems() {
    TTestServiceClient C(Service.Port());
    C.Login(Service.DatabaseID());
    TFBPacketBuilder &B = C.Builder();
    B.BeginPacket();
    B.GetCurrentCommand()->AddSQL("select count(*) as n from items", nullptr, "N");
    B.SendPacket();
    const int N = B.GetCurrentResults().ItemByName("N")->GetDataSet()->Field(1).AsInteger();
    B.EndPacket();
    return N;
  }
};

TEST_F(BatchExecution, InsertAndSelectRunInOneTransactionAndReturnTheDataset) {
  auto C = LoggedIn();
  TFBPacketBuilder &B = C->Builder();
  B.BeginPacket();
  TFBSQLQuery &Insert =
      B.GetCurrentCommand()->AddSQL("insert into items (id, name) values (:id, :name)");
  Insert.ParamByName("id").SetAsInteger(7);
  Insert.ParamByName("name").SetAsString("seven");
  B.GetCurrentCommand()->AddSQL("select id, name from items order by id", nullptr, "Rows");
  B.SendPacket();
  TFBResultItem *Rows = B.GetCurrentResults().ItemByName("Rows");
  ASSERT_NE(Rows, nullptr);
  EXPECT_TRUE(Rows->Success());
  TMemData *DS = Rows->GetDataSet();
  ASSERT_NE(DS, nullptr);
  ASSERT_EQ(DS->RecordCount(), 1) << "the select sees the insert of its own transaction";
  DS->First();
  EXPECT_EQ(DS->FieldByName("ID").AsInteger(), 7);
  EXPECT_EQ(DS->FieldByName("NAME").AsString(), "seven");
  B.EndPacket();
  EXPECT_EQ(CountItems(), 1) << "committed";
}

TEST_F(BatchExecution, AFailingQueryRollsBackTheWholeBatchAndAnswersOnlyCodeAndMessage) {
  auto C = LoggedIn();
  TFBPacketBuilder &B = C->Builder();
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("insert into items (id, name) values (1, 'one')");
  B.GetCurrentPacket()->AddCommand().AddSQL("insert into items (id, name) values (1, 'again')");
  auto Reply = SendRaw(*C);
  const auto Head = ReadHead(*Reply);
  EXPECT_EQ(Head.Code, fbeDBError);
  EXPECT_NE(Head.Message.find("PRIMARY"), std::string::npos) << Head.Message;
  EXPECT_EQ(Reply->GetStream().Remaining(), 0) << "no packet result after a failure";
  B.EndPacket();
  EXPECT_EQ(CountItems(), 0) << "the first command was rolled back";

  // The connection lives on and the next batch starts clean.
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("insert into items (id, name) values (2, 'two')");
  B.SendPacket();
  B.EndPacket();
  EXPECT_EQ(CountItems(), 1);
}

TEST_F(BatchExecution, ASelectWithThreeParameterListsReturnsTheRowsOfEveryRunInOrder) {
  Service.RunScript("insert into items values (1, 'a');\ninsert into items values (2, 'b');\n"
                    "insert into items values (3, 'c');\ninsert into items values (4, "
                    "'d');\ncommit;\n");
  auto C = LoggedIn();
  TFBPacketBuilder &B = C->Builder();
  B.BeginPacket();
  TFBSQLQuery &Q = B.GetCurrentCommand()->AddSQL("select id, name from items where id >= "
                                                 ":lo and id <= :hi order by id desc",
                                                 nullptr, "Runs");
  for (auto [Lo, Hi] : {std::pair{3, 4}, std::pair{1, 1}, std::pair{2, 3}}) {
    TFBParamList &L = Q.AddParamList();
    L.ParamByName("lo").SetAsInteger(Lo);
    L.ParamByName("hi").SetAsInteger(Hi);
  }
  B.SendPacket();
  TMemData *DS = B.GetCurrentResults().ItemByName("Runs")->GetDataSet();
  ASSERT_NE(DS, nullptr);
  std::vector<int> Ids;
  for (DS->First(); !DS->Eof(); DS->Next())
    Ids.push_back(DS->FieldByName("ID").AsInteger());
  EXPECT_EQ(Ids, (std::vector<int>{4, 3, 1, 3, 2}));
  B.EndPacket();
}

TEST_F(BatchExecution, AQueryRunsOncePerParameterListAndOnceWithoutOrWithAnEmptyList) {
  auto C = LoggedIn();
  TFBPacketBuilder &B = C->Builder();
  B.BeginPacket();
  const char *Insert = "insert into items (id, name) values (gen_id(g_items, 1), 'x')";
  B.GetCurrentCommand()->AddSQL(Insert);                      // no list: once
  B.GetCurrentCommand()->AddSQL(Insert).AddParamList();       // one empty list: once
  TFBSQLQuery &Twice = B.GetCurrentCommand()->AddSQL(Insert); // two lists: twice
  Twice.AddParamList();
  Twice.AddParamList();
  B.SendPacket();
  B.EndPacket();
  EXPECT_EQ(CountItems(), 4);
}

TEST_F(BatchExecution, ABatchBeforeAnyLoginAnswers28) {
  TTestServiceClient C(Service.Port());
  C.Builder().BeginPacket();
  C.Builder().GetCurrentCommand()->AddSQL("select 1 from rdb$database");
  auto Reply = SendRaw(C);
  const auto Head = ReadHead(*Reply);
  EXPECT_EQ(Head.Code, fbeSQLResultError);
  EXPECT_EQ(Head.Message, "Database is not opened.");
}

TEST_F(BatchExecution, ABatchOfAnotherVersionIsRefusedWithCode6) {
  auto C = LoggedIn();
  TArch Bad;
  Bad.WriteInteger(2);
  Bad.WriteInteger(0);
  auto Reply = std::move(C->Request(fbdPacket, Bad).Body);
  const auto Head = ReadHead(*Reply);
  EXPECT_EQ(Head.Code, fbePacketBilderError);
  EXPECT_EQ(Head.Message, "Incorrect packet version");
}

TEST_F(BatchExecution, ABatchWithoutCommandsClosesTheConnectionWithoutAReply) {
  auto C = LoggedIn();
  TArch Empty;
  Empty.WriteInteger(1);
  Empty.WriteInteger(0);
  C->Send(fbdPacket, Empty, 77);
  EXPECT_TRUE(C->Closed());
  // The next client is still served.
  TTestServiceClient Next(Service.Port());
  EXPECT_EQ(Next.ServerVersion, BridgeProtocolVersion);
}

// Enough rows that a select of them passes the size from which replies are
// deflated in blocks and fills many windows of rows.
constexpr int ManyRows = 40000;

std::string RowName(int Id) { return "row " + std::to_string(Id) + " padded with some text"; }

void InsertManyRows(TTestServiceClient &C) {
  TFBPacketBuilder &B = C.Builder();
  B.BeginPacket();
  TFBSQLQuery &Q = B.GetCurrentCommand()->AddSQL("insert into items (id, name) values (:id, :n)");
  for (int Id = 0; Id < ManyRows; ++Id) {
    TFBParamList &L = Q.AddParamList();
    L.ParamByName("id").SetAsInteger(Id);
    L.ParamByName("n").SetAsString(RowName(Id));
  }
  B.SendPacket();
  B.EndPacket();
}

TEST_F(BatchExecution, ALargeSelectStreamsEveryRowOfEveryListInOrderAsOneDatasetBlock) {
  auto C = LoggedIn();
  InsertManyRows(*C);
  TFBPacketBuilder &B = C->Builder();
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("update items set name = name where id = -1");
  TFBSQLQuery &Q = B.GetCurrentCommand()->AddSQL(
      "select id, name from items where id >= :lo and id < :hi order by id", nullptr, "Rows");
  const int Half = ManyRows / 2;
  for (auto [Lo, Hi] : {std::pair{Half, ManyRows}, std::pair{5, 5}, std::pair{0, Half}}) {
    TFBParamList &L = Q.AddParamList();
    L.ParamByName("lo").SetAsInteger(Lo);
    L.ParamByName("hi").SetAsInteger(Hi);
  }
  auto Reply = SendRaw(*C);
  ASSERT_GT(Reply->GetStream().Size(), 1 << 20) << "the reply is large enough to go in blocks";
  const auto Head = ReadHead(*Reply);
  ASSERT_EQ(Head.Code, fbeOK) << Head.Message;
  EXPECT_EQ(Reply->ReadInteger(), 1) << "version";
  EXPECT_EQ(Reply->ReadInteger(), 0) << "command items";
  ASSERT_EQ(Reply->ReadInteger(), 2) << "result items";
  // the update: success and an empty block
  EXPECT_EQ(Reply->ReadInteger(), B.GetCurrentCommand()->GetQuery(0).ID());
  EXPECT_EQ(Reply->ReadByte(), 1);
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(Reply->ReadInteger(), 0);
  // the select: its counts and size stand before the image they describe
  EXPECT_EQ(Reply->ReadInteger(), Q.ID());
  EXPECT_EQ(Reply->ReadByte(), 1);
  TMemoryStream &S = Reply->GetStream();
  const int64_t BlockAt = S.Position();
  TMemData Rows;
  ASSERT_TRUE(ReadDataSetFromArch(*Reply, &Rows, true));
  EXPECT_EQ(S.Remaining(), 0) << "the block's size reaches the end of the reply";
  const std::string Block(S.View().substr(static_cast<size_t>(BlockAt)));
  TArch Again;
  WriteDataSetToArch(Again, &Rows);
  EXPECT_TRUE(Again.GetStream().View() == Block) << "the block reloads to the same bytes";
  ASSERT_EQ(Rows.RecordCount(), ManyRows);
  int Expected = Half, Row = 0;
  for (Rows.First(); !Rows.Eof(); Rows.Next(), ++Row, ++Expected) {
    if (Expected == ManyRows)
      Expected = 0;
    ASSERT_EQ(Rows.FieldByName("ID").AsInteger(), Expected) << "row " << Row;
    ASSERT_EQ(Rows.FieldByName("NAME").AsString(), RowName(Expected)) << "row " << Row;
  }
  B.EndPacket();
}

TEST_F(BatchExecution, ASelectWhoseReplyPassesTheMessageCapFailsAndTheConnectionGoesOn) {
  Service.Server().SetMaxReplySize(200000); // taken by connections made from now on
  auto C = LoggedIn();
  InsertManyRows(*C);
  TFBPacketBuilder &B = C->Builder();
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("insert into items (id, name) values (-1, 'rolled back')");
  B.GetCurrentCommand()->AddSQL("select id, name from items order by id", nullptr, "All");
  auto Reply = SendRaw(*C);
  const auto Head = ReadHead(*Reply);
  EXPECT_EQ(Head.Code, fbeInvalidStream);
  EXPECT_EQ(Head.Message, "The result of query 'All' exceeds the message limit of 200000 bytes.");
  EXPECT_EQ(Reply->GetStream().Remaining(), 0) << "no packet result after a failure";
  B.EndPacket();

  // The same connection runs the next batch, and the failed one left nothing.
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("select count(*) as n, min(id) as lo from items", nullptr, "N");
  B.SendPacket();
  TMemData *N = B.GetCurrentResults().ItemByName("N")->GetDataSet();
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->FieldByName("N").AsInteger(), ManyRows);
  EXPECT_EQ(N->FieldByName("LO").AsInteger(), 0) << "the insert before the select was rolled back";
  B.EndPacket();
}

} // namespace
} // namespace zel::service
