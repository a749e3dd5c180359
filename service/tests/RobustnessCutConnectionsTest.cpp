// Connections cut at random points of random batches of inserts, through a
// loopback proxy in front of the service: every batch commits at most once,
// and every caller learns which of its batches may not have run.
#include "protocol/BridgeClient.h"
#include "testing/service/TestLinkService.h"
#include "testing/service/TestServiceClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace zel::service {
namespace {

using namespace protocol;
using testing::TTestLinkService;
using testing::TTestLinkServiceOptions;

// Forwards 127.0.0.1:Port() to the service and cuts each connection once a
// random number of bytes (either way) has passed. Threads: one acceptor and
// one pump per connection; Cuts() from any thread.
class TCuttingProxy {
public:
  TCuttingProxy(int TargetPort, int MaxBudget, uint32_t Seed)
      : FTarget(TargetPort), FMaxBudget(MaxBudget), FRandom(Seed) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int On = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in A = Loopback(0);
    if (::bind(FListen, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0 ||
        ::listen(FListen, 64) != 0)
      throw Exception("proxy listen failed");
    socklen_t L = sizeof A;
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&A), &L);
    FPort = ntohs(A.sin_port);
    FAcceptor = std::thread([this] { AcceptLoop(); });
  }
  ~TCuttingProxy() {
    FStop = true;
    FAcceptor.join();
    for (auto &T : FPumps)
      T.join();
    ::close(FListen);
  }
  int Port() const { return FPort; }
  int Cuts() const { return FCuts; }
  // No more cuts: connections made from now on pass everything.
  void StopCutting() { FCutting = false; }

private:
  static sockaddr_in Loopback(int Port) {
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<uint16_t>(Port));
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return A;
  }
  void AcceptLoop() {
    while (!FStop) {
      pollfd P{FListen, POLLIN, 0};
      if (::poll(&P, 1, 50) <= 0)
        continue;
      const int Client = ::accept(FListen, nullptr, nullptr);
      if (Client < 0)
        continue;
      const int Server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in A = Loopback(FTarget);
      if (::connect(Server, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0) {
        ::close(Client);
        ::close(Server);
        continue;
      }
      // Both ends send small frames without delay; so must the proxy, or
      // each would wait for the peer's delayed acknowledgement.
      int One = 1;
      ::setsockopt(Client, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
      ::setsockopt(Server, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
      const int64_t Budget =
          FCutting ? std::uniform_int_distribution<int64_t>(0, FMaxBudget)(FRandom) : INT64_MAX;
      FPumps.emplace_back([this, Client, Server, Budget] { Pump(Client, Server, Budget); });
    }
  }
  void Pump(int Client, int Server, int64_t Budget) {
    char Buf[16384];
    bool Cut = false;
    while (!FStop) {
      pollfd P[2] = {{Client, POLLIN, 0}, {Server, POLLIN, 0}};
      if (::poll(P, 2, 50) <= 0)
        continue;
      bool Ended = false;
      for (int I = 0; I < 2 && !Ended; ++I) {
        if (!(P[I].revents & (POLLIN | POLLHUP | POLLERR)))
          continue;
        const ssize_t N = ::recv(P[I].fd, Buf, sizeof Buf, 0);
        if (N <= 0) {
          Ended = true;
          break;
        }
        // The cut falls inside this chunk: pass its first bytes only.
        const ssize_t Pass = static_cast<ssize_t>(std::min<int64_t>(N, Budget));
        if (Pass > 0 && ::send(P[1 - I].fd, Buf, static_cast<size_t>(Pass), MSG_NOSIGNAL) != Pass)
          Ended = true;
        Budget -= Pass;
        if (Budget <= 0 && FCutting) {
          Cut = true;
          Ended = true;
        }
      }
      if (Ended)
        break;
    }
    if (Cut)
      ++FCuts;
    // A reset, as a dropped link looks to both ends.
    linger Hard{1, 0};
    ::setsockopt(Client, SOL_SOCKET, SO_LINGER, &Hard, sizeof Hard);
    ::setsockopt(Server, SOL_SOCKET, SO_LINGER, &Hard, sizeof Hard);
    ::close(Client);
    ::close(Server);
  }

  int FTarget;
  int FMaxBudget;
  std::mt19937 FRandom; // acceptor thread only
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FCutting{true};
  std::atomic<int> FCuts{0};
  std::thread FAcceptor;
  std::vector<std::thread> FPumps; // acceptor thread, then the destructor
};

TTestLinkServiceOptions WithCutsTable() {
  TTestLinkServiceOptions O;
  O.Script = "create table cuts (batch integer not null, n integer not null, "
             "primary key (batch, n));\ncommit;\n";
  return O;
}

// What a caller was told about one batch.
enum TTold { tdCommitted, tdMayNotHaveRun, tdNotRun };

TEST(RobustnessCutConnections, EveryBatchCommitsAtMostOnceAndEveryCallerKnowsWhichMayNotHaveRun) {
  // ZEL_CUTS sets another count (each cut costs a reconnection and a login).
  const int WantedCuts = std::getenv("ZEL_CUTS") ? std::atoi(std::getenv("ZEL_CUTS")) : 1000;
  TTestLinkService Service(WithCutsTable());
  TCuttingProxy Proxy(Service.Port(), 12000, 20261227);

  THeadlessMainThread Main;
  TFBBridgeClient Client(Main);
  Client.Host = "127.0.0.1";
  Client.Port = Proxy.Port();
  Client.Version = BridgeProtocolVersion;
  Client.ReconnectTimes = 1000000;
  Client.ReconnectInterval = 5;
  Client.ConnectTimeout = 5000;
  Client.MaxPartSize = 1024; // batches of several parts: cuts between parts
  std::mt19937 Random(7);
  // Connect and log in; a cut during either is simply tried again.
  for (int Try = 0; !Client.GetActive() || Client.GetCurrentDatabaseID().empty(); ++Try) {
    ASSERT_LT(Try, 1000) << "never logged in";
    try {
      if (!Client.GetActive())
        Client.SetActive(true);
      Client.Login(Service.DatabaseID(), true);
    } catch (const std::exception &) {
    }
  }

  std::map<int, std::pair<int, TTold>> Batches; // batch -> rows, what the caller was told
  std::map<int, std::string> Why;               // batch -> the error it failed with
  for (int Batch = 1; Proxy.Cuts() < WantedCuts; ++Batch) {
    ASSERT_LT(Batch, 50 * WantedCuts) << "the cuts stopped coming";
    const int Rows = std::uniform_int_distribution<int>(1, 8)(Random);
    const int Padding = std::uniform_int_distribution<int>(0, 3000)(Random);
    TFBPacketBuilder &B = Client.PacketBuilder();
    B.BeginPacket();
    TFBSQLQuery &Insert =
        B.GetCurrentCommand()->AddSQL("insert into cuts (batch, n) values (:batch, :n)");
    for (int N = 0; N < Rows; ++N) {
      TFBParamList &L = Insert.AddParamList();
      L.ParamByName("batch").SetAsInteger(Batch);
      L.ParamByName("n").SetAsInteger(N);
    }
    // Text of random length, so that the cut points move through the batch.
    B.GetCurrentCommand()->AddSQL("select '" + std::string(Padding, 'p') + "' from rdb$database");
    TTold Told = tdCommitted;
    try {
      B.SendPacket();
    } catch (const EFBException &E) {
      Told = E.Code() == fbeForceDisconnect ? tdMayNotHaveRun : tdNotRun;
      Why[Batch] = std::to_string(E.Code()) + " " + E.what();
    } catch (const std::exception &E) {
      Told = tdNotRun;
      Why[Batch] = E.what();
    }
    B.EndPacket();
    Batches[Batch] = {Rows, Told};
    // After a failure the component may be off: back on and logged in.
    for (int Try = 0; !Client.GetActive() || Client.GetCurrentDatabaseID().empty(); ++Try) {
      ASSERT_LT(Try, 1000) << "never logged in again";
      try {
        if (!Client.GetActive())
          Client.SetActive(true);
        if (Client.GetCurrentDatabaseID().empty())
          Client.Login(Service.DatabaseID(), true);
      } catch (const std::exception &) {
      }
    }
  }
  Client.SetActive(false);
  Proxy.StopCutting();

  // What the database holds, read straight from the service.
  testing::TTestServiceClient Reader(Service.Port());
  Reader.Login(Service.DatabaseID());
  TFBPacketBuilder &R = Reader.Builder();
  R.BeginPacket();
  R.GetCurrentCommand()->AddSQL("select batch, count(*) from cuts group by batch", nullptr, "Runs");
  R.SendPacket();
  std::map<int, int> Stored;
  TMemData *DS = R.GetCurrentResults().ItemByName("Runs")->GetDataSet();
  for (DS->First(); !DS->Eof(); DS->Next())
    Stored[DS->Field(1).AsInteger()] = DS->Field(2).AsInteger();
  R.EndPacket();

  int Committed = 0, Unknown = 0, NotRun = 0;
  for (const auto &[Batch, Entry] : Batches) {
    const auto [Rows, Told] = Entry;
    const int Have = Stored.count(Batch) ? Stored[Batch] : 0;
    EXPECT_TRUE(Have == 0 || Have == Rows) << "batch " << Batch << ": " << Have << " of " << Rows;
    switch (Told) {
    case tdCommitted:
      ++Committed;
      EXPECT_EQ(Have, Rows) << "batch " << Batch << " was reported committed";
      break;
    case tdMayNotHaveRun: ++Unknown; break;
    case tdNotRun:
      ++NotRun;
      EXPECT_EQ(Have, 0) << "batch " << Batch << " was reported not run: " << Why[Batch];
      break;
    }
  }
  EXPECT_EQ(Stored.size() <= Batches.size(), true);
  EXPECT_GE(Proxy.Cuts(), WantedCuts);
  RecordProperty("batches", static_cast<int>(Batches.size()));
  RecordProperty("committed", Committed);
  RecordProperty("unknown", Unknown);
  RecordProperty("not_run", NotRun);
  std::cout << "cuts " << Proxy.Cuts() << ", batches " << Batches.size() << ": committed "
            << Committed << ", may not have run " << Unknown << ", not run " << NotRun << "\n";
}

} // namespace
} // namespace zel::service
