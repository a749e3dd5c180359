// The "Edit Workflow" window over the recording fake: what the other views
// may do while it is open, the batches it sends on opening and closing, a
// failed closing batch, Move up in both lists, the status list's workflow
// condition, the workflow panel's width and its picture, the status grid's
// colour and picture cells, and against a real LinkService a status that
// tasks use, which is reported and kept.
#include "client/core/StatusManager.h"
#include "client/manage/EditStatus.h"
#include "client/manage/WorkflowEditor.h"
#include "client/manage/tests/AdminFixture.h"
#include "client/manage/tests/SelectOneValue.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestLinkService.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QAction>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <functional>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

class TOtherView : public TOVBaseTGViewCtrl {
public:
  using TOVBaseTGViewCtrl::TOVBaseTGViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekResourceDeleted; }

protected:
  bool ClientConnected() const override { return true; }
};

class TGroups : public TOVStatusGroupsCtrl {
public:
  using TOVStatusGroupsCtrl::TOVStatusGroupsCtrl;

protected:
  bool ClientConnected() const override { return true; }
};

class TStatuses : public TOVWorkFlowCtrl {
public:
  using TOVWorkFlowCtrl::TOVWorkFlowCtrl;
  std::function<void()> WhileOpen;

protected:
  bool ClientConnected() const override { return true; }
  void ExecForm() override {
    if (WhileOpen)
      WhileOpen();
  }
};

void Fill(TMemData &D, std::vector<std::tuple<int64_t, const char *, int64_t, int64_t>> Rows) {
  D.Close();
  D.ClearFields();
  D.AddField("ID", protocol::ftInteger);
  D.AddField("NAME", protocol::ftString);
  D.AddField("FOLLOW", protocol::ftInteger);
  D.AddField("IS_ACTIVE", protocol::ftInteger);
  D.Open();
  for (const auto &[ID, Name, Follow, Active] : Rows) {
    D.Append();
    D.FieldByName("ID").SetAsLargeInt(ID);
    D.FieldByName("NAME").SetAsString(Name);
    D.FieldByName("FOLLOW").SetAsLargeInt(Follow);
    D.FieldByName("IS_ACTIVE").SetAsLargeInt(Active);
    D.Post();
  }
}

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TMemData OtherData;
  TOtherView Other{C.Module, Views, C.UI};
  TGroups Groups{C.Module, Views, C.UI};
  TStatuses Statuses{C.Module, Views, C.UI};

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    Other.SetName("qOther");
    Other.SQLQueryData().View = "mv_other";
    Other.SQLQueryData().Table = "other";
    Other.SetMemData(&OtherData);
    Other.SetRefreshLocked(false);
    Statuses.SetGroupsCtrl(&Groups);
    Groups.SetViewForm(Statuses.ViewForm());
    Fill(*Groups.MemData(), {{3, "Support", 20, 1}, {4, "Old", 10, 0}, {5, "Sales", 30, 1}});
    Fill(*Statuses.MemData(), {{11, "Open", 1, 1}, {12, "Done", 2, 1}});
    // The grids take the refilled rows.
    Statuses.ViewForm()->GroupsModel->SetDataSet(Groups.MemData());
    Statuses.ViewForm()->StatusModel->SetDataSet(Statuses.MemData());
    Statuses.SetMasterID(3);
  }
  std::vector<std::string> SQL(size_t Batch) const {
    std::vector<std::string> Out;
    for (const auto &Q : C.Batches.at(Batch))
      Out.push_back(Q.SQL);
    return Out;
  }
  bool HasName(size_t Batch, const std::string &Name) const {
    for (const auto &Q : C.Batches.at(Batch))
      if (Q.Name == Name)
        return true;
    return false;
  }
};

} // namespace

class WorkflowEditorQtTest : public QObject {
  Q_OBJECT

private slots:
  void OpenAndCloseBatches() {
    TFixture F;
    const size_t Before = F.C.Batches.size();
    bool OtherLockedWhileOpen = false, OwnUnlockedWhileOpen = false;
    F.Statuses.WhileOpen = [&] {
      OtherLockedWhileOpen = F.Other.RefreshLocked();
      OwnUnlockedWhileOpen = !F.Statuses.RefreshLocked() && !F.Groups.RefreshLocked();
      // A change in another view while the window is open queues nothing.
      F.Other.QueueRefresh();
    };
    F.Statuses.ShowWorkflowEditor();
    QVERIFY(OtherLockedWhileOpen);
    QVERIFY(OwnUnlockedWhileOpen);
    QCOMPARE(F.C.Batches.size(), Before + 2);

    // Opening: the two lists only, the statuses of the focused workflow.
    const size_t Open = Before;
    QVERIFY(F.HasName(Open, F.Statuses.FullRefreshName()));
    QVERIFY(F.HasName(Open, F.Groups.FullRefreshName()));
    QVERIFY(!F.HasName(Open, F.Other.FullRefreshName()));
    bool Filtered = false;
    for (const auto &Q : F.C.Batches[Open])
      if (Q.Name == F.Statuses.FullRefreshName())
        Filtered = Q.SQL.find("id_status_group = 3") != std::string::npos;
    QVERIFY(Filtered);

    // Closing: one batch with every other view and all statuses.
    const size_t Close = Before + 1;
    QVERIFY(F.HasName(Close, F.Other.FullRefreshName()));
    QVERIFY(F.HasName(Close, "statuses"));
    const std::vector<std::string> S = F.SQL(Close);
    QVERIFY(std::find(S.begin(), S.end(), "select * from mv_statuses order by follow") != S.end());

    QVERIFY(!F.Other.RefreshLocked());
    QVERIFY(F.Statuses.RefreshLocked());
    QVERIFY(F.Groups.RefreshLocked());
  }

  void StatusModelHoldsEveryStatusAfterClosing() {
    TFixture F;
    TOVStatusManager Manager;
    F.Statuses.SetStatusManager(&Manager);
    // qWorkflow keeps its own fields when the reply is read into it.
    TMemData &D = *F.Statuses.MemData();
    D.Close();
    D.ClearFields();
    for (const char *Name :
         {"ID", "ID_STATUS_GROUP", "FOLLOW", "IS_ACTIVE", "COLOR", "IS_COMPLETE_RELATED",
          "COMPLETE_MIN", "COMPLETE_MAX", "IS_DRAFT_MODE", "VAL"})
      D.AddField(Name, protocol::ftInteger);
    D.AddField("NAME", protocol::ftString);
    D.AddField("BITMAP", protocol::ftBlob);
    D.Open();
    // The closing batch's "statuses" brings the statuses of every workflow.
    F.Statuses.WhileOpen = [&] {
      using protocol::ftBlob;
      using protocol::ftInteger;
      const auto Status = [](int64_t ID, const char *Name, int64_t Group) {
        return std::vector<protocol::TFieldValue>{
            ID,           std::string(Name), Group,      ID,
            int64_t(1),   int64_t(0),        int64_t(1), int64_t(0),
            int64_t(100), int64_t(0),        int64_t(0), protocol::TFieldValue()};
      };
      F.C.Script("statuses", zel::testing::Rows({{"ID", ftInteger},
                                                 {"NAME", protocol::ftString},
                                                 {"ID_STATUS_GROUP", ftInteger},
                                                 {"FOLLOW", ftInteger},
                                                 {"IS_ACTIVE", ftInteger},
                                                 {"COLOR", ftInteger},
                                                 {"IS_COMPLETE_RELATED", ftInteger},
                                                 {"COMPLETE_MIN", ftInteger},
                                                 {"COMPLETE_MAX", ftInteger},
                                                 {"IS_DRAFT_MODE", ftInteger},
                                                 {"VAL", ftInteger},
                                                 {"BITMAP", ftBlob}},
                                                {Status(11, "Open", 3), Status(21, "Lead", 5)}));
    };
    try {
      F.Statuses.ShowWorkflowEditor();
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
    QCOMPARE(Manager.StatusCount(), 2);
    QVERIFY(Manager.FindStatus(21));
  }

  void FailedBatchesStillUnlock_data() {
    QTest::addColumn<bool>("FailOpening");
    QTest::newRow("closing batch") << false;
    QTest::newRow("opening batch") << true;
  }
  void FailedBatchesStillUnlock() {
    QFETCH(bool, FailOpening);
    TFixture F;
    bool Opened = false;
    F.Statuses.WhileOpen = [&] {
      Opened = true;
      if (!FailOpening)
        F.C.FailNext(1, "connection lost");
    };
    if (FailOpening)
      F.C.FailNext(1, "connection lost");
    bool Threw = false;
    try {
      F.Statuses.ShowWorkflowEditor();
    } catch (const std::exception &) {
      Threw = true;
    }
    QVERIFY(Threw);
    QCOMPARE(Opened, !FailOpening);
    QVERIFY(!F.Other.RefreshLocked());
    QVERIFY(F.Statuses.RefreshLocked());
    QVERIFY(F.Groups.RefreshLocked());
  }

  void MoveUpSwapsFollow_data() {
    QTest::addColumn<bool>("Workflows");
    QTest::addColumn<QString>("Action");
    QTest::addColumn<int>("Row"); // the dataset record focused
    QTest::addColumn<QStringList>("Expected");
    // The grids sort by follow: workflows Old(10), Support(20), Sales(30).
    QTest::newRow("status up") << false << "Status Move Up" << 1
                               << QStringList{"update STATUSES set follow=1 where id=12",
                                              "update STATUSES set follow=2 where id=11"};
    QTest::newRow("status down") << false << "Status Move Down" << 0
                                 << QStringList{"update STATUSES set follow=2 where id=11",
                                                "update STATUSES set follow=1 where id=12"};
    QTest::newRow("workflow up") << true << "Workflow move up" << 2
                                 << QStringList{"update STATUS_GROUPS set follow=20 where id=5",
                                                "update STATUS_GROUPS set follow=30 where id=3"};
    QTest::newRow("workflow down") << true << "Workflow move down" << 1
                                   << QStringList{"update STATUS_GROUPS set follow=20 where id=4",
                                                  "update STATUS_GROUPS set follow=10 where id=3"};
  }
  void MoveUpSwapsFollow() {
    QFETCH(bool, Workflows);
    QFETCH(QString, Action);
    QFETCH(int, Row);
    QFETCH(QStringList, Expected);
    TFixture F;
    TFrmEditWorkflow &W = *F.Statuses.ViewForm();
    widgets::TGridDataController &G = Workflows ? *W.GroupsGrid : *W.StatusGrid;
    G.SetFocusedRecord(Row);
    const size_t Before = F.C.Batches.size();
    QAction *A = W.Action(Action);
    QVERIFY(A);
    A->trigger();
    QCOMPARE(F.C.Batches.size(), Before + 1);
    QStringList Sent;
    for (const std::string &S : F.SQL(Before))
      if (S.rfind("update ", 0) == 0)
        Sent << QString::fromStdString(S);
    QCOMPARE(Sent, Expected);
  }

  void PanelWidthAndPicture() {
    TFixture F;
    TFrmEditWorkflow &W = *F.Statuses.ViewForm();
    for (QAction *A : W.ToolBar->actions())
      QVERIFY(A->isSeparator() || !A->text().isEmpty());
    W.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W));
    QCOMPARE(W.pGroups->width(), 130);
    W.resize(W.width() + 200, W.height());
    QCoreApplication::processEvents();
    QCOMPARE(W.pGroups->width(), 130);
    zel::testing::GrabToPng(W, "WorkflowEditor");
    W.close();
  }

  void StatusGridShowsColourAndPicture() {
    TFixture F;
    TMemData &D = *F.Statuses.MemData();
    D.Close();
    D.ClearFields();
    for (const char *Name : {"ID", "FOLLOW", "IS_ACTIVE", "COLOR"})
      D.AddField(Name, protocol::ftInteger);
    D.AddField("NAME", protocol::ftString);
    D.AddField("BITMAP", protocol::ftBlob);
    D.Open();
    QImage Blue(16, 16, QImage::Format_RGB32);
    Blue.fill(QColor(0, 0, 255));
    // Colours are stored as 0x00BBGGRR: 0x0000FF is red.
    for (const auto &[ID, Name, Colour, Bitmap] :
         {std::tuple{11, "Open", 0x0000FF, StatusImageToBytes(Blue)},
          std::tuple{12, "Done", 0x00FF00, std::string()},
          std::tuple{13, "Plain", int(clWindowText), std::string()}}) {
      D.Append();
      D.FieldByName("ID").SetAsLargeInt(ID);
      D.FieldByName("FOLLOW").SetAsLargeInt(ID);
      D.FieldByName("IS_ACTIVE").SetAsLargeInt(1);
      D.FieldByName("COLOR").SetAsLargeInt(Colour);
      D.FieldByName("NAME").SetAsString(Name);
      if (!Bitmap.empty())
        D.FieldByName("BITMAP").SetAsString(Bitmap);
      D.Post();
    }
    TFrmEditWorkflow &W = *F.Statuses.ViewForm();
    W.StatusModel->SetDataSet(&D);
    W.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W));
    widgets::TGridView &G = *W.gridWorkflowTableView;
    const int Colour = W.StatusModel->FindColumn("COLOR");
    const int Picture = W.StatusModel->FindColumn("BITMAP");
    QVERIFY(Colour >= 0 && Picture >= 0);
    const QImage Shot = G.viewport()->grab().toImage();
    const auto Cell = [&](int Record, int Column) {
      for (size_t R = 0; R < W.StatusGrid->Rows().size(); ++R)
        if (W.StatusGrid->Rows()[R].Index == Record)
          return G.CellRect(int(R), Column);
      return QRect();
    };
    // The swatch sits at the cell's left, the picture in its middle.
    const QRect Open = Cell(W.StatusModel->RowOfKey(11), Colour);
    const QRect Done = Cell(W.StatusModel->RowOfKey(12), Colour);
    QCOMPARE(Shot.pixelColor(Open.left() + 6, Open.center().y()), QColor(255, 0, 0));
    QCOMPARE(Shot.pixelColor(Done.left() + 6, Done.center().y()), QColor(0, 255, 0));
    QCOMPARE(Shot.pixelColor(Cell(W.StatusModel->RowOfKey(11), Picture).center()),
             QColor(0, 0, 255));
    QVERIFY(Shot.pixelColor(Cell(W.StatusModel->RowOfKey(12), Picture).center()) !=
            QColor(0, 0, 255));
    // The system text colour is named, and painted as the palette has it.
    const QRect Plain = Cell(W.StatusModel->RowOfKey(13), Colour);
    QCOMPARE(Shot.pixelColor(Plain.left() + 6, Plain.center().y()),
             G.palette().color(QPalette::WindowText));
    QCOMPARE(W.StatusModel->DisplayText(W.StatusModel->RowOfKey(13), Colour),
             QString("Window text"));
    QCOMPARE(W.StatusModel->DisplayText(W.StatusModel->RowOfKey(11), Colour), QString("red"));
    zel::testing::GrabToPng(W, "WorkflowEditorStatuses");
    W.close();
  }

  void AStatusInUseIsReportedAndKept() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture M;
    M.Module.SetRecalcTaskEnabled(false);
    M.ConnectTo(Service.Port(), Service.DatabaseID());
    const int64_t Workflow =
        zel::testing::Count(M.Module, "select min(id) as n from status_groups");
    const std::string In = " from statuses where id_status_group = " + std::to_string(Workflow);
    const int64_t Used = zel::testing::Count(M.Module, "select min(id) as n" + In);
    const int64_t Free = zel::testing::Count(M.Module, "select max(id) as n" + In);
    QVERIFY(Used > 0 && Free > Used);
    Service.RunScript("insert into tasks (id, id_parent, name, task_type, id_status) values "
                      "(6001, (select id_root from get_roottask_id), 'Busy', 2, " +
                      std::to_string(Used) + ");\ncommit;\n");
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(M.Module, Views);
    TOVWorkFlowCtrl Statuses(M.Module, Views, M.UI);
    Statuses.SetRefreshLocked(false);
    Statuses.SetMasterID(int32_t(Workflow));
    TCommandAction Refresh, Delete;
    Statuses.ActionRefreshExecute(Refresh);
    Statuses.SetActionByIndex(cmdDelete, &Delete);
    M.UI.ConfirmAnswer = true;
    TFrmEditWorkflow &W = *Statuses.ViewForm();
    const auto DeleteStatus = [&](int64_t ID) {
      W.StatusGrid->ClearSelection();
      W.StatusGrid->SetFocusedRecord(W.StatusModel->RowOfKey(ID));
      Statuses.SelectFocused();
      Delete.Update();
      QVERIFY(Delete.Enabled);
      Delete.Execute();
    };
    DeleteStatus(Used);
    QCOMPARE(M.UI.With("error"), (std::vector<std::string>{"error Some records were not deleted"}));
    QCOMPARE(zel::testing::Count(M.Module, "select count(*) as n from statuses where id = " +
                                               std::to_string(Used)),
             int64_t(1));
    QVERIFY(W.StatusModel->RowOfKey(Used) >= 0);
    // A status no task uses goes.
    DeleteStatus(Free);
    QCOMPARE(M.UI.With("error").size(), size_t(1));
    QCOMPARE(zel::testing::Count(M.Module, "select count(*) as n from statuses where id = " +
                                               std::to_string(Free)),
             int64_t(0));
    Statuses.SetActionByIndex(cmdDelete, nullptr);
  }

  void PanelWidthKeptBetweenRuns() {
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    TFrmBase::SetPlacementFolder(Dir.path().toStdString() + "/");
    {
      TFrmEditWorkflow W;
      W.show();
      QVERIFY(QTest::qWaitForWindowExposed(&W));
      W.Splitter->setSizes({190, W.Splitter->width() - 190});
      QCOMPARE(W.pGroups->width(), 190);
      W.reject();
    }
    TFrmEditWorkflow Again;
    Again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Again));
    QCOMPARE(Again.pGroups->width(), 190);
    Again.reject();
    TFrmBase::SetPlacementFolder({});
  }
};

QTEST_MAIN(WorkflowEditorQtTest)
#include "WorkflowEditorQtTest.moc"
