// The grid and tree view controller on the kit's grid and tree, offscreen,
// over the recording fake of the connection module: focus announcements,
// moves in the stored order, refocusing after reloads, rebinding, drags.
#include "client/views/BaseTGViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "widgets/GridView.h"
#include "widgets/Scheduler.h"
#include "widgets/TreeList.h"
#include "widgets/ViewExporter.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

class TTestView : public TOVBaseTGViewCtrl {
public:
  using TOVBaseTGViewCtrl::TOVBaseTGViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  bool IsExchanging() const override { return Busy || TOVBaseTGViewCtrl::IsExchanging(); }
  bool Busy = false;

protected:
  bool ClientConnected() const override { return true; }
};

using TRow = std::vector<TFieldValue>;

TRecordingConnection::TScript Rows(std::vector<TRow> Values) {
  return [Values](TMemData &D) {
    for (const char *Name : {"ID", "ID_PARENT", "FOLLOW"})
      D.AddField(Name, protocol::ftLargeint);
    D.AddField("NAME", protocol::ftString, 40);
    D.Open();
    for (const TRow &R : Values) {
      D.Append();
      for (int I = 0; I < 4; ++I)
        D.Field(I + 1).SetAsVariant(R[size_t(I)]);
      D.Post();
    }
  };
}

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TOVEventListener Panel; // a detail panel following the focus
  TMemData Data;
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  widgets::TDataSetTreeModel TreeModel;
  widgets::TTreeList Tree{&TreeModel};
  TTestView View{C.Module, Views, C.UI};
  int Focused = 0;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    for (const char *Name : {"ID", "ID_PARENT", "FOLLOW"})
      Data.AddField(Name, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.Open();
    Model.SetDataSet(&Data);
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("FOLLOW", "Follow");
    TreeModel.SetDataSet(&Data);
    TreeModel.AddColumn("NAME", "Name");
    View.SetName("qTest");
    View.SetMemData(&Data);
    View.SetRefreshLocked(false);
    View.SQLQueryData().View = "mv_tasks";
    View.SQLQueryData().Table = "tasks";
    View.Listener().SetManager(&Bus);
    Panel.SetManager(&Bus);
    Panel.RegisterHandler(
        ekFocusedRecordChanged, [this](TBusEventKind, const TOVEventData &, const std::string &) {
          ++Focused;
          C.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "Detail");
        });
    View.TrackFocus = true;
    View.FocusEventKind = ekFocusedRecordChanged;
    View.FocusTimer().setInterval(50); // the 400 ms of the program, shortened
    GridView.resize(400, 300);
    Tree.resize(400, 300);
  }
  void Add(int64_t ID, int64_t Parent, TFieldValue Follow, const std::string &Name = "r") {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(ID);
    Data.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
    Data.FieldByName("FOLLOW").SetAsVariant(Follow);
    Data.FieldByName("NAME").SetAsString(Name);
    Data.Post();
  }
  void FocusRecordOf(int64_t ID) { Grid.SetFocusedRecord(Model.RowOfKey(ID)); }
  size_t DetailBatches() const {
    size_t N = 0;
    for (size_t B = 0; B < C.Batches.size(); ++B)
      for (const std::string &Name : C.Names(B))
        N += Name == "Detail";
    return N;
  }
  void Refresh() {
    TCommandAction A;
    View.ActionRefreshExecute(A);
  }
};

using S = std::vector<std::string>;

} // namespace

class BaseTGViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void focusChangesAreAnnouncedOnceAfterTheyCalmDown() {
    TFixture F;
    for (int64_t ID : {1, 2, 3, 4})
      F.Add(ID, 0, int64_t(ID));
    F.View.SetGridView(&F.GridView);
    F.FocusRecordOf(1);
    F.FocusRecordOf(2);
    F.FocusRecordOf(3);
    QTRY_COMPARE_WITH_TIMEOUT(F.Focused, 1, 2000);
    QTest::qWait(150);
    QCOMPARE(F.Focused, 1);
    QCOMPARE(F.DetailBatches(), size_t(1));
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.View.FocusKeeper().FocusedID(), 3);
    QVERIFY(!F.View.FocusTimer().isActive());
  }

  void aChangeDuringAnExchangeIsAnnouncedAfterIt() {
    TFixture F;
    for (int64_t ID : {1, 2})
      F.Add(ID, 0, int64_t(ID));
    F.View.SetGridView(&F.GridView);
    F.View.Busy = true;
    F.FocusRecordOf(2);
    QTest::qWait(300);
    QCOMPARE(F.Focused, 0);
    QVERIFY(F.View.FocusTimer().isActive()); // it tries again
    F.View.Busy = false;
    QTRY_COMPARE_WITH_TIMEOUT(F.Focused, 1, 2000);
    QCOMPARE(F.C.Batches.size(), size_t(1));
  }

  void bindingAgainDisconnectsTheOldView() {
    TFixture F;
    F.Add(1, 0, int64_t(1));
    F.Add(2, 0, int64_t(2));
    widgets::TDataSetTableModel M2;
    M2.SetDataSet(&F.Data);
    M2.AddColumn("NAME", "Name");
    widgets::TGridDataController G2(&M2);
    widgets::TGridView V2(&G2);
    F.View.SetGridView(&F.GridView);
    F.View.SetGridView(&V2);
    F.FocusRecordOf(2); // on the old grid
    QVERIFY(!F.View.FocusTimer().isActive());
    G2.SetFocusedRecord(1);
    QVERIFY(F.View.FocusTimer().isActive());
    QCOMPARE(F.View.LayoutKind(), uint8_t(1));
    F.View.SetTreeList(&F.Tree);
    QCOMPARE(F.View.LayoutKind(), uint8_t(2));
    QCOMPARE(F.View.GridView(), nullptr);
  }

  void movingUpSwapsTheFollowValuesAndKeepsTheRecordFocused() {
    TFixture F;
    F.Add(5, 0, int64_t(2));
    F.Add(7, 0, int64_t(3));
    F.View.SetGridView(&F.GridView);
    F.View.FollowEventKind = ekTaskOrderChanged;
    F.View.RegisterEventHandler(
        ekTaskOrderChanged,
        [&](TBusEventKind, const TOVEventData &, const std::string &) { F.View.QueueRefresh(); });
    F.C.Script(F.View.FullRefreshName(), Rows({{int64_t(7), int64_t(0), int64_t(2), "r"},
                                               {int64_t(5), int64_t(0), int64_t(3), "r"}}));
    F.FocusRecordOf(7);
    TCommandAction A;
    F.View.ActionMoveDownUpdate(A);
    QVERIFY(!A.Enabled); // the last row
    F.View.ActionMoveUpUpdate(A);
    QVERIFY(A.Enabled);
    F.View.ActionMoveUpExecute(A);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &B = F.C.Batches[0];
    QVERIFY(B.size() >= 3);
    QCOMPARE(B[0].SQL, std::string("update tasks set follow=2 where id=7"));
    QCOMPARE(B[1].SQL, std::string("update tasks set follow=3 where id=5"));
    // The refresh rides in the same batch.
    const S Names = F.C.Names(0);
    QVERIFY(std::find(Names.begin(), Names.end(), F.View.FullRefreshName()) != Names.end());
    QCOMPARE(F.View.GetFocusedID(), 7);
    QCOMPARE(F.Model.KeyOfRow(F.Grid.SortedRecords().front()), int64_t(7));
    F.View.ActionMoveUpUpdate(A);
    QVERIFY(!A.Enabled); // now the first row
  }

  void swapFollowWithANullOrderDoesNothing() {
    TFixture F;
    F.Add(5, 0, TFieldValue());
    F.Add(7, 0, int64_t(3));
    F.View.SetGridView(&F.GridView);
    F.FocusRecordOf(7);
    TCommandAction A;
    F.View.ActionMoveUpExecute(A);
    const size_t Updates =
        F.C.Batches.empty()
            ? 0
            : size_t(std::count_if(F.C.Batches[0].begin(), F.C.Batches[0].end(),
                                   [](const auto &Q) { return Q.SQL.rfind("update", 0) == 0; }));
    QCOMPARE(Updates, size_t(0));
    // With a follow procedure the server swaps, nulls or not.
    F.View.SQLQueryData().SetFollowProcedureName("sp_swap");
    F.View.SetCurrentUserID(9);
    F.View.ActionMoveUpExecute(A);
    QCOMPARE(F.C.Batches.back()[0].SQL,
             std::string("execute procedure sp_swap(:id1, :id2, :id_user)"));
    QCOMPARE(F.C.Batches.back()[0].ParamText(0), std::string("id_user=9, id1=7, id2=5"));
  }

  void aReloadedTreeRefindsItsFocusWithTheAncestorsExpanded() {
    TFixture F;
    F.Add(1, 0, int64_t(1));
    F.Add(2, 1, int64_t(1));
    F.Add(3, 2, int64_t(1));
    F.Add(4, 0, int64_t(2));
    F.View.SetTreeList(&F.Tree);
    F.Tree.show();
    QVERIFY(F.Tree.SetFocusedID(3));
    F.Tree.FullCollapse();
    F.C.Script(F.View.FullRefreshName(), Rows({{int64_t(4), int64_t(0), int64_t(2), "d"},
                                               {int64_t(1), int64_t(0), int64_t(1), "a"},
                                               {int64_t(2), int64_t(1), int64_t(1), "b"},
                                               {int64_t(3), int64_t(2), int64_t(1), "c"}}));
    F.Refresh();
    QCOMPARE(F.View.GetFocusedID(), 3);
    QVERIFY(F.Tree.isExpanded(F.Tree.FindNode(1)));
    QVERIFY(F.Tree.isExpanded(F.Tree.FindNode(2)));
    QCOMPARE(F.Tree.GetSelectedIDs(), (std::vector<int64_t>{3}));
  }

  void aTreeDeletedBeforeItsControllerIsLetGo() {
    // A window deletes its panels' views before the controllers they hold.
    TFixture F;
    auto *Gone = new widgets::TTreeList(&F.TreeModel);
    F.View.SetTreeList(Gone);
    delete Gone;
    F.View.SetTreeList(&F.Tree);
    QCOMPARE(F.View.TreeList(), &F.Tree);
    QKeyEvent Key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&F.Tree, &Key); // the filter now watches the new tree
  }

  void treeNeighbourSkipsTheFocusedNodesDescendants() {
    TFixture F;
    F.Add(1, 0, int64_t(1));
    F.Add(2, 1, int64_t(1));
    F.Add(3, 0, int64_t(1));
    F.View.SetTreeList(&F.Tree);
    QVERIFY(F.Tree.SetFocusedID(1));
    QCOMPARE(F.View.FindNeighbourID({1}), 3);
    QVERIFY(F.Tree.SetFocusedID(3));
    QCOMPARE(F.View.FindNeighbourID({3}), 2);

    const QModelIndex Two = F.View.FindNode(2);
    QCOMPARE(F.View.NodeID(Two), int64_t(2));
    QCOMPARE(F.View.NodeID(QModelIndex()), int64_t(-1));
    QCOMPARE(F.View.FindTreeColumn("name"), 0);
    QCOMPARE(F.View.FindTreeColumn("missing"), -1);
    QCOMPARE(F.View.GetNodeValue(Two, "NAME"), TFieldValue(std::string("r")));
    QVERIFY(protocol::VarIsNull(F.View.GetNodeValue(Two, "missing")));
    TCommandAction Auto;
    F.View.SetAutoWidthAction(&Auto);
    QCOMPARE(F.View.GetActionByIndex(cmdTreeAutoWidth), &Auto);
  }

  void dragsCarryTheSelectedIDsAndTheSource() {
    TFixture F;
    for (int64_t ID : {1, 2, 3})
      F.Add(ID, 0, int64_t(ID));
    F.View.SetGridView(&F.GridView);
    F.FocusRecordOf(3);
    F.Grid.SetSelected(F.Model.RowOfKey(1), true);
    std::unique_ptr<QMimeData> Data(F.View.ViewStartDrag());
    const TOVBaseTGViewDragObject *Drag = TOVBaseTGViewDragObject::From(Data.get());
    QVERIFY(Drag);
    QCOMPARE(Drag->IDs(), (std::vector<int32_t>{1, 3}));
    QCOMPARE(Drag->SourceCtrl(), &F.View);
    QVERIFY(Data->hasFormat(TOVBaseTGViewDragObject::MimeType));
    QMimeData Other;
    QCOMPARE(TOVBaseTGViewDragObject::From(&Other), nullptr);
  }

  void exportAsksForAnXlsxFileAndOpensItWhenAsked() {
    TFixture F;
    F.Add(1, 0, int64_t(1), "one");
    F.View.SetGridView(&F.GridView);
    QTemporaryDir Dir;
    const std::string Path = Dir.filePath("out.xlsx").toStdString();
    F.C.UI.SavePath = Path;
    F.C.UI.ConfirmAnswer = true;
    TCommandAction A;
    F.View.ActionExportUpdate(A);
    QVERIFY(A.Enabled);
    F.View.ActionExportExcelExecute(A);
    QCOMPARE(F.C.UI.With("save"),
             (S{"save Select export file name|zel_ov_export_view|*.xlsx|Excel Files|*.xlsx"}));
    QVERIFY(QFileInfo(QString::fromStdString(Path)).size() > 0);
    QCOMPARE(F.C.UI.With("open"), (S{"open file://" + Path}));
    F.C.UI.SavePath.clear(); // cancelled: nothing more
    F.View.ActionExportHTMLExecute(A);
    QCOMPARE(F.C.UI.With("open").size(), size_t(1));
  }

  void aSchedulerIsTheActiveViewAndExportsItsEvents() {
    TFixture F;
    F.Add(1, 0, int64_t(1));
    TMemData Events;
    Events.AddField("ID", protocol::ftInteger);
    Events.AddField("Start", protocol::ftDateTime);
    Events.AddField("Finish", protocol::ftDateTime);
    Events.AddField("Caption", protocol::ftString, 80);
    Events.Open();
    for (int I = 1; I <= 2; ++I) {
      Events.Append();
      Events.FieldByName("ID").SetAsInteger(I);
      Events.FieldByName("Start").SetAsDateTime(46000 + I);
      Events.FieldByName("Finish").SetAsDateTime(46000 + I + 0.5);
      Events.FieldByName("Caption").SetAsString(I == 1 ? "Review <b>plan</b>" : "Call");
      Events.Post();
    }
    widgets::TSchedulerStorage Storage;
    Storage.SetEventData(&Events);
    widgets::TScheduler Scheduler(&Storage);
    F.View.SetGridView(&F.GridView);
    F.View.SetScheduler(&Scheduler);
    QCOMPARE(F.View.ActiveHelper(), static_cast<TBaseViewCtrlHelper *>(&F.View.CalendarHelper()));
    QCOMPARE(F.View.GridView(), nullptr);
    QCOMPARE(F.View.GetDataController(), nullptr);
    QCOMPARE(F.View.LayoutKind(), uint8_t(0));
    QTemporaryDir Dir;
    const QString File = Dir.filePath("cal.html");
    QString Error;
    QVERIFY(F.View.CalendarHelper().ExportToHTML(File, Error));
    QFile In(File);
    QVERIFY(In.open(QIODevice::ReadOnly));
    const QByteArray Html = In.readAll();
    QVERIFY(Html.contains("Event 1"));
    QVERIFY(Html.contains("Event 2"));
    QVERIFY(Html.contains("Review &lt;b&gt;plan&lt;/b&gt;"));
  }

  void enterRunsTheEditCommand() {
    TFixture F;
    F.Add(1, 0, int64_t(1));
    F.View.SetGridView(&F.GridView);
    TCommandAction Edit;
    int Ran = 0;
    Edit.OnExecute = [&](TCommandAction &) { ++Ran; };
    // Routed through the command, then to our counter.
    F.View.Commands().RegisterCommand(cmdEdit, nullptr, [&](TCommandAction &) { ++Ran; });
    F.View.SetActionByIndex(cmdEdit, &Edit);
    bool Handled = false;
    F.View.ViewKeyDown(Qt::Key_Return, Qt::NoModifier, Handled);
    QVERIFY(Handled);
    QCOMPARE(Ran, 1);
    Handled = false;
    F.View.ViewKeyDown(Qt::Key_Return, Qt::ControlModifier, Handled);
    QVERIFY(!Handled);
  }
};

QTEST_MAIN(BaseTGViewCtrlTest)
#include "BaseTGViewCtrlQtTest.moc"
