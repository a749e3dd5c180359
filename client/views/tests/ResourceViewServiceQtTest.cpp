// The resource list against a real LinkService on loopback over the full
// schema: its select runs on the server's view and hands out no password
// digest, a deleted resource leaves the list and stays marked deleted,
// resource 2 is refused, and the maintenance commands run on the server.
#include "client/connection/Session.h"
#include "client/views/ResourceViewCtrl.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"
#include "widgets/GridView.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;

namespace {

const char *Resources =
    "insert into resources (id, name, email, is_user, is_resource, pswd, is_admin, is_delete)\n"
    "  values (100, 'Zed', 'zed@example.org', 1, 1, 'secret-digest', 0, 0);\n"
    "insert into resources (id, name, email, is_user, is_resource, pswd, is_admin, is_delete)\n"
    "  values (101, 'Yan', 'yan@example.org', 1, 1, 'other-digest', 1, 0);\n"
    "insert into filters (id_resource, name, view_code, is_active) values (101, 'Mine', 1, 1);\n"
    "insert into filters (id_resource, name, view_code, is_active) values (100, 'Zeds', 1, 1);\n"
    "commit;\n";

} // namespace

class ResourceViewServiceTest : public QObject {
  Q_OBJECT

  // The one column of a select sent through the module, as texts ("" for null).
  static QStringList Column(Tdm_bridge_client &Module, const std::string &SQL) {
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
    // The selected column comes after the dataset's own record number.
    const protocol::TField &F = Result.Field(Result.FieldCount() - 1);
    for (Result.First(); !Result.Eof(); Result.Next())
      Out << QString::fromStdString(F.IsNull() ? "" : F.AsString());
    return Out;
  }

private slots:
  void deletesRefusesAndRunsTheMaintenanceCommandsOnTheServer() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    O.Script = Resources;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture F;
    F.Module.SetRecalcTaskEnabled(false);
    F.ConnectTo(Service.Port(), Service.DatabaseID());
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(F.Module, Views);
    TMemData &Data = F.Module.DataSets.qResourceList.Data();
    widgets::TDataSetTableModel Model;
    widgets::TGridDataController Grid{&Model};
    widgets::TGridView GridView{&Grid};
    AddResourceListColumns(Model);
    Model.SetDataSet(&Data);
    TOVResourceViewCtrl View(F.Module, Views, F.UI);
    View.SetName("qResourceList");
    View.SetMemData(&Data);
    View.SetGridView(&GridView);
    Tdm_prop Hub(F.Props, F.Module, F.UI, Views);
    Hub.AttachViewCtrl(View);
    View.SetSession(&Hub);
    View.SetRefreshLocked(false);
    const auto Refresh = [&] {
      TCommandAction A;
      View.ActionRefreshExecute(A);
    };
    const auto Names = [&] {
      std::vector<std::string> Out;
      for (Data.First(); !Data.Eof(); Data.Next())
        Out.push_back(Data.FieldByName("NAME").AsString());
      std::sort(Out.begin(), Out.end());
      return Out;
    };
    Refresh();
    QCOMPARE(Names(), (std::vector<std::string>{"Administrator", "Yan", "Zed"}));
    for (Data.First(); !Data.Eof(); Data.Next())
      QVERIFY(Data.FieldByName("PSWD").IsNull());
    Hub.SetCurrentUser(2);
    QVERIFY(Hub.CurrentUserIsAdmin());

    TCommandAction Delete, Filters, Recalc;
    View.SetAction(cmdDelete, &Delete);
    View.SetAction(cmdDeletePresetFilters, &Filters);
    View.SetAction(cmdRecalcPermissions, &Recalc);
    F.UI.ConfirmAnswer = true;
    Grid.SetFocusedRecord(Model.RowOfKey(100));
    Delete.Update();
    QVERIFY(Delete.Enabled);
    Delete.Execute();
    QVERIFY(!F.UI.Has("error"));
    Refresh();
    QCOMPARE(Names(), (std::vector<std::string>{"Administrator", "Yan"}));
    QCOMPARE(Column(F.Module, "select is_delete from resources where id = 100"), QStringList{"1"});

    // The server refuses resource 2 even when asked past the command's state.
    Grid.SetFocusedRecord(Model.RowOfKey(2));
    View.SelectFocused();
    View.ActionDeleteExecute(Delete);
    QCOMPARE(F.UI.With("error").size(), size_t(1));
    QCOMPARE(Column(F.Module, "select is_delete from resources where id = 2"), QStringList{"0"});

    Grid.SetFocusedRecord(Model.RowOfKey(101));
    Filters.Execute();
    QCOMPARE(Column(F.Module, "select name from filters where id_resource in (100, 101)"),
             QStringList{"Zeds"});
    Recalc.Execute();
    QCOMPARE(F.UI.With("info"),
             (std::vector<std::string>{"info All filters have been deleted successfully.",
                                       "info Permissions have been recalculated successfully."}));
  }
};

QTEST_MAIN(ResourceViewServiceTest)
#include "ResourceViewServiceQtTest.moc"
