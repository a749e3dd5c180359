// The task tree page and the group tree: the tree's ordering, the
// "SubTasks" read, choosing a group and rows of the task list dropped on a
// group.
#include "client/core/AppPropertiesMng.h"
#include "client/views/Layout.h"
#include "client/views/TaskGridViewCtrl.h"
#include "client/views/TreeViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/TreeList.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

template <typename TView> struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TMemData Data;
  widgets::TDataSetTreeModel Model;
  widgets::TTreeList Tree{&Model};
  TView View{C.Module, Views, C.UI};

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "FOLLOW", "ID_STATUS", "STATUS_FOLLOW"})
      Data.AddField(N, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.AddField("TimeLeft", protocol::ftFloat);
    Data.Open();
  }
  void Add(int64_t ID, int64_t Parent, int64_t Type, const char *Name, int64_t Follow,
           int64_t StatusFollow = 0) {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(ID);
    Data.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
    Data.FieldByName("TASK_TYPE").SetAsLargeInt(Type);
    Data.FieldByName("NAME").SetAsString(Name);
    Data.FieldByName("FOLLOW").SetAsLargeInt(Follow);
    Data.FieldByName("ID_STATUS").SetAsLargeInt(100 - StatusFollow);
    Data.FieldByName("STATUS_FOLLOW").SetAsLargeInt(StatusFollow);
    Data.Post();
  }
  void Bind() {
    Model.SetDataSet(&Data);
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("ID_STATUS", "Status");
    Model.AddColumn("FOLLOW", "Follow");
    View.SetName("qTree");
    View.SetMemData(&Data);
    View.SetTreeList(&Tree);
    View.SetRefreshLocked(false);
    View.SetCurrentUserID(7);
    Tree.resize(360, 240);
    Tree.SetColumnWidth(0, 160);
  }
  std::vector<std::string> Children(int64_t Parent) {
    std::vector<std::string> Out;
    const QModelIndex P = Tree.FindNode(Parent);
    for (int R = 0; R < Tree.model()->rowCount(P); ++R)
      Out.push_back(Tree.model()->index(R, 0, P).data().toString().toStdString());
    return Out;
  }
};

using S = std::vector<std::string>;

class TCountingGroupCtrl : public TOVTaskGroupCtrl {
public:
  using TOVTaskGroupCtrl::TOVTaskGroupCtrl;
  void GroupFilterChanged() override { ++Repaints; }
  int Repaints = 0;
};

} // namespace

class TreeViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void statusSortKeepsGroupsFirstInManualOrder() {
    TFixture<TOVTreeViewCtrl> F;
    F.Add(1, 0, 1, "Root", 0);
    F.Add(30, 1, 2, "t-late", 1, 3);
    F.Add(5, 1, 1, "G-second", 2);
    F.Add(31, 1, 2, "t-early", 2, 1);
    F.Add(6, 1, 1, "G-first", 1);
    F.Bind();
    F.Tree.SetSortOrder(1, widgets::soAscending);
    QCOMPARE(F.Children(1), (S{"G-first", "G-second", "t-early", "t-late"}));
    F.Tree.SetSortOrder(1, widgets::soDescending);
    QCOMPARE(F.Children(1), (S{"G-first", "G-second", "t-late", "t-early"}));
    F.Tree.expandAll();
    F.Tree.show();
    zel::testing::GrabToPng(F.Tree, "task_tree_page");
  }

  void layoutHoldsTheShownColumnsAndComesBackInItsOrder() {
    TFixture<TOVTreeViewCtrl> F;
    F.Add(1, 0, 1, "Root", 0);
    F.Bind();
    F.Model.AddColumn("TimeLeft", "Time Left");
    F.Model.AddColumn("CF_3", "Inactive field").HiddenFromCustomisation = true;
    F.Tree.SetColumnAutoWidth(false);
    F.Tree.SetFooterVisible(true);
    F.Tree.SetColumnWidth(0, 150);
    F.Tree.SetColumnVisible(2, false); // FOLLOW
    F.Tree.SetSortOrder(1, widgets::soDescending);
    TOVLayout L;
    F.View.StoreLayout(L);
    QVERIFY(L.Footer());
    QVERIFY(!L.AutoWidth());
    QCOMPARE(L.Columns().Count(), 4); // the inactive field is not the layout's
    QVERIFY(!L.Columns().ByName("CF_3"));
    const TOVLayoutColumn *Name = L.Columns().ByName("NAME");
    QCOMPARE(Name->Width(), 150);
    QCOMPARE(Name->SortIndex(), -1);
    QCOMPARE(L.Columns().ByName("ID_STATUS")->SortIndex(), 0);
    QCOMPARE(L.Columns().ByName("ID_STATUS")->SortOrder(), uint8_t(widgets::soDescending));
    QVERIFY(!L.Columns().ByName("FOLLOW")->Visible());

    // A layout naming Time Left, then Name (lower-case), shows only those,
    // in that order; the rest are hidden and unsorted.
    TOVLayout Other;
    Other.SetAutoWidth(false);
    Other.SetFooter(false);
    for (auto [Field, Position, Width, Order] :
         {std::tuple{"TimeLeft", 0, 90, uint8_t(widgets::soAscending)},
          std::tuple{"name", 1, 200, uint8_t(widgets::soNone)}}) {
      TOVLayoutColumn &C = Other.Columns().Add();
      C.SetName(Field);
      C.SetVisible(true);
      C.SetPosition(Position);
      C.SetWidth(Width);
      C.SetSortOrder(Order);
    }
    F.Tree.SetColumnAutoWidth(true);
    F.View.ApplyLayout(F.View.LayoutControlHelper(), Other);
    QVERIFY(!F.Tree.ColumnAutoWidth());
    QVERIFY(!F.Tree.FooterVisible());
    QVERIFY(F.Tree.ColumnVisible(3));
    QVERIFY(F.Tree.ColumnVisible(0));
    QVERIFY(!F.Tree.ColumnVisible(1));
    QVERIFY(!F.Tree.ColumnVisible(2));
    QCOMPARE(F.Tree.ColumnPosition(3), 0);
    QCOMPARE(F.Tree.ColumnPosition(0), 1);
    QCOMPARE(F.Tree.ColumnWidth(0), 200);
    QCOMPARE(F.Tree.SortOrderOf(3), widgets::soAscending);
    QCOMPARE(F.Tree.SortOrderOf(1), widgets::soNone);
    // And the first layout restores what it held.
    F.View.ApplyLayout(F.View.LayoutControlHelper(), L);
    QCOMPARE(F.Tree.ColumnPosition(0), 0);
    QVERIFY(!F.Tree.ColumnVisible(2));
    QVERIFY(F.Tree.ColumnVisible(1));
    QCOMPARE(F.Tree.SortOrderOf(1), widgets::soDescending);
    QCOMPARE(F.Tree.SortOrderOf(3), widgets::soNone);
  }

  void negativeTimeLeftInRedAndHighlightedGroups() {
    TFixture<TOVTreeViewCtrl> F;
    F.Add(1, 0, 1, "Root", 0);
    F.Add(5, 1, 1, "Projects", 1);
    F.Add(20, 5, 2, "Late", 1);
    F.Add(21, 5, 2, "In time", 2);
    auto SetLeft = [&](int Row, double V) {
      F.Data.First();
      F.Data.MoveBy(Row);
      F.Data.Edit();
      F.Data.FieldByName("TimeLeft").SetAsFloat(V);
      F.Data.Post();
    };
    SetLeft(2, -0.5);
    SetLeft(3, 0.5);
    F.Bind();
    F.Model.AddColumn("TimeLeft", "Time Left");
    TOVAppPropertiesMng &P = F.C.Props;
    F.View.SetAppProperties(&P);
    P.SetHighlightOverdueTask(false);
    P.SetHighlightTaskGroup(false);
    auto Draw = [&](int Row, int Column, bool Selected = false) {
      widgets::TTreeDrawCell Cell;
      Cell.Row = Row;
      Cell.Column = Column;
      Cell.Selected = Selected;
      Cell.TextColor = QColor(Qt::black);
      F.View.TreeCustomDrawCell(Cell);
      return Cell;
    };
    QCOMPARE(Draw(2, 3).TextColor, QColor(Qt::red));
    QCOMPARE(Draw(2, 0).TextColor, QColor(Qt::black)); // only the time-left cell
    QCOMPARE(Draw(3, 3).TextColor, QColor(Qt::black));
    QVERIFY(!Draw(1, 0).Background.isValid());
    P.SetHighlightTaskGroup(true);
    P.SetTaskGroupColor(0xFF0000); // blue, stored 0x00BBGGRR
    QCOMPARE(Draw(1, 0).Background, QColor(0, 0, 255));
    QVERIFY(!Draw(1, 0, true).Background.isValid()); // selected
    QVERIFY(!Draw(2, 0).Background.isValid());       // a task
    P.SetArchiveMode(true);
    QCOMPARE(Draw(2, 3).TextColor, QColor(Qt::black));
    QVERIFY(!Draw(1, 0).Background.isValid());
    P.SetArchiveMode(false);
    P.SetTaskGroupColor(0xFFF0E0); // a light blue for the picture
    F.Tree.resize(480, 200);
    F.Tree.SetColumnWidth(0, 160);
    F.Tree.expandAll();
    F.Tree.show();
    zel::testing::GrabToPng(F.Tree, "task_tree_colours");
  }

  void subTasksReadFromTheServer() {
    TFixture<TOVTreeViewCtrl> F;
    F.Bind();
    F.C.Script(SubTasksName, [](TMemData &D) {
      D.AddField("id_slave", protocol::ftLargeint);
      D.AddField("name", protocol::ftString, 40);
      D.Open();
      D.Append();
      D.FieldByName("id_slave").SetAsLargeInt(11);
      D.FieldByName("name").SetAsString("Sub");
      D.Post();
    });
    std::vector<std::pair<int32_t, std::string>> List;
    QVERIFY(F.View.CollectGroupsFromServer({5, 9}, false, true, List));
    QCOMPARE(F.C.Batches.at(0).at(0).SQL,
             std::string("select distinct TC.id_slave id_slave,T.name name from task_tree_cnt TC "
                         "join tasks T on T.id=TC.id_slave where TC.id_parent in (5,9) and "
                         "TC.id_slave<>TC.id_parent and T.task_type = 1 and T.is_delete = 0 and "
                         "((select result from SP_CHECK_TASK_VISIBILITY(7,TC.id_slave))=1)"));
    QCOMPARE(List, (std::vector<std::pair<int32_t, std::string>>{{11, "Sub"}}));
    // No ids: nothing sent (no "in ()").
    QVERIFY(!F.View.CollectGroupsFromServer({}, true, true, List));
    QCOMPARE(F.C.Batches.size(), size_t(1));
  }

  void groupTreeSelectsGroupsAndChoosesOnSpace() {
    TFixture<TOVTaskGroupCtrl> F;
    F.Add(1, 0, 1, "Root", 0);
    F.Add(5, 1, 1, "Projects", 1);
    F.Bind();
    F.View.PrepareQuery();
    QVERIFY(F.View.SQLQueryData().Text().find(" where task_type=1 and ") != std::string::npos);
    int Chosen = 0;
    F.View.OnGroupSelected = [&](TOVTaskGroupCtrl &) { ++Chosen; };
    F.Tree.SetFocusedID(5);
    bool Handled = false;
    F.View.ViewKeyDown(Qt::Key_Space, Qt::NoModifier, Handled);
    QVERIFY(Handled);
    QCOMPARE(Chosen, 1);
    Handled = false;
    F.View.ViewKeyDown(Qt::Key_Space, Qt::ControlModifier, Handled);
    QCOMPARE(Chosen, 1);
    F.Tree.expandAll();
    F.Tree.show();
    zel::testing::GrabToPng(F.Tree, "group_panel");
  }

  void groupTreeRepaintsOnAFilterChangeAndDoesNotRefresh_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("repaints");
    QTest::newRow("filter changed") << int(ekTaskFilterChanged) << 1;
    QTest::newRow("presets changed") << int(ekTaskFilterPresetsChanged) << 0;
    QTest::newRow("filter applied") << int(ekTaskFilterApplied) << 0;
  }
  void groupTreeRepaintsOnAFilterChangeAndDoesNotRefresh() {
    QFETCH(int, kind);
    QFETCH(int, repaints);
    TFixture<TCountingGroupCtrl> F;
    F.Add(1, 0, 1, "Root", 0);
    F.Bind();
    TOVEventManager Bus;
    F.View.Listener().SetManager(&Bus);
    F.View.Repaints = 0;
    F.View.BeginPacket();
    F.C.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "Other");
    {
      TOVEventBracket B(Bus);
      Bus.PostEvent(static_cast<TBusEventKind>(kind), int32_t(0));
    }
    F.View.ExecutePacket();
    F.View.EndPacket();
    QCOMPARE(F.View.Repaints, repaints);
    const S Names = F.C.Names(F.C.Batches.size() - 1);
    QVERIFY(std::find(Names.begin(), Names.end(), F.View.FullRefreshName()) == Names.end());
    QVERIFY(std::find(Names.begin(), Names.end(), F.View.DiffRefreshName()) == Names.end());
    F.View.Listener().SetManager(nullptr);
  }

  void gridRowsDroppedOnAGroupMoveInOneBatch() {
    TFixture<TOVTaskGroupCtrl> F;
    F.Add(1, 0, 1, "Root", 0);
    F.Add(5, 1, 1, "Projects", 1);
    F.Bind();
    TMemData ListData;
    ListData.AddField("ID", protocol::ftLargeint);
    ListData.Open();
    TOVTaskGridViewCtrl List(F.C.Module, F.Views, F.C.UI);
    List.SetName("qTaskList");
    List.SetMemData(&ListData);
    List.SetCurrentUserID(7);
    F.View.AcceptedDragSource = &List;
    TOVBaseTGViewDragObject Drag({20, 21, 22}, &List);
    QVERIFY(F.View.DropRowsOn(5, Drag));
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &B = F.C.Batches[0];
    const auto It =
        std::find_if(B.begin(), B.end(), [](const auto &Q) { return Q.Name == "ChangeParent"; });
    QVERIFY(It != B.end());
    QCOMPARE(It->Params.size(), size_t(3));
    QCOMPARE(F.View.FocusKeeper().FocusedID(), 5);
    // From another source, or on no group: refused.
    TOVBaseTGViewDragObject Other({20}, &F.View);
    QVERIFY(!F.View.DropRowsOn(5, Other));
    QVERIFY(!F.View.DropRowsOn(20, Drag));
    QCOMPARE(F.C.Batches.size(), size_t(1));
  }
};

QTEST_MAIN(TreeViewCtrlTest)
#include "TreeViewCtrlQtTest.moc"
