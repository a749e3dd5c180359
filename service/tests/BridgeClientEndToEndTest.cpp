// The service end to end through the bridge client: a real server on an
// embedded database, the client component with its own threads.
#include "dbschema/SchemaUpdate.h"
#include "protocol/BridgeClient.h"
#include "testing/ExpectError.h"
#include "testing/service/TestLinkService.h"

#include "testing/service/TestBridgeClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zel::service {
namespace {

using namespace protocol;
using testing::TTestLinkService;
using testing::TTestLinkServiceOptions;

TTestLinkServiceOptions WithItems() {
  TTestLinkServiceOptions O;
  O.Script = "create table items (id integer not null primary key, name "
             "varchar(40));\n"
             "commit;\n";
  return O;
}

// A bridge client on the calling thread, which is its main thread.
struct TClient : zel::testing::TTestBridgeClient {
  TClient(TTestLinkService &Service, bool Login = true)
      : TTestBridgeClient(Service.Port(), Login ? Service.DatabaseID() : std::string()) {}
  // Ids of the rows of a select, in order.
  std::vector<int> Ids(const std::string &SQL) {
    B().BeginPacket();
    B().GetCurrentCommand()->AddSQL(SQL, nullptr, "Rows");
    B().SendPacket();
    std::vector<int> Out;
    TMemData *DS = B().GetCurrentResults().ItemByName("Rows")->GetDataSet();
    for (DS->First(); !DS->Eof(); DS->Next())
      Out.push_back(DS->Field(1).AsInteger());
    B().EndPacket();
    return Out;
  }
};

TEST(EndToEnd, AnInsertAndASelectRunInOneTransactionAndReturnTheDataset) {
  TTestLinkService Service(WithItems());
  TClient C(Service);
  C.B().BeginPacket();
  TFBSQLQuery &Insert =
      C.B().GetCurrentCommand()->AddSQL("insert into items (id, name) values (:id, :name)");
  Insert.ParamByName("id").SetAsInteger(42);
  Insert.ParamByName("name").SetAsString("answer");
  C.B().GetCurrentCommand()->AddSQL("select id, name from items", nullptr, "Items");
  C.B().SendPacket();
  TMemData *DS = C.B().GetCurrentResults().ItemByName("Items")->GetDataSet();
  ASSERT_NE(DS, nullptr);
  ASSERT_EQ(DS->RecordCount(), 1);
  DS->First();
  EXPECT_EQ(DS->FieldByName("ID").AsInteger(), 42);
  EXPECT_EQ(DS->FieldByName("NAME").AsString(), "answer");
  C.B().EndPacket();
  TClient Other(Service);
  EXPECT_EQ(Other.Ids("select id from items"), std::vector<int>{42}) << "committed";
}

TEST(EndToEnd, AFailingQueryRollsTheBatchBackAndReturnsItsCodeAndMessage) {
  TTestLinkService Service(WithItems());
  TClient C(Service);
  C.B().BeginPacket();
  C.B().GetCurrentCommand()->AddSQL("insert into items (id, name) values (1, 'kept?')");
  C.B().GetCurrentCommand()->AddSQL("insert into no_such_table values (1)");
  EXPECT_RAISES(C.B().SendPacket(), zel::testing::Raises<EFBException>(
                                        fbeDBError, ::testing::HasSubstr("NO_SUCH_TABLE")))
      << "the batch succeeded";
  C.B().EndPacket();
  EXPECT_TRUE(C.Ids("select id from items").empty()) << "the insert was rolled back";
}

TEST(EndToEnd, ASelectWithThreeParameterListsReturnsOneDatasetOfTheThreeRunsInOrder) {
  TTestLinkService Service(WithItems());
  Service.RunScript("insert into items values (1, 'a');\ninsert into items values (2, 'b');\n"
                    "insert into items values (3, 'c');\ncommit;\n");
  TClient C(Service);
  C.B().BeginPacket();
  TFBSQLQuery &Q = C.B().GetCurrentCommand()->AddSQL(
      "select id from items where id <> :skip order by id", nullptr, "Runs");
  for (int Skip : {1, 2, 3})
    Q.AddParamList().ParamByName("skip").SetAsInteger(Skip);
  C.B().SendPacket();
  TMemData *DS = C.B().GetCurrentResults().ItemByName("Runs")->GetDataSet();
  std::vector<int> Ids;
  for (DS->First(); !DS->Eof(); DS->Next())
    Ids.push_back(DS->Field(1).AsInteger());
  EXPECT_EQ(Ids, (std::vector<int>{2, 3, 1, 3, 1, 2}));
  C.B().EndPacket();
}

TEST(EndToEnd, APeriodicQueryPushesItsResultEveryPeriod) {
  TTestLinkService Service(WithItems());
  Service.RunScript("insert into items values (9, 'due');\ncommit;\n");
  TClient C(Service);
  std::vector<std::pair<std::string, int>> Pushes;
  C.Client.OnPeriodicQuery.Add(
      [&](const std::string &Name, TMemData &DS) { Pushes.emplace_back(Name, DS.RecordCount()); });
  TFBPeriodicalQuery &Q = C.Client.PeriodicalQueries().Add();
  Q.SetName("pReminderCheck");
  Q.SetSQLText("select id from items");
  Q.SetPeriod(300);
  C.Client.SendPeriodicalQueries();
  for (int Waited = 0; Pushes.size() < 3 && Waited < 60000; Waited += 50)
    C.Main.WaitAndProcess(50);
  ASSERT_GE(Pushes.size(), 3u);
  for (const auto &P : Pushes)
    EXPECT_EQ(P, std::make_pair(std::string("pReminderCheck"), 1));
}

TEST(EndToEnd, ALoginStillAttachingItsDatabaseHoldsUpNeitherANewConnectionNorItsLogin) {
  TTestLinkService Service;
  std::mutex Lock;
  std::condition_variable Cond;
  bool Entered = false, Released = false;
  int Calls = 0;
  // The first login stops inside its attach, after the entry's checks.
  Service.Server().OnGetSQLForVersion = [&](const TFBDBRegistryInfo &, std::string &SQL,
                                            int &Version) {
    SQL = db::kSchemaVersionSQL;
    Version = db::kServerSchemaVersion;
    std::unique_lock<std::mutex> G(Lock);
    if (Calls++ > 0)
      return;
    Entered = true;
    Cond.notify_all();
    // bounded, so that a server that holds the others up fails, not hangs
    Cond.wait_for(G, std::chrono::seconds(60), [&] { return Released; });
  };
  std::string FirstLogin;
  std::thread First([&] {
    try {
      TClient C(Service);
      FirstLogin = C.Client.GetCurrentDatabaseID();
    } catch (const std::exception &E) {
      FirstLogin = E.what();
    }
  });
  bool Stopped;
  {
    std::unique_lock<std::mutex> G(Lock);
    Stopped = Cond.wait_for(G, std::chrono::seconds(60), [&] { return Entered; });
  }
  EXPECT_TRUE(Stopped) << "the first login never reached its attach";
  try {
    TClient Second(Service);
    EXPECT_EQ(Second.Client.GetCurrentDatabaseID(), Service.DatabaseID());
  } catch (const std::exception &E) {
    ADD_FAILURE() << "the second client: " << E.what();
  }
  {
    std::lock_guard<std::mutex> G(Lock);
    Released = true;
  }
  Cond.notify_all();
  First.join();
  EXPECT_EQ(FirstLogin, Service.DatabaseID());
}

TEST(EndToEnd, AHundredClientsAtOnceEachRunFiftyBatchesWithEveryReplyMatched) {
  TTestLinkService Service;
  constexpr int Clients = 100, Batches = 50;
  std::atomic<int> Matched{0}, Failed{0};
  std::atomic<int> Ready{0};
  std::vector<std::thread> Threads;
  for (int T = 0; T < Clients; ++T)
    Threads.emplace_back([&, T] {
      try {
        TClient C(Service);
        // Every client connected and logged in before any batch runs.
        ++Ready;
        while (Ready < Clients && Failed == 0)
          C.Main.WaitAndProcess(10);
        for (int I = 0; I < Batches; ++I) {
          const int Value = T * 1000 + I;
          TFBPacketBuilder &B = C.B();
          B.BeginPacket();
          B.GetCurrentCommand()
              ->AddSQL("select cast(:v as integer) as v from rdb$database", nullptr, "Echo")
              .ParamByName("v")
              .SetAsInteger(Value);
          B.SendPacket();
          TMemData *DS = B.GetCurrentResults().ItemByName("Echo")->GetDataSet();
          DS->First();
          if (DS->RecordCount() == 1 && DS->Field(1).AsInteger() == Value)
            ++Matched;
          else
            ++Failed;
          B.EndPacket();
        }
      } catch (const std::exception &E) {
        ++Failed;
        ++Ready;
        ADD_FAILURE() << "client " << T << ": " << E.what();
      }
    });
  for (auto &T : Threads)
    T.join();
  EXPECT_EQ(Failed, 0);
  EXPECT_EQ(Matched, Clients * Batches);
}

} // namespace
} // namespace zel::service
