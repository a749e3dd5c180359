// The tree-shaped task views over a real tree list offscreen: the archive
// view and counters of the select, drops with their modifiers carried out
// after the drop event, the manual order among siblings and the expanded
// groups kept in the settings file.
#include "client/core/AppPropertiesMng.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "client/views/TaskTreeViewCtrl.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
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
