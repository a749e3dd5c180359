// The tree-shaped task views over a real tree list offscreen: the archive
// view and counters of the select, drops with their modifiers carried out
// after the drop event, the manual order among siblings and the expanded
// groups kept in the settings file.
#include "client/core/AppPropertiesMng.h"
#include "client/core/StatusManager.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "client/filters/gui/NFilterCtrl.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/views/TaskTreeViewCtrl.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/PopupEdit.h"
#include "widgets/TreeList.h"

#include <QtTest>

#include <fstream>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

class TTestTreeView : public TOVBaseTaskTreeViewCtrl {
public:
  using TOVBaseTaskTreeViewCtrl::TOVBaseTaskTreeViewCtrl;
  int64_t RootTaskID() const override { return 1; }
};

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TMemData Data;
  widgets::TDataSetTreeModel Model;
  widgets::TTreeList Tree{&Model};
  TTestTreeView View{C.Module, Views, C.UI};

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "FOLLOW"})
      Data.AddField(N, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    for (const char *N : {"ID_STATUS", "grant_create", "is_arch", "is_overdue"})
      Data.AddField(N, protocol::ftInteger);
    Data.Open();
    // 1 root; groups 5 (under 1), 9 (under 5), 12 (under 1); tasks 20, 21
    // in 5, task 22 in 1 after group 12 and task 30 in 9.
    Add(1, 0, 1, "Root", 0);
    Add(5, 1, 1, "Projects", 1);
    Add(9, 5, 1, "Website", 1);
    Add(12, 1, 1, "Home", 2);
    Add(20, 5, 2, "Draft plan", 2);
    Add(21, 5, 2, "Review", 3);
    Add(22, 1, 2, "Shopping", 3);
    Add(30, 9, 2, "Logo", 1);
    Model.SetDataSet(&Data);
    Model.SetRootValue(0);
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("FOLLOW", "Follow");
    Tree.setObjectName("tlTaskTree");
    View.SetName("qTaskTree");
    View.SetMemData(&Data);
    View.SetTreeList(&Tree);
    View.SetRefreshLocked(false);
    View.SetCurrentUserID(7);
    Tree.resize(360, 260);
  }
  void Add(int64_t ID, int64_t Parent, int64_t Type, const char *Name, int64_t Follow) {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(ID);
    Data.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
    Data.FieldByName("TASK_TYPE").SetAsLargeInt(Type);
    Data.FieldByName("NAME").SetAsString(Name);
    Data.FieldByName("FOLLOW").SetAsLargeInt(Follow);
    Data.Post();
  }
};

using S = std::vector<std::string>;

// Dataset rows of the fixture's items, in the order they were added.
int RowOf(TMemData &D, int64_t ID) {
  for (int R = 0; R < D.RecordCount(); ++R)
    if (D.FieldByName("ID").ValueAt(R) == protocol::TFieldValue(ID))
      return R;
  return -1;
}

void SetInt(TMemData &D, int64_t ID, const char *Field, int Value) {
  D.First();
  D.MoveBy(RowOf(D, ID));
  D.Edit();
  D.FieldByName(Field).SetAsInteger(Value);
  D.Post();
}

// One status, 10, drawn in green (stored 0x00BBGGRR).
void LoadGreenStatus(TOVStatusManager &M) {
  TMemData Groups, Workflow;
  for (const char *N : {"ID", "FOLLOW", "IS_ACTIVE"})
    Groups.AddField(N, protocol::ftInteger);
  Groups.AddField("NAME", protocol::ftString, 50);
  Groups.Open();
  Groups.Append();
  Groups.FieldByName("ID").SetAsInteger(1);
  Groups.FieldByName("FOLLOW").SetAsInteger(0);
  Groups.FieldByName("IS_ACTIVE").SetAsInteger(1);
  Groups.FieldByName("NAME").SetAsString("Dev");
  Groups.Post();
  for (const char *N : {"ID", "COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED", "IS_ACTIVE",
                        "FOLLOW", "IS_DRAFT_MODE", "COLOR", "id_status_group", "val"})
    Workflow.AddField(N, protocol::ftInteger);
  Workflow.AddField("NAME", protocol::ftString, 50);
  Workflow.AddField("BITMAP", protocol::ftBlob);
  Workflow.Open();
  Workflow.Append();
  for (const char *N :
       {"COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED", "IS_DRAFT_MODE", "val", "FOLLOW"})
    Workflow.FieldByName(N).SetAsInteger(0);
  Workflow.FieldByName("ID").SetAsInteger(10);
  Workflow.FieldByName("COLOR").SetAsInteger(0x008000);
  Workflow.FieldByName("IS_ACTIVE").SetAsInteger(1);
  Workflow.FieldByName("id_status_group").SetAsInteger(1);
  Workflow.FieldByName("NAME").SetAsString("Open");
  Workflow.Post();
  M.Reload(Groups, Workflow);
}

widgets::TTreeDrawCell Drawn(TTestTreeView &View, TMemData &D, int64_t ID, bool Selected = false) {
  widgets::TTreeDrawCell Cell;
  Cell.Row = RowOf(D, ID);
  Cell.Column = 0;
  Cell.Selected = Selected;
  Cell.TextColor = QColor(Qt::black);
  View.TreeCustomDrawCell(Cell);
  return Cell;
}

} // namespace

class TaskTreeViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void archiveViewAndCounters() {
    TFixture F;
    TOVAppPropertiesMng &P = F.C.Props;
    F.View.SetAppProperties(&P);
    F.View.PrepareQuery();
    const std::string Normal = F.View.SQLQueryData().Text();
    QVERIFY(Normal.find("case T.task_type when 1 then  (select result from "
                        "GET_SUBTASK_CNT_FOR_RES(T.ID,7,0)) when 2 then null end as "
                        "SUBTASK_COUNT_CLEAR") != std::string::npos);
    QVERIFY(Normal.find("Null as SUBTASK_COUNT_CLEAR_ALL") != std::string::npos);
    QVERIFY(Normal.ends_with(" where is_arch=0 and (is_delete=0) and ((TAR_5.is_data = 1))"));
    P.SetArchiveMode(true);
    F.View.PrepareQuery();
    const std::string Arch = F.View.SQLQueryData().Text();
    QVERIFY(Arch.ends_with(
        " where ((is_arch=1) or (T.ID=1) or ( (is_arch = 0) and (exists(select TC2.id from "
        "task_tree_cnt TC2 left join tasks TT on TT.id = TC2.id_slave where TC2.id_parent = T.ID "
        "and TT.is_arch = 1) ) )) and (is_delete=0) and ((TAR_5.is_data = 1))"));
    QVERIFY(Arch.find("GET_SUBTASK_CNT_FOR_RES(T.ID,7,1)") != std::string::npos);
  }

  // The root group is a row of the select: a group added under it by a
  // refresh, and one moved between groups, hang where their parent says.
  void newAndMovedGroupsHangUnderTheirParent() {
    TFixture F;
    F.View.SetRootID(1);
    auto ParentOf = [&F](int64_t ID) {
      const QModelIndex I = F.Model.IndexOfKey(ID);
      return I.isValid() ? F.Model.KeyOf(I.parent()) : -2;
    };
    QCOMPARE(F.Model.rowCount(), 1);
    QCOMPARE(ParentOf(5), int64_t(1));
    F.Add(40, 1, 1, "New group", 3);
    QCOMPARE(F.Model.rowCount(), 1);
    QCOMPARE(ParentOf(40), int64_t(1));
    // A reset from a refreshed select keeps the same shape.
    F.Model.SetDataSet(&F.Data);
    QCOMPARE(ParentOf(40), int64_t(1));
    SetInt(F.Data, 40, "ID_PARENT", 5);
    QCOMPARE(ParentOf(40), int64_t(5));
    SetInt(F.Data, 40, "ID_PARENT", 1);
    QCOMPARE(ParentOf(40), int64_t(1));
    QCOMPARE(F.Model.rowCount(), 1);
  }

  void dropsMoveCopyOrDoNothingAfterTheDropEvent_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("sent");
    QTest::newRow("none moves") << int(Qt::NoModifier) << "ChangeParent";
    QTest::newRow("ctrl copies") << int(Qt::ControlModifier) << "DuplicateTasks";
    QTest::newRow("ctrl+shift copies")
        << int(Qt::ControlModifier | Qt::ShiftModifier) << "DuplicateTasks";
    QTest::newRow("shift nothing") << int(Qt::ShiftModifier) << "";
    QTest::newRow("alt nothing") << int(Qt::AltModifier) << "";
  }
  void dropsMoveCopyOrDoNothingAfterTheDropEvent() {
    QFETCH(int, modifiers);
    QFETCH(QString, sent);
    TFixture F;
    QVERIFY(F.View.DropOn(12, {20, 21}, Qt::KeyboardModifiers(modifiers)));
    // Nothing runs inside the drop event itself.
    QVERIFY(F.C.Batches.empty());
    QCOMPARE(F.View.DropTarget(), 12);
    QTRY_COMPARE(F.View.DropTarget(), -1);
    if (sent.isEmpty()) {
      QVERIFY(F.C.Batches.empty());
      return;
    }
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &B = F.C.Batches[0];
    const auto It = std::find_if(B.begin(), B.end(),
                                 [&](const auto &Q) { return Q.Name == sent.toStdString(); });
    QVERIFY(It != B.end());
    QCOMPARE(It->Params.size(), size_t(2));
  }

  void dropRefusedOnTasksAndOnItself() {
    TFixture F;
    QVERIFY(!F.View.DropOn(20, {21}, Qt::NoModifier));   // a task
    QVERIFY(!F.View.DropOn(5, {5, 20}, Qt::NoModifier)); // on itself
    QVERIFY(F.View.CanDropOn(12));
    QVERIFY(!F.View.CanDropOn(22));
  }

  void moveUpStaysAmongItsKind() {
    TFixture F;
    F.View.ToggleFollowSort();
    QVERIFY(F.View.IsFollowSorted());
    // Under the root: 5 (follow 1), 12 (2), 22 (3). Task 22 follows group 12.
    F.Tree.SetFocusedID(22);
    QCOMPARE(F.View.SwapSibling(-1), int64_t(-1));
    F.Tree.SetFocusedID(12);
    QCOMPARE(F.View.SwapSibling(-1), int64_t(5));
    F.Tree.SetFocusedID(21);
    QCOMPARE(F.View.SwapSibling(-1), int64_t(20));
    F.View.MoveAmongSiblings(-1);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(F.C.Batches[0][0].SQL.find("sp_change_follow") != std::string::npos);
  }

  void groupFilterSetAgainClearsCtrlAdds() {
    TFixture F;
    F.Add(13, 5, 1, "Docs", 4); // a second group in Projects
    TOVFilterConditionFactory_Concrete Factory;
    TOVFilterManager M;
    M.SetConditionFactory(&Factory);
    M.EnsureCurrentItem();
    F.View.SetGroupFilterManager(&M);
    auto Values = [&] {
      std::vector<std::string> Out;
      TOVFilterCondition_Array *C = F.View.GroupFilterCondition();
      for (int I = 0; I < C->GetValueCount(); ++I)
        Out.push_back(C->GetValue(I) + "=" + C->GetDescription(I));
      return Out;
    };
    F.View.ChangeGroupFilter({5}, true, true);
    QCOMPARE(Values(), (S{"5=Projects", "9=Website", "13=Docs"}));
    QVERIFY(F.View.GroupFilterCondition()->GetHard());
    F.View.ChangeGroupFilter({5}, true, true); // again: cleared
    QCOMPARE(Values(), S{});
    F.View.ChangeGroupFilter({12}, true, true);
    F.View.ChangeGroupFilter({9}, true, false); // with Ctrl: added
    QCOMPARE(Values(), (S{"12=Home", "9=Website"}));
    F.View.ChangeGroupFilter({9}, true, false); // with Ctrl again: removed
    QCOMPARE(Values(), (S{"12=Home"}));
    F.View.SetGroupFilterManager(nullptr);
  }

  void nodeImagesFollowExpansionAndTheGroupFilter() {
    TFixture F;
    TOVFilterConditionFactory_Concrete Factory;
    TOVFilterManager M;
    M.SetConditionFactory(&Factory);
    M.EnsureCurrentItem();
    auto Image = [&](int64_t ID) { return F.View.GetNodeImageIndex(RowOf(F.Data, ID)); };
    // Without a manager nothing is marked.
    QCOMPARE(Image(9), niExpandedGroup);
    QCOMPARE(Image(20), niTask);
    F.View.SetGroupFilterManager(&M);
    F.View.ChangeGroupFilter({9}, false, true);
    QCOMPARE(Image(9), niFilteredGroup);
    QCOMPARE(Image(5), niExpandedGroup);
    F.Tree.collapse(F.Tree.FindNode(5));
    QCOMPARE(Image(5), niCollapsedGroup);
    QCOMPARE(Image(9), niFilteredGroup); // marked whether shown or not
    QVERIFY(Drawn(F.View, F.Data, 9).Bold);
    QVERIFY(!Drawn(F.View, F.Data, 5).Bold);
    QVERIFY(!Drawn(F.View, F.Data, 30).Bold);
    F.Tree.expand(F.Tree.FindNode(5));
    F.Tree.SetColumnWidth(0, 240);
    F.Tree.show();
    QVERIFY(!zel::testing::GrabToPng(F.Tree, "task_tree_images").isEmpty());
    F.View.SetGroupFilterManager(nullptr);
  }

  void coloursOfGroupsAndTasks() {
    TFixture F;
    TOVAppPropertiesMng &P = F.C.Props;
    F.View.SetAppProperties(&P);
    TOVStatusManager Statuses;
    LoadGreenStatus(Statuses);
    F.View.SetStatusManager(&Statuses);
    SetInt(F.Data, 12, "grant_create", 0);
    SetInt(F.Data, 5, "grant_create", 1);
    SetInt(F.Data, 20, "ID_STATUS", 10);
    SetInt(F.Data, 21, "is_overdue", 1);
    SetInt(F.Data, 22, "is_arch", 1);
    const QColor Green(0, 0x80, 0);
    QCOMPARE(Drawn(F.View, F.Data, 12).TextColor, QColor(Qt::gray)); // no right to create
    QCOMPARE(Drawn(F.View, F.Data, 5).TextColor, QColor(Qt::black));
    QCOMPARE(Drawn(F.View, F.Data, 20).TextColor, Green);
    QCOMPARE(Drawn(F.View, F.Data, 20, true).TextColor, QColor(Qt::black)); // selected
    P.SetHighlightOverdueTask(false);
    QVERIFY(!Drawn(F.View, F.Data, 21).Background.isValid());
    P.SetHighlightOverdueTask(true);
    P.SetOverdueTaskColor(0x0000FF);
    QCOMPARE(Drawn(F.View, F.Data, 21).Background, QColor(255, 0, 0));
    QVERIFY(!Drawn(F.View, F.Data, 21, true).Background.isValid());
    // Archive mode: archived items grey, no status colour, no overdue.
    P.SetArchiveMode(true);
    QCOMPARE(Drawn(F.View, F.Data, 22).TextColor, QColor(Qt::gray));
    QCOMPARE(Drawn(F.View, F.Data, 20).TextColor, QColor(Qt::black));
    QCOMPARE(Drawn(F.View, F.Data, 12).TextColor, QColor(Qt::black));
    QVERIFY(!Drawn(F.View, F.Data, 21).Background.isValid());
  }

  void expandAndCollapseEveryNode() {
    TFixture F;
    auto Run = [&](int32_t ID) {
      TCommandAction A;
      F.View.Commands().FindItem(ID)->OnUpdate(A);
      QVERIFY(A.Enabled);
      F.View.Commands().FindItem(ID)->OnExecute(A);
    };
    Run(cmdCollapseAll);
    for (int64_t ID : {1, 5, 9})
      QVERIFY(!F.Tree.isExpanded(F.Tree.FindNode(ID)));
    Run(cmdExpandAll);
    for (int64_t ID : {1, 5, 9})
      QVERIFY(F.Tree.isExpanded(F.Tree.FindNode(ID)));
    F.View.SetMemData(nullptr);
    TCommandAction A;
    F.View.Commands().FindItem(cmdExpandAll)->OnUpdate(A);
    QVERIFY(!A.Enabled);
  }

  void deletedGroupsLeaveTheTaskFilterInTheDeletesBatch() {
    TFixture F;
    TOVNFilterCtrl Filter(F.C.Module, F.Views);
    F.View.SetGroupFilterManager(&Filter.FilterManager());
    F.View.SetTaskFilterCtrl(&Filter);
    F.View.ChangeGroupFilter({5, 12}, true, true); // 5, 9 below it, and 12
    TOVFilterCondition_Array *C = F.View.GroupFilterCondition();
    QCOMPARE(C->GetValueCount(), 3);
    F.C.Batches.clear();
    F.Tree.SetFocusedID(5);
    F.C.UI.ConfirmAnswer = true;
    TCommandAction A;
    F.View.ActionDeleteExecute(A);
    QCOMPARE(F.C.Batches.size(), size_t(1)); // no batch of the filter's own
    QCOMPARE(F.C.Batches[0][0].Name, std::string(DeleteResultName));
    QCOMPARE(C->GetValueCount(), 1);
    QCOMPARE(C->GetValue(0), std::string("12"));
    QVERIFY(Filter.OwnPacketOnUpdate); // switched back on
    // Without a group in the condition the filter is left alone.
    F.View.ChangeGroupFilter({12}, true, true);
    QCOMPARE(C->GetValueCount(), 0);
    F.C.Batches.clear();
    F.Tree.SetFocusedID(20);
    F.View.ActionDeleteExecute(A);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    F.View.SetTaskFilterCtrl(nullptr);
    F.View.SetGroupFilterManager(nullptr);
  }

  void deletingWithTheRootSelectedStillDeletesTheOthers() {
    TFixture F;
    // The root holds everything, but never goes: it must not swallow the
    // selected items below it. Task 20 goes with its group 5.
    F.Tree.SetFocusedID(22);
    F.View.SelectIDs({1, 5, 20, 22});
    F.C.UI.ConfirmAnswer = true;
    TCommandAction A;
    F.View.ActionDeleteExecute(A);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &Q = F.C.Batches[0][0];
    QCOMPARE(Q.Name, std::string(DeleteResultName));
    QCOMPARE(Q.Params.size(), size_t(2));
    S Sent{Q.ParamText(0), Q.ParamText(1)};
    std::sort(Sent.begin(), Sent.end());
    QCOMPARE(Sent, (S{"id=22, id_user=7", "id=5, id_user=7"}));
  }

  void expandedGroupsComeBackExactly() {
    zel::testing::TTempDir Dir;
    const std::string File = Dir.Path() + "/view.ini";
    {
      TFixture F;
      F.Tree.FullCollapse();
      F.Tree.expand(F.Tree.FindNode(1));
      F.Tree.expand(F.Tree.FindNode(9)); // inside collapsed 5: still counted
      QCOMPARE(F.View.ExpandedGroups(), (std::vector<int32_t>{1, 9}));
    }
    {
      std::ofstream Out(File);
      Out << "[User]\ntlTaskTree=AgAAAAUAAAAJAAAA\n";
    }
    TFixture F;
    F.Tree.FullExpand();
    F.View.LoadSettings(File);
    QVERIFY(!F.Tree.isExpanded(F.Tree.FindNode(1)));
    QVERIFY(F.Tree.isExpanded(F.Tree.FindNode(5)));
    QVERIFY(F.Tree.isExpanded(F.Tree.FindNode(9)));
    QVERIFY(!F.Tree.isExpanded(F.Tree.FindNode(12)));
    F.Tree.expand(F.Tree.FindNode(1));
    F.View.SaveSettings(File);
    std::ifstream In(File);
    const std::string Text((std::istreambuf_iterator<char>(In)), {});
    QVERIFY2(Text.find("tlTaskTree=AwAAAAEAAAAFAAAACQAAAA==") != std::string::npos, Text.c_str());
    F.Tree.show();
    zel::testing::GrabToPng(F.Tree, "task_tree");
  }
};

QTEST_MAIN(TaskTreeViewCtrlTest)
#include "TaskTreeViewCtrlQtTest.moc"
