// The bridge against the direct path, on one run, one machine, one database:
// (a) a one-query and a ten-query batch, (b) a 100,000-row select, each
// through the bridge client and a LinkService on loopback, and straight
// through the Firebird library; (c) 200 clients at once running batches for
// a fixed time. Prints "name: value unit" and "ratio name: value" (bridge
// over direct) lines.
//
// The direct path opens the same database file in the embedded engine (the
// engine the service uses too), not a Firebird server over TCP.
#include "dbschema/FBComponents.h"
#include "protocol/BridgeClient.h"
#include "testing/service/TestLinkService.h"
#include "testing/service/TestServiceClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

void Figure(const char *Name, double Value, const char *Unit) {
  std::printf("%s: %.1f %s\n", Name, Value, Unit);
}
void Ratio(const char *Name, double Bridge, double Direct) {
  std::printf("ratio %s: %.2f\n", Name, Bridge / Direct);
}

int64_t RssKiB() {
  std::ifstream In("/proc/self/status");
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
  explicit TClient(testing::TTestLinkService &Service) {
    Client.Host = "127.0.0.1";
    Client.Port = Service.Port();
    Client.Version = BridgeProtocolVersion;
    Client.ReconnectTimes = 0;
    Client.SetActive(true);
    Client.Login(Service.DatabaseID(), true);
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

// The same statements straight through the engine, one transaction a batch.
struct TDirect {
  db::TFBDatabase Database{"BenchDB"};
  db::TFBTransaction Transaction{"BenchTR", &Database};
  explicit TDirect(const testing::TTestLinkService &Service) {
    Database.Connect("", Service.DatabasePath(), testing::TTestLinkService::DatabaseUser,
                     testing::TTestLinkService::DatabasePassword);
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

void Fill(const testing::TTestLinkService &Service) {
  TDirect D(Service);
  D.Transaction.Start();
  db::TFBStatement S("Fill", &D.Database, &D.Transaction);
  S.SetSQL("execute block as declare i integer = 1; begin while (i <= " + std::to_string(Rows) +
           ") do begin insert into bench_items (id, name, val) values (:i, 'item ' || :i, :i * "
           "0.5); i = i + 1; end end");
  S.Execute();
  D.Transaction.Commit();
}

// (c): Clients threads, each its own bridge client, batches for Seconds.
void Load(testing::TTestLinkService &Service, int Clients, double Duration) {
  const int64_t RssBefore = RssKiB();
  std::vector<std::unique_ptr<TClient>> Pool(Clients);
  std::vector<std::vector<double>> Latencies(Clients);
  std::atomic<int> Ready{0};
  std::atomic<bool> Go{false}, Stop{false};
  std::atomic<int64_t> RssConnected{0};
  std::vector<std::thread> Threads;
  for (int I = 0; I < Clients; ++I)
    Threads.emplace_back([&, I] {
      Pool[I] = std::make_unique<TClient>(Service);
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
  const int64_t RssAfter = RssKiB();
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
  // Service and clients share this process: the figure holds both ends.
  Figure("memory_per_connection", double(RssAfter - RssBefore) / Clients,
         "KiB (service and bridge client, one process)");
}

} // namespace

int main() {
  testing::TTestLinkServiceOptions O;
  O.Script = "create table bench_items (id integer not null primary key, name varchar(40), "
             "val double precision);\ncommit;\n";
  testing::TTestLinkService Service(O);
  Fill(Service);
  TClient C(Service);
  TDirect D(Service);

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
  const double All = Mean(3, [&](int) { Got = BridgeSelectAll(C); });
  const double AllDirect = Mean(3, [&](int) { GotDirect = D.SelectAll(); });
  if (Got != Rows || GotDirect != Rows) {
    std::fprintf(stderr, "bench_bridge: the select got %d and %d rows of %d\n", Got, GotDirect, Rows);
    return 1;
  }
  Figure("select_100000_rows_bridge", All * 1e3, "ms");
  Figure("select_100000_rows_direct", AllDirect * 1e3, "ms");
  Ratio("select_100000_rows", All, AllDirect);

  Load(Service, 200, 5.0);
  return 0;
}
