// The notification list and the reminder window against a real
// LinkService: new notifications alert once however often the list
// refreshes, marking read is stored, the panel's filter is stored per user
// (an emptied document as NULL); reminders snoozed come back later, a
// second due reminder does not pop the window again, and closing it
// dismisses the due reminders while one due tomorrow stays active.
#include "client/core/AppPropertiesMng.h"
#include "client/filters/FilterItem.h"
#include "client/filters/gui/FilterValueDialogs.h"
#include "client/tasks/NotifyEventsCtrl.h"
#include "client/tasks/ReminderCtrl.h"
#include "dbschema/DbValue.h"
#include "testing/client/ModuleFixture.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestLinkService.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/PopupEdit.h"

#include <QComboBox>
#include <QRadioButton>
#include <QtTest>

using namespace zel;
using namespace zel::client;

namespace {

const char *const Fixture = R"(
insert into resources (id, name, is_user, is_resource, is_admin, is_delete)
values (30, 'Ann Lee', 1, 1, 0, 0);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7200, (select id_root from get_roottask_id), 'Launch', 1, 2);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7201, 7200, 'Book the hall', 2, 2);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7202, 7200, 'Print the flyers', 2, 2);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7203, 7200, 'Send the invitations', 2, 2);
update or insert into task_access_resource (id_task, id_resource, access_type, is_data)
values (7201, 2, 5, 1) matching (id_task, id_resource, access_type);
update or insert into task_access_resource (id_task, id_resource, access_type, is_data)
values (7202, 2, 5, 1) matching (id_task, id_resource, access_type);
update or insert into task_access_resource (id_task, id_resource, access_type, is_data)
values (7203, 2, 5, 1) matching (id_task, id_resource, access_type);
insert into events (id, name, description, id_task, id_owner)
values (8001, 'Status changed', 'Ann moved it on', 7201, 30);
insert into events (id, name, description, id_task, id_owner)
values (8002, 'Comment added', 'Ann wrote a line', 7202, 30);
insert into events_resources (id, id_event, id_resource) values (8101, 8001, 2);
insert into events_resources (id, id_event, id_resource) values (8102, 8002, 2);
commit;
)";

class TTestNotify : public TOVNotifyEventsCtrl {
public:
  using TOVNotifyEventsCtrl::TOVNotifyEventsCtrl;
  std::vector<int> Alerts;

protected:
  void AlertNewEvents(int Count) override {
    Alerts.push_back(Count);
    TOVNotifyEventsCtrl::AlertNewEvents(Count);
  }
};

class TTestReminder : public TReminderCtrl {
public:
  using TReminderCtrl::TReminderCtrl;
  int Pops = 0;

protected:
  void PopUp() override {
    ++Pops;
    TReminderCtrl::PopUp();
  }
};

} // namespace

class NotifyReminderServiceQtTest : public QObject {
  Q_OBJECT

  std::unique_ptr<zel::testing::TTestLinkService> Service;
  std::unique_ptr<zel::testing::TModuleFixture> Client;

  std::string Scalar(const std::string &SQL) { return Service->Scalar(SQL); }
  void Run(const std::string &Script) {
    try {
      Service->RunScript(Script);
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
  }

private slots:
  void initTestCase() {
    zel::testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    Service = std::make_unique<zel::testing::TTestLinkService>(O);
    Run(Fixture);
    Client = std::make_unique<zel::testing::TModuleFixture>();
    Client->ConnectTo(Service->Port(), Service->DatabaseID());
    Client->Module.SetRecalcTaskEnabled(false);
    Client->Module.Hooks.CurrentUserID = [] { return int64_t(2); };
  }
  void cleanupTestCase() {
    Client.reset();
    Service.reset();
  }

  // The first refresh (at the change of user) counts both rows, the next
  // counts none; marking a row read stores it and drops it from the list.
  void newNotificationsAlertOnceAndMarkingReadIsStored() {
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(Client->Module, Views);
    TOVEventManager Bus;
    protocol::TMemData &Data = Client->Module.DataSets.qNotifyEvents.Data();
    widgets::TDataSetTableModel Model;
    AddNotifyEventsColumns(Model);
    Model.SetDataSet(&Data);
    widgets::TGridDataController Grid(&Model);
    widgets::TGridView GridView(&Grid);
    TTestNotify View(Client->Module, Views, Client->UI, Client->Props);
    View.SetName("qNotifyEvents");
    View.SetMemData(&Data);
    View.SetNotifyGridView(&GridView);
    View.SetRefreshLocked(false);
    View.Listener().SetManager(&Bus);
    View.SetCurrentUserID(2);
    QCOMPARE(View.Alerts, std::vector<int>{2});
    QCOMPARE(Data.RecordCount(), 2);
    QCOMPARE(Scalar("select count(*) from events_resources where id_resource=2 and is_new=1"),
             std::string("0"));
    TCommandAction Refresh;
    View.ActionRefreshExecute(Refresh);
    QCOMPARE(View.Alerts, std::vector<int>{2});
    QCOMPARE(Data.RecordCount(), 2);

    Grid.SetFocusedRecord(Model.RowOfKey(8101));
    View.MarkAsRead();
    QCOMPARE(Scalar("select is_reading from events_resources where id=8101"), std::string("1"));
    QCOMPARE(Scalar("select is_reading from events_resources where id=8102"), std::string("0"));
    QCOMPARE(Data.RecordCount(), 1);

    // A new notification after that alerts once more, for itself alone.
    Run("insert into events (id, name, description, id_task, id_owner) values (8003, "
        "'Renamed', 'Ann renamed it', 7203, 30);\n"
        "insert into events_resources (id, id_event, id_resource) values (8103, 8003, 2);\n"
        "commit;\n");
    View.ActionRefreshExecute(Refresh);
    View.ActionRefreshExecute(Refresh);
    QCOMPARE(View.Alerts, (std::vector<int>{2, 1}));
  }

  // The filter goes to filters_iu_2 under view code 1001 and the user's
  // name; an emptied document is stored as NULL, and one read back as
  // NULL gives the defaults. The date popup offers eight periods.
  void theFilterIsStoredPerUser() {
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(Client->Module, Views);
    TOVEventManager Bus;
    protocol::TMemData &Data = Client->Module.DataSets.qNotifyEvents.Data();
    widgets::TDataSetTableModel Model;
    AddNotifyEventsColumns(Model);
    Model.SetDataSet(&Data);
    widgets::TGridDataController Grid(&Model);
    widgets::TGridView GridView(&Grid);
    widgets::TPopupEdit DateEdit;
    auto View = std::make_unique<TTestNotify>(Client->Module, Views, Client->UI, Client->Props);
    View->SetName("qNotifyEvents");
    View->SetMemData(&Data);
    View->SetNotifyGridView(&GridView);
    View->SetDateFilterEdit(&DateEdit);
    View->SetRefreshLocked(false);
    View->Listener().SetManager(&Bus);
    View->SetCurrentUserID(2);

    DateEdit.Popup();
    auto *Form = qobject_cast<TFrmEditDateFilter *>(View->DatePopup().PopupEditForm());
    QVERIFY(Form);
    QCOMPARE(Form->eRelative->count(), 8);
    Form->rRelative->setChecked(true);
    Form->eRelative->setCurrentIndex(Form->eRelative->findText("Today"));
    Form->ActionOk->trigger();
    const std::string Where = " from filters where id_resource=2 and view_code=1001";
    QCOMPARE(Scalar("select count(*)" + Where), std::string("1"));
    QCOMPARE(Scalar("select name" + Where), std::string("NotifyFilters_2"));
    QVERIFY(Scalar("select data" + Where).find("OVFILTER") != std::string::npos);

    // Another start of the panel reads the stored choice back (the grid
    // stays with the first one).
    Model.SetDataSet(nullptr);
    View = std::make_unique<TTestNotify>(Client->Module, Views, Client->UI, Client->Props);
    View->SetMemData(&Data);
    View->SetRefreshLocked(false);
    View->Listener().SetManager(&Bus);
    View->SetCurrentUserID(2);
    auto *Date = dynamic_cast<TOVFilterCondition_Date *>(
        View->FilterManager().GetCurrentItem()->FindCondition("DateCreated"));
    QVERIFY(Date);
    QCOMPARE(int(Date->GetDateRangeKind()), int(drkToday));

    View->FilterManager().OnSaveStream(View->FilterManager(), "");
    QCOMPARE(Scalar("select data" + Where), std::string("<null>"));
    QCOMPARE(Scalar("select count(*)" + Where), std::string("1"));
    View = std::make_unique<TTestNotify>(Client->Module, Views, Client->UI, Client->Props);
    View->SetMemData(&Data);
    View->Listener().SetManager(&Bus);
    View->SetCurrentUserID(2);
    Date = dynamic_cast<TOVFilterCondition_Date *>(
        View->FilterManager().GetCurrentItem()->FindCondition("DateCreated"));
    QVERIFY(Date);
    QCOMPARE(int(Date->GetDateRangeKind()), int(drkThisWeek));
  }

  void remindersSnoozeComeBackAndCloseLeavesLaterOnesActive() {
    Run("insert into task_reminder_resource (id, id_task, id_resource, reminder_time, is_active) "
        "values (8201, 7201, 2, dateadd(-1 hour to current_timestamp), 1);\n"
        "insert into task_reminder_resource (id, id_task, id_resource, reminder_time, is_active) "
        "values (8202, 7202, 2, dateadd(-2 hour to current_timestamp), 1);\n"
        "insert into task_reminder_resource (id, id_task, id_resource, reminder_time, is_active) "
        "values (8203, 7203, 2, dateadd(1 day to current_timestamp), 1);\n"
        "commit;\n");
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(Client->Module, Views);
    TOVEventManager Bus;
    protocol::TMemData &Data = Client->Module.DataSets.qReminder.Data();
    TTestReminder View(Client->Module, Views, Client->UI, Client->Props);
    TFrmReminder &W = View.Form();
    W.Model->SetDataSet(&Data);
    View.SetName("qReminder");
    View.SetMemData(&Data);
    View.Listener().SetManager(&Bus);
    View.SetCurrentUserID(2);
    View.SetRefreshLocked(false);
    View.SetCheckEnabled(true);
    View.CheckReminders(true);
    QVERIFY(W.isVisible());
    QCOMPARE(View.Pops, 1);
    QCOMPARE(W.Grid->rowCount(), 2);
    // The buttons follow once the reply is read.
    QTRY_VERIFY(W.bDismissAll->isEnabled());
    QVERIFY(W.bDismiss->isEnabled() && W.bSnooze->isEnabled() && W.bOpenTask->isEnabled());
    zel::testing::GrabToPng(W, "ReminderService");

    // Snoozed for five minutes: both leave the list, the window hides.
    W.Grid->SetFocusedRecord(W.Model->RowOfKey(7201));
    W.Grid->SetSelected(W.Model->RowOfKey(7201), true);
    W.Grid->SetSelected(W.Model->RowOfKey(7202), true);
    View.Snooze();
    QCOMPARE(Scalar("select count(*) from task_reminder_resource where id in (8201, 8202) and "
                    "reminder_time > current_timestamp and is_active=1"),
             std::string("2"));
    QVERIFY(!W.isVisible());

    // Due again one after the other: one pop-up, not a second one.
    Run("update task_reminder_resource set reminder_time = dateadd(-1 minute to "
        "current_timestamp) where id=8201;\ncommit;\n");
    View.CheckReminders(true);
    QCOMPARE(View.Pops, 2);
    Run("update task_reminder_resource set reminder_time = dateadd(-1 minute to "
        "current_timestamp) where id=8202;\ncommit;\n");
    View.CheckReminders(true);
    QCOMPARE(W.Grid->rowCount(), 2);
    QCOMPARE(View.Pops, 2);

    // The close box: the due ones are dismissed, tomorrow's stays.
    W.close();
    QCOMPARE(Scalar("select is_active from task_reminder_resource where id=8201"),
             std::string("0"));
    QCOMPARE(Scalar("select is_active from task_reminder_resource where id=8202"),
             std::string("0"));
    QCOMPARE(Scalar("select is_active from task_reminder_resource where id=8203"),
             std::string("1"));
    QVERIFY(!W.isVisible());
  }
};

QTEST_MAIN(NotifyReminderServiceQtTest)
#include "NotifyReminderServiceQtTest.moc"
