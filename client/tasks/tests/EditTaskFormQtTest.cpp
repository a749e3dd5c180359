// The task editor's form over the recording fake: a new task's name and Ok
// send the save batch; each validation failure shows its message on its
// page and sends nothing; Enter in the note makes a line instead of
// pressing Ok; Esc cancels; the recurrence button's result reaches the
// values and the text; a task group hides the task-only pages.
#include "client/core/EventListener.h"
#include "client/filters/CustomField.h"
#include "client/filters/gui/CFValueEditors.h"
#include "client/tasks/EditTaskForm.h"
#include "client/ui/SmallControls.h"
#include "client/views/NotifyLogCtrl.h"
#include "client/views/PopupTreeCtrl.h"
#include "protocol/MemData.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/TableCheckController.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <tuple>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;

namespace {

constexpr int64_t UserID = 7;

class TTestTaskForm : public TFrmEditTask {
  Q_OBJECT
public:
  QStringList Shown;

protected:
  bool BridgeConnected() const override { return BridgeClient != nullptr; }
  void ShowValidationMessage(const QString &M) override { Shown << M; }
  void ShowError(const QString &M) override { Shown << M; }
};

// Workflow 1: "Open" 0..99 and "Done" 100..100, both chosen by percent;
// workflow 2: "Idea", unrelated to it.
void FillStatuses(Tdm_bridge_client &M) {
  protocol::TMemData &G = M.DataSets.qStatusGroups.Data();
  protocol::TMemData &W = M.DataSets.qWorkflow.Data();
  G.Close();
  G.ClearFields();
  G.AddField("id", protocol::ftInteger);
  G.AddField("name", protocol::ftString, 40);
  G.AddField("follow", protocol::ftInteger);
  G.AddField("is_active", protocol::ftInteger);
  G.Open();
  for (int Id : {1, 2}) {
    G.Append();
    G.FieldByName("id").SetAsInteger(Id);
    G.FieldByName("name").SetAsString(Id == 1 ? "Work" : "Ideas");
    G.FieldByName("follow").SetAsInteger(Id);
    G.FieldByName("is_active").SetAsInteger(1);
    G.Post();
  }
  W.Close();
  W.ClearFields();
  for (const char *F : {"id", "complete_min", "complete_max", "follow", "color", "is_active",
                        "is_complete_related", "is_draft_mode", "val", "id_status_group"})
    W.AddField(F, protocol::ftInteger);
  W.AddField("name", protocol::ftString, 40);
  W.AddField("bitmap", protocol::ftBlob);
  W.Open();
  struct TRow {
    int Id, Min, Max, Related, Group;
    const char *Name;
  };
  int Follow = 0;
  for (const TRow &R : {TRow{10, 0, 99, 1, 1, "Open"}, TRow{11, 100, 100, 1, 1, "Done"},
                        TRow{20, 0, 100, 0, 2, "Idea"}}) {
    W.Append();
    W.FieldByName("id").SetAsInteger(R.Id);
    W.FieldByName("name").SetAsString(R.Name);
    W.FieldByName("complete_min").SetAsInteger(R.Min);
    W.FieldByName("complete_max").SetAsInteger(R.Max);
    W.FieldByName("follow").SetAsInteger(Follow++);
    W.FieldByName("color").SetAsInteger(0);
    W.FieldByName("is_active").SetAsInteger(1);
    W.FieldByName("is_complete_related").SetAsInteger(R.Related);
    W.FieldByName("is_draft_mode").SetAsInteger(0);
    W.FieldByName("val").SetAsInteger(0);
    W.FieldByName("id_status_group").SetAsInteger(R.Group);
    W.FieldByName("bitmap").SetAsString(std::string());
    W.Post();
  }
}

// The dialog's resources: Ann (2, a resource), Bob (3, a resource), Cid (4,
// a watcher only).
void ScriptResources(TRecordingConnection &C) {
  C.Script("TaskResourceData", [](protocol::TMemData &D) {
    D.AddField("id", protocol::ftInteger);
    D.AddField("name", protocol::ftString, 40);
    for (const char *F : {"id_reminder", "id_watch", "id_assigne", "is_resource"})
      D.AddField(F, protocol::ftInteger);
    D.Open();
    struct TRow {
      int Id;
      const char *Name;
      int IsResource;
    };
    for (const TRow &R : {TRow{2, "Ann", 1}, TRow{3, "Bob", 1}, TRow{4, "Cid", 0}}) {
      D.Append();
      D.FieldByName("id").SetAsInteger(R.Id);
      D.FieldByName("name").SetAsString(R.Name);
      D.FieldByName("is_resource").SetAsInteger(R.IsResource);
      D.Post();
    }
  });
  // The parent assigns Bob by default.
  C.Script("DEF_ASSIGNMENTS",
           TRecordingConnection::Row({{"id", int64_t(3)}, {"name", std::string("Bob")}}));
  C.Script("DEF_WORKFLOW", TRecordingConnection::Row({{"id_status_group", int64_t(1)}}));
}

class TTestFolderForm : public TFrmEditFolder {
  Q_OBJECT
public:
  QStringList Shown;

protected:
  bool BridgeConnected() const override { return BridgeClient != nullptr; }
  void ShowValidationMessage(const QString &M) override { Shown << M; }
  void ShowError(const QString &M) override { Shown << M; }
};

struct TFixture {
  TRecordingConnection C;
  TOVEventManager Bus;
  TTestTaskForm F;
  // Rich: workflows, statuses and the dialog's resources come with the load.
  explicit TFixture(bool Rich = false, int32_t NewTaskStatus = -1, const TCFManager *CF = nullptr) {
    if (Rich) {
      FillStatuses(C.Module);
      ScriptResources(C);
    }
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
    C.Script("PrepaireIDs", [](protocol::TMemData &M) {
      M.AddField("ID", protocol::ftInteger);
      M.Open();
      for (int ID : {501, 502}) {
        M.Append();
        M.FieldByName("ID").SetAsInteger(ID);
        M.Post();
      }
    });
    F.BridgeClient = &C.Module;
    F.EventManager = &Bus;
    F.Data.CurrentUserID = UserID;
    F.Data.OwnerID = UserID;
    F.DefaultParent = 5;
    F.NewTaskStatus = NewTaskStatus;
    F.CFManager = CF;
    F.LoadRecord(0);
  }
  int Find(size_t Batch, const std::string &Prefix) const {
    const auto &B = C.Batches.at(Batch);
    for (size_t i = 0; i < B.size(); ++i)
      if (B[i].SQL.rfind(Prefix, 0) == 0)
        return static_cast<int>(i);
    return -1;
  }
};

// Points (10, integer), Remark (9, string), Odd ("x1", an id that is no
// whole number) and Ratio (7, float, not editable in the tests' groups).
struct TCustomFields {
  TCFManager M;
  TCustomFields() {
    int Follow = 0;
    auto Add = [&](TCFFieldKind K, const char *ID, const char *Title) {
      TCFField &F = M.AddField(K, ID);
      F.SetTitle(Title);
      F.SetFollow(++Follow);
      F.SetActive(true);
    };
    Add(TCFFieldKind::cfkInteger, "10", "Points");
    Add(TCFFieldKind::cfkString, "9", "Remark");
    Add(TCFFieldKind::cfkString, "x1", "Odd");
    Add(TCFFieldKind::cfkFloat, "7", "Ratio");
  }
};

QLineEdit *CFLine(TFrmBaseEditItem &F, const char *ID) {
  QWidget *Item = F.lcCF->FindItem(CFLayoutItemName(ID));
  return Item ? Item->findChild<QLineEdit *>() : nullptr;
}

bool CFShown(TFrmBaseEditItem &F, const char *ID) {
  QWidget *Item = F.lcCF->FindItem(CFLayoutItemName(ID));
  return Item && F.lcCF->ItemShown(Item);
}

} // namespace

class EditTaskFormQtTest : public QObject {
  Q_OBJECT

private slots:
  void NewTaskOkSendsTheSaveBatch() {
    TFixture X;
    QCOMPARE(X.C.Batches.size(), size_t(1)); // the load
    X.F.show();
    QTest::keyClicks(X.F.edName, "Write the report");
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QCOMPARE(X.F.result(), int(QDialog::Accepted));
    QCOMPARE(X.C.Batches.size(), size_t(2));
    const int Insert = X.Find(1, "insert into tasks");
    QVERIFY(Insert >= 0);
    QVERIFY(X.C.Batches[1][Insert].SQL.find("'Write the report'") != std::string::npos);
    QCOMPARE(X.F.Data.ParentID, int64_t(5));
    // the group goes with the new row (without it the server sees a second root)
    const std::string &Sql = X.C.Batches[1][Insert].SQL;
    QVERIFY2(Sql.find("id_parent") != std::string::npos, Sql.c_str());
  }

  void ValidationFailureShowsItsMessageOnItsPage_data() {
    QTest::addColumn<int>("Case");
    QTest::addColumn<int>("Page");
    QTest::addColumn<QString>("Message");
    QTest::newRow("no name") << 0 << int(epGeneral) << "Name";
    QTest::newRow("period ends before it starts") << 1 << int(epGeneral) << "Invalid Time period.";
    QTest::newRow("reminder without resources") << 2 << int(epReminder) << "resources";
  }
  void ValidationFailureShowsItsMessageOnItsPage() {
    QFETCH(int, Case);
    QFETCH(int, Page);
    QFETCH(QString, Message);
    TFixture X;
    X.F.show();
    if (Case != 0)
      QTest::keyClicks(X.F.edName, "Task");
    if (Case == 1) {
      X.F.cbIsHaveTime->setChecked(true);
      X.F.teStart->setTime(QTime(15, 0));
      X.F.teFinish->setTime(QTime(9, 0));
    }
    if (Case == 2) {
      X.F.cbReminder->setChecked(true);
      X.F.rbAt->setChecked(true);
    }
    X.F.pcPages->setCurrentWidget(X.F.Page(epNote));
    X.F.bOk->click();
    QCOMPARE(X.C.Batches.size(), size_t(1)); // nothing sent
    QVERIFY(X.F.isVisible());
    QCOMPARE(X.F.Shown.size(), 1);
    QVERIFY2(X.F.Shown[0].contains(Message), qPrintable(X.F.Shown[0]));
    QCOMPARE(X.F.pcPages->currentWidget(), X.F.Page(static_cast<TEditItemPage>(Page)));
    QLabel *Label = X.F.lPageError[Page];
    QVERIFY(Label->isVisible());
    QCOMPARE(Label->text(), X.F.Shown[0]);
    // Fixed, the message goes away with the next try.
    if (Case == 0) {
      QTest::keyClicks(X.F.edName, "Task");
      X.F.bOk->click();
      QVERIFY(!Label->isVisible());
      QCOMPARE(X.C.Batches.size(), size_t(2));
    }
  }

  void EditLoadShowsTheRecordAndOkUpdatesIt() {
    TFixture X;
    X.C.Script("qr", TRecordingConnection::Row({{"id", int64_t(42)},
                                                {"name", std::string("Stored task")},
                                                {"id_parent", int64_t(5)},
                                                {"priority", int64_t(300)},
                                                {"complete", int64_t(40)},
                                                {"note", std::string("plain note")}}));
    X.F.LoadRecord(42);
    QCOMPARE(X.F.RecordID, 42);
    QCOMPARE(X.F.windowTitle(), QString("Task"));
    QCOMPARE(X.F.edName->text(), QString("Stored task"));
    QCOMPARE(X.F.sePriority->value(), 300);
    QCOMPARE(X.F.seComplete->value(), 40);
    QCOMPARE(X.F.meNote->PlainText(), QString("plain note"));
    X.F.show();
    QTest::keyClicks(X.F.edName, " renamed");
    const size_t Sent = X.C.Batches.size();
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QCOMPARE(X.C.Batches.size(), Sent + 1);
    const int Update = X.Find(Sent, "update tasks");
    QVERIFY(Update >= 0);
    QVERIFY(X.C.Batches[Sent][Update].SQL.find("'Stored task renamed'") != std::string::npos);
  }

  void EnterInTheNoteMakesALineEnterElsewherePressesOk() {
    TFixture X;
    X.F.show();
    QTest::keyClicks(X.F.edName, "Task");
    X.F.pcPages->setCurrentWidget(X.F.Page(epNote));
    X.F.meNote->setFocus();
    QTest::keyClicks(X.F.meNote, "one");
    QTest::keyClick(X.F.meNote, Qt::Key_Return);
    QTest::keyClicks(X.F.meNote, "two");
    QCOMPARE(X.F.meNote->PlainText(), QString("one\r\ntwo"));
    QCOMPARE(X.C.Batches.size(), size_t(1));
    QVERIFY(X.F.isVisible());
    X.F.pcPages->setCurrentWidget(X.F.Page(epGeneral));
    X.F.edName->setFocus();
    QTest::keyClick(X.F.edName, Qt::Key_Return);
    QCOMPARE(X.C.Batches.size(), size_t(2));
    QCOMPARE(X.F.result(), int(QDialog::Accepted));
    bool NoteSent = false;
    for (const auto &Q : X.C.Batches[1])
      NoteSent = NoteSent || Q.ParamText().find("note_plain=blob[8]") != std::string::npos;
    QVERIFY(NoteSent);
  }

  void EscapeCancelsWithoutSaving() {
    TFixture X;
    X.F.show();
    QTest::keyClicks(X.F.edName, "Task");
    QTest::keyClick(X.F.edName, Qt::Key_Escape);
    QCOMPARE(X.F.result(), int(QDialog::Rejected));
    QCOMPARE(X.C.Batches.size(), size_t(1));
  }

  void RecurrenceButtonSetsTheRecurrenceAndItsText() {
    TFixture X;
    X.F.show();
    QVERIFY(!X.F.bRecurrence->isEnabled()); // no period yet
    X.F.cbIsHaveTime->setChecked(true);
    QVERIFY(X.F.bRecurrence->isEnabled());
    const QString Before = X.F.lRecurrence->text();
    bool RemoveOffered = true;
    X.F.OnEditRecurrence = [&](TRecurrenceManager &, double &Start, double &Duration, bool &Remove,
                               QWidget *) {
      RemoveOffered = Remove;
      Start = std::floor(Start) + 0.375; // 09:00
      Duration = 1.0 / 24;
      Remove = false;
      return true;
    };
    X.F.bRecurrence->click();
    QVERIFY(!RemoveOffered);
    QVERIFY(X.F.Data.Recurring);
    QCOMPARE(X.F.teStart->time(), QTime(9, 0));
    QCOMPARE(X.F.teFinish->time(), QTime(10, 0));
    QVERIFY(X.F.lRecurrence->text() != Before);
    // Asked again, the dialog offers the removal; removing ends the recurrence.
    X.F.OnEditRecurrence = [&](TRecurrenceManager &, double &, double &, bool &Remove, QWidget *) {
      RemoveOffered = Remove;
      return true;
    };
    X.F.bRecurrence->click();
    QVERIFY(RemoveOffered);
    QVERIFY(!X.F.Data.Recurring);
    QCOMPARE(X.F.lRecurrence->text(), Before);
  }

  void ANewTaskTakesItsParentsDefaultsAndSavesItsResources() {
    TFixture X(true);
    // Bob by the parent's default; Cid is no resource, so only a watcher.
    QCOMPARE(X.F.Data.RAData.RowCount(), 2);
    QVERIFY(!X.F.Data.RAData.IsChecked(0));
    QVERIFY(X.F.Data.RAData.IsChecked(1));
    QCOMPARE(X.F.Data.WData.RowCount(), 3);
    QVERIFY(!X.F.Data.WData.IsAnyChecked());
    QCOMPARE(X.F.lDefAssignments->text(), QString("Default by parent: 'Bob'"));
    QCOMPARE(X.F.cbWorkflow->GetId().toInt(), 1); // the parent's default workflow
    QCOMPARE(X.F.cbStatus->GetId().toInt(), 10);
    X.F.show();
    QTest::keyClicks(X.F.edName, "Paint the fence");
    // Ann assigned by hand, Cid set to watch.
    X.F.Data.RAData.SetChecked(0, true);
    emit X.F.RAController->OnDataChanged();
    QVERIFY(X.F.Data.ResourcesTouched);
    X.F.Data.WData.SetChecked(2, true);
    emit X.F.WController->OnDataChanged();
    // A reminder needs its resources: the picker offers the assigned ones.
    X.F.cbReminder->setChecked(true);
    X.F.rbAt->setChecked(true);
    QStringList Offered;
    X.F.OnPickReminderResources = [&](TEditResourceCheckListDataObject &List, QWidget *) {
      for (int i = 0; i < List.Count(); ++i)
        Offered << QString::fromStdString(List.Items(i)->Name) +
                       (List.Items(i)->IsAssigned ? "*" : "");
      List.SetChecked(3, true);
      return true;
    };
    X.F.bRemindeResources->click();
    QCOMPARE(Offered, QStringList({"Ann*", "Bob*"}));
    QCOMPARE(X.F.edRemindeResources->text(), QString("Bob"));
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QCOMPARE(X.C.Batches.size(), size_t(2));
    QStringList Assigned, Watched, Reminded;
    for (const auto &Q : X.C.Batches[1]) {
      if (Q.SQL.rfind("insert into assignments", 0) == 0)
        Assigned << QString::fromStdString(Q.SQL);
      if (Q.SQL.rfind("insert into task_watch", 0) == 0)
        Watched << QString::fromStdString(Q.SQL);
      if (Q.SQL.rfind("execute procedure sp_task_reminder_resource_iud", 0) == 0)
        for (size_t L = 0; L < Q.Params.size(); ++L)
          Reminded << QString::fromStdString(Q.ParamText(L));
    }
    QCOMPARE(Assigned.size(), 2);
    QVERIFY2(Assigned[0].endsWith("values (501,2)") && Assigned[1].endsWith("values (501,3)"),
             qPrintable(Assigned.join("; ")));
    QCOMPARE(Watched.size(), 1);
    QVERIFY2(Watched[0].contains("values (4,501)"), qPrintable(Watched[0]));
    // one row per assigned resource, Bob's checked; a new task's reminder is on
    QCOMPARE(Reminded.size(), 2);
    QVERIFY2(Reminded[0].contains("id_resource=2") && Reminded[0].contains("is_cheked=0"),
             qPrintable(Reminded[0]));
    QVERIFY2(Reminded[1].contains("id_resource=3") && Reminded[1].contains("is_active=1") &&
                 Reminded[1].contains("is_cheked=1"),
             qPrintable(Reminded[1]));
    const int Insert = X.Find(1, "insert into tasks");
    QVERIFY(X.C.Batches[1][Insert].SQL.find("id_status") != std::string::npos);
  }

  void StatusAndCompleteFollowEachOther() {
    TFixture X(true);
    X.F.show();
    QCOMPARE(X.F.cbStatus->count(), 2); // workflow 1's statuses
    // "Done" is 100..100: choosing it sets 100 %.
    X.F.cbStatus->SetId(11);
    QCOMPARE(X.F.seComplete->value(), 100);
    // Below 100 the status that fits comes back.
    X.F.seComplete->setValue(40);
    QCOMPARE(X.F.cbStatus->GetId().toInt(), 10);
    QCOMPARE(X.F.seComplete->value(), 40);
    // Typing 100 selects "Done".
    X.F.seComplete->selectAll();
    QTest::keyClicks(X.F.seComplete, "100");
    QCOMPARE(X.F.cbStatus->GetId().toInt(), 11);
    // Another workflow offers its own statuses, the first chosen; an
    // unrelated status leaves the percentage alone.
    X.F.cbWorkflow->SetId(2);
    QCOMPARE(X.F.cbStatus->count(), 1);
    QCOMPARE(X.F.cbStatus->GetId().toInt(), 20);
    QCOMPARE(X.F.seComplete->value(), 100);
    QVERIFY(X.F.Modified);
  }

  void ANewTaskStartsInTheStatusChosenFromTheMenu_data() {
    QTest::addColumn<int>("Status");
    QTest::addColumn<int>("Workflow");
    QTest::addColumn<int>("ShownStatus");
    QTest::addColumn<int>("Complete");
    QTest::newRow("none: first workflow, first status") << -1 << 1 << 10 << 0;
    QTest::newRow("another workflow's status") << 20 << 2 << 20 << 0;
    QTest::newRow("a 100..100 status") << 11 << 1 << 11 << 100;
    QTest::newRow("unknown status") << 99 << 1 << 10 << 0;
  }
  void ANewTaskStartsInTheStatusChosenFromTheMenu() {
    QFETCH(int, Status);
    QFETCH(int, Workflow);
    QFETCH(int, ShownStatus);
    QFETCH(int, Complete);
    TFixture X(true, Status);
    QCOMPARE(X.F.cbWorkflow->GetId().toInt(), Workflow);
    QCOMPARE(X.F.cbStatus->count(), Workflow == 1 ? 2 : 1);
    QCOMPARE(X.F.cbStatus->GetId().toInt(), ShownStatus);
    QCOMPARE(X.F.seComplete->value(), Complete);
    X.F.edName->setText("Preset");
    X.F.show();
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QVERIFY(X.Find(1, "insert into tasks") >= 0);
    QCOMPARE(X.F.Data.StatusID, ShownStatus);
    QCOMPARE(X.F.Data.Complete, Complete);
  }

  void CustomFieldsLoadIntoTheirEditorsAndSaveTypedValuesWithTheirLog() {
    TCustomFields CF;
    TFixture X(false, -1, &CF.M);
    TNotifyLogCtrl Log(X.C.Module);
    X.F.NotifyLog = &Log;
    X.C.Script("qr", TRecordingConnection::Row({{"id", int64_t(42)},
                                                {"name", std::string("Stored task")},
                                                {"id_parent", int64_t(5)}}));
    X.C.Script("CF_EDIT_LIST", TRecordingConnection::Row({{"result", std::string("10;9,x1")}}));
    X.C.Script("CF_10", TRecordingConnection::Row({{"val", int64_t(42)}}));
    X.C.Script("CF_9", TRecordingConnection::Row({{"val", std::string("old")}}));
    const size_t Load = X.C.Batches.size();
    X.F.LoadRecord(42);
    // One value query per field of the manager with a whole-number id.
    std::vector<std::string> CFQueries;
    for (const auto &Q : X.C.Batches.at(Load))
      if (Q.Name.rfind("CF_", 0) == 0)
        CFQueries.push_back(Q.Name + " " + Q.SQL + " " + Q.ParamText());
    const std::vector<std::string> WantQueries{
        "CF_10 select val from CF_INTEGER where id_task=:id_task and id_cf=:id_cf "
        "id_task=42, id_cf=10",
        "CF_9 select val from CF_STRING where id_task=:id_task and id_cf=:id_cf "
        "id_task=42, id_cf=9",
        "CF_7 select val from CF_CURRENCY where id_task=:id_task and id_cf=:id_cf "
        "id_task=42, id_cf=7",
        "CF_EDIT_LIST select result from "
        "sp_calc_cf_ev_list(:id_task,:for_self,:for_view,:task_type) "
        "id_task=42, for_self=1, for_view=0, task_type=2"};
    QCOMPARE(CFQueries, WantQueries);
    // The listed fields show their stored values; "x1" gets no editor.
    QVERIFY(CFShown(X.F, "10"));
    QVERIFY(CFShown(X.F, "9"));
    QVERIFY(!CFShown(X.F, "x1"));
    QVERIFY(!CFShown(X.F, "7"));
    QCOMPARE(CFLine(X.F, "10")->text(), QString("42"));
    QCOMPARE(CFLine(X.F, "9")->text(), QString("old"));
    QVERIFY(!X.F.Modified);

    X.F.show();
    X.F.pcPages->setCurrentWidget(X.F.Page(epCustomFields));
    CFLine(X.F, "10")->clear();
    QTest::keyClicks(CFLine(X.F, "9"), " it's new");
    QVERIFY(X.F.Modified);
    testing::GrabToPng(X.F, "EditTaskForm_CustomFields");
    const size_t Sent = X.C.Batches.size();
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QCOMPARE(X.C.Batches.size(), Sent + 1);
    std::vector<std::string> Saved, LogKeys;
    for (const auto &Q : X.C.Batches[Sent]) {
      if (Q.SQL.find("CF_") != std::string::npos)
        Saved.push_back(Q.SQL + " " + Q.ParamText());
      if (Q.SQL.rfind("insert into task_log_s", 0) == 0)
        for (const char *Key : {"'CF10'", "'CF9'", "'CFx1'", "'CF7'"})
          if (Q.SQL.find(Key) != std::string::npos)
            LogKeys.push_back(Key);
    }
    // In the map's key order: "10" before "9".
    const std::vector<std::string> WantSaved{
        "update CF_INTEGER set val=NULL where id_task=:id_task and id_cf=:id_cf "
        "id_task=42, id_cf=10",
        "execute procedure CF_STRING_IU(:id_task,:id_cf,:val) "
        "id_task=42, id_cf=9, val=old it's new"};
    QCOMPARE(Saved, WantSaved);
    QCOMPARE(LogKeys, (std::vector<std::string>{"'CF10'", "'CF9'"}));
  }

  void ANewTaskShowsTheParentsEditableCustomFields() {
    TCustomFields CF;
    TFixture X(false, -1, &CF.M);
    X.C.Script("CF_EDIT_LIST", TRecordingConnection::Row({{"result", std::string("7")}}));
    const size_t Load = X.C.Batches.size();
    X.F.LoadRecord(0);
    auto &F = X.F;
    auto &C = X.C;
    std::string Params;
    for (const auto &Q : C.Batches.at(Load)) {
      QVERIFY2(Q.Name.rfind("CF_", 0) != 0 || Q.Name == "CF_EDIT_LIST", Q.Name.c_str());
      if (Q.Name == "CF_EDIT_LIST")
        Params = Q.ParamText();
    }
    QCOMPARE(Params, std::string("id_task=5, for_self=0, for_view=0, task_type=2"));
    QVERIFY(CFShown(F, "7"));
    QVERIFY(!CFShown(F, "10"));
    F.show();
    QTest::keyClicks(F.edName, "Measured");
    F.lcCF->FindItem(CFLayoutItemName("7"))->findChild<QDoubleSpinBox *>()->setValue(2.5);
    F.bOk->click();
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join("; ")));
    std::vector<std::string> Saved;
    for (const auto &Q : C.Batches.back())
      if (Q.SQL.find("CF_") != std::string::npos)
        Saved.push_back(Q.SQL + " " + Q.ParamText());
    QCOMPARE(Saved.size(), size_t(1));
    QVERIFY2(Saved[0].rfind("execute procedure CF_CURRENCY_IU(:id_task,:id_cf,:val) ", 0) == 0 &&
                 Saved[0].find("id_cf=7, val=2.5") != std::string::npos,
             Saved[0].c_str());
  }

  void PickingAGroupFollowsItsDefaultsUntilTheResourcesAreTouched() {
    TCustomFields CF;
    TFixture X(true, -1, &CF.M);
    QCOMPARE(X.F.cbWorkflow->GetId().toInt(), 1);
    QCOMPARE(X.F.lDefAssignments->text(), QString("Default by parent: 'Bob'"));
    // Group 8 assigns Ann, works in workflow 2 and edits field 10.
    X.C.Script("DEF_ASSIGNMENTS",
               TRecordingConnection::Row({{"id", int64_t(2)}, {"name", std::string("Ann")}}));
    X.C.Script("DEF_WORKFLOW", TRecordingConnection::Row({{"id_status_group", int64_t(2)}}));
    X.C.Script("CF_EDIT_LIST", TRecordingConnection::Row({{"result", std::string("10")}}));
    X.F.SetModified(false);
    const size_t Sent = X.C.Batches.size();
    X.F.TaskGroupChanged(8);
    QCOMPARE(X.C.Batches.size(), Sent + 1);
    QCOMPARE(X.C.Names(Sent),
             (std::vector<std::string>{"CF_EDIT_LIST", "DEF_WORKFLOW", "DEF_ASSIGNMENTS"}));
    QCOMPARE(X.C.Batches[Sent][0].ParamText(),
             std::string("id_task=8, for_self=0, for_view=0, task_type=2"));
    QCOMPARE(X.C.Batches[Sent][2].ParamText(), std::string("id_task=8, for_parent=0"));
    QCOMPARE(X.F.Data.ParentID, int64_t(8));
    QVERIFY(X.F.Modified);
    auto Checked = [&X](const char *ID) {
      for (int i = 0; i < X.F.Data.RAData.RowCount(); ++i)
        if (X.F.Data.RAData.GetCell(i, 2) == ID)
          return X.F.Data.RAData.GetCell(i, 0) == "true";
      return false;
    };
    QVERIFY(Checked("2"));
    QVERIFY(!Checked("3"));
    QCOMPARE(X.F.lDefAssignments->text(), QString("Default by parent: 'Ann'"));
    QCOMPARE(X.F.cbWorkflow->GetId().toInt(), 2);
    QCOMPARE(X.F.cbStatus->GetId().toInt(), 20);
    QVERIFY(CFShown(X.F, "10"));
    QVERIFY(!CFShown(X.F, "9"));

    // Once the user has touched the resources only the workflow and the
    // fields follow the group.
    X.F.Data.ResourcesTouched = true;
    X.C.Script("DEF_WORKFLOW", TRecordingConnection::Row({{"id_status_group", int64_t(1)}}));
    X.C.Script("CF_EDIT_LIST", TRecordingConnection::Row({{"result", std::string("9")}}));
    X.F.TaskGroupChanged(9);
    QCOMPARE(X.C.Names(Sent + 1), (std::vector<std::string>{"CF_EDIT_LIST", "DEF_WORKFLOW"}));
    QVERIFY(Checked("2"));
    QCOMPARE(X.F.cbWorkflow->GetId().toInt(), 1);
    QVERIFY(CFShown(X.F, "9"));
    QVERIFY(!CFShown(X.F, "10"));
  }

  void AGroupChosenInTheDropDownTreeHoldsTheNewTask() {
    QTemporaryDir Dir;
    TBaseSimpleViewCtrlManager Views;
    TRecordingConnection C;
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
    C.Script("PrepaireIDs", [](protocol::TMemData &M) {
      M.AddField("ID", protocol::ftInteger);
      M.Open();
      for (int ID : {501, 502}) {
        M.Append();
        M.FieldByName("ID").SetAsInteger(ID);
        M.Post();
      }
    });
    TTestTaskForm F;
    F.BridgeClient = &C.Module;
    F.SetGroupPicker(Views, C.UI, Dir.path().toStdString() + "/");
    TPopupTreeCtrl &P = *F.GroupPicker();
    protocol::TMemData &D = P.Data();
    for (const auto &[ID, Parent, Name] : {std::tuple{int64_t(1), int64_t(0), "Root"},
                                           std::tuple{int64_t(5), int64_t(1), "Projects"},
                                           std::tuple{int64_t(9), int64_t(1), "Home"}}) {
      D.Append();
      D.FieldByName("ID").SetAsLargeInt(ID);
      D.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
      D.FieldByName("TASK_TYPE").SetAsLargeInt(1);
      D.FieldByName("FOLLOW").SetAsLargeInt(ID);
      D.FieldByName("NAME").SetAsString(Name);
      D.Post();
    }
    P.Form()->TaskFolderTree->expandAll();
    F.DefaultParent = 5;
    F.LoadRecord(0);
    QCOMPARE(P.GetGroupID(), 5);
    QCOMPARE(F.edParent->text(), QString("Projects"));
    F.show();
    QVERIFY(F.eParent->Button()->isVisible());
    QTest::keyClicks(F.edName, "Fix the tap");
    const size_t Sent = C.Batches.size();
    F.eParent->Popup();
    P.Form()->TaskFolderTree->SetFocusedID(9);
    P.ChooseFocused();
    QCOMPARE(F.edParent->text(), QString("Home"));
    QCOMPARE(F.Data.ParentID, int64_t(9));
    QCOMPARE(C.Names(Sent).front(), std::string("CF_EDIT_LIST"));
    QCOMPARE(C.Batches[Sent][0].ParamText(),
             std::string("id_task=9, for_self=0, for_view=0, task_type=2"));
    F.bOk->click();
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join("; ")));
    bool Stored = false;
    for (const auto &Q : C.Batches.back())
      if (Q.SQL.rfind("insert into tasks", 0) == 0)
        Stored = true;
    QVERIFY(Stored);
    QCOMPARE(F.Data.ParentID, int64_t(9));
  }

  void AnEmptyDropDownTreeStartsWithTheClientsTaskGroups() {
    TRecordingConnection C;
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
    C.Script("PrepaireIDs", TRecordingConnection::Row({{"ID", int64_t(501)}}));
    protocol::TMemData &G = C.Module.DataSets.qTaskFolders.Data();
    if (!G.Active()) {
      G.ClearFields();
      for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "FOLLOW"})
        G.AddField(N, protocol::ftLargeint);
      G.AddField("NAME", protocol::ftString, 100);
      G.Open();
    }
    for (const auto &[ID, Parent, Name] :
         {std::tuple{int64_t(1), int64_t(0), "Root"}, std::tuple{int64_t(9), int64_t(1), "Home"}}) {
      G.Append();
      G.FieldByName("ID").SetAsLargeInt(ID);
      G.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
      G.FieldByName("TASK_TYPE").SetAsLargeInt(1);
      G.FieldByName("NAME").SetAsString(Name);
      G.Post();
    }
    QTemporaryDir Dir;
    TBaseSimpleViewCtrlManager Views;
    TTestTaskForm F;
    F.BridgeClient = &C.Module;
    F.SetGroupPicker(Views, C.UI, Dir.path().toStdString() + "/");
    F.DefaultParent = 9;
    F.LoadRecord(0);
    QCOMPARE(F.GroupPicker()->Data().RecordCount(), 2);
    QCOMPARE(F.GroupPicker()->GetGroupID(), 9);
    QCOMPARE(F.edParent->text(), QString("Home"));
  }

  void PickingTheLoadedGroupOfAStoredTaskAsksForItsOwnFields() {
    TCustomFields CF;
    TFixture X(false, -1, &CF.M);
    X.C.Script("qr", TRecordingConnection::Row({{"id", int64_t(42)},
                                                {"name", std::string("Stored task")},
                                                {"id_parent", int64_t(5)}}));
    X.F.LoadRecord(42);
    const size_t Sent = X.C.Batches.size();
    X.F.TaskGroupChanged(6);
    X.F.TaskGroupChanged(5);
    QCOMPARE(X.C.Names(Sent), std::vector<std::string>{"CF_EDIT_LIST"});
    QCOMPARE(X.C.Batches[Sent][0].ParamText(),
             std::string("id_task=6, for_self=0, for_view=0, task_type=2"));
    QCOMPARE(X.C.Batches[Sent + 1][0].ParamText(),
             std::string("id_task=42, for_self=1, for_view=0, task_type=2"));
  }

  void AttachmentsLoadOpenSafelyAndSaveTheirChanges() {
    TFixture X;
    X.C.Script("qr", TRecordingConnection::Row({{"id", int64_t(42)},
                                                {"name", std::string("Stored task")},
                                                {"id_parent", int64_t(5)}}));
    X.C.Script("Attachments", [](protocol::TMemData &D) {
      D.AddField("id", protocol::ftInteger);
      D.AddField("name", protocol::ftString, 200);
      D.AddField("kind", protocol::ftInteger);
      D.AddField("icon", protocol::ftBlob);
      D.AddField("note", protocol::ftString, 200);
      D.Open();
      struct TRow {
        int Id;
        const char *Name;
        int Kind;
      };
      for (const TRow &R : {TRow{7, "plan.odt", 2}, TRow{8, "https://example.org/a", 1},
                            TRow{9, "javascript:alert(1)", 1}}) {
        D.Append();
        D.FieldByName("id").SetAsInteger(R.Id);
        D.FieldByName("name").SetAsString(R.Name);
        D.FieldByName("kind").SetAsInteger(R.Kind);
        D.Post();
      }
    });
    X.F.LoadRecord(42);
    X.F.show();
    X.F.pcPages->setCurrentWidget(X.F.Page(epAttachments));
    QCOMPARE(X.F.Data.Attachments.VisibleCount(), 3);
    QList<QUrl> Opened;
    X.F.OnOpenUrl = [&](const QUrl &U) { Opened << U; };
    auto Focus = [&](int Record) {
      X.F.gridAttachments->Controller()->SetFocusedRecord(Record);
      QCOMPARE(X.F.Data.Attachments.VisibleItems(Record), X.F.Data.Attachments.Items(Record));
    };
    // A stored file may be saved; a link may not.
    Focus(0);
    QVERIFY(X.F.ActionSaveAttachment->isEnabled());
    Focus(1);
    QVERIFY(!X.F.ActionSaveAttachment->isEnabled());
    X.F.ActionOpenAttachment->trigger();
    QCOMPARE(Opened, QList<QUrl>({QUrl("https://example.org/a")}));
    // A link of another scheme is refused with a message, never opened.
    Focus(2);
    X.F.ActionOpenAttachment->trigger();
    QCOMPARE(Opened.size(), 1);
    QCOMPARE(X.F.Shown.size(), 1);
    X.F.Shown.clear();
    // Editing a stored file offers its description only.
    bool Locked = false;
    X.F.OnEditAttachment = [&](int &, std::string &, std::string &Description, bool Lock,
                               QWidget *) {
      Locked = Lock;
      Description = "the plan";
      return true;
    };
    Focus(0);
    X.F.ActionEditAttachment->trigger();
    QVERIFY(Locked);
    // A new link, the refused one removed.
    X.F.OnEditAttachment = [&](int &Kind, std::string &Url, std::string &, bool Lock, QWidget *) {
      Locked = Lock;
      Kind = 0;
      Url = "https://example.org/new";
      return true;
    };
    X.F.ActionNewAttachment->trigger();
    QVERIFY(!Locked);
    QCOMPARE(X.F.Data.Attachments.VisibleCount(), 4);
    Focus(2);
    X.F.ActionDeleteAttachment->trigger();
    QCOMPARE(X.F.Data.Attachments.VisibleCount(), 3);
    const size_t Sent = X.C.Batches.size();
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QCOMPARE(X.C.Batches.size(), Sent + 1);
    QVERIFY(X.Find(Sent, "delete from attachments where id=9") >= 0);
    QVERIFY(X.Find(Sent, "update attachments set note = :note where id=7") >= 0);
    QCOMPARE(X.Find(Sent, "delete from attachments where id=8"), -1);
    bool NewSent = false;
    for (const auto &Q : X.C.Batches[Sent])
      for (size_t L = 0; L < Q.Params.size(); ++L)
        NewSent = NewSent || Q.ParamText(L).find("https://example.org/new") != std::string::npos;
    QVERIFY(NewSent);
  }

  void HistoryGroupsByChangeAndANewCommentIsSaved() {
    TFixture X;
    X.C.Script("qr", TRecordingConnection::Row({{"id", int64_t(42)},
                                                {"name", std::string("Stored task")},
                                                {"id_parent", int64_t(5)}}));
    X.C.Script("TaskLog", [](protocol::TMemData &D) {
      for (const char *F : {"ID", "ID_TASK_LOG", "ID_RESOURCE", "ID_TASK"})
        D.AddField(F, protocol::ftInteger);
      D.AddField("DATE_MODIFIED", protocol::ftDateTime);
      for (const char *F : {"DISP_RESOURCE", "FIELD_NAME", "DESCRIPTION", "COMMENT_TEXT"})
        D.AddField(F, protocol::ftString, 200);
      D.Open();
      struct TRow {
        int Id, Log;
        const char *Author, *Text;
      };
      // stored out of order: the grid orders the changes and their lines
      for (const TRow &R :
           {TRow{5, 2, "Bob", "Priority: Normal -> High"},
            TRow{1, 1, "Ann", "Task has been created"}, TRow{4, 2, "Bob", "Name: a -> b"}}) {
        D.Append();
        D.FieldByName("ID").SetAsInteger(R.Id);
        D.FieldByName("ID_TASK_LOG").SetAsInteger(R.Log);
        D.FieldByName("DATE_MODIFIED").SetAsDateTime(45000.5);
        D.FieldByName("DISP_RESOURCE").SetAsString(R.Author);
        D.FieldByName("DESCRIPTION").SetAsString(R.Text);
        D.Post();
      }
    });
    X.C.Script("TaskComments", [](protocol::TMemData &D) {
      D.AddField("ID", protocol::ftInteger);
      D.AddField("DATE_MODIFIED", protocol::ftDateTime);
      D.AddField("DISP_RESOURCE", protocol::ftString, 40);
      D.AddField("COMMENT_TEXT", protocol::ftString, 200);
      D.Open();
      D.Append();
      D.FieldByName("ID").SetAsInteger(1);
      D.FieldByName("DATE_MODIFIED").SetAsDateTime(45000.25);
      D.FieldByName("DISP_RESOURCE").SetAsString("Ann");
      D.FieldByName("COMMENT_TEXT").SetAsString("Looks good");
      D.Post();
    });
    X.F.LoadRecord(42);
    widgets::TGridDataController &Log = *X.F.gridTaskLog->Controller();
    QStringList Lines;
    const protocol::TField *Text = X.F.tTaskLog.FindField("DESCRIPTION");
    for (int R : Log.SortedRecords())
      Lines << QString::fromStdString(std::get<std::string>(Text->ValueAt(R)));
    QCOMPARE(Lines,
             QStringList({"Task has been created", "Name: a -> b", "Priority: Normal -> High"}));
    QVERIFY2(Log.GroupText(0).startsWith("'Ann' at "), qPrintable(Log.GroupText(0)));
    QCOMPARE(X.F.gridComments->Controller()->SortedRecords().size(), size_t(1));
    QVERIFY(!X.F.Modified);
    X.F.show();
    X.F.pcPages->setCurrentWidget(X.F.Page(epComments));
    X.F.meComment->setFocus();
    QTest::keyClicks(X.F.meComment, "Done by Friday");
    QTest::keyClick(X.F.meComment, Qt::Key_Return); // a new line, not Ok
    QVERIFY(X.F.isVisible());
    const size_t Sent = X.C.Batches.size();
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QCOMPARE(X.C.Batches.size(), Sent + 1);
    const int Comment = X.Find(Sent, "execute procedure sp_task_comment_add");
    QVERIFY(Comment >= 0);
    QVERIFY2(X.C.Batches[Sent][Comment].ParamText().find("comment_text=blob[") != std::string::npos,
             X.C.Batches[Sent][Comment].ParamText().c_str());
    X.F.pcPages->setCurrentWidget(X.F.Page(epHistory));
    testing::GrabToPng(X.F, "EditTaskForm_History");
    X.F.pcPages->setCurrentWidget(X.F.Page(epComments));
    testing::GrabToPng(X.F, "EditTaskForm_Comments");
  }

  void PickedGroupAndSortOrdersAreKeptForTheNextRun() {
    QTemporaryDir Folder;
    QVERIFY(Folder.isValid());
    TFrmBase::SetPlacementFolder(Folder.path().toStdString() + "/");
    {
      TFixture X;
      QVERIFY(!X.F.RememberedParent());
      X.F.Data.ParentID = 77;
      X.F.cbCommentsSortDescending->setChecked(true);
      X.F.SavePlacement();
    }
    TFixture Y;
    QCOMPARE(Y.F.RememberedParent().value_or(0), int64_t(77));
    QVERIFY(!Y.F.cbCommentsSortDescending->isChecked());
    Y.F.RestorePlacement();
    QVERIFY(Y.F.cbCommentsSortDescending->isChecked());
    TFrmBase::SetPlacementFolder(std::string());
    QVERIFY(!Y.F.RememberedParent());
  }

  void ANewTaskGroupStoresItsWorkflowAndNoStatus() {
    TRecordingConnection C;
    TOVEventManager Bus;
    FillStatuses(C.Module);
    ScriptResources(C);
    C.Script("PrepaireIDs", TRecordingConnection::Row({{"ID", int64_t(601)}}));
    TTestFolderForm F;
    F.BridgeClient = &C.Module;
    F.EventManager = &Bus;
    F.Data.CurrentUserID = UserID;
    F.DefaultParent = 5;
    F.LoadRecord(0);
    F.show();
    QVERIFY(F.cbWorkflow->isVisible());
    QVERIFY(!F.cbStatus->isVisible());
    F.cbWorkflow->SetId(2);
    QTest::keyClicks(F.edName, "Garden");
    F.SetModified(true);
    F.Save();
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join("; ")));
    QCOMPARE(C.Batches.size(), size_t(2));
    std::string Insert;
    for (const auto &Q : C.Batches[1])
      if (Q.SQL.rfind("insert into tasks", 0) == 0)
        Insert = Q.SQL;
    QVERIFY2(Insert.find("id_status_group") != std::string::npos, Insert.c_str());
    QVERIFY2(Insert.find("id_status,") == std::string::npos, Insert.c_str());
    QVERIFY2(Insert.find("id_parent") != std::string::npos, Insert.c_str());
  }

  // A changed reminder time of a stored task went out as "unchanged", so the
  // server kept the old flag for the new time.
  void AChangedReminderTimeIsSentAsChanged() {
    for (const bool Change : {false, true}) {
      TFixture X;
      X.C.Script("qr", TRecordingConnection::Row({{"id", int64_t(42)},
                                                  {"name", std::string("Stored task")},
                                                  {"id_parent", int64_t(5)},
                                                  {"is_havereminder", int64_t(1)},
                                                  {"is_have_datetime", int64_t(1)},
                                                  {"begin_date_val", 45000.375},
                                                  {"end_date_val", 45000.5},
                                                  {"reminder_type", int64_t(2)},
                                                  {"reminder_before_type", int64_t(1)},
                                                  {"reminder_before", 15.0 / 1440}}));
      X.F.LoadRecord(42);
      X.F.Data.ReminderResources.AddItem(7, "Ann", true).Checked = true;
      X.F.show();
      int Asked = 0;
      X.F.OnAskReminderUpdate = [&] { return ++Asked > 0; };
      QTest::keyClicks(X.F.edName, " renamed");
      QVERIFY(!X.F.Data.ReminderChanged);
      if (Change)
        X.F.seBeforeMinutes->setValue(30);
      const size_t Sent = X.C.Batches.size();
      X.F.bOk->click();
      QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
      const int Reminder = X.Find(Sent, "execute procedure sp_task_reminder_resource_iud");
      QVERIFY(Reminder >= 0);
      const std::string Params = X.C.Batches[Sent][Reminder].ParamText();
      QCOMPARE(Asked, Change ? 1 : 0);
      QVERIFY2(Params.find(Change ? "is_active=1" : "is_active=null") != std::string::npos,
               Params.c_str());
    }
  }

  void TaskGroupHasNoTaskOnlyPages() {
    TFrmEditFolder F;
    QCOMPARE(F.pcPages->indexOf(F.Page(epReminder)), -1);
    QCOMPARE(F.pcPages->indexOf(F.Page(epWatchList)), -1);
    QVERIFY(F.pcPages->indexOf(F.Page(epNote)) >= 0);
    F.show();
    QVERIFY(!F.seComplete->isVisible());
    QVERIFY(F.edName->isVisible());
    testing::GrabToPng(F, "EditFolderForm_General");
  }

  void EveryControlHasAnAccessibleName() {
    TFrmEditTask F;
    for (QWidget *W : F.findChildren<QWidget *>()) {
      const bool Control =
          W->inherits("QAbstractButton") || W->inherits("QAbstractSpinBox") ||
          W->inherits("QComboBox") || W->inherits("QTextEdit") ||
          (W->inherits("QLineEdit") && !W->parent()->inherits("QAbstractSpinBox") &&
           !W->parent()->inherits("QComboBox"));
      if (Control && !W->parent()->inherits("QTabBar"))
        QVERIFY2(!W->accessibleName().isEmpty(), W->metaObject()->className());
    }
  }

  void Pictures() {
    TFixture X;
    X.F.show();
    QTest::keyClicks(X.F.edName, "Write the report");
    X.F.cbIsHaveTime->setChecked(true);
    X.F.teStart->setTime(QTime(9, 0));
    X.F.teFinish->setTime(QTime(10, 30));
    testing::GrabToPng(X.F, "EditTaskForm_General");
    X.F.cbReminder->setChecked(true);
    X.F.pcPages->setCurrentWidget(X.F.Page(epReminder));
    X.F.bOk->click();
    testing::GrabToPng(X.F, "EditTaskForm_ReminderError");
    TFixture R(true);
    R.F.show();
    QTest::keyClicks(R.F.edName, "Paint the fence");
    testing::GrabToPng(R.F, "EditTaskForm_GeneralWithStatus");
    R.F.pcPages->setCurrentWidget(R.F.Page(epResources));
    testing::GrabToPng(R.F, "EditTaskForm_Resources");
    R.F.pcPages->setCurrentWidget(R.F.Page(epWatchList));
    testing::GrabToPng(R.F, "EditTaskForm_WatchList");
    R.F.cbReminder->setChecked(true);
    R.F.pcPages->setCurrentWidget(R.F.Page(epReminder));
    testing::GrabToPng(R.F, "EditTaskForm_Reminder");
    for (const char *Url : {"/home/ann/plan.odt", "https://example.org/fence"}) {
      R.F.OnEditAttachment = [Url](int &Kind, std::string &U, std::string &Description, bool,
                                   QWidget *) {
        Kind = Url[0] == '/' ? 1 : 0;
        U = Url;
        Description = Kind ? "The plan" : "";
        return true;
      };
      R.F.ActionNewAttachment->trigger();
    }
    R.F.pcPages->setCurrentWidget(R.F.Page(epAttachments));
    testing::GrabToPng(R.F, "EditTaskForm_Attachments");
  }
};

QTEST_MAIN(EditTaskFormQtTest)
#include "EditTaskFormQtTest.moc"
