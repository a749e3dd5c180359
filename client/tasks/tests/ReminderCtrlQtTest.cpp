// The reminder window over the recording fake: the check and the select of
// due reminders; the window pops up once when reminders come and hides
// when none are left; snooze, dismiss and the close box (due reminders
// only); the labels follow the selection; the task commands; a picture.
#include "client/core/AppPropertiesMng.h"
#include "client/tasks/ReminderCtrl.h"
#include "client/ui/DurationEdit.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using Strings = std::vector<std::string>;

class TTestReminder : public zel::testing::TConnectedViewCtrl<TReminderCtrl> {
public:
  using TConnectedViewCtrl::TConnectedViewCtrl;
  int Pops = 0;

protected:
  void PopUp() override {
    ++Pops;
    TConnectedViewCtrl::PopUp();
  }
};

class TFakeEditor : public TOVTaskEditor {
public:
  TFakeEditor(std::vector<std::pair<int, int32_t>> &Log, int Type) : FLog(Log), FType(Type) {}
  void SetEventManager(TOVEventManager *) override {}
  void SetBridgeClient(Tdm_bridge_client *) override {}
  void LoadRecord(int32_t ID) override { FLog.emplace_back(FType, ID); }
  void LoadAsCopy(int32_t) override {}
  int32_t RecordID() const override { return 0; }
  bool ExecModal() override { return false; }

private:
  std::vector<std::pair<int, int32_t>> &FLog;
  int FType;
};

struct TDue {
  int64_t Task;
  const char *Name, *Message;
};
const std::vector<TDue> Two{{501, "Book the hall", "Call before noon"},
                            {502, "Print the flyers", "Two hundred copies"}};

void Fill(TMemData &D, const std::vector<TDue> &Rows) {
  if (!D.Active()) {
    for (const char *Name : {"ID", "ID_TASK", "ID_RESOURCE"})
      D.AddField(Name, protocol::ftLargeint);
    D.AddField("IS_ACTIVE", protocol::ftSmallint);
    D.AddField("TASK_TYPE", protocol::ftSmallint);
    D.AddField("PRIORITY", protocol::ftSmallint);
    for (const char *Name : {"REMINDER_TIME", "BEGIN_DATE", "END_DATE", "DUE_DATE"})
      D.AddField(Name, protocol::ftDateTime);
    for (const char *Name : {"DISP_TASK", "DISP_RESOURCE", "REMINDER_MSG", "path"})
      D.AddField(Name, protocol::ftString, 200);
    D.Open();
  }
  int64_t N = 0;
  for (const TDue &R : Rows) {
    D.Append();
    D.FieldByName("ID").SetAsLargeInt(900 + ++N);
    D.FieldByName("ID_TASK").SetAsLargeInt(R.Task);
    D.FieldByName("ID_RESOURCE").SetAsLargeInt(7);
    D.FieldByName("IS_ACTIVE").SetAsInteger(1);
    D.FieldByName("TASK_TYPE").SetAsInteger(2);
    D.FieldByName("PRIORITY").SetAsInteger(500);
    D.FieldByName("REMINDER_TIME").SetAsDateTime(46100.375);
    D.FieldByName("DUE_DATE").SetAsDateTime(46101);
    D.FieldByName("DISP_TASK").SetAsString(R.Name);
    D.FieldByName("REMINDER_MSG").SetAsString(R.Message);
    D.Post();
  }
}

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TMemData Data;
  TTestReminder View{C.Module, Views, C.UI, C.Props};
  TFrmReminder &W = View.Form();
  std::vector<std::pair<int, int32_t>> Opened;
  std::vector<std::pair<int, int32_t>> Posted;
  TOVEventListener Others;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    Fill(Data, {});
    W.Model->SetDataSet(&Data);
    View.SetName("qReminder");
    View.SetMemData(&Data);
    View.Listener().SetManager(&Bus);
    View.SetTaskEditorFactory([this](int Type, TOVBaseViewCtrl &) {
      return std::make_unique<TFakeEditor>(Opened, Type);
    });
    Others.SetManager(&Bus);
    for (TBusEventKind K : {ekLocateTask, ekTaskBeforeEdit})
      Others.RegisterHandler(
          K, [this](TBusEventKind Kind, const TOVEventData &D, const std::string &) {
            Posted.emplace_back(int(Kind), RecordIdOf(D).value_or(0));
          });
    View.SetCurrentUserID(7);
    View.SetRefreshLocked(false);
    View.SetCheckEnabled(true);
    C.Batches.clear();
  }
  void Check(const std::vector<TDue> &Rows) {
    C.Script(View.FullRefreshName(), [Rows](TMemData &D) {
      D.Close();
      Fill(D, Rows);
    });
    View.CheckReminders(true);
  }
  void SelectBoth() {
    W.Grid->SetFocusedRecord(W.Model->RowOfKey(501));
    W.Grid->SetSelected(W.Model->RowOfKey(501), true);
    W.Grid->SetSelected(W.Model->RowOfKey(502), true);
    View.FocusedRecordChanged();
  }
};

} // namespace

class ReminderCtrlQtTest : public QObject {
  Q_OBJECT
private slots:
  void theSnoozeLengthIsWrittenInDays_data() {
    QTest::addColumn<int>("Minutes");
    QTest::addColumn<QString>("Text");
    QTest::newRow("5 minutes") << 5 << "0.00347222222222222";
    QTest::newRow("an hour and a half") << 90 << "0.0625";
    QTest::newRow("a day") << 1440 << "1";
    QTest::newRow("a week") << 10080 << "7";
  }
  void theSnoozeLengthIsWrittenInDays() {
    QFETCH(int, Minutes);
    QFETCH(QString, Text);
    QCOMPARE(QString::fromStdString(SnoozeDaysText(Minutes)), Text);
  }

  // Nothing is asked while the check is off; the select holds the user's
  // due, active reminders.
  void theCheckSelectsTheUsersDueReminders() {
    TFixture F;
    F.View.SetCheckEnabled(false);
    F.View.CheckReminders(true);
    QVERIFY(F.C.Batches.empty());
    F.View.SetCheckEnabled(true);
    F.Check({});
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const std::string &SQL = F.C.Batches[0].back().SQL;
    for (const char *Part :
         {"from MV_TASK_REMINDER_RESOURCE", "MV_TASK_REMINDER_RESOURCE.id_resource = 7",
          "is_active = 1", "reminder_time<='now'",
          "TAR_5.id_task = MV_TASK_REMINDER_RESOURCE.id_task"})
      QVERIFY2(SQL.find(Part) != std::string::npos, SQL.c_str());
    QVERIFY(!F.W.isVisible());
  }

  // The window pops up when reminders come, not again while it shows, and
  // hides when the last one is gone.
  void theWindowPopsUpOnceAndHidesWhenEmpty() {
    TFixture F;
    F.Check({Two[0]});
    QVERIFY(F.W.isVisible());
    QCOMPARE(F.View.Pops, 1);
    QVERIFY(F.W.GridView->PreviewVisible());
    F.Check(Two);
    QCOMPARE(F.View.Pops, 1);
    QCOMPARE(F.W.Grid->rowCount(), 2);
    F.Check({});
    QVERIFY(!F.W.isVisible());
    F.Check({Two[1]});
    QCOMPARE(F.View.Pops, 2);
  }

  void snoozingTwoRowsSendsOneUpdateWithTwoLists() {
    TFixture F;
    F.Check(Two);
    F.SelectBoth();
    F.C.Batches.clear();
    F.W.bSnooze->click();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const zel::testing::TRecordedQuery &Q = F.C.Batches[0][0];
    QCOMPARE(Q.SQL, std::string("update TASK_REMINDER_RESOURCE set reminder_time = "
                                "current_timestamp+0.00347222222222222 where id_task=:id_task and "
                                "id_resource=7"));
    Strings Lists{Q.ParamText(0), Q.ParamText(1)};
    std::sort(Lists.begin(), Lists.end());
    QCOMPARE(Lists, (Strings{"id_task=501", "id_task=502"}));
    QCOMPARE(F.C.Batches[0].back().Name, F.View.FullRefreshName());

    // A length of 0 disables it; nothing goes out.
    F.W.eSnoozeValue->SetMinutes(0);
    F.W.UpdateActions();
    QVERIFY(!F.W.bSnooze->isEnabled());
    F.C.Batches.clear();
    F.View.Snooze();
    QVERIFY(F.C.Batches.empty());
  }

  // Dismiss: the selected tasks; Dismiss All and the close box: every due
  // reminder of the user, never one that is not due yet.
  void dismissingTouchesOnlyDueReminders() {
    TFixture F;
    F.Check(Two);
    F.SelectBoth();
    F.C.Batches.clear();
    F.W.bDismiss->click();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].SQL, std::string("update TASK_REMINDER_RESOURCE set is_active=0 "
                                                "where id_task=:id_task and id_resource=7"));
    QCOMPARE(F.C.Batches[0][0].Params.size(), size_t(2));

    const std::string All = "update TASK_REMINDER_RESOURCE set is_active=0 where id_resource=7 "
                            "and is_active=1 and reminder_time<='now'";
    F.C.Batches.clear();
    F.W.bDismissAll->click();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].SQL, All);

    F.Check(Two);
    QVERIFY(F.W.isVisible());
    F.C.Batches.clear();
    F.Check({});
    F.Check(Two);
    F.C.Batches.clear();
    F.C.Script(F.View.FullRefreshName(), [](TMemData &D) {
      D.Close();
      Fill(D, {});
    });
    F.W.close();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].SQL, All);
    QVERIFY(!F.W.isVisible());
  }

  void theLabelsFollowTheSelection() {
    TFixture F;
    F.Check(Two);
    F.W.Grid->ClearSelection();
    F.W.Grid->SetFocusedRecord(F.W.Model->RowOfKey(502));
    F.View.FocusedRecordChanged();
    QCOMPARE(F.W.lTaskName->text(), QStringLiteral("Print the flyers"));
    QVERIFY(F.W.lTaskName->font().bold());
    QVERIFY(!F.W.imgTask->isHidden());
    QVERIFY(F.W.bOpenTask->isEnabled());
    QCOMPARE(F.W.lDescription->text(), QStringLiteral("Two hundred copies"));
    zel::testing::GrabToPng(F.W, "ReminderOne");

    F.SelectBoth();
    QCOMPARE(F.W.lTaskName->text(), QStringLiteral("2 reminders are selected"));
    QVERIFY(!F.W.lTaskName->font().bold());
    QVERIFY(F.W.imgTask->isHidden());
    QVERIFY(!F.W.bOpenTask->isEnabled());
    zel::testing::GrabToPng(F.W, "ReminderTwo");
  }

  // "Open Task" opens the task editor after the before-edit step; "Find
  // task" posts the task to the task views.
  void theTaskCommandsOpenAndFindTheTask() {
    TFixture F;
    F.Check(Two);
    F.W.Grid->ClearSelection();
    F.W.Grid->SetFocusedRecord(F.W.Model->RowOfKey(502));
    F.View.FocusedRecordChanged();
    F.W.bOpenTask->click();
    QCOMPARE(F.Opened, (std::vector<std::pair<int, int32_t>>{{2, 502}}));
    F.W.bFindTask->click();
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{int(ekTaskBeforeEdit), 502},
                                                             {int(ekLocateTask), 502}}));
  }

  // Task changes reload the list only while the window shows.
  void taskChangesRefreshOnlyAVisibleWindow() {
    TFixture F;
    auto Edited = [&F] {
      F.C.Batches.clear();
      F.C.Module.BeginPacket();
      {
        TOVEventBracket B(F.Bus);
        F.Bus.PostEvent(ekTaskEdited, int32_t(501));
      }
      F.C.Module.ExecutePacket();
      F.C.Module.EndPacket();
      return !F.C.Batches.empty() && !F.C.Batches[0].empty();
    };
    QVERIFY(!Edited());
    F.Check(Two);
    QVERIFY(F.W.isVisible());
    QVERIFY(Edited());
  }
};

QTEST_MAIN(ReminderCtrlQtTest)
#include "ReminderCtrlQtTest.moc"
