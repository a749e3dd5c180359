// The "Edit Workflow" window over the recording fake: what the other views
// may do while it is open, the batches it sends on opening and closing, a
// failed closing batch, Move up in both lists, the status list's workflow
// condition, the workflow panel's width and its picture.
#include "client/core/StatusManager.h"
#include "client/manage/WorkflowEditor.h"
#include "client/manage/tests/AdminFixture.h"
#include "testing/qt/GrabWidget.h"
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
