// The roles panel against a real LinkService over the full schema: it
// lists the roles without the personal ones, marks the focused resource's
// memberships, and Space links and then unlinks every selected resource
// and role in resource_ag.
#include "client/connection/Session.h"
#include "client/manage/RoleViewCtrl.h"
#include "client/manage/tests/SelectOneValue.h"
#include "client/views/ResourceViewCtrl.h"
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

const char *Setup = "insert into resources (id, name, is_user, is_resource, is_admin, is_delete)\n"
                    "  values (5001, 'Bob', 1, 1, 0, 0);\n"
                    "insert into resources (id, name, is_user, is_resource, is_admin, is_delete)\n"
                    "  values (5002, 'Cleo', 1, 1, 0, 0);\n"
                    "insert into access_groups (id, name) values (5100, 'Team');\n"
                    "insert into access_groups (id, name) values (5101, 'Crew');\n"
                    "commit;\n";

} // namespace

class RoleViewServiceQtTest : public QObject {
  Q_OBJECT

private slots:
  void spaceLinksAndUnlinksOnTheServer() {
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
    TMemData &People = F.Module.DataSets.qResourceList.Data();
    widgets::TDataSetTableModel ResourceModel;
    widgets::TGridDataController ResourceGrid{&ResourceModel};
    widgets::TGridView ResourceView{&ResourceGrid};
    AddResourceListColumns(ResourceModel);
    ResourceModel.SetDataSet(&People);
    TOVResourceViewCtrl Resources(F.Module, Views, F.UI);
    Resources.SetMemData(&People);
    Resources.SetGridView(&ResourceView);
    widgets::TDataSetTableModel Model;
    widgets::TGridDataController Grid{&Model};
    widgets::TGridView GridView{&Grid};
    AddRoleColumns(Model);
    TOVRoleViewCtrl Roles(F.Module, Views, F.UI);
    Model.SetDataSet(Roles.MemData());
    Roles.SetGridView(&GridView);
    Tdm_prop Hub(F.Props, F.Module, F.UI, Views);
    Hub.AttachViewCtrl(Resources);
    Hub.AttachViewCtrl(Roles);
    Roles.SetSession(&Hub);
    Hub.SetCurrentUser(2);
    Resources.SetRefreshLocked(false);
    Roles.SetRefreshLocked(false);
    TCommandAction Refresh;
    Resources.ActionRefreshExecute(Refresh);
    QVERIFY(ResourceModel.RowOfKey(5001) >= 0 && ResourceModel.RowOfKey(5002) >= 0);
    ResourceGrid.SetSelected(ResourceModel.RowOfKey(5001), true);
    ResourceGrid.SetSelected(ResourceModel.RowOfKey(5002), true);
    ResourceGrid.SetFocusedRecord(ResourceModel.RowOfKey(5001));
    Roles.SetMasterViewCtrl(&Resources);
    Roles.ActionRefreshExecute(Refresh);
    QCOMPARE(Roles.MasterID(), 5001);
    // No personal role (every resource has one named like it).
    QStringList Names;
    for (int R = 0; R < Model.rowCount(); ++R)
      Names << Model.DisplayText(R, Model.FindColumn("NAME"));
    Names.sort();
    QCOMPARE(Names, (QStringList{"Crew", "Team", "Unlimited"}));

    const auto Members = [&] {
      return testing::Count(F.Module, "select count(*) as n from resource_ag where id_ag in "
                                      "(5100, 5101) and id_resource in (5001, 5002)");
    };
    const auto Mark = [&](int32_t Role) {
      return std::get<int64_t>(Roles.GetRecordValue("IS_LINK", Role));
    };
    const auto Space = [&] {
      // (A reload keeps only the focused row selected.)
      ResourceGrid.ClearSelection();
      ResourceGrid.SetSelected(ResourceModel.RowOfKey(5001), true);
      ResourceGrid.SetSelected(ResourceModel.RowOfKey(5002), true);
      ResourceGrid.SetFocusedRecord(ResourceModel.RowOfKey(5001));
      Grid.ClearSelection();
      Grid.SetSelected(Model.RowOfKey(5100), true);
      Grid.SetSelected(Model.RowOfKey(5101), true);
      Grid.SetFocusedRecord(Model.RowOfKey(5100));
      bool Handled = false;
      Roles.ViewKeyDown(Qt::Key_Space, Qt::NoModifier, Handled);
      QVERIFY(Handled);
    };
    QCOMPARE(Members(), int64_t(0));
    Space();
    QCOMPARE(Members(), int64_t(4));
    QCOMPARE(Mark(5100), int64_t(1));
    QCOMPARE(Mark(5101), int64_t(1));
    Space();
    QCOMPARE(Members(), int64_t(0));
    QCOMPARE(Mark(5100), int64_t(0));
  }
};

QTEST_MAIN(RoleViewServiceQtTest)
#include "RoleViewServiceQtTest.moc"
