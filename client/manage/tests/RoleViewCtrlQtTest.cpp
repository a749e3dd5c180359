// The roles panel over the recording fake: its select (no personal roles,
// nothing without a focused resource), who may run its commands, role 3,
// membership flips by Space and by a click in the mark, drops from the
// resource list and from elsewhere, and the panel's picture.
#include "client/connection/Session.h"
#include "client/manage/RoleViewCtrl.h"
#include "client/views/ResourceViewCtrl.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using TResources = zel::testing::TConnectedViewCtrl<TOVResourceViewCtrl>;
using TRoles = zel::testing::TConnectedViewCtrl<TOVRoleViewCtrl>;

constexpr int64_t Admin = 2, Ann = 5, Bob = 7;
constexpr int64_t Sales = 20, Support = 22;

zel::testing::TRecordingConnection::TScript RoleRows() {
  return [](TMemData &D) {
    D.AddField("ID", protocol::ftLargeint, 0);
    D.AddField("NAME", protocol::ftString, 255);
    D.AddField("IS_DEFAULT", protocol::ftInteger, 0);
    D.AddField("IS_LINK", protocol::ftInteger, 0);
    D.Open();
    for (const auto &[ID, Name, Link] :
         {std::tuple{int64_t{3}, "Everyone", 1}, std::tuple{Sales, "Sales", 0},
          std::tuple{Support, "Support", 1}}) {
      D.Append();
      D.FieldByName("ID").SetAsLargeInt(ID);
      D.FieldByName("NAME").SetAsString(Name);
      D.FieldByName("IS_DEFAULT").SetAsInteger(0);
      D.FieldByName("IS_LINK").SetAsInteger(Link);
      D.Post();
    }
  };
}

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  widgets::TDataSetTableModel ResourceModel;
  widgets::TGridDataController ResourceGrid{&ResourceModel};
  widgets::TGridView ResourceView{&ResourceGrid};
  TResources Resources{C.Module, Views, C.UI};
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TRoles Roles{C.Module, Views, C.UI};
  Tdm_prop Hub{C.Props, C.Module, C.UI, Views};
  std::map<int32_t, std::unique_ptr<TCommandAction>> Actions;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    TMemData &People = C.Module.DataSets.qResourceList.Data();
    People.Open();
    for (const auto &[ID, Name, IsAdmin] :
         {std::tuple{Admin, "Administrator", 1}, std::tuple{Ann, "Ann Lee", 0},
          std::tuple{Bob, "Bob Stone", 0}}) {
      People.Append();
      People.FieldByName("ID").SetAsLargeInt(ID);
      People.FieldByName("NAME").SetAsString(Name);
      People.FieldByName("IS_ADMIN").SetAsInteger(IsAdmin);
      People.Post();
    }
    AddResourceListColumns(ResourceModel);
    ResourceModel.SetDataSet(&People);
    Resources.SetMemData(&People);
    Resources.SetGridView(&ResourceView);
    Hub.AttachViewCtrl(Resources);
    Hub.AttachViewCtrl(Roles);
    AddRoleColumns(Model);
    Model.SetDataSet(Roles.MemData());
    Roles.SetGridView(&GridView);
    Roles.SetSession(&Hub);
    Roles.SetDragSource(&Resources);
    for (int32_t ID : {cmdNew, cmdEdit, cmdDelete}) {
      Actions[ID] = std::make_unique<TCommandAction>();
      Roles.SetActionByIndex(ID, Actions[ID].get());
    }
    LogIn(Admin);
    C.Script(Roles.FullRefreshName(), RoleRows());
    GridView.SetGroupByBoxVisible(false);
    GridView.resize(300, 140);
  }
  void LogIn(int32_t User) {
    Resources.SetRefreshLocked(true);
    Roles.SetRefreshLocked(true);
    Hub.SetCurrentUser(User);
    Resources.SetRefreshLocked(false);
    Roles.SetRefreshLocked(false);
  }
  // The resource list focuses and selects IDs (the first focused); the
  // panel follows and reloads.
  void FocusResources(std::vector<int64_t> IDs) {
    ResourceGrid.ClearSelection();
    for (int64_t ID : IDs)
      ResourceGrid.SetSelected(ResourceModel.RowOfKey(ID), true);
    ResourceGrid.SetFocusedRecord(IDs.empty() ? -1 : ResourceModel.RowOfKey(IDs.front()));
    Roles.SetMasterViewCtrl(&Resources);
    TCommandAction Refresh;
    Roles.ActionRefreshExecute(Refresh);
  }
  void SelectRoles(std::vector<int64_t> IDs) {
    Grid.ClearSelection();
    for (int64_t ID : IDs)
      Grid.SetSelected(Model.RowOfKey(ID), true);
    Grid.SetFocusedRecord(Model.RowOfKey(IDs.front()));
  }
  TCommandAction &Updated(int32_t ID) {
    TCommandAction &A = *Actions.at(ID);
    A.Update();
    return A;
  }
  const zel::testing::TRecordedQuery *Link() const {
    for (const auto &Q : C.Batches.back())
      if (Q.SQL == "execute procedure sp_process_link_rr(:id_resource,:id_role,:is_link)")
        return &Q;
    return nullptr;
  }
  std::vector<std::string> LinkParams() const {
    std::vector<std::string> Out;
    if (const auto *Q = Link())
      for (size_t I = 0; I < Q->Params.size(); ++I)
        Out.push_back(Q->ParamText(I));
    return Out;
  }
  int RowOf(int64_t Role) const {
    const int Record = Model.RowOfKey(Role);
    for (size_t I = 0; I < Grid.Rows().size(); ++I)
      if (Grid.Rows()[I].Kind == widgets::TGridRowKind::rkRecord && Grid.Rows()[I].Index == Record)
        return int(I);
    return -1;
  }
};

std::string Pair(int64_t Resource, int64_t Role, int Link) {
  return "id_resource=" + std::to_string(Resource) + ", id_role=" + std::to_string(Role) +
         ", is_link=" + std::to_string(Link);
}

using S = std::vector<std::string>;

} // namespace

class RoleViewCtrlQtTest : public QObject {
  Q_OBJECT

private slots:
  void theSelectHidesPersonalRolesAndNeedsAFocusedResource() {
    TFixture F;
    F.FocusResources({});
    std::string SQL = F.C.Batches.back().back().SQL;
    QVERIFY2(SQL.find("-1>0") != std::string::npos, SQL.c_str());
    QVERIFY(SQL.find("is_default<>1") != std::string::npos);
    bool Allow = true;
    F.Roles.CanExecuteActions(Allow);
    QVERIFY(!Allow);
    F.FocusResources({Ann});
    SQL = F.C.Batches.back().back().SQL;
    QVERIFY(SQL.rfind("select mv_access_groups.*, (select count(*) from resource_AG RG where "
                      "RG.id_ag=mv_access_groups.id and RG.id_resource=5) as IS_LINK from "
                      "mv_access_groups ",
                      0) == 0);
    QVERIFY(SQL.find("5>0") != std::string::npos);
    QCOMPARE(F.Roles.MemData()->RecordCount(), 3);
    F.Roles.CanExecuteActions(Allow);
    QVERIFY(Allow);
  }

  void roleThreeIsNeitherEditedNorDeletedAndOnlyAdministratorsMayAct() {
    TFixture F;
    F.FocusResources({Ann});
    F.SelectRoles({3});
    QVERIFY(!F.Updated(cmdEdit).Enabled);
    QVERIFY(!F.Updated(cmdDelete).Enabled);
    QVERIFY(F.Updated(cmdNew).Enabled);
    // Neither by key.
    F.C.UI.ConfirmAnswer = true;
    F.GridView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.GridView));
    size_t Before = F.C.Batches.size();
    QTest::keyClick(&F.GridView, Qt::Key_Delete);
    QCOMPARE(F.C.Batches.size(), Before);
    // Nor among the selected roles of a delete.
    F.SelectRoles({Sales, 3});
    QVERIFY(F.Updated(cmdEdit).Enabled);
    QVERIFY(!F.Updated(cmdDelete).Enabled);
    QTest::keyClick(&F.GridView, Qt::Key_Delete);
    QCOMPARE(F.C.Batches.size(), Before);
    F.SelectRoles({Sales});
    QVERIFY(F.Updated(cmdEdit).Enabled);
    QVERIFY(F.Updated(cmdDelete).Enabled);
    QTest::keyClick(&F.GridView, Qt::Key_Delete);
    QCOMPARE(F.C.Batches.size(), Before + 1);
    bool Deleted = false;
    for (const auto &Q : F.C.Batches.back())
      Deleted = Deleted || (Q.SQL.find("SP_ROLE_delete") != std::string::npos &&
                            Q.ParamText().find("20") != std::string::npos);
    QVERIFY(Deleted);
    F.LogIn(Bob);
    for (int32_t ID : {cmdNew, cmdEdit, cmdDelete})
      QVERIFY(!F.Updated(ID).Enabled);
    // Not even by key.
    Before = F.C.Batches.size();
    QTest::keyClick(&F.GridView, Qt::Key_Space);
    QCOMPARE(F.C.Batches.size(), Before);
  }

  void spaceFlipsEverySelectedResourceAndRoleAgainstTheFocusedMark() {
    TFixture F;
    F.FocusResources({Ann, Bob});
    F.SelectRoles({Sales, Support}); // Sales unmarked: both are linked
    F.GridView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.GridView));
    F.GridView.setFocus();
    QTest::keyClick(&F.GridView, Qt::Key_Space);
    QCOMPARE(F.LinkParams(), (S{Pair(Ann, Sales, 1), Pair(Ann, Support, 1), Pair(Bob, Sales, 1),
                                Pair(Bob, Support, 1)}));
    // The panel and the resource list reload in the same batch.
    const std::vector<std::string> Names = F.C.Names(F.C.Batches.size() - 1);
    QVERIFY(std::find(Names.begin(), Names.end(), F.Roles.FullRefreshName()) != Names.end());
    QVERIFY(std::find(Names.begin(), Names.end(), F.Resources.FullRefreshName()) != Names.end());

    // Support is marked: a click in its mark unlinks the focused resource
    // from it.
    F.FocusResources({Ann});
    const QPoint Mark =
        F.GridView.CellRect(F.RowOf(Support), F.Model.FindColumn("IS_LINK")).center();
    QTest::mouseClick(F.GridView.viewport(), Qt::LeftButton, Qt::NoModifier, Mark);
    QCOMPARE(F.LinkParams(), (S{Pair(Ann, Support, 0)}));
    // A click on the name flips nothing.
    const size_t Before = F.C.Batches.size();
    const QPoint Name = F.GridView.CellRect(F.RowOf(Sales), F.Model.FindColumn("NAME")).center();
    QTest::mouseClick(F.GridView.viewport(), Qt::LeftButton, Qt::NoModifier, Name);
    QCOMPARE(F.C.Batches.size(), Before);
    zel::testing::GrabToPng(F.GridView, QStringLiteral("RoleView"));
  }

  void onlyDropsFromTheResourceListAreTaken() {
    TFixture F;
    F.FocusResources({Ann});
    F.GridView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.GridView));
    const QPoint OnSales = F.GridView.CellRect(F.RowOf(Sales), F.Model.FindColumn("NAME")).center();
    const auto Drop = [&](QMimeData *Data, const QPoint &At) {
      // Qt hands moves only to a widget the drag entered.
      QDragEnterEvent Enter(At, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(F.GridView.viewport(), &Enter);
      QDragMoveEvent Move(At, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(F.GridView.viewport(), &Move);
      QDropEvent Dropped(At, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(F.GridView.viewport(), &Dropped);
      return Move.isAccepted();
    };
    // From another view: refused, nothing sent.
    TRoles Other{F.C.Module, F.Views, F.C.UI};
    TOVBaseTGViewDragObject Foreign({int32_t(Bob)}, &Other);
    const size_t Before = F.C.Batches.size();
    QVERIFY(!Drop(&Foreign, OnSales));
    QCOMPARE(F.C.Batches.size(), Before);
    // From the resource list but not on a record: refused.
    TOVBaseTGViewDragObject Dragged({int32_t(Ann), int32_t(Bob)}, &F.Resources);
    QVERIFY(!Drop(&Dragged, QPoint(5, F.GridView.viewport()->height() - 3)));
    QCOMPARE(F.C.Batches.size(), Before);
    // On a role: every dragged resource joins it.
    QVERIFY(Drop(&Dragged, OnSales));
    QCOMPARE(F.LinkParams(), (S{Pair(Ann, Sales, 1), Pair(Bob, Sales, 1)}));
  }
};

QTEST_MAIN(RoleViewCtrlQtTest)
#include "RoleViewCtrlQtTest.moc"
