// The assignments panel against a real LinkService: assigning a resource
// to three tasks stores three assignments, their resource lists and an
// "assigned" line of each task's change log, and the panel's check follows
// the focused task; unassigning removes them; a stale resource list is
// refused with the privileges message, shown once.
#include "client/connection/Session.h"
#include "client/core/AppPropertiesMng.h"
#include "client/tasks/RAViewCtrl.h"
#include "dbschema/DbValue.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;

namespace {

const char *const Fixture = R"(
insert into resources (id, name, is_user, is_resource, is_admin, is_delete)
values (40, 'Ann Lee', 1, 1, 0, 0);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7400, (select id_root from get_roottask_id), 'Launch', 1, 2);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7401, 7400, 'Book the hall', 2, 2);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7402, 7400, 'Print the flyers', 2, 2);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7403, 7400, 'Send the invitations', 2, 2);
commit;
)";

// The active task view: its focused task and the stored resource lists of
// its tasks, as the task list holds them.
class TTaskView : public TOVBaseViewCtrl {
public:
  using TOVBaseViewCtrl::TOVBaseViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  bool IsDataBound() const override { return true; }
  int32_t FocusedRecordID() const override { return 7401; }
  protocol::TFieldValue GetRecordValue(const std::string &Name, int32_t) const override {
    return Name == "RESOURCE_ID_LIST" ? protocol::TFieldValue(List) : protocol::TFieldValue();
  }
  std::string List;
};

} // namespace

class RAViewServiceQtTest : public QObject {
  Q_OBJECT

  std::unique_ptr<zel::testing::TTestLinkService> Service;
  std::unique_ptr<zel::testing::TModuleFixture> Client;

  std::string Scalar(const std::string &SQL) { return Service->Scalar(SQL); }

private slots:
  void initTestCase() {
    zel::testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    Service = std::make_unique<zel::testing::TTestLinkService>(O);
    try {
      Service->RunScript(Fixture);
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
    Client = std::make_unique<zel::testing::TModuleFixture>();
    Client->ConnectTo(Service->Port(), Service->DatabaseID());
    Client->Module.SetRecalcTaskEnabled(false);
    Client->Module.Hooks.CurrentUserID = [] { return int64_t(2); };
  }
  void cleanupTestCase() {
    Client.reset();
    Service.reset();
  }

  void assigningToThreeTasksIsStoredAndLogged() {
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(Client->Module, Views);
    TOVEventManager Bus;
    protocol::TMemData &Data = Client->Module.DataSets.qRA.Data();
    widgets::TDataSetTableModel Model;
    Model.AddColumn("IS_ASSIGNED", "...");
    AddResourceListColumns(Model);
    Model.SetDataSet(&Data);
    Model.SetKeyFieldName("ID");
    widgets::TGridDataController Grid(&Model);
    widgets::TGridView GridView(&Grid);
    TTaskView Tasks(Client->Module, Views, Client->UI);
    TOVRAViewCtrl View(Client->Module, Views, Client->UI, Client->Props);
    View.SetName("qRA");
    View.SetMemData(&Data);
    View.SetGridView(&GridView);
    View.Listener().SetManager(&Bus);
    View.SetCurrentUserID(2);
    View.SetRefreshLocked(false);
    View.SetMasterViewCtrl(&Tasks);
    const std::vector<int32_t> Three{7401, 7402, 7403};

    View.ChangeAssignments(Three, {40}, true);
    QCOMPARE(Scalar("select count(*) from assignments where id_resource=40 and id_task in "
                    "(7401, 7402, 7403)"),
             std::string("3"));
    QCOMPARE(Scalar("select c_resource_id_list from tasks where id=7402"), std::string("40"));
    QCOMPARE(Scalar("select count(*) from task_log L join task_log_s S on S.id_task_log=L.id "
                    "where L.id_task in (7401, 7402, 7403) and S.field_name='assigned'"),
             std::string("3"));
    QVERIFY(!Client->UI.Has("info "));
    // The panel reloaded: Ann is checked for the focused task.
    const int Ann = Model.RowOfKey(40);
    QVERIFY(Ann >= 0);
    QCOMPARE(Data.FieldByName("IS_ASSIGNED").ValueAt(Ann), protocol::TFieldValue(int64_t(1)));

    // A list that is not the stored one any more is refused, once.
    Tasks.List = "";
    View.ChangeAssignments(Three, {40}, false);
    QCOMPARE(Client->UI.With("info ").size(), size_t(1));
    QCOMPARE(Scalar("select count(*) from assignments where id_resource=40"), std::string("3"));

    // With the stored list the three go.
    Tasks.List = "40";
    View.ChangeAssignments(Three, {40}, false);
    QCOMPARE(Scalar("select count(*) from assignments where id_resource=40"), std::string("0"));
    QCOMPARE(Scalar("select count(*) from task_log L join task_log_s S on S.id_task_log=L.id "
                    "where L.id_task=7401 and S.field_name='unassigned'"),
             std::string("1"));
    QCOMPARE(Client->UI.With("info ").size(), size_t(1));
  }
};

QTEST_MAIN(RAViewServiceQtTest)
#include "RAViewServiceQtTest.moc"
