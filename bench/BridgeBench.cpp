// The bridge against the direct path, on one run, one machine, the same
// data: (a) a one-query and a ten-query batch, (b) a 100,000-row select,
// each through the bridge client and a LinkService on loopback (its
// database in the embedded engine), and straight through the Firebird
// client library to a Firebird server over TCP on loopback; (c) 200 clients
// at once running batches for a fixed time. Prints "name: value unit" and
// "ratio name: value" (bridge over direct) lines.
//
// The service runs in a child process of its own, so that its memory per
// connection is measured apart from the clients'. The Firebird server is
// Debian's, started privately on a free port with a security database of
// its own (testing/dbschema/FirebirdServer.h).
#include "dbschema/FBComponents.h"
#include "protocol/BridgeClient.h"
#include "testing/dbschema/FirebirdServer.h"
#include "testing/dbschema/TempDatabase.h"
#include "testing/service/TestLinkService.h"
#include "testing/service/TestServiceClient.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zel;
using namespace zel::protocol;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int Rows = 100000;

double Seconds(TClock::time_point T0) {
  return std::chrono::duration<double>(TClock::now() - T0).count();
}

// Mean seconds per run of Work over Runs runs, after one warm-up run.
double Mean(int Runs, const std::function<void(int)> &Work) {
  Work(0);
  const auto T0 = TClock::now();
  for (int I = 1; I <= Runs; ++I)
    Work(I);
  return Seconds(T0) / Runs;
}

// Median seconds of Runs runs of Work, after one warm-up run: for the long
// runs, where one disturbed run would move a mean.
double Median(int Runs, const std::function<void(int)> &Work) {
  Work(0);
  std::vector<double> Times;
  for (int I = 1; I <= Runs; ++I) {
    const auto T0 = TClock::now();
    Work(I);
    Times.push_back(Seconds(T0));
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

void Figure(const char *Name, double Value, const char *Unit) {
  std::printf("%s: %.1f %s\n", Name, Value, Unit);
}
void Ratio(const char *Name, double Bridge, double Direct) {
  std::printf("ratio %s: %.2f\n", Name, Bridge / Direct);
}

int64_t RssKiB(pid_t Pid) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
  std::string Key;
  while (In >> Key) {
    if (Key == "VmRSS:") {
      int64_t V = 0;
      In >> V;
      return V;
    }
    In.ignore(1 << 16, '\n');
  }
  return 0;
}

// A bridge client whose main thread is the calling thread.
struct TClient {
  THeadlessMainThread Main;
  TFBBridgeClient Client{Main};
  TClient(int Port, const std::string &DatabaseID) {
    Client.Host = "127.0.0.1";
    Client.Port = Port;
    Client.Version = BridgeProtocolVersion;
    Client.ReconnectTimes = 0;
    Client.SetActive(true);
    Client.Login(DatabaseID, true);
  }
  // One batch of Count keyed selects; returns the rows it got.
  int Batch(int Count, int Key) {
    TFBPacketBuilder &B = Client.PacketBuilder();
    B.BeginPacket();
    for (int Q = 0; Q < Count; ++Q) {
      TFBSQLQuery &S = B.GetCurrentCommand()->AddSQL(
          "select id, name, val from bench_items where id = :id", nullptr, "Q" + std::to_string(Q));
      S.ParamByName("id").SetAsInteger(1 + (Key * 7919 + Q * 104729) % Rows);
    }
    B.SendPacket();
    int Got = 0;
    for (int Q = 0; Q < Count; ++Q)
      Got += B.GetCurrentResults().ItemByName("Q" + std::to_string(Q))->GetDataSet()->RecordCount();
    B.EndPacket();
    return Got;
  }
};

// The same statements straight through the Firebird client library, one
// transaction a batch.
struct TDirect {
  db::TFBDatabase Database{"BenchDB"};
  db::TFBTransaction Transaction{"BenchTR", &Database};
  explicit TDirect(const db::TFBDatabaseAddress &A) {
    Database.Connect(A.Host, A.Path, A.User, A.Password);
  }
  int Batch(int Count, int Key) {
    Transaction.Start();
    int Got = 0;
    for (int Q = 0; Q < Count; ++Q) {
      db::TFBStatement S("Q", &Database, &Transaction);
      S.SetSQL("select id, name, val from bench_items where id = :id");
      S.SetParam("id", db::TDbValue::Integer(1 + (Key * 7919 + Q * 104729) % Rows));
      S.Open();
      while (S.Fetch())
        ++Got;
      S.Close();
    }
    Transaction.Commit();
    return Got;
  }
  int SelectAll() {
    Transaction.Start();
    db::TFBStatement S("All", &Database, &Transaction);
    S.SetSQL("select id, name, val from bench_items");
    S.Open();
    int Got = 0;
    while (S.Fetch())
      Got += S.Row().size() == 3;
    S.Close();
    Transaction.Commit();
    return Got;
  }
};

int BridgeSelectAll(TClient &C) {
  TFBPacketBuilder &B = C.Client.PacketBuilder();
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("select id, name, val from bench_items", nullptr, "All");
  B.SendPacket();
  const int Got = B.GetCurrentResults().ItemByName("All")->GetDataSet()->RecordCount();
  B.EndPacket();
  return Got;
}

const char *const Table = "create table bench_items (id integer not null primary key, "
                          "name varchar(40), val double precision);\ncommit;\n";

void Fill(const db::TFBDatabaseAddress &A) {
  TDirect D(A);
  D.Transaction.Start();
  db::TFBStatement S("Fill", &D.Database, &D.Transaction);
  S.SetSQL("execute block as declare i integer = 1; begin while (i <= " + std::to_string(Rows) +
           ") do begin insert into bench_items (id, name, val) values (:i, 'item ' || :i, :i * "
           "0.5); i = i + 1; end end");
  S.Execute();
  D.Transaction.Commit();
}

// (c): Clients threads, each its own bridge client, batches for Seconds.
// The LinkService of the bridge path, in a child process: its port, the
// id of its database, and the pipe whose closing ends it.
struct TServiceProcess {
  pid_t Pid = -1;
  int Port = 0;
  std::string DatabaseID;
  int Stop = -1;
};

// Forks before any thread exists; the child makes and fills the service's
// database, reports "port id" and serves until the pipe closes.
TServiceProcess StartService() {
  int Up[2], Down[2];
  if (::pipe(Up) != 0 || ::pipe(Down) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t Pid = ::fork();
  if (Pid < 0)
    throw std::runtime_error("fork failed");
  if (Pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(Up[0]);
    ::close(Down[1]);
    int Rc = 0;
    try {
      testing::TTestLinkServiceOptions O;
      O.Script = Table;
      testing::TTestLinkService Service(O);
      Fill({"", Service.DatabasePath(), testing::TTestLinkService::DatabaseUser,
            testing::TTestLinkService::DatabasePassword});
      const std::string Line = std::to_string(Service.Port()) + " " + Service.DatabaseID() + "\n";
      if (::write(Up[1], Line.data(), Line.size()) != static_cast<ssize_t>(Line.size()))
        Rc = 1;
      char C;
      while (Rc == 0 && ::read(Down[0], &C, 1) > 0) {
      }
    } catch (const std::exception &E) {
      std::fprintf(stderr, "bench_bridge: the service failed: %s\n", E.what());
      Rc = 1;
    }
    ::_exit(Rc);
  }
  ::close(Up[1]);
  ::close(Down[0]);
  std::string Line;
  char C;
  while (::read(Up[0], &C, 1) == 1 && C != '\n')
    Line += C;
  ::close(Up[0]);
  const size_t Space = Line.find(' ');
  if (Space == std::string::npos)
    throw std::runtime_error("the service process did not start");
  return {Pid, std::stoi(Line.substr(0, Space)), Line.substr(Space + 1), Down[1]};
}

void StopService(TServiceProcess &S) {
  ::close(S.Stop);
  int Status = 0;
  ::waitpid(S.Pid, &Status, 0);
}

void Load(const TServiceProcess &Service, int Clients, double Duration) {
  const int64_t RssBefore = RssKiB(Service.Pid);
  std::vector<std::unique_ptr<TClient>> Pool(Clients);
  std::vector<std::vector<double>> Latencies(Clients);
  std::atomic<int> Ready{0};
  std::atomic<bool> Go{false}, Stop{false};
  std::atomic<int64_t> RssConnected{0};
  std::vector<std::thread> Threads;
  for (int I = 0; I < Clients; ++I)
    Threads.emplace_back([&, I] {
      Pool[I] = std::make_unique<TClient>(Service.Port, Service.DatabaseID);
      ++Ready;
      while (!Go)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      for (int K = 0; !Stop; ++K) {
        const auto T0 = TClock::now();
        Pool[I]->Batch(1, I * 100000 + K);
        Latencies[I].push_back(Seconds(T0));
      }
      // Destroyed on its own thread, which is its main thread.
      while (RssConnected == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Pool[I].reset();
    });
  while (Ready < Clients)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int64_t RssAfter = RssKiB(Service.Pid);
  Go = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(Duration));
  Stop = true;
  RssConnected = RssAfter;
  for (auto &T : Threads)
    T.join();
  std::vector<double> All;
  for (auto &L : Latencies)
    All.insert(All.end(), L.begin(), L.end());
  std::sort(All.begin(), All.end());
  const auto At = [&](double Q) { return All.empty() ? 0 : All[size_t(Q * (All.size() - 1))]; };
  Figure("load_clients", Clients, "clients");
  Figure("load_batches_per_second", All.size() / Duration, "batches/s");
  Figure("load_latency_median", At(0.5) * 1e3, "ms");
  Figure("load_latency_p99", At(0.99) * 1e3, "ms");
  Figure("service_memory_per_connection", double(RssAfter - RssBefore) / Clients, "KiB");
}

} // namespace

int main() {
  if (testing::TFirebirdServer::ProgramPath().empty()) {
    std::fprintf(stderr, "bench_bridge: the Firebird server package is not installed "
                         "(scripts/install-deps.sh installs it)\n");
    return 1;
  }
  TServiceProcess Service = StartService();
  TClient C(Service.Port, Service.DatabaseID);

  testing::TFirebirdServer Server;
  const db::TFBDatabaseAddress Direct = Server.Address(Server.Dir().File("direct.fdb"));
  {
    auto P = testing::TTempDatabase::NewProcessor();
    P->CreateDatabase(Direct.Host, Direct.Path, Direct.User, Direct.Password);
    P->Disconnect();
    P->ExecuteScript(Direct.Host, Direct.Path, Direct.User, Direct.Password, Table);
  }
  Fill(Direct);
  TDirect D(Direct);

  const double One = Mean(500, [&](int K) { C.Batch(1, K); });
  const double OneDirect = Mean(500, [&](int K) { D.Batch(1, K); });
  Figure("one_query_batch_bridge", One * 1e6, "us");
  Figure("one_query_batch_direct", OneDirect * 1e6, "us");
  Ratio("one_query_batch", One, OneDirect);

  const double Ten = Mean(200, [&](int K) { C.Batch(10, K); });
  const double TenDirect = Mean(200, [&](int K) { D.Batch(10, K); });
  Figure("ten_query_batch_bridge", Ten * 1e6, "us");
  Figure("ten_query_batch_direct", TenDirect * 1e6, "us");
  Ratio("ten_query_batch", Ten, TenDirect);

  int Got = 0, GotDirect = 0;
  const double All = Median(7, [&](int) { Got = BridgeSelectAll(C); });
  const double AllDirect = Median(7, [&](int) { GotDirect = D.SelectAll(); });
  if (Got != Rows || GotDirect != Rows) {
    std::fprintf(stderr, "bench_bridge: the select got %d and %d rows of %d\n", Got, GotDirect,
                 Rows);
    return 1;
  }
  Figure("select_100000_rows_bridge", All * 1e3, "ms");
  Figure("select_100000_rows_direct", AllDirect * 1e3, "ms");
  Ratio("select_100000_rows", All, AllDirect);

  Load(Service, 200, 5.0);
  StopService(Service);
  return 0;
}
