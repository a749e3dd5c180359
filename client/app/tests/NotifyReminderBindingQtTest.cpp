// The notification list and the reminder window in the running client,
// against a real LinkService: after the login the panel shows the new
// notification of another user and its commands are bound; the due
// reminder pops its window up; the check of a new notification, as the
// server's periodic query runs it, brings it into the list.
#include "client/app/OvdeskProgram.h"
#include "client/app/tests/RunningClient.h"
#include "client/tasks/NotifyEventsCtrl.h"
#include "client/tasks/ReminderCtrl.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QDockWidget>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using namespace zel::client::apptests;

namespace {

const char *const Fixture = R"(
insert into resources (id, name, is_user, is_resource, is_admin, is_delete)
values (30, 'Ann Lee', 1, 1, 0, 0);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7301, (select id_root from get_roottask_id), 'Book the hall', 2, 2);
update or insert into task_access_resource (id_task, id_resource, access_type, is_data)
values (7301, 2, 5, 1) matching (id_task, id_resource, access_type);
insert into events (id, name, description, id_task, id_owner)
values (8301, 'Status changed', 'Ann moved it on', 7301, 30);
insert into events_resources (id, id_event, id_resource) values (8401, 8301, 2);
insert into task_reminder_resource (id, id_task, id_resource, reminder_time, is_active)
values (8501, 7301, 2, dateadd(-1 hour to current_timestamp), 1);
commit;
)";

QStringList Texts(const widgets::TGridView &G) {
  QStringList Out;
  const QAbstractItemModel &M = *G.Controller();
  for (int R = 0; R < M.rowCount(); ++R)
    for (int C = 0; C < M.columnCount(); ++C)
      Out << M.data(M.index(R, C)).toString();
  return Out;
}

TFrmReminder *ReminderWindow() {
  for (QWidget *W : QApplication::topLevelWidgets())
    if (auto *R = qobject_cast<TFrmReminder *>(W))
      return R;
  return nullptr;
}

} // namespace

class NotifyReminderBindingQtTest : public QObject {
  Q_OBJECT

private slots:
  void theListAndTheReminderWindowWorkInTheClient() {
    testing::TTestLinkService Service(FullSchema());
    PrepareDatabase(Service, "Alerts");
    Service.RunScript(Fixture);
    testing::TTempDir UserDir, Runtime;
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Runtime.Path()));
    TOvdeskProgram P({"ovdesk", "--user-dir", UserDir.Path(), "/host=127.0.0.1",
                      "/port=" + std::to_string(Service.Port()), "/dbname=Alerts"},
                     nullptr);
    LogInAsAdministrator();
    QCOMPARE(P.Start(), TOvdeskProgram::stRunning);
    TFrmMain &W = *P.Window();

    // The first batch found the new notification: the panel shows it.
    auto *Grid = W.findChild<widgets::TGridView *>("GridNotifyEventsTableView");
    QVERIFY(Grid);
    QTRY_VERIFY2(Texts(*Grid).contains("Status changed"), qPrintable(Texts(*Grid).join(", ")));
    QVERIFY(W.dpNotifyEvents->isVisible());
    Grid->Controller()->SetFocusedRecord(0);
    W.UpdateActions();
    for (const char *Name : {"ActionNotifications_MarkAsRead", "ActionNotifications_EditTask",
                             "ActionNotifications_CheckNow", "ActionNotifyEvents_FilterPanel"})
      QVERIFY2(W.Action(Name)->isEnabled(), Name);
    QVERIFY(!testing::GrabToPng(W, "NotifyBinding_main").isEmpty());

    // The due reminder popped its window up.
    QTRY_VERIFY(ReminderWindow() && ReminderWindow()->isVisible());
    TFrmReminder &R = *ReminderWindow();
    QTRY_COMPARE(R.Grid->rowCount(), 1);
    QVERIFY(!testing::GrabToPng(R, "NotifyBinding_reminder").isEmpty());

    // Marked read through the window's action, stored.
    W.Action("ActionNotifications_MarkAsRead")->trigger();
    QTRY_VERIFY(Texts(*Grid).isEmpty());

    // A new one, as the periodic check reports it.
    Service.RunScript("insert into events (id, name, description, id_task, id_owner) values "
                      "(8302, 'Renamed', 'Ann renamed it', 7301, 30);\n"
                      "insert into events_resources (id, id_event, id_resource) values (8402, "
                      "8302, 2);\ncommit;\n");
    QVERIFY(P.Module().Hooks.NotificationCheck);
    P.Module().BeginPacket();
    P.Module().Hooks.NotificationCheck();
    P.Module().ExecutePacket();
    P.Module().EndPacket();
    QTRY_VERIFY2(Texts(*Grid).contains("Renamed"), qPrintable(Texts(*Grid).join(", ")));
  }
};

QTEST_MAIN(NotifyReminderBindingQtTest)
#include "NotifyReminderBindingQtTest.moc"
