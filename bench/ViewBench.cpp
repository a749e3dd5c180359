// An incremental view refresh against the same select through the bridge
// client alone, on one run: 1,000 changed rows of 20,000 selected by
// their modification stamp through a LinkService on loopback (its database
// in the embedded engine), then merged by key into a view's dataset of
// 20,000 rows. Prints "view_diff_refresh_20000: <ms> ms" and "ratio
// view_diff_refresh/bridge_diff_select: <x>" (the merge's share of the
// refresh; the aim is below 1.2).
#include "client/views/BaseViewCtrl.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestBridgeClient.h"
#include "testing/service/TestLinkService.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace zel;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int Rows = 20000;
constexpr int Changed = 1000;
constexpr int Runs = 20;

const char *Table = R"(create table bench_rows (id integer not null primary key,
  name varchar(40), modified_stamp timestamp, is_delete integer);
commit;
set term ^ ;
execute block as
declare i integer = 1;
begin
  while (i <= 20000) do
  begin
    insert into bench_rows values (:i, 'row ' || :i,
      case when mod(:i, 20) = 0 then timestamp '2030-01-01 00:00:00'
           else timestamp '2020-01-01 00:00:00' end, 0);
    i = i + 1;
  end
end^
set term ; ^
commit;
)";

class TBenchView : public client::TOVBaseViewCtrl {
public:
  using TOVBaseViewCtrl::TOVBaseViewCtrl;
  client::TBusEventKind GetChangeEventKind() const override { return client::ekTaskEdited; }
  // The time spent applying replies to the dataset.
  void EndDataUpdate(protocol::TMemData *Result) override {
    const auto T0 = TClock::now();
    TOVBaseViewCtrl::EndDataUpdate(Result);
    MergeSeconds += std::chrono::duration<double>(TClock::now() - T0).count();
  }
  double MergeSeconds = 0;
};

double MeanSeconds(const std::function<void()> &Work) {
  Work(); // warm-up
  const auto T0 = TClock::now();
  for (int I = 0; I < Runs; ++I)
    Work();
  return std::chrono::duration<double>(TClock::now() - T0).count() / Runs;
}

} // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication App(argc, argv);
  testing::TTestLinkServiceOptions O;
  O.Script = Table;
  testing::TTestLinkService Service(O);

  testing::TModuleFixture F;
  F.Module.SetRecalcTaskEnabled(false);
  F.ConnectTo(Service.Port(), Service.DatabaseID());
  client::TBaseSimpleViewCtrlManager Views;
  client::BindViewCtrlManager(F.Module, Views);
  protocol::TMemData Data;
  Data.AddField("ID", protocol::ftInteger);
  Data.AddField("NAME", protocol::ftString, 40);
  Data.AddField("MODIFIED_STAMP", protocol::ftDateTime);
  Data.AddField("IS_DELETE", protocol::ftInteger);
  Data.Open();
  TBenchView View(F.Module, Views, F.UI);
  View.SetName("qBench");
  View.SetMemData(&Data);
  View.SetRefreshLocked(false);
  client::TSQLQueryData &Q = View.SQLQueryData();
  Q.View = "bench_rows";
  Q.ViewSynonim = "T";
  Q.SetUpdateMode(client::ovuAllRecords);
  client::TCommandAction A;
  View.ActionRefreshExecute(A);
  if (Data.RecordCount() != Rows) {
    std::fprintf(stderr, "bench_view: the full load gave %d rows\n", Data.RecordCount());
    return 1;
  }
  // From here every refresh asks for the rows stamped after 2025.
  Q.SetUpdateMode(client::ovuDiff);
  const double Since = 45658; // 2025-01-01
  Q.SetLastModifiedDate(Since);
  View.PrepareQuery();
  const std::string DiffSQL = Q.Text();

  int Merged = 0;
  View.MergeSeconds = 0;
  const double ViewSeconds = MeanSeconds([&] {
    Q.SetLastModifiedDate(Since); // the stamp the refresh reads moves it on
    View.ActionRefreshExecute(A);
    Merged = Data.RecordCount();
  });
  if (Merged != Rows) {
    std::fprintf(stderr, "bench_view: the merge left %d rows\n", Merged);
    return 1;
  }

  testing::TTestBridgeClient Direct(Service.Port(), Service.DatabaseID());
  int Got = 0;
  const double DirectSeconds = MeanSeconds([&] {
    protocol::TFBPacketBuilder &B = Direct.B();
    B.BeginPacket();
    B.GetCurrentCommand()->AddSQL(DiffSQL, nullptr, "Diff");
    B.SendPacket();
    Got = B.GetCurrentResults().ItemByName("Diff")->GetDataSet()->RecordCount();
    B.EndPacket();
  });
  if (Got != Changed) {
    std::fprintf(stderr, "bench_view: the select gave %d rows\n", Got);
    return 1;
  }
  std::printf("view_diff_refresh_%d: %.2f ms\n", Rows, ViewSeconds * 1e3);
  std::printf("view_diff_merge_%d: %.2f ms\n", Rows, View.MergeSeconds / (Runs + 1) * 1e3);
  std::printf("bridge_diff_select_%d: %.2f ms\n", Rows, DirectSeconds * 1e3);
  std::printf("ratio view_diff_refresh/bridge_diff_select: %.3f\n", ViewSeconds / DirectSeconds);
  return 0;
}
