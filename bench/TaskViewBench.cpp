// Opening the task views over a large database, against the same select
// through the bridge client alone, on one run: 20,000 tasks in 200 groups
// behind a LinkService on loopback (its database in the embedded engine).
// "tasklist_open_20000" loads every task into the task list grid grouped
// by status and paints it; "tasktree_open_20000" loads groups and tasks
// into the task tree and paints it. Each prints "<name>: <ms> ms" and
// "ratio <name>/bridge_select: <x>" (the aim is below 1.5).
#include "client/views/TaskGridViewCtrl.h"
#include "client/views/TreeViewCtrl.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestBridgeClient.h"
#include "testing/service/TestLinkService.h"
#include "widgets/GridView.h"
#include "widgets/TreeList.h"

#include <QApplication>
#include <QPixmap>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace zel;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int Groups = 200;
constexpr int TasksPerGroup = 100;
constexpr int Tasks = Groups * TasksPerGroup;
constexpr int Runs = 5;
constexpr int32_t Administrator = 2;

// Groups under the root, tasks spread over five statuses. The rows go in
// with the tree trigger off (it computes rights and touches the parents row
// by row, minutes for this many); the closure rows and the
// administrator's rights, which it would make, are then written in bulk.
const char *Data = R"(alter trigger TASKS_AIU_TREE_CNT inactive;
commit;
set term ^ ;
execute block as
declare g integer = 0;
declare t integer;
declare root integer;
declare gid integer;
declare s0 integer; declare s1 integer; declare s2 integer; declare s3 integer;
declare s4 integer;
declare st integer;
begin
  select id_root from get_roottask_id into :root;
  select first 1 skip 0 id from statuses order by id into :s0;
  select first 1 skip 1 id from statuses order by id into :s1;
  select first 1 skip 2 id from statuses order by id into :s2;
  select first 1 skip 3 id from statuses order by id into :s3;
  select first 1 skip 4 id from statuses order by id into :s4;
  while (g < 200) do
  begin
    gid = 3000000 + g;
    insert into tasks (id, id_parent, name, task_type, follow)
      values (:gid, :root, 'Group ' || :g, 1, :g);
    t = 0;
    while (t < 100) do
    begin
      st = decode(mod(:t, 5), 0, :s0, 1, :s1, 2, :s2, 3, :s3, :s4);
      insert into tasks (id, id_parent, name, task_type, id_status, priority, follow)
        values (4000000 + :g * 100 + :t, :gid, 'Task ' || :g || '.' || :t, 2, :st,
                100 + mod(:t, 9) * 100, :t);
      t = t + 1;
    end
    g = g + 1;
  end
end^
set term ; ^
commit;
insert into task_tree_cnt (id_parent, id_slave, distance)
  select id, id, 0 from tasks where id >= 3000000;
insert into task_tree_cnt (id_parent, id_slave, distance)
  select id_parent, id, 1 from tasks where id >= 3000000;
insert into task_tree_cnt (id_parent, id_slave, distance)
  select g.id_parent, t.id, 2 from tasks t join tasks g on g.id = t.id_parent
  where t.id >= 4000000;
insert into task_access_resource (id_task, id_resource, access_type, is_data)
  select t.id, 2, a.n, 1 from tasks t cross join
    (select 1 n from rdb$database union all select 2 from rdb$database union all
     select 3 from rdb$database union all select 4 from rdb$database union all
     select 5 from rdb$database) a
  where t.id >= 3000000;
commit;
alter trigger TASKS_AIU_TREE_CNT active;
commit;
)";

double MeanSeconds(const std::function<void()> &Work) {
  Work(); // warm-up
  const auto T0 = TClock::now();
  for (int I = 0; I < Runs; ++I)
    Work();
  return std::chrono::duration<double>(TClock::now() - T0).count() / Runs;
}

// The same select through a bridge client of its own; its row count.
double DirectSeconds(testing::TTestBridgeClient &Direct, const std::string &SQL, int &Rows) {
  return MeanSeconds([&] {
    protocol::TFBPacketBuilder &B = Direct.B();
    B.BeginPacket();
    B.GetCurrentCommand()->AddSQL(SQL, nullptr, "Direct");
    B.SendPacket();
    Rows = B.GetCurrentResults().ItemByName("Direct")->GetDataSet()->RecordCount();
    B.EndPacket();
  });
}

void Report(const char *Name, double ViewSeconds, double BridgeSeconds) {
  std::printf("%s_%d: %.2f ms\n", Name, Tasks, ViewSeconds * 1e3);
  std::printf("%s_bridge_select_%d: %.2f ms\n", Name, Tasks, BridgeSeconds * 1e3);
  std::printf("ratio %s_%d/bridge_select: %.3f\n", Name, Tasks, ViewSeconds / BridgeSeconds);
}

} // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication App(argc, argv);
  testing::TTestLinkServiceOptions O;
  O.FullSchema = true;
  O.Script = Data;
  testing::TTestLinkService Service(O);

  testing::TModuleFixture F;
  F.Module.SetRecalcTaskEnabled(false);
  F.ConnectTo(Service.Port(), Service.DatabaseID());
  client::TBaseSimpleViewCtrlManager Views;
  client::BindViewCtrlManager(F.Module, Views);
  testing::TTestBridgeClient Direct(Service.Port(), Service.DatabaseID());
  client::TCommandAction A;

  // --- the task list, grouped by status ---
  {
    protocol::TMemData &Data = F.Module.DataSets.qTaskList.Data();
    widgets::TDataSetTableModel Model;
    Model.AddColumn("DISP_PARENT", "Task Group").Tag = client::tgcTaskGroup;
    Model.AddColumn("NAME", "Name");
    const int Status = Model.ColumnCount();
    Model.AddColumn("ID_STATUS", "Status").Tag = client::tgcStatus;
    Model.AddColumn("PRIORITY", "Priority");
    Model.AddColumn("BEGIN_DATE", "Start Date").Tag = client::tgcDate;
    Model.AddColumn("DUE_DATE", "Due Date").Tag = client::tgcDate;
    Model.AddColumn("COMPLETE", "Complete");
    Model.SetDataSet(&Data);
    widgets::TGridDataController Grid(&Model);
    widgets::TGridView View(&Grid);
    View.resize(1200, 800);
    View.show();
    client::TOVTaskGridViewCtrl Ctrl(F.Module, Views, F.UI);
    Ctrl.SetName("qTaskList");
    Ctrl.SetMemData(&Data);
    Ctrl.SetGridView(&View);
    Ctrl.SetRefreshLocked(false);
    Ctrl.SetCurrentUserID(Administrator);
    Grid.SetGroupIndex(Status, 0);
    Grid.FullExpand();
    client::TSQLQueryData &Q = Ctrl.SQLQueryData();
    const double ViewSeconds = MeanSeconds([&] {
      Q.SetUpdateMode(client::ovuAllRecords);
      Ctrl.ActionRefreshExecute(A);
      (void)View.grab();
    });
    if (Data.RecordCount() != Tasks || Grid.RootGroups().empty()) {
      std::fprintf(stderr, "bench_task_view: the task list holds %d rows in %zu groups\n",
                   Data.RecordCount(), Grid.RootGroups().size());
      return 1;
    }
    Q.SetUpdateMode(client::ovuAllRecords);
    Ctrl.PrepareQuery();
    int Rows = 0;
    const double BridgeSeconds = DirectSeconds(Direct, Q.Text(), Rows);
    if (Rows != Tasks) {
      std::fprintf(stderr, "bench_task_view: the list select gave %d rows\n", Rows);
      return 1;
    }
    Report("tasklist_open", ViewSeconds, BridgeSeconds);
  }

  // --- the task tree ---
  {
    protocol::TMemData &Data = F.Module.DataSets.qTaskTree.Data();
    widgets::TDataSetTreeModel Model;
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("DISP_STATUS", "Status");
    Model.AddColumn("PRIORITY", "Priority");
    Model.AddColumn("DUE_DATE", "Due Date");
    Model.AddColumn("COMPLETE", "Complete");
    Model.SetDataSet(&Data);
    widgets::TTreeList Tree(&Model);
    Tree.setObjectName("TaskTreeView");
    Tree.resize(1200, 800);
    Tree.show();
    client::TOVTreeViewCtrl Ctrl(F.Module, Views, F.UI);
    Ctrl.SetName("qTaskTree");
    Ctrl.SetMemData(&Data);
    Ctrl.SetTreeList(&Tree);
    Ctrl.SetRootID(F.Module.GetRootTaskID());
    Ctrl.SetRefreshLocked(false);
    Ctrl.SetCurrentUserID(Administrator);
    client::TSQLQueryData &Q = Ctrl.SQLQueryData();
    const double ViewSeconds = MeanSeconds([&] {
      Q.SetUpdateMode(client::ovuAllRecords);
      Ctrl.ActionRefreshExecute(A);
      (void)Tree.grab();
    });
    const int Items = Tasks + Groups; // and the root
    if (Data.RecordCount() < Items) {
      std::fprintf(stderr, "bench_task_view: the task tree holds %d rows\n", Data.RecordCount());
      return 1;
    }
    Q.SetUpdateMode(client::ovuAllRecords);
    Ctrl.PrepareQuery();
    int Rows = 0;
    const double BridgeSeconds = DirectSeconds(Direct, Q.Text(), Rows);
    if (Rows != Data.RecordCount()) {
      std::fprintf(stderr, "bench_task_view: the tree select gave %d rows\n", Rows);
      return 1;
    }
    Report("tasktree_open", ViewSeconds, BridgeSeconds);
  }
  return 0;
}
