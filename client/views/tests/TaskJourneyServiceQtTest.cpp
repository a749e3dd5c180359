// A user's road through the task views against a real LinkService on
// loopback over the full schema: tasks and groups made through the
// client's connection, three statuses changed at once, the tasks dragged
// from the list onto a group, the list filtered by that group, the task
// tree reordered. Every change is read back from the database with SQL.
#include "client/core/RecurrenceManager.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "client/filters/TaskFilter.h"
#include "client/views/TaskGridViewCtrl.h"
#include "client/views/TreeViewCtrl.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/DataSetTreeModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/TreeList.h"

#include <QtTest>

#include <algorithm>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;

namespace {

constexpr int32_t User = 2; // the administrator
constexpr int32_t GroupA = 7100, GroupB = 7110;
constexpr int32_t Hall = 7201, Flyers = 7202, Press = 7203, Budget = 7204;

// Sends SQL through the client's connection in a batch of its own; the
// rows of its one result column as texts ("" for null).
QStringList Column(Tdm_bridge_client &Module, const std::string &SQL) {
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
  if (Result.FieldCount() == 0)
    return Out;
  const protocol::TField &F = Result.Field(Result.FieldCount() - 1);
  for (Result.First(); !Result.Eof(); Result.Next())
    Out << QString::fromStdString(F.IsNull() ? "" : F.AsString());
  return Out;
}

void Exec(Tdm_bridge_client &Module, const std::string &SQL) {
  Module.BeginPacket();
  try {
    Module.GetCurrentCommand().AddSQL(SQL);
    Module.ExecutePacket();
  } catch (...) {
    Module.EndPacket();
    throw;
  }
  Module.EndPacket();
}

std::vector<int64_t> Keys(const TMemData &Data) {
  std::vector<int64_t> Out;
  const protocol::TField *ID = Data.FindField("ID");
  for (int R = 0; ID && R < Data.RecordCount(); ++R) {
    const protocol::TFieldValue V = ID->ValueAt(R);
    if (const auto *I = std::get_if<int64_t>(&V))
      Out.push_back(*I);
  }
  std::sort(Out.begin(), Out.end());
  return Out;
}

bool Holds(const std::vector<int64_t> &Keys, int64_t ID) {
  return std::find(Keys.begin(), Keys.end(), ID) != Keys.end();
}

} // namespace

class TaskJourneyServiceTest : public QObject {
  Q_OBJECT

private slots:
  void statusesDragFilterAndOrderReachTheDatabase() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture F;
    F.Module.Hooks.CurrentUserID = [] { return int64_t{User}; };
    F.ConnectTo(Service.Port(), Service.DatabaseID());
    F.Module.LoadInitialData();
    const int64_t Root = F.Module.GetRootTaskID();
    QVERIFY(Root > 0);
    const QStringList Statuses =
        Column(F.Module, "select S.id from statuses S join status_groups G on "
                         "G.id = S.id_status_group order by G.follow, S.follow");
    QVERIFY(Statuses.size() >= 2);
    const std::string First = Statuses[0].toStdString(), Second = Statuses[1].toStdString();

    // Two groups under the root and four tasks, made through the client.
    const std::string R = std::to_string(Root);
    Exec(F.Module, "insert into tasks (id, id_parent, name, task_type, id_owner) values (" +
                       std::to_string(GroupA) + ", " + R + ", 'Launch', 1, 2)");
    Exec(F.Module, "insert into tasks (id, id_parent, name, task_type, id_owner) values (" +
                       std::to_string(GroupB) + ", " + R + ", 'Later', 1, 2)");
    for (auto [ID, Name] : std::vector<std::pair<int32_t, const char *>>{
             {Hall, "Book the hall"}, {Flyers, "Print flyers"}, {Press, "Invite the press"}})
      Exec(F.Module,
           "insert into tasks (id, id_parent, name, task_type, id_owner, id_status) values (" +
               std::to_string(ID) + ", " + R + ", '" + Name + "', 2, 2, " + First + ")");
    Exec(F.Module,
         "insert into tasks (id, id_parent, name, task_type, id_owner, id_status) values (" +
             std::to_string(Budget) + ", " + std::to_string(GroupB) + ", 'Budget', 2, 2, " + First +
             ")");

    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(F.Module, Views);
    TOVEventManager Bus;
    TOVFilterConditionFactory_Concrete Factory;
    TOVFilterManager Filter;
    Filter.SetConditionFactory(&Factory);
    // The task filter's columns, as the filter panel sets them.
    Filter.OnConditionCreated = [](TOVFilterManager &, TOVFilterCondition *C) {
      if (C)
        SetupTaskConditionFields(*C);
    };
    Filter.OnGetConditionSQL = [](TOVFilterManager &, const TOVFilterCondition &C,
                                  std::string &SQL) { WrapTaskConditionSQL(C, "T", SQL); };
    Filter.EnsureCurrentItem();
    // Applying the filter tells the task views, as the filter panel does.
    Filter.OnApply = [&Bus](TOVFilterManager &, const std::string &) {
      TOVEventBracket B(Bus);
      Bus.PostEvent(ekTaskFilterApplied, int32_t(-1));
    };

    // The task list.
    TMemData &ListData = F.Module.DataSets.qTaskList.Data();
    widgets::TDataSetTableModel ListModel;
    ListModel.AddColumn("NAME", "Name");
    ListModel.AddColumn("DISP_STATUS", "Status");
    ListModel.SetDataSet(&ListData);
    widgets::TGridDataController Grid{&ListModel};
    widgets::TGridView GridView{&Grid};
    TOVTaskGridViewCtrl List(F.Module, Views, F.UI);
    List.SetName("qTaskList");
    List.SetMemData(&ListData);
    List.SetGridView(&GridView);
    List.SetCurrentUserID(User);
    List.SetFilterManager(&Filter);
    List.Listener().SetManager(&Bus);
    List.SetRefreshLocked(false);

    // The group panel beside it.
    TMemData &GroupData = F.Module.DataSets.qTaskFolders.Data();
    widgets::TDataSetTreeModel GroupModel;
    GroupModel.AddColumn("NAME", "Name");
    GroupModel.SetDataSet(&GroupData);
    widgets::TTreeList GroupTree{&GroupModel};
    TOVTaskGroupCtrl Groups(F.Module, Views, F.UI);
    Groups.SetName("qTaskFolders");
    Groups.SetMemData(&GroupData);
    Groups.SetTreeList(&GroupTree);
    Groups.SetRootID(Root);
    Groups.SetCurrentUserID(User);
    Groups.SetGroupFilterManager(&Filter);
    Groups.AcceptedDragSource = &List;
    Groups.Listener().SetManager(&Bus);
    Groups.SetRefreshLocked(false);

    // The task tree page.
    TMemData &TreeData = F.Module.DataSets.qTaskTree.Data();
    widgets::TDataSetTreeModel TreeModel;
    TreeModel.AddColumn("NAME", "Name");
    TreeModel.AddColumn("FOLLOW", "Follow");
    TreeModel.SetDataSet(&TreeData);
    widgets::TTreeList Tree{&TreeModel};
    TOVTreeViewCtrl TaskTree(F.Module, Views, F.UI);
    TaskTree.SetName("qTaskTree");
    TaskTree.SetMemData(&TreeData);
    TaskTree.SetTreeList(&Tree);
    TaskTree.SetRootID(Root);
    TaskTree.SetCurrentUserID(User);
    TaskTree.Listener().SetManager(&Bus);
    TaskTree.SetRefreshLocked(false);

    const auto Refresh = [](TOVBaseViewCtrl &V) {
      TCommandAction A;
      V.ActionRefreshExecute(A);
    };
    Refresh(List);
    Refresh(Groups);
    Refresh(TaskTree);
    QVERIFY2(!F.UI.Has("error"), F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    const std::vector<int64_t> All = Keys(ListData);
    for (int64_t ID : {Hall, Flyers, Press, Budget})
      QVERIFY(Holds(All, ID));
    QVERIFY(Holds(Keys(GroupData), GroupA));
    QVERIFY(Holds(Keys(TreeData), GroupA));

    // Three statuses at once: one batch, every view refreshed in it.
    Grid.SetFocusedRecord(ListModel.RowOfKey(Hall));
    List.ClearSelection();
    List.SelectIDs({Hall, Flyers, Press});
    List.ChangeStatus(std::stoi(Second), {Hall, Flyers, Press});
    QVERIFY2(!F.UI.Has("error") && !F.UI.Has("info"),
             F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    QCOMPARE(Column(F.Module, "select id_status from tasks where id in (7201, 7202, 7203)"),
             (QStringList{Statuses[1], Statuses[1], Statuses[1]}));
    QCOMPARE(Column(F.Module, "select id_status from tasks where id = 7204"),
             QStringList{Statuses[0]});
    // The list shows the new status without a refresh of its own.
    const int HallRow = ListModel.RowOfKey(Hall);
    QVERIFY(HallRow >= 0);
    QCOMPARE(ListData.FieldByName("ID_STATUS").ValueAt(HallRow),
             protocol::TFieldValue(int64_t{std::stoi(Second)}));

    // Dragged from the list onto group A.
    TOVBaseTGViewDragObject Drag({Hall, Flyers, Press}, &List);
    QVERIFY(Groups.DropRowsOn(GroupA, Drag));
    QVERIFY2(!F.UI.Has("error"), F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    QCOMPARE(Column(F.Module, "select id_parent from tasks where id in (7201, 7202, 7203)"),
             (QStringList{"7100", "7100", "7100"}));

    // Filtered by group A: the list holds its tasks only.
    Groups.ChangeGroupFilter({GroupA}, true, true);
    QVERIFY2(!F.UI.Has("error"), F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    std::vector<int64_t> InA;
    for (const QString &ID : Column(F.Module, "select id from tasks where id_parent = 7100 and "
                                              "task_type = 2 and is_delete = 0"))
      InA.push_back(ID.toLongLong());
    std::sort(InA.begin(), InA.end());
    QCOMPARE(Keys(ListData), InA);
    QCOMPARE(InA, (std::vector<int64_t>{Hall, Flyers, Press}));

    // The task tree in manual order: the first task of group A moves down.
    if (!TaskTree.IsFollowSorted())
      TaskTree.ToggleFollowSort();
    QVERIFY(TaskTree.IsFollowSorted());
    const QStringList Before =
        Column(F.Module, "select id from tasks where id_parent = 7100 order by follow, id");
    QCOMPARE(Before.size(), 3);
    const int32_t Top = Before[0].toInt(), Next = Before[1].toInt();
    TaskTree.SetFocusedID(Top);
    QCOMPARE(TaskTree.SwapSibling(1), int64_t{Next});
    TaskTree.MoveAmongSiblings(1);
    QVERIFY2(!F.UI.Has("error"), F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    const QStringList After =
        Column(F.Module, "select id from tasks where id_parent = 7100 order by follow, id");
    QCOMPARE(After, (QStringList{Before[1], Before[0], Before[2]}));
    Groups.SetGroupFilterManager(nullptr);
    List.SetFilterManager(nullptr);
  }

  void aRecurringTaskCompletedOrRolledUpGetsItsNextOccurrence() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture F;
    F.Module.Hooks.CurrentUserID = [] { return int64_t{User}; };
    F.ConnectTo(Service.Port(), Service.DatabaseID());
    F.Module.LoadInitialData();
    const std::string R = std::to_string(F.Module.GetRootTaskID());
    const std::string Created =
        Column(F.Module, "select id from statuses where name = 'Created'").value(0).toStdString();
    const std::string Completed =
        Column(F.Module, "select id from statuses where name = 'Completed'").value(0).toStdString();
    QVERIFY(!Created.empty() && !Completed.empty());
    // Every day from 2026-12-28, 09:00 to 10:00.
    Exec(F.Module, "insert into tasks (id, id_parent, name, task_type, id_owner, id_status, "
                   "is_have_datetime, begin_date, end_date) values (7301, " +
                       R + ", 'Weekly report', 2, 2, " + Created +
                       ", 1, '2026-12-28 09:00:00', '2026-12-28 10:00:00')");
    TRecurrenceManager Series;
    Series.SetXMLDoc(&F.Module.xml);
    Series.SetActiveRuleKind(trkDayly1);
    Series.RuleDayly1().SetEveryNDay(1);
    Series.Range().SetStart(46384);
    protocol::TMemoryStream Stored;
    QVERIFY(Series.SaveToStream(&Stored));
    Series.SetXMLDoc(nullptr);
    F.Module.BeginPacket();
    try {
      F.Module.GetCurrentCommand()
          .AddSQL("update tasks set is_recurrence = 1, recurrence = :rec where id = 7301")
          .AddParamList()
          .ParamByName("rec")
          .SetAsBlob(Stored.View());
      F.Module.ExecutePacket();
    } catch (...) {
      F.Module.EndPacket();
      throw;
    }
    F.Module.EndPacket();

    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(F.Module, Views);
    TOVEventManager Bus;
    TMemData &Data = F.Module.DataSets.qTaskList.Data();
    widgets::TDataSetTableModel Model;
    Model.AddColumn("NAME", "Name");
    Model.SetDataSet(&Data);
    widgets::TGridDataController Grid{&Model};
    widgets::TGridView GridView{&Grid};
    TOVTaskGridViewCtrl List(F.Module, Views, F.UI);
    List.SetName("qTaskList");
    List.SetMemData(&Data);
    List.SetGridView(&GridView);
    List.SetCurrentUserID(User);
    List.Listener().SetManager(&Bus);
    List.SetRefreshLocked(false);
    TCommandAction Refresh;
    List.ActionRefreshExecute(Refresh);
    QVERIFY(Model.RowOfKey(7301) >= 0);
    const auto Occurrences = [&] {
      return Column(F.Module, "select cast(begin_date as varchar(30)) from tasks where name = "
                              "'Weekly report' and is_delete = 0 order by begin_date");
    };

    // Completed: the server makes the next day's occurrence.
    Grid.SetFocusedRecord(Model.RowOfKey(7301));
    List.ChangeStatus(std::stoi(Completed), {7301});
    QVERIFY2(!F.UI.Has("error") && !F.UI.Has("info"),
             F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    QCOMPARE(Column(F.Module, "select complete from tasks where id = 7301"), QStringList{"100"});
    QStringList Begins = Occurrences();
    QCOMPARE(Begins.size(), 2);
    QVERIFY2(Begins[1].startsWith("2026-12-29 09:00"), qPrintable(Begins[1]));

    // Rolled up from the new occurrence, which the list now shows.
    const QStringList NewID = Column(F.Module, "select id from tasks where name = 'Weekly report' "
                                               "and id <> 7301");
    QCOMPARE(NewID.size(), 1);
    const int32_t Next = NewID[0].toInt();
    QVERIFY(Model.RowOfKey(Next) >= 0);
    Grid.SetFocusedRecord(Model.RowOfKey(Next));
    List.RollUpRecurrence(Next);
    QVERIFY2(!F.UI.Has("error"), F.UI.Calls.empty() ? "" : F.UI.Calls.back().c_str());
    Begins = Occurrences();
    QCOMPARE(Begins.size(), 3);
    QVERIFY2(Begins[2].startsWith("2026-12-30 09:00"), qPrintable(Begins[2]));

    // The series moved on to the newest occurrence; the rolled-up one ends.
    QCOMPARE(Column(F.Module, "select is_recurrence from tasks where id = " + std::to_string(Next)),
             QStringList{"0"});
    const int32_t Last =
        Column(F.Module, "select first 1 id from tasks where name = 'Weekly report' "
                         "order by begin_date desc")
            .value(0)
            .toInt();
    QVERIFY(Model.RowOfKey(Last) >= 0);
    // Changed by someone else since the list read it: the server refuses
    // the roll-up and nothing is made.
    Exec(F.Module, "update tasks set name = 'Weekly report' where id = " + std::to_string(Last));
    std::string Refused;
    try {
      List.RollUpRecurrence(Last);
    } catch (const std::exception &E) {
      Refused = E.what();
    }
    QCOMPARE(Refused,
             std::string("Task has been modfied by another user. Please refresh the view."));
    QCOMPARE(Occurrences().size(), 3);
  }
};

QTEST_MAIN(TaskJourneyServiceTest)
#include "TaskJourneyServiceQtTest.moc"
