// Opening the calendar's month view over 5,000 dated tasks against the
// same select through the bridge client alone, on one run: the calendar's
// full refresh through a LinkService on loopback (the full schema in the
// embedded engine), its storage reading the events and the month laid out.
// Prints "calendar_open_5000: <ms> ms" and "ratio
// calendar_open/bridge_select: <x>" (the aim is below 1.5).
#include "client/views/CalendarViewCtrl.h"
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

constexpr int Tasks = 5000;
constexpr int Runs = 10;

// Tasks 100001 on, an hour each, spread over March 2024, unassigned.
const char *Script = R"(set term ^ ;
execute block as
declare i integer = 1;
declare s timestamp;
declare root bigint;
begin
  select id_root from get_roottask_id into :root;
  while (i <= 5000) do
  begin
    s = timestamp '2024-03-01 08:00:00' + mod(:i, 31) + mod(:i, 10) / 24.0;
    insert into tasks (id, id_parent, name, task_type, id_owner, begin_date, end_date,
      is_have_datetime, is_all_day_task)
      values (100000 + :i, :root, 'Task ' || :i, 2, 2, :s, :s + 1 / 24.0, 1, 0);
    insert into calendar_events (id, e_type, "START", finish, options, caption, id_ressource,
      id_task) values (200000 + :i, 0, :s, :s + 1 / 24.0, 2, 'Task ' || :i, '1', 100000 + :i);
    i = i + 1;
  end
end^
set term ; ^
commit;
)";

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
  O.FullSchema = true;
  O.Script = Script;
  testing::TTestLinkService Service(O);

  testing::TModuleFixture F;
  F.Module.SetRecalcTaskEnabled(false);
  F.ConnectTo(Service.Port(), Service.DatabaseID());
  client::TBaseSimpleViewCtrlManager Views;
  client::BindViewCtrlManager(F.Module, Views);
  widgets::TSchedulerStorage Storage;
  widgets::TScheduler Scheduler(&Storage);
  Scheduler.resize(1200, 800);
  Scheduler.SetGroupingKind(3);
  std::vector<platform::TDay> March;
  for (int D = 1; D <= 31; ++D)
    March.push_back(platform::DayFromCivil(2024, 3, D));
  Scheduler.SetActiveView(widgets::TSchedulerViewKind::vkMonth);
  Scheduler.SetSelectedDays(March);
  client::TOVCalendarViewCtrl View(F.Module, Views, F.UI);
  View.SetName("qCalendar");
  protocol::TMemData &Data = F.Module.DataSets.qCalendar.Data();
  View.SetMemData(&Data);
  View.SetResourceMemData(&F.Module.DataSets.qCalendarResource.Data());
  View.SetScheduler(&Scheduler);
  View.SetRefreshLocked(false);
  View.SetCurrentUserID(2);
  client::TSQLQueryData &Q = View.SQLQueryData();
  client::TCommandAction A;
  size_t Shown = 0;
  const double ViewSeconds = MeanSeconds([&] {
    Q.SetUpdateMode(client::ovuAllRecords);
    View.ActionRefreshExecute(A);
    Shown = Scheduler.Layout().Events().size();
  });
  if (Data.RecordCount() != Tasks || Storage.Events().size() != size_t(Tasks) || Shown == 0) {
    std::fprintf(stderr, "bench_calendar: %d rows, %zu events, %zu shown\n", Data.RecordCount(),
                 Storage.Events().size(), Shown);
    return 1;
  }
  View.PrepareQuery();
  const std::string SQL = Q.Text();

  testing::TTestBridgeClient Direct(Service.Port(), Service.DatabaseID());
  int Got = 0;
  const double DirectSeconds = MeanSeconds([&] {
    protocol::TFBPacketBuilder &B = Direct.B();
    B.BeginPacket();
    B.GetCurrentCommand()->AddSQL(SQL, nullptr, "Select");
    B.SendPacket();
    Got = B.GetCurrentResults().ItemByName("Select")->GetDataSet()->RecordCount();
    B.EndPacket();
  });
  if (Got != Tasks) {
    std::fprintf(stderr, "bench_calendar: the select gave %d rows\n", Got);
    return 1;
  }
  std::printf("calendar_open_%d: %.2f ms\n", Tasks, ViewSeconds * 1e3);
  std::printf("bridge_select_%d: %.2f ms\n", Tasks, DirectSeconds * 1e3);
  std::printf("ratio calendar_open/bridge_select: %.3f\n", ViewSeconds / DirectSeconds);
  return 0;
}
