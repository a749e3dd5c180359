// The permissions panel against a real LinkService over the full schema:
// Allow, Deny and Inherited From Parent on a group change task_ag so that
// sp_calc_access_groups answers 3, 2, 3 and then the inherited value, the
// panel shows what the server computes, and a user without the right to
// change rights is refused with task_ag and the panel left as they were.
#include "client/connection/Session.h"
#include "client/manage/GrantViewCtrl.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;

namespace {

constexpr int32_t GroupID = 5010, TeamID = 5100, BobID = 5001;

const char *Setup = "insert into resources (id, name, is_user, is_resource, is_admin, is_delete)\n"
                    "  values (5001, 'Bob', 1, 1, 0, 0);\n"
                    "insert into tasks (id, id_parent, name, task_type)\n"
                    "  values (5010, (select id_root from get_roottask_id), 'Plans', 1);\n"
                    "insert into access_groups (id, name) values (5100, 'Team');\n"
                    // Team may view from the root down: the group inherits an allow.
                    "insert into task_ag (id_task, id_ag, access_type, is_data)\n"
                    "  values ((select id_root from get_roottask_id), 5100, 5, 1);\n"
                    "commit;\n";

// The focused group as the active task view hands it to the panel.
class TTaskMaster : public zel::testing::TConnectedViewCtrl<TOVBaseViewCtrl> {
public:
  using TConnectedViewCtrl::TConnectedViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskDeleted; }
  bool IsDataBound() const override { return true; }
  int32_t FocusedRecordID() const override { return GroupID; }
};

// The one value a select gives, as text ("" for null or no row).
std::string One(Tdm_bridge_client &Module, const std::string &SQL) {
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
  Result.First();
  if (Result.Eof())
    return {};
  const protocol::TField &F = Result.Field(Result.FieldCount() - 1);
  return F.IsNull() ? std::string() : F.AsString();
}

} // namespace

class GrantViewServiceQtTest : public QObject {
  Q_OBJECT

private slots:
  void rightsAreWrittenAndReadBackThroughTheServer() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    O.Script = Setup;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture F;
    F.Module.SetRecalcTaskEnabled(false);
    F.ConnectTo(Service.Port(), Service.DatabaseID());
    QVERIFY(F.Module.LoadInitialData());
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(F.Module, Views);
    TMemData Tasks;
    Tasks.AddField("ID", protocol::ftLargeint, 0);
    Tasks.AddField("TASK_TYPE", protocol::ftInteger, 0);
    Tasks.AddField("GRANT_EDITGRANT", protocol::ftInteger, 0);
    Tasks.Open();
    Tasks.Append();
    Tasks.FieldByName("ID").SetAsLargeInt(GroupID);
    Tasks.FieldByName("TASK_TYPE").SetAsInteger(1);
    Tasks.FieldByName("GRANT_EDITGRANT").SetAsInteger(1);
    Tasks.Post();
    TTaskMaster Master(F.Module, Views, F.UI);
    Master.SetMemData(&Tasks);
    widgets::TDataSetTableModel Model;
    widgets::TGridDataController Grid{&Model};
    widgets::TGridView GridView{&Grid};
    AddGrantColumns(Model);
    SetGrantGridOrder(Grid);
    TOVGrantViewCtrl Grants(F.Module, Views, F.UI);
    Model.SetDataSet(Grants.MemData());
    Grants.SetGridView(&GridView);
    Tdm_prop Hub(F.Props, F.Module, F.UI, Views);
    Hub.AttachViewCtrl(Grants);
    Grants.SetSession(&Hub);
    Hub.SetCurrentUser(2);
    Grants.SetRefreshLocked(false);
    Grants.SetMasterViewCtrl(&Master);
    const auto Refresh = [&] {
      TCommandAction A;
      Grants.ActionRefreshExecute(A);
    };
    Refresh();
    QVERIFY(Model.RowOfKey(TeamID) >= 0);
    const auto Shown = [&] { return std::get<int64_t>(Grants.GetRecordValue("G_VIEW", TeamID)); };
    const auto Computed = [&] {
      return One(F.Module, "select result from sp_calc_access_groups(5100, 5010, 5)");
    };
    const auto Run = [&](int32_t Command) {
      Grid.ClearSelection();
      Grid.SetSelected(Model.RowOfKey(TeamID), true);
      Grid.SetFocusedRecord(Model.RowOfKey(TeamID));
      Grants.FocusColumn(Model.FindColumn("G_VIEW"));
      TCommandAction A;
      Grants.SetActionByIndex(Command, &A);
      A.Update();
      QVERIFY(A.Enabled);
      A.Execute();
      Grants.SetActionByIndex(Command, nullptr);
    };
    QCOMPARE(Shown(), int64_t{grAllowByParent});
    Run(cmdGrantsAllow); // insert
    QCOMPARE(Computed(), std::string("3"));
    QCOMPARE(Shown(), int64_t{grAllow});
    Run(cmdGrantsDeny); // update
    QCOMPARE(Computed(), std::string("2"));
    QCOMPARE(Shown(), int64_t{grDeny});
    Run(cmdGrantsAllow); // update
    QCOMPARE(Computed(), std::string("3"));
    Run(cmdGrantsByParent); // delete
    QCOMPARE(Computed(), std::string("1"));
    QCOMPARE(Shown(), int64_t{grAllowByParent});
    QCOMPARE(One(F.Module, "select count(*) from task_ag where id_task = 5010"), std::string("0"));

    // Bob may not change rights on the group: the server refuses the whole
    // batch.
    Hub.SetCurrentUser(BobID);
    QVERIFY(!Hub.CurrentUserIsAdmin());
    Refresh();
    Grid.ClearSelection();
    Grid.SetSelected(Model.RowOfKey(TeamID), true);
    Grid.SetFocusedRecord(Model.RowOfKey(TeamID));
    Grants.FocusColumn(Model.FindColumn("G_VIEW"));
    std::string Error;
    try {
      Grants.SetTaskRights(GroupID, 1);
    } catch (const std::exception &E) {
      Error = E.what();
    }
    QVERIFY2(Error.find("You don't have privileges to edit privileges for this task.") !=
                 std::string::npos,
             Error.c_str());
    QCOMPARE(One(F.Module, "select count(*) from task_ag where id_task = 5010"), std::string("0"));
    QCOMPARE(Shown(), int64_t{grAllowByParent});
  }
};

QTEST_MAIN(GrantViewServiceQtTest)
#include "GrantViewServiceQtTest.moc"
