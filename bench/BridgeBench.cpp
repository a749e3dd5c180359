// The bridge against the direct path, on one run, one machine, the same
// data: (a) a one-query and a ten-query batch, (b) a 100,000-row select,
// each through the bridge client and a LinkService on loopback (its
// database in the embedded engine), and straight through the Firebird
// client library to a Firebird server over TCP on loopback; (c) 200 clients
// at once running batches for a fixed time, through the bridge and through
// the client library; (d) 1,000 connected clients of which 200 run batches;
// (e) the load through one service and through two services whose shared
// database lives on one Firebird server. Prints "name: value unit" and
// "ratio name: value" (bridge over direct, two services over one) lines.
//
// Each service runs in a child process of its own, so that its memory per
// connection is measured apart from the clients'. The Firebird server is
// Debian's, started privately on a free port with a security database of
// its own (testing/dbschema/FirebirdServer.h).
#include "dbschema/FBComponents.h"
#include "protocol/BridgeClient.h"
#include "testing/dbschema/FirebirdServer.h"
#include "testing/dbschema/TempDatabase.h"
#include "testing/service/LinkServiceProcess.h"
#include "testing/service/TestBridgeClient.h"
#include "testing/service/TestLinkService.h"
#include "testing/service/TestServiceClient.h"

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

// The row that query Q of batch Key selects.
int KeyOf(int Key, int Q) { return 1 + int((int64_t(Key) * 7919 + Q * 104729) % Rows); }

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
struct TClient : zel::testing::TTestBridgeClient {
  TClient(int Port, const std::string &DatabaseID) : TTestBridgeClient(Port, DatabaseID) {}
  // One batch of Count keyed selects; returns the rows it got.
  int Batch(int Count, int Key) {
    int Got = 0;
    Run(Count, Key, [&](int, const TMemData &D) { Got += D.RecordCount(); });
    return Got;
  }
  // One keyed select: whether its reply is the one row asked for.
  bool Matched(int Key) {
    bool Ok = false;
    Run(1, Key, [&](int Q, const TMemData &D) { Ok = Holds(D, KeyOf(Key, Q)); });
    return Ok;
  }
  static bool Holds(const TMemData &D, int Id) {
    if (D.RecordCount() != 1)
      return false;
    const_cast<TMemData &>(D).First();
    return D.FieldByName("ID").AsInteger() == Id;
  }
  void Run(int Count, int Key, const std::function<void(int, const TMemData &)> &Each) {
    TFBPacketBuilder &B = Client.PacketBuilder();
    B.BeginPacket();
    for (int Q = 0; Q < Count; ++Q) {
      TFBSQLQuery &S = B.GetCurrentCommand()->AddSQL(
          "select id, name, val from bench_items where id = :id", nullptr, "Q" + std::to_string(Q));
      S.ParamByName("id").SetAsInteger(KeyOf(Key, Q));
    }
    B.SendPacket();
    for (int Q = 0; Q < Count; ++Q)
      Each(Q, *B.GetCurrentResults().ItemByName("Q" + std::to_string(Q))->GetDataSet());
    B.EndPacket();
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
      S.SetParam("id", db::TDbValue::Integer(KeyOf(Key, Q)));
      S.Open();
      while (S.Fetch())
        ++Got;
      S.Close();
    }
    Transaction.Commit();
    return Got;
  }
  bool Matched(int Key) {
    Transaction.Start();
    db::TFBStatement S("Q", &Database, &Transaction);
    S.SetSQL("select id, name, val from bench_items where id = :id");
    S.SetParam("id", db::TDbValue::Integer(KeyOf(Key, 0)));
    S.Open();
    int Got = 0;
    bool Ok = true;
    while (S.Fetch()) {
      ++Got;
      Ok = Ok && S.Row()[0].AsInteger() == KeyOf(Key, 0);
    }
    S.Close();
    Transaction.Commit();
    return Ok && Got == 1;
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

// A connection of a load run: one keyed select a batch, made, used and
// destroyed on its own thread (a bridge client's main thread).
struct TWorker {
  virtual ~TWorker() = default;
  // Whether the reply was the row asked for.
  virtual bool Batch(int Key) = 0;
};
using TMakeWorker = std::function<std::unique_ptr<TWorker>(int Index)>;

struct TBridgeWorker : TWorker {
  TClient C;
  TBridgeWorker(int Port, const std::string &DatabaseID) : C(Port, DatabaseID) {}
  bool Batch(int Key) override { return C.Matched(Key); }
};
struct TDirectWorker : TWorker {
  TDirect D;
  explicit TDirectWorker(const db::TFBDatabaseAddress &A) : D(A) {}
  bool Batch(int Key) override { return D.Matched(Key); }
};

TMakeWorker BridgeWorkers(std::vector<const testing::TLinkServiceProcess *> Services) {
  return [Services](int I) -> std::unique_ptr<TWorker> {
    const testing::TLinkServiceProcess &S = *Services[size_t(I) % Services.size()];
    return std::make_unique<TBridgeWorker>(S.Port(), S.DatabaseID());
  };
}

struct TLoad {
  double BatchesPerSecond = 0, Median = 0, P99 = 0;
  int64_t Batches = 0, Unmatched = 0, Failed = 0, Connected = 0;
  // Service memory per connection (KiB), when a service was measured.
  double KiBPerConnection = 0;
};

// Clients connections, of which the first Active run batches for Duration
// seconds; then every connection runs one more batch, so a connection that
// was dropped while idle shows. Memory is measured on the processes Pids.
TLoad Load(const TMakeWorker &Make, int Clients, int Active, double Duration,
           const std::vector<pid_t> &Pids = {}) {
  const auto Rss = [&] {
    int64_t Sum = 0;
    for (pid_t P : Pids)
      Sum += RssKiB(P);
    return Sum;
  };
  const int64_t RssBefore = Rss();
  std::vector<std::vector<double>> Latencies(Clients);
  std::atomic<int> Ready{0}, Finished{0};
  std::atomic<int64_t> Unmatched{0}, Failed{0}, Connected{0};
  std::atomic<bool> Go{false}, Stop{false}, Release{false};
  std::vector<std::thread> Threads;
  const auto WaitFor = [](const std::atomic<bool> &Flag) {
    while (!Flag)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  for (int I = 0; I < Clients; ++I)
    Threads.emplace_back([&, I] {
      std::unique_ptr<TWorker> W;
      try {
        W = Make(I);
        ++Connected;
      } catch (const std::exception &E) {
        std::fprintf(stderr, "bench_bridge: client %d did not connect: %s\n", I, E.what());
      }
      ++Ready;
      WaitFor(Go);
      for (int K = 0; W && I < Active && !Stop; ++K) {
        const auto T0 = TClock::now();
        try {
          Unmatched += !W->Batch(I * 100000 + K);
        } catch (const std::exception &) {
          ++Failed;
        }
        Latencies[I].push_back(Seconds(T0));
      }
      WaitFor(Stop);
      if (W) {
        try {
          Unmatched += !W->Batch(I * 100000 + 99999);
        } catch (const std::exception &) {
          ++Failed;
        }
      }
      ++Finished;
      WaitFor(Release);
      W.reset();
    });
  while (Ready < Clients)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int64_t RssAfter = Rss();
  Go = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(Duration));
  Stop = true;
  while (Finished < Clients)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Release = true;
  for (auto &T : Threads)
    T.join();
  std::vector<double> All;
  for (auto &L : Latencies)
    All.insert(All.end(), L.begin(), L.end());
  std::sort(All.begin(), All.end());
  const auto At = [&](double Q) { return All.empty() ? 0 : All[size_t(Q * (All.size() - 1))]; };
  TLoad R;
  R.Batches = int64_t(All.size());
  R.BatchesPerSecond = All.size() / Duration;
  R.Median = At(0.5);
  R.P99 = At(0.99);
  R.Unmatched = Unmatched;
  R.Failed = Failed;
  R.Connected = Connected;
  R.KiBPerConnection = double(RssAfter - RssBefore) / Clients;
  return R;
}

void PrintLoad(const std::string &Name, const TLoad &L) {
  Figure(("load_batches_per_second_" + Name).c_str(), L.BatchesPerSecond, "batches/s");
  Figure(("load_latency_median_" + Name).c_str(), L.Median * 1e3, "ms");
  Figure(("load_latency_p99_" + Name).c_str(), L.P99 * 1e3, "ms");
}

// Every client connected and every reply was the row asked for.
bool Healthy(const TLoad &L, int Clients) {
  return L.Unmatched == 0 && L.Failed == 0 && L.Connected == Clients;
}

} // namespace

int main() {
  if (testing::TFirebirdServer::ProgramPath().empty()) {
    std::fprintf(stderr, "bench_bridge: the Firebird server package is not installed "
                         "(scripts/install-deps.sh installs it)\n");
    return 1;
  }
  // The server is another program; the services are forked before this
  // process uses the client library or has any thread.
  testing::TFirebirdServer Server;
  testing::TTestLinkServiceOptions Embedded;
  Embedded.Script = Table;
  testing::TLinkServiceProcess Service(Embedded, Fill);
  testing::TTestLinkServiceOptions Shared;
  Shared.Script = Table;
  Shared.Remote = Server.Address(Server.Dir().File("shared.fdb"));
  testing::TLinkServiceProcess SharedA(Shared, Fill);
  Shared.MakeRemote = false;
  testing::TLinkServiceProcess SharedB(Shared);

  TClient C(Service.Port(), Service.DatabaseID());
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

  int Rc = 0;
  const auto Check = [&](const char *Step, const TLoad &L, int Clients) {
    if (Healthy(L, Clients))
      return;
    std::fprintf(stderr,
                 "bench_bridge: %s: %lld of %d connected, %lld replies not matched, %lld "
                 "batches failed\n",
                 Step, (long long)L.Connected, Clients, (long long)L.Unmatched,
                 (long long)L.Failed);
    Rc = 1;
  };

  const int Clients = 200;
  Figure("load_clients", Clients, "clients");
  const TLoad Bridge = Load(BridgeWorkers({&Service}), Clients, Clients, 5.0, {Service.Pid()});
  Check("load through the bridge", Bridge, Clients);
  const TLoad DirectLoad =
      Load([&](int) { return std::make_unique<TDirectWorker>(Direct); }, Clients, Clients, 5.0);
  Check("load through the client library", DirectLoad, Clients);
  PrintLoad("bridge", Bridge);
  PrintLoad("direct", DirectLoad);
  Ratio("load_batches_per_second", Bridge.BatchesPerSecond, DirectLoad.BatchesPerSecond);
  Ratio("load_latency_p99", Bridge.P99, DirectLoad.P99);
  Figure("service_memory_per_connection", Bridge.KiBPerConnection, "KiB");

  const int Many = 1000;
  const TLoad Held = Load(BridgeWorkers({&Service}), Many, Clients, 5.0, {Service.Pid()});
  Check("1,000 connected clients", Held, Many);
  std::printf("load_1000_clients: %lld connected, %d running batches, %lld of %lld replies "
              "matched, %lld failed\n",
              (long long)Held.Connected, Clients,
              (long long)(Held.Batches + Held.Connected - Held.Unmatched - Held.Failed),
              (long long)(Held.Batches + Held.Connected), (long long)Held.Failed);
  Figure("load_1000_batches_per_second", Held.BatchesPerSecond, "batches/s");
  Figure("load_1000_latency_p99", Held.P99 * 1e3, "ms");
  Figure("load_1000_service_memory_per_connection", Held.KiBPerConnection, "KiB");

  const TLoad OneService = Load(BridgeWorkers({&SharedA}), Clients, Clients, 5.0, {SharedA.Pid()});
  Check("one service on the shared database", OneService, Clients);
  const TLoad TwoServices = Load(BridgeWorkers({&SharedA, &SharedB}), Clients, Clients, 5.0,
                                 {SharedA.Pid(), SharedB.Pid()});
  Check("two services on the shared database", TwoServices, Clients);
  Figure("shared_database_one_service_batches_per_second", OneService.BatchesPerSecond,
         "batches/s");
  Figure("shared_database_two_services_batches_per_second", TwoServices.BatchesPerSecond,
         "batches/s");
  Ratio("two_services_over_one", TwoServices.BatchesPerSecond, OneService.BatchesPerSecond);
  return Rc;
}
