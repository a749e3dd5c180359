// Two services, each a process with its own data folder, serving one
// database that lives on a Firebird server: clients split across them run
// batches at once, and each side reads what the other committed.
#include "protocol/BridgeClient.h"
#include "testing/dbschema/FirebirdServer.h"
#include "testing/service/LinkServiceProcess.h"

#include "testing/service/TestBridgeClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zel::service {
namespace {

using namespace protocol;
using testing::TLinkServiceProcess;

// A bridge client on the calling thread, which is its main thread.
struct TClient : zel::testing::TTestBridgeClient {
  explicit TClient(const TLinkServiceProcess &Service)
      : TTestBridgeClient(Service.Port(), Service.DatabaseID()) {}
  // One batch: two rows of Owner inserted, then Owner's rows counted in the
  // same transaction.
  int InsertTwo(int Owner, int Id) {
    B().BeginPacket();
    for (int K = 0; K < 2; ++K) {
      TFBSQLQuery &Q =
          B().GetCurrentCommand()->AddSQL("insert into items (id, owner) values (:id, :owner)");
      Q.ParamByName("id").SetAsInteger(Id + K);
      Q.ParamByName("owner").SetAsInteger(Owner);
    }
    B().GetCurrentCommand()->AddSQL("select id from items where owner = " + std::to_string(Owner),
                                    nullptr, "Own");
    B().SendPacket();
    const int Count = B().GetCurrentResults().ItemByName("Own")->GetDataSet()->RecordCount();
    B().EndPacket();
    return Count;
  }
  std::vector<int> Ids(const std::string &Where) {
    B().BeginPacket();
    B().GetCurrentCommand()->AddSQL("select id from items where " + Where + " order by id", nullptr,
                                    "Rows");
    B().SendPacket();
    std::vector<int> Out;
    TMemData *DS = B().GetCurrentResults().ItemByName("Rows")->GetDataSet();
    for (DS->First(); !DS->Eof(); DS->Next())
      Out.push_back(DS->Field(1).AsInteger());
    B().EndPacket();
    return Out;
  }
};

class TwoServices : public ::testing::Test {
protected:
  void SetUp() override {
    if (testing::TFirebirdServer::ProgramPath().empty())
      GTEST_SKIP() << "the Firebird server package is not installed";
    // The services are forked before this process has a thread or uses
    // the client library; the server is another program.
    Server = std::make_unique<testing::TFirebirdServer>();
    testing::TTestLinkServiceOptions O;
    O.Remote = Server->Address(Server->Dir().File("shared.fdb"));
    O.Script = "create table items (id integer not null primary key, owner integer);\ncommit;\n";
    A = std::make_unique<TLinkServiceProcess>(O);
    O.MakeRemote = false;
    B = std::make_unique<TLinkServiceProcess>(O);
  }
  void TearDown() override {
    B.reset();
    A.reset();
    Server.reset();
  }
  std::unique_ptr<testing::TFirebirdServer> Server;
  std::unique_ptr<TLinkServiceProcess> A, B;
};

TEST_F(TwoServices, EachSideReadsWhatTheOtherCommittedRightAfterTheBatch) {
  EXPECT_NE(A->Port(), B->Port());
  EXPECT_EQ(A->DatabasePath(), B->DatabasePath());
  TClient OnA(*A), OnB(*B);
  EXPECT_EQ(OnA.InsertTwo(1, 10), 2);
  EXPECT_EQ(OnB.Ids("owner = 1"), (std::vector<int>{10, 11}));
  EXPECT_EQ(OnB.InsertTwo(2, 20), 2);
  EXPECT_EQ(OnA.Ids("owner = 2"), (std::vector<int>{20, 21}));
  // a failed batch on one side leaves nothing for the other to see
  EXPECT_THROW(OnA.InsertTwo(3, 20), EFBException) << "id 20 is taken";
  EXPECT_TRUE(OnB.Ids("owner = 3").empty());
}

TEST_F(TwoServices, OneServiceStoppingLeavesTheOtherServingTheDatabase) {
  {
    TClient OnA(*A);
    EXPECT_EQ(OnA.InsertTwo(1, 10), 2);
  }
  A.reset();
  TClient OnB(*B);
  EXPECT_EQ(OnB.Ids("owner = 1"), (std::vector<int>{10, 11}));
  EXPECT_EQ(OnB.InsertTwo(2, 20), 2);
}

TEST_F(TwoServices, ClientsSplitAcrossBothRunBatchesAtOnceAndEveryRowIsStoredOnce) {
  constexpr int Clients = 6, Batches = 15;
  std::vector<std::vector<int>> Counts(Clients);
  std::vector<std::string> Failures(Clients);
  std::vector<std::thread> Threads;
  for (int C = 0; C < Clients; ++C)
    Threads.emplace_back([&, C] {
      try {
        TClient Client(C % 2 ? *B : *A);
        for (int K = 0; K < Batches; ++K)
          Counts[C].push_back(Client.InsertTwo(C, C * 1000 + K * 2));
      } catch (const std::exception &E) {
        Failures[C] = E.what();
      }
    });
  for (auto &T : Threads)
    T.join();
  for (int C = 0; C < Clients; ++C) {
    EXPECT_EQ(Failures[C], "") << "client " << C;
    std::vector<int> Expected;
    for (int K = 1; K <= Batches; ++K)
      Expected.push_back(2 * K);
    EXPECT_EQ(Counts[C], Expected) << "client " << C << " sees its own rows grow by two a batch";
  }
  // every client's rows, read through the service it did not use
  TClient OnA(*A), OnB(*B);
  for (int C = 0; C < Clients; ++C) {
    std::vector<int> Expected;
    for (int I = 0; I < 2 * Batches; ++I)
      Expected.push_back(C * 1000 + I);
    EXPECT_EQ((C % 2 ? OnA : OnB).Ids("owner = " + std::to_string(C)), Expected) << C;
  }
}

} // namespace
} // namespace zel::service
