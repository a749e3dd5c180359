// The calendar against a real LinkService on loopback over the full schema:
// its select runs on the server's calendar view, and an event dragged to
// another day and resource changes the task's dates and assignments, read
// back by SQL.
#include "client/connection/Session.h"
#include "client/views/CalendarViewCtrl.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"

#include <QtTest>

#include <cmath>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;

namespace {

// 4 March 2024, 9:00 to 10:00, task 7101 assigned to Ann (100).
const char *Fixture =
    "insert into resources (id, name, email, is_user, is_resource, is_admin, is_delete)\n"
    "  values (100, 'Ann', 'ann@example.org', 1, 1, 0, 0);\n"
    "insert into resources (id, name, email, is_user, is_resource, is_admin, is_delete)\n"
    "  values (101, 'Bob', 'bob@example.org', 1, 1, 0, 0);\n"
    "insert into tasks (id, id_parent, name, task_type, id_owner, begin_date, end_date,\n"
    "  is_have_datetime, is_all_day_task)\n"
    "  values (7101, (select id_root from get_roottask_id), 'Book the hall', 2, 2,\n"
    "  '2024-03-04 09:00:00', '2024-03-04 10:00:00', 1, 0);\n"
    "insert into assignments (id, id_task, id_resource) values (7200, 7101, 100);\n"
    "insert into calendar_events (id, e_type, \"START\", finish, options, caption, id_ressource,\n"
    "  id_task) values (7300, 0, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 2,\n"
    "  'Book the hall', '100', 7101);\n"
    "commit;\n";

} // namespace

class CalendarViewServiceTest : public QObject {
  Q_OBJECT

  // The one column of a select sent through the module, as texts ("" for null).
  static QStringList Column(Tdm_bridge_client &Module, const std::string &SQL) {
    TMemData Result;
    Module.BeginPacket();
    try {
      Module.GetCurrentCommand().AddSQL(SQL, &Result).SetCreateFields(true);
      Module.ExecutePacket();
    } catch (...) {
      Module.EndPacket();
      throw;
    }
    Module.EndPacket();
    QStringList Out;
    const protocol::TField &F = Result.Field(Result.FieldCount() - 1);
    for (Result.First(); !Result.Eof(); Result.Next())
      Out << QString::fromStdString(F.IsNull() ? "" : F.AsString());
    return Out;
  }

private slots:
  void aDraggedEventChangesTheTasksDatesAndAssignments() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    O.Script = Fixture;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture F;
    F.Module.SetRecalcTaskEnabled(false);
    F.ConnectTo(Service.Port(), Service.DatabaseID());
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(F.Module, Views);
    Tdm_prop Hub(F.Props, F.Module, F.UI, Views);
    Hub.SetCurrentUser(2);
    widgets::TSchedulerStorage Storage;
    widgets::TScheduler Scheduler(&Storage);
    Scheduler.resize(900, 600);
    const platform::TDay March4 = platform::DayFromCivil(2024, 3, 4);
    Scheduler.SetActiveView(widgets::TSchedulerViewKind::vkWeek);
    Scheduler.SetGroupingKind(3);
    Scheduler.SetSelectedDays(
        {March4, March4 + 1, March4 + 2, March4 + 3, March4 + 4, March4 + 5, March4 + 6});
    TOVCalendarViewCtrl View(F.Module, Views, F.UI);
    Hub.AttachViewCtrl(View);
    View.SetName("qCalendar");
    View.SetMemData(&F.Module.DataSets.qCalendar.Data());
    View.SetResourceMemData(&F.Module.DataSets.qCalendarResource.Data());
    View.SetResourceOrderMemData(&F.Module.DataSets.CEResourceCheckList.Data());
    View.SetAppProperties(&F.Props);
    View.SetScheduler(&Scheduler);
    View.SetRefreshLocked(false);
    View.SetCurrentUserID(2);
    TCommandAction Refresh;
    View.ActionRefreshExecute(Refresh);
    QVERIFY2(!F.UI.Has("error"), F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    const widgets::TSchedulerEvent *E = Storage.FindEvent(7101);
    QVERIFY(E);
    QCOMPARE(E->ResourceIDs, (std::vector<int64_t>{100}));
    // The user's resources as scheduler groups, the order for the popup.
    QVERIFY(Storage.Resources().size() >= 3);
    QVERIFY(View.ResourceOrder().Count() >= 3);

    // Dragged one day on and over to Bob, as the scheduler's drop does it.
    widgets::TSchedulerEvent Moved = *E;
    Moved.Start += 1;
    Moved.Finish += 1;
    Moved.ResourceIDs = {101};
    Storage.BeginModify();
    Storage.ModifyEvent(Moved);
    Storage.EndModify();
    QTRY_VERIFY_WITH_TIMEOUT(!View.HasPendingChange(), 20000);
    QVERIFY2(!F.UI.Has("error"), F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    QVERIFY(!F.Module.dbc.PacketBuilder().InPacket());

    QCOMPARE(Column(F.Module, "select begin_date from tasks where id = 7101"),
             QStringList{"2024-03-05 09:00:00"});
    QCOMPARE(Column(F.Module, "select end_date from tasks where id = 7101"),
             QStringList{"2024-03-05 10:00:00"});
    QCOMPARE(Column(F.Module, "select id_resource from assignments where id_task = 7101 and "
                              "id_resource <> 1 order by id_resource"),
             QStringList{"101"});
    // The refresh in the same batch shows the server's state.
    const widgets::TSchedulerEvent *After = Storage.FindEvent(7101);
    QVERIFY(After);
    QCOMPARE(std::lround((After->Start - March4) * 24), 33L);
    QCOMPARE(After->ResourceIDs, (std::vector<int64_t>{101}));
    // The change is logged with the start and finish texts.
    QCOMPARE(Column(F.Module, "select count(*) from task_log_s s join task_log l on l.id = "
                              "s.id_task_log where l.id_task = 7101 and s.field_name in "
                              "('begin_date', 'end_date')"),
             QStringList{"2"});
  }
};

QTEST_MAIN(CalendarViewServiceTest)
#include "CalendarViewServiceQtTest.moc"
