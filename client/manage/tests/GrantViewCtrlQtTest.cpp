// The permissions panel over the recording fake: the exact statements
// Allow, Deny and Inherited From Parent send for the selected cells, the
// roles they skip, the server check that opens each batch, a refused
// batch, the commands' states (own role, archive mode), the select and
// its conditions, the create column, and the panel's picture.
#include "client/connection/Session.h"
#include "client/manage/GrantViewCtrl.h"
#include "client/manage/RoleViewCtrl.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

constexpr int64_t AdminRole = 7, OwnRole = 21, Sales = 20, Support = 22, User = 5;
constexpr int32_t Group = 10, Task = 11, Closed = 12;

// The active task view as the panel sees it: rows with task_type and the
// user's edit-rights flag.
class TTaskMaster : public zel::testing::TConnectedViewCtrl<TOVBaseViewCtrl> {
public:
  using TConnectedViewCtrl::TConnectedViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskDeleted; }
  bool IsDataBound() const override { return true; }
  int32_t FocusedRecordID() const override { return Focused; }
  int32_t Focused = -1;
};

using TGrants = zel::testing::TConnectedViewCtrl<TOVGrantViewCtrl>;

// Role rows: id, name, is_default, ag_flag, then G_VIEW, G_CREATE, G_EDIT,
// G_DELETE, G_EDITGRANT.
struct TRoleRow {
  int64_t ID;
  const char *Name;
  int64_t IsDefault, Flag;
  std::array<int64_t, 5> Rights;
};
const TRoleRow Roles[] = {{AdminRole, "Administrator", 1, 0, {3, 3, 3, 3, 3}},
                          {3, "Everyone", 0, 1, {1, 1, 0, 0, 0}},
                          {OwnRole, "Ann Lee", 1, 1, {1, 1, 1, 0, 0}},
                          {Sales, "Sales", 0, 1, {1, 0, 2, 3, 0}},
                          {Support, "Support", 0, 0, {2, 3, 1, 0, 1}}};
const char *const RightFields[] = {"G_VIEW", "G_CREATE", "G_EDIT", "G_DELETE", "G_EDITGRANT"};

zel::testing::TRecordingConnection::TScript GrantRows() {
  return [](TMemData &D) {
    D.AddField("ID", protocol::ftLargeint, 0);
    D.AddField("NAME", protocol::ftString, 255);
    D.AddField("IS_DEFAULT", protocol::ftInteger, 0);
    D.AddField("AG_FLAG", protocol::ftInteger, 0);
    for (const char *F : RightFields)
      D.AddField(F, protocol::ftInteger, 0);
    D.Open();
    for (const TRoleRow &R : Roles) {
      D.Append();
      D.FieldByName("ID").SetAsLargeInt(R.ID);
      D.FieldByName("NAME").SetAsString(R.Name);
      D.FieldByName("IS_DEFAULT").SetAsLargeInt(R.IsDefault);
      D.FieldByName("AG_FLAG").SetAsLargeInt(R.Flag);
      for (size_t I = 0; I < 5; ++I)
        D.FieldByName(RightFields[I]).SetAsLargeInt(R.Rights[I]);
      D.Post();
    }
  };
}

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TMemData Tasks;
  TTaskMaster Master{C.Module, Views, C.UI};
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TGrants Grants{C.Module, Views, C.UI};
  Tdm_prop Hub{C.Props, C.Module, C.UI, Views};
  std::map<int32_t, std::unique_ptr<TCommandAction>> Actions;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    C.Script("GET_ADMIN_AG", TRecordingConnection::Row({{"result", AdminRole}}));
    C.Script("GET_ROOTTASK_ID", TRecordingConnection::Row({{"id_root", int64_t{1}}}));
    C.Script("statuses_imgcnt", TRecordingConnection::Row({{"cnt", int64_t{1}}}));
    C.Script("statuses_id_first_group", [](TMemData &D) {
      D.AddField("sid", protocol::ftLargeint, 0);
      D.Open();
    });
    C.Module.LoadInitialData();
    TMemData &People = C.Module.DataSets.qResourceList.Data();
    if (!People.Active())
      People.Open();
    People.Append();
    People.FieldByName("ID").SetAsLargeInt(User);
    People.FieldByName("NAME").SetAsString("Ann Lee");
    People.FieldByName("IS_ADMIN").SetAsInteger(0);
    People.FieldByName("id_ag").SetAsLargeInt(OwnRole);
    People.Post();
    Hub.AttachViewCtrl(Grants);
    Grants.SetRefreshLocked(true);
    Hub.SetCurrentUser(User);
    Grants.SetRefreshLocked(false);

    Tasks.AddField("ID", protocol::ftLargeint, 0);
    Tasks.AddField("TASK_TYPE", protocol::ftInteger, 0);
    Tasks.AddField("GRANT_EDITGRANT", protocol::ftInteger, 0);
    Tasks.Open();
    for (const auto &[ID, Type, EditGrant] :
         {std::tuple{Group, 1, 1}, std::tuple{Task, 2, 1}, std::tuple{Closed, 1, 0}}) {
      Tasks.Append();
      Tasks.FieldByName("ID").SetAsLargeInt(ID);
      Tasks.FieldByName("TASK_TYPE").SetAsInteger(Type);
      Tasks.FieldByName("GRANT_EDITGRANT").SetAsInteger(EditGrant);
      Tasks.Post();
    }
    Master.SetMemData(&Tasks);

    AddGrantColumns(Model);
    SetGrantGridOrder(Grid);
    Model.SetDataSet(Grants.MemData());
    Grants.SetSession(&Hub);
    Grants.SetAppProperties(&C.Props);
    Grants.SetGridView(&GridView);
    for (int32_t ID : {cmdGrantsByParent, cmdGrantsAllow, cmdGrantsDeny}) {
      Actions[ID] = std::make_unique<TCommandAction>();
      Grants.SetActionByIndex(ID, Actions[ID].get());
    }
    C.Script(Grants.FullRefreshName(), GrantRows());
    FocusTask(Group);
    C.Batches.clear();
    GridView.SetGroupByBoxVisible(false);
    GridView.resize(840, 160);
  }

  // The task view focuses ID, announces it, and the panel reloads.
  void FocusTask(int32_t ID) {
    Master.Focused = ID;
    Grants.SetMasterViewCtrl(&Master);
    TCommandAction Refresh;
    Grants.ActionRefreshExecute(Refresh);
  }
  int Column(const char *Field) const { return Model.FindColumn(Field); }
  // Selects the rows of the roles and the columns, focusing the first of
  // each.
  void Select(std::vector<int64_t> RoleIDs, std::vector<const char *> Fields) {
    Grid.ClearSelection();
    for (int64_t ID : RoleIDs)
      Grid.SetSelected(Model.RowOfKey(ID), true);
    Grid.SetFocusedRecord(Model.RowOfKey(RoleIDs.front()));
    for (size_t I = 0; I < Fields.size(); ++I)
      Grants.FocusColumn(Column(Fields[I]), false, I > 0);
  }
  // Focuses one cell with nothing selected.
  void FocusCell(int64_t RoleID, const char *Field) {
    Grid.ClearSelection();
    Grid.SetFocusedRecord(Model.RowOfKey(RoleID));
    Grants.FocusColumn(Column(Field));
    Grid.ClearSelection();
  }
  TCommandAction &Updated(int32_t ID) {
    TCommandAction &A = *Actions.at(ID);
    A.Update();
    return A;
  }
  // The statements of the last batch that write task_ag or check rights.
  std::vector<std::string> Writes() const {
    std::vector<std::string> Out;
    for (const auto &Q : C.Batches.back())
      if (Q.SQL.find("task_ag") != std::string::npos && Q.SQL.rfind("select", 0) != 0)
        Out.push_back(Q.SQL);
    return Out;
  }
  int64_t Value(int64_t Role, const char *Field) const {
    const TFieldValue V = Grants.GetRecordValue(Field, static_cast<int32_t>(Role));
    return std::get<int64_t>(V);
  }
};

std::string Insert(int IsData, int64_t Role, int Type) {
  return "insert into task_ag (is_data,id_task,id_ag,access_type) values (" +
         std::to_string(IsData) + "," + std::to_string(Group) + "," + std::to_string(Role) + "," +
         std::to_string(Type) + ")";
}
std::string Update(int IsData, int64_t Role, int Type) {
  return "update task_ag set is_data=" + std::to_string(IsData) +
         "  where id_task=" + std::to_string(Group) + " and id_ag=" + std::to_string(Role) +
         " and access_type=" + std::to_string(Type);
}
std::string Delete(int64_t Role, int Type) {
  return "delete from task_ag where id_task=" + std::to_string(Group) +
         " and id_ag=" + std::to_string(Role) + " and access_type=" + std::to_string(Type);
}

using S = std::vector<std::string>;

} // namespace

class GrantViewCtrlQtTest : public QObject {
  Q_OBJECT

private slots:
  void theSelectComputesEveryRightForTheFocusedTask() {
    TFixture F;
    QCOMPARE(F.Grants.MemData()->RecordCount(), 5);
    F.FocusTask(Group);
    const std::string SQL = F.C.Batches.back().back().SQL;
    for (const char *Part :
         {"(select result from sp_calc_access_groups(access_groups.id,10,1)) as G_CREATE",
          "(select result from sp_calc_access_groups(access_groups.id,10,4)) as G_EDITGRANT",
          "(select result from sp_calc_access_groups(access_groups.id,10,5)) as G_VIEW",
          "(select count(*) from resource_ag RAG where RAG.id_resource=5 and "
          "RAG.id_ag=access_groups.id) as AG_FLAG",
          " from access_groups ", "10>-1", "10<>1", "1=1"})
      QVERIFY2(SQL.find(Part) != std::string::npos, Part);
    QVERIFY(SQL.find("is_default<>1") == std::string::npos);
    // Without the edit-rights flag on the task, or without a task, no rows.
    F.FocusTask(Closed);
    QVERIFY(F.C.Batches.back().back().SQL.find("0=1") != std::string::npos);
    F.FocusTask(-1);
    QVERIFY(F.C.Batches.back().back().SQL.find("-1>-1") != std::string::npos);
  }

  void theCreateColumnShowsForAGroupOnly() {
    TFixture F;
    const int Create = F.Column("G_CREATE");
    QVERIFY(F.Model.Column(Create).Visible);
    F.Select({Sales}, {"G_VIEW", "G_CREATE"});
    F.FocusTask(Task);
    QVERIFY(!F.Model.Column(Create).Visible);
    // A hidden column is no longer selected.
    QCOMPARE(F.Grants.SelectedCellCount(), 1);
    F.FocusTask(Group);
    QVERIFY(F.Model.Column(Create).Visible);
  }

  void allowInsertsForInheritedCellsAndUpdatesExplicitOnes() {
    TFixture F;
    // Sales: view 1, create 0, edit 2, delete 3; Support: view 2, create 3,
    // edit 1, delete 0.
    F.Select({Sales, Support}, {"G_VIEW", "G_CREATE", "G_EDIT", "G_DELETE"});
    QCOMPARE(F.Grants.SelectedCellCount(), 8);
    QVERIFY(F.Updated(cmdGrantsAllow).Enabled);
    F.Actions[cmdGrantsAllow]->Execute();
    const auto &Batch = F.C.Batches.back();
    QCOMPARE(Batch.front().SQL,
             std::string("execute procedure SP_CHECK_EDITGRANT_E(:id_task,:id_resource)"));
    QCOMPARE(Batch.front().ParamText(), std::string("id_task=10, id_resource=5"));
    QCOMPARE(F.Writes(), (S{Insert(1, Sales, 5), Insert(1, Sales, 1), Update(1, Sales, 2),
                            Update(1, Sales, 3), Update(1, Support, 5), Update(1, Support, 1),
                            Insert(1, Support, 2), Insert(1, Support, 3)}));
    // The panel's own reload rides in the same batch.
    QCOMPARE(QString::fromStdString(Batch.back().Name),
             QString::fromStdString(F.Grants.FullRefreshName()));

    F.Select({Sales}, {"G_VIEW", "G_EDIT"});
    F.Actions[cmdGrantsDeny]->Execute();
    QCOMPARE(F.Writes(), (S{Insert(0, Sales, 5), Update(0, Sales, 2)}));
  }

  void allowAndDenySkipTheAdministratorsOwnAndBuiltInRoles() {
    TFixture F;
    F.Select({AdminRole, 3, OwnRole, Sales}, {"G_EDITGRANT"});
    F.Actions[cmdGrantsAllow]->Execute();
    QCOMPARE(F.Writes(), (S{Insert(1, Sales, 4)}));
    // (The reload after each batch keeps the focused row selected only.)
    F.Select({AdminRole, 3, OwnRole, Sales}, {"G_EDITGRANT"});
    F.Actions[cmdGrantsDeny]->Execute();
    QCOMPARE(F.Writes(), (S{Insert(0, Sales, 4)}));
    // Back to inherited leaves only the administrators' role and role 3.
    F.Select({AdminRole, 3, OwnRole, Sales}, {"G_EDITGRANT"});
    F.Actions[cmdGrantsByParent]->Execute();
    QCOMPARE(F.C.Batches.back().front().SQL,
             std::string("execute procedure SP_CHECK_EDITGRANT_E(:id_task,:id_resource)"));
    QCOMPARE(F.Writes(), (S{Delete(Sales, 4), Delete(OwnRole, 4)}));
  }

  void inheritedWithoutSelectionDeletesTheFocusedExplicitCell() {
    TFixture F;
    F.FocusCell(Sales, "G_DELETE"); // 3: Allow
    QCOMPARE(F.Grants.SelectedCellCount(), 0);
    QCOMPARE(F.Grants.FocusedCellRight(), 3);
    QCOMPARE(F.Grants.FocusedColumnTag(), 3);
    QVERIFY(F.Updated(cmdGrantsByParent).Enabled);
    // Allow on an allowed cell has nothing to do.
    QVERIFY(!F.Updated(cmdGrantsAllow).Enabled);
    QVERIFY(F.Updated(cmdGrantsDeny).Enabled);
    F.Actions[cmdGrantsByParent]->Execute();
    QCOMPARE(F.Writes(), (S{Delete(Sales, 3)}));
    // An inherited cell has no row to delete.
    F.FocusCell(Sales, "G_VIEW");
    QVERIFY(!F.Updated(cmdGrantsByParent).Enabled);
    // The built-in role's explicit cell is left alone.
    F.FocusCell(AdminRole, "G_VIEW");
    const size_t Before = F.C.Batches.size();
    F.Actions[cmdGrantsByParent]->Execute();
    QCOMPARE(F.C.Batches.size(), Before + 1);
    QVERIFY(F.Writes().empty());
  }

  void aRefusedBatchLeavesThePanelAsItWas() {
    TFixture F;
    F.Select({Sales}, {"G_VIEW"});
    QCOMPARE(F.Value(Sales, "G_VIEW"), int64_t{1});
    F.C.Script(F.Grants.FullRefreshName(), [](TMemData &D) {
      // A reload would bring this; a refused batch brings nothing.
      D.AddField("ID", protocol::ftLargeint, 0);
      D.Open();
    });
    F.C.FailNext(1, "You don't have privileges to edit privileges for this task.");
    QString Error;
    try {
      F.Actions[cmdGrantsAllow]->Execute();
    } catch (const std::exception &E) {
      Error = QString::fromUtf8(E.what());
    }
    QVERIFY2(Error.contains("You don't have privileges to edit privileges for this task."),
             qPrintable(Error));
    QCOMPARE(F.Grants.MemData()->RecordCount(), 5);
    QCOMPARE(F.Value(Sales, "G_VIEW"), int64_t{1});
  }

  void theCommandsAreOffOnTheOwnRoleAndGoneInArchiveMode() {
    TFixture F;
    F.Select({OwnRole}, {"G_VIEW"});
    for (int32_t ID : {cmdGrantsByParent, cmdGrantsAllow, cmdGrantsDeny})
      QVERIFY(!F.Updated(ID).Enabled);
    F.Select({Sales}, {"G_VIEW"});
    QVERIFY(F.Updated(cmdGrantsAllow).Enabled);
    QVERIFY(F.Updated(cmdGrantsAllow).Visible);
    F.C.Props.SetArchiveMode(true);
    for (int32_t ID : {cmdGrantsByParent, cmdGrantsAllow, cmdGrantsDeny}) {
      QVERIFY(!F.Updated(ID).Enabled);
      QVERIFY(!F.Updated(ID).Visible);
    }
    F.C.Props.SetArchiveMode(false);
    // Without a task nothing runs.
    F.FocusTask(-1);
    bool Allow = true;
    F.Grants.CanExecuteActions(Allow);
    QVERIFY(!Allow);
  }

  void cellsAreSelectedByMouseAndKeys() {
    TFixture F;
    F.GridView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.GridView));
    const auto Click = [&](int64_t Role, const char *Field, Qt::KeyboardModifiers M) {
      const int Record = F.Model.RowOfKey(Role);
      int Row = -1;
      for (size_t I = 0; I < F.Grid.Rows().size(); ++I)
        if (F.Grid.Rows()[I].Kind == widgets::TGridRowKind::rkRecord &&
            F.Grid.Rows()[I].Index == Record)
          Row = int(I);
      QTest::mouseClick(F.GridView.viewport(), Qt::LeftButton, M,
                        F.GridView.CellRect(Row, F.Column(Field)).center());
    };
    Click(Sales, "G_EDIT", Qt::NoModifier);
    QCOMPARE(F.Grants.FocusedColumnTag(), 2);
    QCOMPARE(F.Grants.FocusedCellRight(), 2);
    QCOMPARE(F.Grants.SelectedCellCount(), 1);
    Click(Support, "G_DELETE", Qt::ShiftModifier);
    QCOMPARE(F.Grants.FocusedColumnTag(), 3);
    QCOMPARE(F.Grants.SelectedCellCount(), 4);
    // The name column takes no focus.
    Click(Support, "NAME", Qt::ShiftModifier);
    QCOMPARE(F.Grants.FocusedColumnTag(), 3);
    Click(Sales, "G_VIEW", Qt::NoModifier);
    QTest::keyClick(&F.GridView, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&F.GridView, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(F.Grants.FocusedColumnTag(), 2);
    QCOMPARE(F.Grants.SelectedCellCount(), 3);
    zel::testing::GrabToPng(F.GridView, QStringLiteral("GrantView"));
  }
};

QTEST_MAIN(GrantViewCtrlQtTest)
#include "GrantViewCtrlQtTest.moc"
