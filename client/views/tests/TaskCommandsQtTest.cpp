// The task commands over the recording fake: the next occurrence a status
// change and the roll-up carry for recurring tasks, the report, e-mail and
// custom-field options handed the selection, the shared new-task menu, and
// a group saved in the editor joining a group filter that holds its parent.
#include "client/core/AppPropertiesMng.h"
#include "client/core/RecurrenceManager.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "client/views/TaskTreeViewCtrl.h"
#include "client/views/tests/FakeDataController.h"
#include "protocol/Arch.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/TreeList.h"

#include <QtTest>

#include <algorithm>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using viewtests::TFakeDataController;

class TTestTaskView : public TOVBaseTaskViewCtrl {
public:
  using TOVBaseTaskViewCtrl::TOVBaseTaskViewCtrl;
  TOVDataController *GetDataController() override { return DC; }
  int64_t RootTaskID() const override { return 1; }
  bool ClientConnected() const override { return true; }
  TOVDataController *DC = nullptr;
};

// An editor that records the preset it was asked for and saves nothing.
class TFakeEditor : public TOVTaskEditor {
public:
  explicit TFakeEditor(std::vector<int32_t> &Seen) : FSeen(Seen) {}
  void SetEventManager(TOVEventManager *) override {}
  void SetBridgeClient(Tdm_bridge_client *) override {}
  void LoadRecord(int32_t) override { FSeen.push_back(OnGetNewStatus ? OnGetNewStatus() : -2); }
  void LoadAsCopy(int32_t) override {}
  int32_t RecordID() const override { return 0; }
  bool ExecModal() override { return false; }

private:
  std::vector<int32_t> &FSeen;
};

constexpr double Day = 46384; // a Wednesday

// A daily series from Day: every day, or ending after Count occurrences.
std::string DailySeries(TXmlDoc &Doc, int Count) {
  TRecurrenceManager R;
  R.SetXMLDoc(&Doc);
  R.SetActiveRuleKind(trkDayly1);
  R.RuleDayly1().SetEveryNDay(1);
  R.Range().SetStart(Day);
  if (Count > 0) {
    R.Range().SetKind(trrEndAfterNOccurrences);
    R.Range().SetCount(Count);
  }
  protocol::TMemoryStream S;
  R.SaveToStream(&S);
  return std::string(S.View());
}

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TOVEventListener Probe;
  TMemData Data;
  TFakeDataController DC{Data};
  TTestTaskView View{C.Module, Views, C.UI};
  std::vector<int32_t> Edited;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    C.Module.Hooks.CurrentUserID = [] { return int64_t{7}; };
    BindViewCtrlManager(C.Module, Views);
    View.Listener().SetManager(&Bus);
    Probe.SetManager(&Bus);
    Probe.RegisterHandler(ekTaskEdited,
                          [this](TBusEventKind, const TOVEventData &D, const std::string &) {
                            if (auto ID = RecordIdOf(D))
                              Edited.push_back(*ID);
                          });
    for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "IS_RECURRENCE", "grant_edit"})
      Data.AddField(N, protocol::ftLargeint);
    for (const char *N : {"BEGIN_DATE", "END_DATE", "modified_stamp"})
      Data.AddField(N, protocol::ftDateTime);
    Data.AddField("RECURRENCE", protocol::ftBlob);
    Data.AddField("RESOURCE_ID_LIST", protocol::ftString, 100);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.Open();
    View.SetName("qTasks");
    View.SetMemData(&Data);
    View.DC = &DC;
    View.SetRefreshLocked(false);
    View.SetCurrentUserID(7);
  }
  // A task (Type 2) or group (1); Recurrence "" leaves the column null.
  void AddRow(int64_t ID, int64_t Type, int64_t Recurring = 0, const std::string &Recurrence = {},
              const char *Resources = nullptr) {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(ID);
    Data.FieldByName("ID_PARENT").SetAsLargeInt(1);
    Data.FieldByName("TASK_TYPE").SetAsLargeInt(Type);
    Data.FieldByName("IS_RECURRENCE").SetAsLargeInt(Recurring);
    Data.FieldByName("grant_edit").SetAsLargeInt(1);
    Data.FieldByName("BEGIN_DATE").SetAsDateTime(Day + 0.375); // 09:00
    Data.FieldByName("END_DATE").SetAsDateTime(Day + 0.5);     // 12:00
    Data.FieldByName("modified_stamp").SetAsDateTime(46380.5);
    if (!Recurrence.empty())
      Data.FieldByName("RECURRENCE").SetAsString(Recurrence);
    if (Resources)
      Data.FieldByName("RESOURCE_ID_LIST").SetAsString(Resources);
    Data.FieldByName("NAME").SetAsString("t" + std::to_string(ID));
    Data.Post();
  }
  void Select(std::vector<int64_t> IDs) {
    DC.Focused = IDs.front();
    DC.Selected = IDs;
  }
  TCommandAction &Bind(int32_t Command) {
    auto &A = Actions.emplace_back(std::make_unique<TCommandAction>());
    View.SetActionByIndex(Command, A.get());
    return *A;
  }
  std::vector<std::unique_ptr<TCommandAction>> Actions;
};

using S = std::vector<std::string>;

bool Has(const std::string &Text, const std::string &Part) {
  return Text.find(Part) != std::string::npos;
}

} // namespace

class TaskCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void changeStatusCarriesTheNextOccurrenceOfRecurringTasks() {
    TFixture F;
    F.AddRow(5, 2, 1, DailySeries(F.C.Module.xml, 0));
    F.AddRow(6, 2);                                    // not recurring
    F.AddRow(7, 2, 1);                                 // recurring without a stored series
    F.AddRow(8, 2, 1, DailySeries(F.C.Module.xml, 1)); // its last occurrence
    F.Select({5, 6, 7, 8});
    F.View.ChangeStatus(4, {5, 6, 7, 8});
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &Q = F.C.Batches[0].at(0);
    QCOMPARE(Q.Name, std::string("ChangeStatus"));
    QCOMPARE(Q.Params.size(), size_t(4));
    // The next day at the same time of day, as long as before.
    const std::string Next = Q.ParamText(0);
    QVERIFY2(Has(Next, "id_task=5, id_user=7, id_status=4, is_recurrence=1, "
                       "modified_stamp=46380.5, begin_date=46385.375, end_date=46385.5"),
             Next.c_str());
    QVERIFY2(Has(Next, "recurrence_data=blob["), Next.c_str());
    QVERIFY2(Has(Next, "actual_start=46385"), Next.c_str());
    QVERIFY2(Has(Next, "recurrence_info=Recurrence=0;"), Next.c_str());
    const std::string Plain = "is_recurrence=0, modified_stamp=46380.5, begin_date=null, "
                              "end_date=null, recurrence_data=null, actual_start=null, "
                              "actual_finish=null, recurrence_info=null";
    for (size_t L : {1, 2, 3})
      QVERIFY2(Has(Q.ParamText(L), Plain), Q.ParamText(L).c_str());
    QCOMPARE(F.Edited.size(), size_t(1)); // one bracket
  }

  // Listeners hear one event 9 per bracket, the last: a detail panel
  // following the focused task must still hear its task.
  void theFocusedTaskIsTheEditedTaskListenersHear() {
    TFixture F;
    for (int64_t ID : {5, 6, 7, 8})
      F.AddRow(ID, 2);
    F.Select({6, 5, 7});
    F.View.ChangeStatus(4, {5, 6, 7});
    F.View.ChangeArchiveFlag({5, 6, 7}, true);
    F.View.ChangeParent(8, {5, 6, 7});
    QCOMPARE(F.Edited, (std::vector<int32_t>{6, 6, 6}));
    // The parameter lists keep the selection's order.
    QVERIFY(Has(F.C.Batches.at(0).at(0).ParamText(0), "id_task=5,"));
  }

  void aDamagedSeriesStopsTheStatusChangeBeforeAnythingIsSent() {
    TFixture F;
    F.AddRow(5, 2);
    F.AddRow(6, 2, 1, "not a stored series");
    bool Threw = false;
    try {
      F.View.ChangeStatus(4, {5, 6});
    } catch (const std::exception &) {
      Threw = true;
    }
    QVERIFY(Threw);
    QVERIFY(F.C.Batches.empty());
    // The batch was closed: the next command goes out on its own.
    F.View.ChangeStatus(4, {5});
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].Params.size(), size_t(1));
  }

  void rollUpChecksTheStampThenDuplicatesTheTask() {
    TFixture F;
    F.AddRow(5, 2, 1, DailySeries(F.C.Module.xml, 3));
    F.AddRow(6, 2);
    TCommandAction &RollUp = F.Bind(cmdRollUpRecurrence);
    F.Select({6});
    RollUp.Update();
    QVERIFY(RollUp.Visible && !RollUp.Enabled);
    F.View.RollUpRecurrence(6);
    QVERIFY(F.C.Batches.empty());

    F.Select({5});
    RollUp.Update();
    QVERIFY(RollUp.Enabled);
    RollUp.Execute();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &B = F.C.Batches[0];
    QCOMPARE(B.at(0).SQL, std::string(CheckModifiedStampSQL));
    QCOMPARE(B[0].ParamText(), std::string("id_task=5, modified_stamp=46380.5"));
    QCOMPARE(B.at(1).SQL,
             std::string("execute procedure SP_CHECK_EDITABLE_E(:id_task,:id_resource)"));
    QCOMPARE(B[1].ParamText(), std::string("id_task=5, id_resource=7"));
    QCOMPARE(B.at(2).Name, std::string("DuplicateTask"));
    const std::string P = B[2].ParamText();
    QVERIFY2(Has(P, "id_task=5, is_recurrence=1, ID_USER=7, BEGIN_DATE=46385.375, "
                    "END_DATE=46385.5"),
             P.c_str());
    const S Names = F.C.Names(0);
    QVERIFY(std::count(Names.begin(), Names.end(), std::string("RecalcTask")) >= 1);
    QCOMPARE(F.Edited, (std::vector<int32_t>{5}));

    // Archive mode hides it.
    F.C.Props.SetArchiveMode(true);
    F.View.SetAppProperties(&F.C.Props);
    RollUp.Update();
    QVERIFY(!RollUp.Visible && !RollUp.Enabled);
  }

  void reportMailAndOptionsGetTheSelection() {
    TFixture F;
    F.AddRow(5, 2, 0, {}, "3;4");
    F.AddRow(6, 2);
    F.AddRow(9, 1);
    std::vector<int32_t> Reported, Mailed;
    S Resources;
    const TOVBaseTaskViewCtrl *Source = nullptr;
    std::vector<int32_t> Options;
    F.View.SetTaskReport([&](const std::vector<int32_t> &IDs) { Reported = IDs; });
    F.View.SetSendTasks(
        [&](const std::vector<int32_t> &IDs, const S &R, const TOVBaseTaskViewCtrl &View) {
          Mailed = IDs;
          Resources = R;
          Source = &View;
        });
    F.View.SetEditCFOptions([&](int32_t ID, TOVBaseTaskViewCtrl &) { Options.push_back(ID); });
    TCommandAction &Report = F.Bind(cmdTasksReport);
    TCommandAction &Mail = F.Bind(cmdSendTasks);
    TCommandAction &CF = F.Bind(cmdEditCFOptions);

    F.Select({6, 5});
    Report.Update();
    QVERIFY(Report.Enabled);
    Report.Execute();
    QCOMPARE(Reported, (std::vector<int32_t>{6, 5}));
    Mail.Update();
    QVERIFY(Mail.Enabled);
    Mail.Execute();
    QCOMPARE(Mailed, (std::vector<int32_t>{6, 5}));
    QCOMPARE(Resources, (S{"", "3;4"}));
    QCOMPARE(Source, &F.View);
    QVERIFY(F.C.Batches.empty());

    // Custom-field options: a group the user may edit, with a field defined.
    CF.Update();
    QVERIFY(!CF.Visible); // a task is focused
    F.Select({9});
    CF.Update();
    QVERIFY(CF.Visible && !CF.Enabled); // no custom field yet
    TCFManager Fields;
    Fields.AddField(TCFFieldKind::cfkString, "12");
    F.View.SetCFManager(&Fields);
    CF.Update();
    QVERIFY(CF.Enabled);
    CF.Execute();
    QCOMPARE(Options, (std::vector<int32_t>{9}));
    F.Data.Locate("ID", protocol::TFieldValue(int64_t{9}));
    F.Data.Edit();
    F.Data.FieldByName("grant_edit").SetAsLargeInt(0);
    F.Data.Post();
    CF.Update();
    QVERIFY(!CF.Enabled);

    // Archive mode: no mail, no options; the report stays.
    F.C.Props.SetArchiveMode(true);
    F.View.SetAppProperties(&F.C.Props);
    Mailed.clear();
    F.Select({5});
    Mail.Update();
    QVERIFY(Mail.Visible && !Mail.Enabled);
    F.View.SendTasks();
    QVERIFY(Mailed.empty());
    Report.Update();
    QVERIFY(Report.Enabled);
    F.Select({9});
    CF.Update();
    QVERIFY(!CF.Visible);
    F.View.SetCFManager(nullptr);
  }

  void copyingAGroupDuplicatesItThroughThePicker() {
    TFixture F;
    F.AddRow(1, 1); // the root
    F.AddRow(9, 1);
    F.AddRow(5, 2);
    int Asked = 0;
    F.View.SetSelectTaskGroup([&](TSelectTaskGroupValue &V, const std::string &) {
      ++Asked;
      V.GroupID = 1;
      return true;
    });
    TCommandAction &Copy = F.Bind(cmdCopy);
    F.Select({1});
    Copy.Update();
    QVERIFY(!Copy.Enabled); // the root is never copied
    F.Select({9});
    Copy.Update();
    QVERIFY(Copy.Enabled);
    Copy.Execute();
    QCOMPARE(Asked, 1);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0].at(0).Name, std::string("DuplicateTasks"));
    QVERIFY(Has(F.C.Batches[0][0].ParamText(0), "id_task=9, id_new_parent=1,"));
    F.C.Props.SetArchiveMode(true);
    F.View.SetAppProperties(&F.C.Props);
    Copy.Update();
    QVERIFY(!Copy.Enabled);
    F.Select({5});
    Copy.Update();
    QVERIFY(!Copy.Enabled);
  }

  void theSharedNewTaskMenuCreatesInTheLastViewWithItsPreset() {
    TFixture A, B;
    A.AddRow(5, 2);
    B.AddRow(5, 2);
    std::vector<int32_t> SeenA, SeenB;
    A.View.SetTaskEditorFactory(
        [&](int, TOVBaseViewCtrl &) { return std::make_unique<TFakeEditor>(SeenA); });
    B.View.SetTaskEditorFactory(
        [&](int, TOVBaseViewCtrl &) { return std::make_unique<TFakeEditor>(SeenB); });
    QMenu Menu(QObject::tr("New Task"));
    Menu.setAccessibleName(QObject::tr("New task in workflow"));
    Menu.addAction(QObject::tr("Simple"))->setData(11);
    Menu.addAction(QObject::tr("Bugs"))->setData(12);
    A.View.SetNewTaskMenu(&Menu);
    emit Menu.aboutToShow();
    B.View.SetNewTaskMenu(&Menu); // the page changed
    emit Menu.aboutToShow();
    Menu.actions()[1]->trigger();
    QVERIFY(SeenA.empty());
    QCOMPARE(SeenB, (std::vector<int32_t>{12}));
    QCOMPARE(B.View.ChosenNewTaskStatus, -1);
    QCOMPARE(B.View.GetNewTaskStatus(), -1);
    // A plain new task has no preset.
    B.View.NewTask(2);
    QCOMPARE(SeenB, (std::vector<int32_t>{12, -1}));
    Menu.popup(QPoint(20, 20));
    QTest::qWait(50);
    zel::testing::GrabToPng(Menu, "NewTaskMenu");
    Menu.hide();
  }

  void aSavedGroupJoinsAFilterThatHoldsItsParent_data() {
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<int>("parent");
    QTest::addColumn<bool>("added");
    QTest::newRow("parent filtered") << QStringList{"5"} << 5 << true;
    QTest::newRow("grandparent filtered") << QStringList{"5"} << 9 << true;
    QTest::newRow("elsewhere") << QStringList{"12"} << 9 << false;
    QTest::newRow("no group filter") << QStringList{} << 9 << false;
  }
  void aSavedGroupJoinsAFilterThatHoldsItsParent() {
    QFETCH(QStringList, filter);
    QFETCH(int, parent);
    QFETCH(bool, added);
    TRecordingConnection C;
    C.Module.SetRecalcTaskEnabled(false);
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(C.Module, Views);
    TMemData Data;
    for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE"})
      Data.AddField(N, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.Open();
    // Root 1; group 5 under it, 9 under 5, 12 under the root.
    for (auto [ID, Parent] :
         std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {5, 1}, {9, 5}, {12, 1}}) {
      Data.Append();
      Data.FieldByName("ID").SetAsLargeInt(ID);
      Data.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
      Data.FieldByName("TASK_TYPE").SetAsLargeInt(1);
      Data.FieldByName("NAME").SetAsString("g" + std::to_string(ID));
      Data.Post();
    }
    widgets::TDataSetTreeModel Model;
    Model.SetDataSet(&Data);
    Model.SetRootValue(0);
    Model.AddColumn("NAME", "Name");
    widgets::TTreeList Tree{&Model};
    TOVBaseTaskTreeViewCtrl View{C.Module, Views, C.UI};
    View.SetName("qTaskTree");
    View.SetMemData(&Data);
    View.SetTreeList(&Tree);
    View.SetRefreshLocked(false);
    TOVEventManager Bus;
    View.Listener().SetManager(&Bus);
    TOVFilterConditionFactory_Concrete Factory;
    TOVFilterManager M;
    M.SetConditionFactory(&Factory);
    M.EnsureCurrentItem();
    View.SetGroupFilterManager(&M);
    TOVFilterCondition_Array *Cond = View.GroupFilterCondition();
    QVERIFY(Cond);
    for (const QString &V : filter)
      Cond->AddValue(V.toStdString(), "g" + V.toStdString());

    protocol::TMemoryStream Saved;
    protocol::TArch A(Saved);
    A.WriteInteger(30);
    A.WriteInteger(parent);
    A.WriteString("Launch");
    Bus.PostEvent(ekTaskGroupSaved, int32_t(30), std::string(Saved.View()));
    QCOMPARE(Cond->HasValue("30"), added);
    if (added)
      QCOMPARE(Cond->GetDescription(Cond->GetValueCount() - 1), std::string("Launch"));
    // A text that is not the editor's archive changes nothing.
    Bus.PostEvent(ekTaskGroupSaved, int32_t(31), std::string("\x1f\0", 2));
    QVERIFY(!Cond->HasValue("31"));
    View.SetGroupFilterManager(nullptr);
  }
};

QTEST_MAIN(TaskCommandsTest)
#include "TaskCommandsQtTest.moc"
