// The task view controller over the recording fake: the task select it
// sends, and the batches of the task commands with their result messages.
#include "client/core/AppPropertiesMng.h"
#include "client/core/StatusManager.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "client/views/TaskViewCtrl.h"
#include "client/views/tests/FakeDataController.h"
#include "testing/client/RecordingConnection.h"

#include <QtTest>

#include <algorithm>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using viewtests::TFakeDataController;

class TTestTaskView : public TOVBaseTaskViewCtrl {
public:
  using TOVBaseTaskViewCtrl::TOVBaseTaskViewCtrl;
  TOVDataController *GetDataController() override { return DC; }
  int64_t RootTaskID() const override { return 1; }
  TOVDataController *DC = nullptr;
};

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
    BindViewCtrlManager(C.Module, Views);
    View.Listener().SetManager(&Bus);
    Probe.SetManager(&Bus);
    Probe.RegisterHandler(ekTaskEdited,
                          [this](TBusEventKind, const TOVEventData &D, const std::string &) {
                            if (auto ID = RecordIdOf(D))
                              Edited.push_back(*ID);
                          });
    Data.AddField("ID", protocol::ftLargeint);
    Data.AddField("ID_PARENT", protocol::ftLargeint);
    Data.AddField("TASK_TYPE", protocol::ftLargeint);
    Data.AddField("PRIORITY", protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.AddField("modified_stamp", protocol::ftDateTime);
    Data.Open();
    View.SetName("qTasks");
    View.SetMemData(&Data);
    View.DC = &DC;
    View.SetRefreshLocked(false);
    View.SetCurrentUserID(7);
    C.UI.Calls.clear();
  }
  void AddRow(int64_t ID, int64_t Parent, int64_t Type, int64_t Priority) {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(ID);
    Data.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
    Data.FieldByName("TASK_TYPE").SetAsLargeInt(Type);
    Data.FieldByName("PRIORITY").SetAsLargeInt(Priority);
    Data.FieldByName("NAME").SetAsString("t" + std::to_string(ID));
    Data.FieldByName("modified_stamp").SetAsDateTime(46384.5);
    Data.Post();
  }
  void Select(std::vector<int64_t> IDs) {
    DC.Focused = IDs.front();
    DC.Selected = IDs;
  }
  void Refresh() {
    TCommandAction A;
    View.ActionRefreshExecute(A);
  }
};

using S = std::vector<std::string>;

const std::string Access =
    " left join task_access_resource TAR_1 on TAR_1.id_task = T.ID and TAR_1.id_resource = 7 "
    "and TAR_1.access_type = 1 left join task_access_resource TAR_2 on TAR_2.id_task = T.ID and "
    "TAR_2.id_resource = 7 and TAR_2.access_type = 2 left join task_access_resource TAR_3 on "
    "TAR_3.id_task = T.ID and TAR_3.id_resource = 7 and TAR_3.access_type = 3 left join "
    "task_access_resource TAR_4 on TAR_4.id_task = T.ID and TAR_4.id_resource = 7 and "
    "TAR_4.access_type = 4 left join task_access_resource TAR_5 on TAR_5.id_task = T.ID and "
    "TAR_5.id_resource = 7 and TAR_5.access_type = 5";
const std::string Grants =
    "COALESCE(cast(TAR_1.is_data as integer),cast(0 as integer)) as GRANT_CREATE, "
    "COALESCE(cast(TAR_3.is_data as integer),cast(0 as integer)) as GRANT_DELETE, "
    "COALESCE(cast(TAR_2.is_data as integer),cast(0 as integer)) as GRANT_EDIT, "
    "COALESCE(cast(TAR_4.is_data as integer),cast(0 as integer)) as GRANT_EDITGRANT, "
    "COALESCE(cast(TAR_5.is_data as integer),cast(0 as integer)) as GRANT_VIEW";

} // namespace

class TaskViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void taskSelectFirstThenDiff() {
    TFixture F;
    TCFManager CF;
    CF.AddField(TCFFieldKind::cfkString, "12");
    // An id that is no positive decimal would become SQL text: no join.
    CF.AddField(TCFFieldKind::cfkCurrency, "1 or 1=1");
    F.View.SetCFManager(&CF);
    F.C.Script(F.View.StampName(), TRecordingConnection::Row({{"last_modified_date", 46384.5}}));
    F.C.Script(F.View.FullRefreshName(), [](TMemData &D) {
      D.AddField("ID", protocol::ftLargeint);
      D.Open();
    });
    F.Refresh();
    const std::string First = F.C.Batches.at(0).at(1).SQL;
    QCOMPARE(First, "select CFT_12.val as CF_12, " + Grants +
                        ", T.ID, T.ID_PARENT, T.MODIFIED_STAMP, T.NAME, T.PRIORITY, T.TASK_TYPE "
                        "from mv_tasks T " +
                        Access +
                        " left join CF_STRING CFT_12 on CFT_12.id_task=T.ID and CFT_12.id_cf=12 "
                        "where is_arch=0 and (is_delete=0) and ((TAR_5.is_data = 1))");
    QVERIFY(First.find("CFT_12.val as CF_12") != std::string::npos);
    QVERIFY(First.find("1 or 1=1") == std::string::npos);
    // The dataset gains the custom field's column, a string of 255.
    QVERIFY(F.Data.FindField("CF_12"));
    QCOMPARE(F.Data.FieldByName("CF_12").Size(), 255);
    QVERIFY(!F.Data.FindField("CF_1 or 1=1"));

    F.Refresh();
    const std::string Diff = F.C.Batches.at(1).at(1).SQL;
    QVERIFY(Diff.find("TAR_5.is_data = 1") == std::string::npos);
    QVERIFY(Diff.find("MODIFIED_stamp>'") != std::string::npos);
  }

  void rightsAndFilterEventsReloadEveryRow_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("full");
    QTest::newRow("rights changed") << 33 << true;
    QTest::newRow("filter applied") << 41 << true;
    QTest::newRow("custom field deleted") << 44 << true;
    QTest::newRow("task edited") << 9 << false;
  }
  void rightsAndFilterEventsReloadEveryRow() {
    QFETCH(int, kind);
    QFETCH(bool, full);
    TFixture F;
    F.View.SQLQueryData().SetUpdateMode(ovuDiff);
    F.View.TaskDataChanged(static_cast<TBusEventKind>(kind), int32_t(5), {});
    QCOMPARE(F.View.SQLQueryData().UpdateMode() == ovuAllRecordsNextOnly, full);
  }

  void changeStatusOfThreeTasksIsOneBatch() {
    TFixture F;
    for (int64_t ID : {5, 6, 7})
      F.AddRow(ID, 1, 2, 500);
    F.Select({5, 6, 7});
    F.View.ChangeStatus(4, {5, 6, 7});
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const S Names = F.C.Names(0);
    QCOMPARE(std::count(Names.begin(), Names.end(), std::string("ChangeStatus")), 1L);
    QCOMPARE(std::count(Names.begin(), Names.end(), std::string("RecalcTask")), 1L);
    QVERIFY(std::count(Names.begin(), Names.end(), F.View.FullRefreshName()) == 1);
    const auto &Q = F.C.Batches[0][0];
    QCOMPARE(Q.SQL, std::string(ChangeStatusSQL));
    QCOMPARE(Q.Params.size(), size_t(3));
    QVERIFY(Q.ParamText(1).find("id_task=6") != std::string::npos);
    QVERIFY(Q.ParamText(1).find("id_status=4") != std::string::npos);
    QVERIFY(Q.ParamText(1).find("id_user=7") != std::string::npos);
    // One bracket: the bus dispatches event 9 once; the three stay selected.
    QCOMPARE(F.Edited.size(), size_t(1));
    QCOMPARE(F.View.FocusKeeper().Selected(), (std::vector<int32_t>{5, 6, 7}));
    // Nothing for no status or no ids.
    F.View.ChangeStatus(0, {5});
    F.View.ChangeStatus(4, {});
    QCOMPARE(F.C.Batches.size(), size_t(1));
  }

  void priorityStepsAndNonStandardValues_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::newRow("900 up") << 900 << true << 1000 << "Highest"
                            << "Urgent";
    QTest::newRow("500 down") << 500 << false << 300 << "Normal"
                              << "Low";
    QTest::newRow("1000 up: none") << 1000 << true << 0 << ""
                                   << "";
    QTest::newRow("100 down: none") << 100 << false << 0 << ""
                                    << "";
    // Not one of the six: the nearest standard one in that direction.
    QTest::newRow("800 up") << 800 << true << 900 << "800"
                            << "Highest";
    QTest::newRow("800 down") << 800 << false << 700 << "800"
                              << "High";
    QTest::newRow("1200 up: none") << 1200 << true << 0 << ""
                                   << "";
  }
  void priorityStepsAndNonStandardValues() {
    QFETCH(int, value);
    QFETCH(bool, up);
    QFETCH(int, sent);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    TFixture F;
    F.AddRow(5, 1, 2, value);
    F.AddRow(9, 1, 1, 500); // a group: always left out
    F.Select({5, 9});
    F.View.ChangePriority({5, 9}, up);
    const auto &Q = F.C.Batches.at(0).at(0);
    QCOMPARE(Q.Name, std::string("ChangePriority"));
    if (sent == 0) {
      QCOMPARE(Q.Params.size(), size_t(0));
      return;
    }
    QCOMPARE(Q.Params.size(), size_t(1));
    const std::string P = Q.ParamText(0);
    QVERIFY(P.find("pvalue=" + std::to_string(sent)) != std::string::npos);
    QVERIFY(P.find("disp_old=" + oldName.toStdString() + ",") != std::string::npos);
    QVERIFY(P.find("disp_new=" + newName.toStdString() + ",") != std::string::npos);
    QCOMPARE(F.Edited, (std::vector<int32_t>{5}));
  }

  void resultCodesShowTheFirstMessageOnly_data() {
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QString>("message");
    QTest::newRow("0 first") << QList<int>{1, 0, 3}
                             << "info You don't have privileges to edit, delete or move the "
                                "selected task(s).";
    QTest::newRow("3") << QList<int>{3, 4}
                       << "info Some task(s) have been modfied by another user. You need to "
                          "refresh view.";
    QTest::newRow("4") << QList<int>{4} << "info Invaild task group.";
    QTest::newRow("success") << QList<int>{1, 2} << "";
  }
  void resultCodesShowTheFirstMessageOnly() {
    QFETCH(QList<int>, results);
    QFETCH(QString, message);
    TFixture F;
    F.AddRow(5, 1, 2, 500);
    F.Select({5});
    F.C.Script("ChangeArchiveFlag", [results](TMemData &D) {
      D.AddField("id_task_out", protocol::ftLargeint);
      D.AddField("result", protocol::ftLargeint);
      D.Open();
      for (int R : results) {
        D.Append();
        D.FieldByName("id_task_out").SetAsLargeInt(5);
        D.FieldByName("result").SetAsLargeInt(R);
        D.Post();
      }
    });
    F.View.ChangeArchiveFlag({5}, true);
    const S Infos = F.C.UI.With("info");
    if (message.isEmpty())
      QVERIFY(Infos.empty());
    else
      QCOMPARE(Infos, (S{message.toStdString()}));
  }

  void changeParentChecksFirstAndLeavesOutNestedAndRoot() {
    TFixture F;
    F.AddRow(1, 0, 1, 500);   // the root
    F.AddRow(20, 1, 1, 500);  // a group
    F.AddRow(21, 20, 1, 500); // its sub-group
    F.AddRow(22, 21, 2, 500); // a task inside that
    F.AddRow(30, 1, 2, 500);
    F.Select({20, 21, 22, 30, 1});
    F.View.ChangeParent(40, {20, 21, 22, 30, 1});
    const auto &B = F.C.Batches.at(0);
    QCOMPARE(B.at(0).SQL,
             std::string("execute procedure SP_CHECK_CREATE_E(:id_task,:id_resource)"));
    QCOMPARE(B.at(1).Name, std::string("ChangeParent"));
    QCOMPARE(B.at(1).Params.size(), size_t(2));
    QVERIFY(B[1].ParamText(0).find("id_task=20") != std::string::npos);
    QVERIFY(B[1].ParamText(0).find("id_parent_new=40") != std::string::npos);
    QVERIFY(B[1].ParamText(1).find("id_task=30") != std::string::npos);
    // Archive mode: nothing is sent.
    TOVAppPropertiesMng &P = F.C.Props;
    P.SetArchiveMode(true);
    F.View.SetAppProperties(&P);
    F.View.ChangeParent(40, {30});
    QCOMPARE(F.C.Batches.size(), size_t(1));
  }

  void duplicateAsksThePickerAndACancelSendsNothing() {
    TFixture F;
    F.AddRow(20, 1, 1, 500);
    F.AddRow(40, 1, 1, 500);
    F.Select({20});
    std::vector<std::string> Captions;
    bool Answer = false;
    F.View.SetSelectTaskGroup([&](TSelectTaskGroupValue &V, const std::string &Caption) {
      Captions.push_back(Caption);
      V.GroupID = 40;
      V.Date = 46384.0;
      V.DateKind = 2;
      V.CopyPermissions = true;
      return Answer;
    });
    F.View.DuplicateTasks(0, {20});
    QVERIFY(F.C.Batches.empty());
    Answer = true;
    F.View.DuplicateTasks(0, {20, 1}); // the root is never copied
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &Q = F.C.Batches[0].at(0);
    QCOMPARE(Q.Name, std::string("DuplicateTasks"));
    QCOMPARE(Q.Params.size(), size_t(1));
    QCOMPARE(Q.ParamText(0), std::string("id_task=20, id_new_parent=40, id_user=7, "
                                         "is_copy_permissions=1, date_kind=2, new_date=46384"));
    // Insert a copy into group 40: the picker asks for the group to copy.
    F.View.DuplicateTasks(40, {});
    QCOMPARE(Captions.back(), std::string("Select Group to be inserted into 't40'"));
  }

  void taskNumberNotFoundPutsTheFilterBack() {
    TFixture F;
    TOVFilterConditionFactory_Concrete Factory;
    TOVFilterManager M;
    M.SetConditionFactory(&Factory);
    M.EnsureCurrentItem();
    auto *Prio = dynamic_cast<TOVFilterCondition_Integer *>(
        M.GetCurrentItem()->AddCondition("priority", "TOVFilterCondition_Integer"));
    QVERIFY(Prio);
    Prio->SetIntValue(900);
    F.View.SetFilterManager(&M);
    TCommandAction Edit;
    F.View.SetActionByIndex(cmdEdit, &Edit);
    int Toggles = 0;
    F.View.OnToggleArchiveMode = [&] { ++Toggles; };
    F.View.FindTaskByNumber(123);
    QCOMPARE(F.C.UI.With("info"), (S{"info Task #123 is not found."}));
    QCOMPARE(Toggles, 2); // toggled, then put back
    // The user's condition is back and the number condition gone.
    TOVFilterItem *Item = M.GetCurrentItem();
    QVERIFY(!Item->FindCondition("TaskNumber"));
    auto *Back = dynamic_cast<TOVFilterCondition_Integer *>(Item->FindCondition("priority"));
    QVERIFY(Back);
    QCOMPARE(Back->GetIntValue(), 900);
    F.View.SetFilterManager(nullptr);
  }

  void statusMenuIsRebuiltOnEachOpening() {
    TFixture F;
    F.AddRow(5, 1, 2, 500);
    F.Select({5});
    TMemData Groups, Flow;
    for (const char *N : {"id", "follow", "is_active"})
      Groups.AddField(N, protocol::ftLargeint);
    Groups.AddField("name", protocol::ftString, 40);
    Groups.Open();
    for (const char *N : {"id", "follow", "color", "is_active", "is_complete_related",
                          "is_draft_mode", "val", "id_status_group"})
      Flow.AddField(N, protocol::ftLargeint);
    Flow.AddField("complete_min", protocol::ftFloat);
    Flow.AddField("complete_max", protocol::ftFloat);
    Flow.AddField("name", protocol::ftString, 40);
    Flow.AddField("bitmap", protocol::ftBlob);
    Flow.Open();
    auto Group = [&](int64_t ID, const char *Name) {
      Groups.Append();
      Groups.FieldByName("id").SetAsLargeInt(ID);
      Groups.FieldByName("follow").SetAsLargeInt(ID);
      Groups.FieldByName("is_active").SetAsLargeInt(1);
      Groups.FieldByName("name").SetAsString(Name);
      Groups.Post();
    };
    auto Status = [&](int64_t ID, int64_t In, const char *Name) {
      Flow.Append();
      for (const char *N : {"follow", "color", "is_complete_related", "is_draft_mode", "val"})
        Flow.FieldByName(N).SetAsLargeInt(0);
      Flow.FieldByName("id").SetAsLargeInt(ID);
      Flow.FieldByName("is_active").SetAsLargeInt(1);
      Flow.FieldByName("id_status_group").SetAsLargeInt(In);
      Flow.FieldByName("complete_min").SetAsFloat(0);
      Flow.FieldByName("complete_max").SetAsFloat(100);
      Flow.FieldByName("name").SetAsString(Name);
      Flow.Post();
    };
    Group(1, "Simple");
    Status(11, 1, "Open");
    Status(12, 1, "Done");
    TOVStatusManager Statuses;
    Statuses.Reload(Groups, Flow);
    QMenu Menu;
    F.View.SetStatusMenu(&Menu, &Statuses);
    emit Menu.aboutToShow();
    // One workflow: its statuses straight in the menu.
    QCOMPARE(Menu.actions().size(), 2);
    QCOMPARE(Menu.actions()[1]->text(), QString("Done"));
    Group(2, "Bugs");
    Status(21, 2, "Reported");
    Statuses.Reload(Groups, Flow);
    emit Menu.aboutToShow();
    QCOMPARE(Menu.actions().size(), 2); // now one sub-menu per workflow
    QVERIFY(Menu.actions()[0]->menu());
    QCOMPARE(Menu.actions()[1]->text(), QString("Bugs"));
    Menu.actions()[0]->menu()->actions()[1]->trigger();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(F.C.Batches[0][0].ParamText(0).find("id_status=12") != std::string::npos);
  }
};

QTEST_MAIN(TaskViewCtrlTest)
#include "TaskViewCtrlQtTest.moc"
