// The resource list against the recording fake of the connection module,
// offscreen: who may run which command, the two maintenance commands and
// their batches, the select it sends, the events it reloads on, its focus
// announcement and drags, "Edit User Profile", and its window.
#include "client/connection/Session.h"
#include "client/views/ResourceViewCtrl.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using TTestResourceView = zel::testing::TConnectedViewCtrl<TOVResourceViewCtrl>;

// Records what the view asks of its editor; ExecModal answers Saved.
struct TEditorLog {
  std::vector<int32_t> Loaded;
  bool Saved = true;
};

class TFakeEditor : public TOVRecordEditor {
public:
  explicit TFakeEditor(TEditorLog &Log) : FLog(Log) {}
  void SetEventManager(TOVEventManager *) override {}
  void SetBridgeClient(Tdm_bridge_client *) override {}
  void LoadRecord(int32_t ID) override {
    FLog.Loaded.push_back(ID);
    FID = ID;
  }
  void LoadAsCopy(int32_t ID) override { FID = ID; }
  int32_t RecordID() const override { return FID; }
  bool ExecModal() override { return FLog.Saved; }

private:
  TEditorLog &FLog;
  int32_t FID = 0;
};

struct TResource {
  int64_t ID;
  const char *Name;
  int64_t IsAdmin;
};

const TResource People[] = {{2, "Administrator", 1}, {5, "Ann Lee", 1}, {7, "Bob Stone", 0}};

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TMemData &Data = C.Module.DataSets.qResourceList.Data();
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TTestResourceView View{C.Module, Views, C.UI};
  Tdm_prop Hub{C.Props, C.Module, C.UI, Views};
  TEditorLog Editor;
  std::map<int32_t, std::unique_ptr<TCommandAction>> Actions;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    Hub.AttachViewCtrl(View);
    Data.Open();
    for (const TResource &R : People) {
      Data.Append();
      Data.FieldByName("ID").SetAsLargeInt(R.ID);
      Data.FieldByName("NAME").SetAsString(R.Name);
      Data.FieldByName("EMAIL").SetAsString(std::string(R.Name).substr(0, 3) + "@example.org");
      Data.FieldByName("IS_USER").SetAsInteger(1);
      Data.FieldByName("IS_RESOURCE").SetAsInteger(1);
      Data.FieldByName("IS_ADMIN").SetAsInteger(static_cast<int32_t>(R.IsAdmin));
      Data.FieldByName("DEPARTMENT").SetAsString(R.ID == 2 ? "IT" : "Sales");
      Data.FieldByName("JOBTITLE").SetAsString(R.ID == 2 ? "Administrator" : "Manager");
      Data.FieldByName("PHONE").SetAsString("555-01" + std::to_string(R.ID));
      Data.Post();
    }
    AddResourceListColumns(Model);
    Model.SetDataSet(&Data);
    View.SetName("qResourceList");
    View.SetMemData(&Data);
    View.SetSession(&Hub);
    View.SetGridView(&GridView);
    View.SetEditFormFactory(
        [this](TOVBaseViewCtrl &) { return std::make_unique<TFakeEditor>(Editor); });
    for (int32_t ID :
         {cmdNew, cmdEdit, cmdDelete, cmdRefresh, cmdDeletePresetFilters, cmdRecalcPermissions}) {
      Actions[ID] = std::make_unique<TCommandAction>();
      View.SetAction(ID, Actions[ID].get());
    }
    GridView.resize(640, 240);
  }
  // Logs User in with the view locked, so that its reload keeps the rows.
  void LogIn(int32_t User) {
    View.SetRefreshLocked(true);
    Hub.SetCurrentUser(User);
    View.SetRefreshLocked(false);
  }
  void Focus(int64_t ID) {
    if (ID > 0)
      Grid.SetFocusedRecord(Model.RowOfKey(ID));
    else
      Grid.SetFocusedRecord(-1);
  }
  TCommandAction &Updated(int32_t ID) {
    TCommandAction &A = *Actions.at(ID);
    A.Update();
    return A;
  }
};

using S = std::vector<std::string>;

} // namespace

class ResourceViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void commandStates_data() {
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("focused");
    // New, Edit, Delete, Refresh enabled; 1010/1011 visible and enabled.
    QTest::addColumn<QString>("expected");
    QTest::newRow("built-in admin on own row") << 2 << 2 << "1101 11";
    QTest::newRow("built-in admin on another") << 2 << 5 << "1111 11";
    QTest::newRow("built-in admin, no focus") << 2 << 0 << "1001 10";
    QTest::newRow("admin on resource 2") << 5 << 2 << "1001 00";
    QTest::newRow("admin on own row") << 5 << 5 << "1101 00";
    QTest::newRow("admin on another") << 5 << 7 << "1111 00";
    // The gate only disables (the page is off for them anyway): x = any.
    QTest::newRow("non-administrator") << 7 << 5 << "0000 x0";
  }
  void commandStates() {
    QFETCH(int, user);
    QFETCH(int, focused);
    QFETCH(QString, expected);
    TFixture F;
    F.LogIn(user);
    F.Focus(focused);
    const auto Bit = [](bool On) { return On ? '1' : '0'; };
    std::string Got;
    for (int32_t ID : {cmdNew, cmdEdit, cmdDelete, cmdRefresh})
      Got += Bit(F.Updated(ID).Enabled);
    Got += ' ';
    TCommandAction &Filters = F.Updated(cmdDeletePresetFilters);
    TCommandAction &Recalc = F.Updated(cmdRecalcPermissions);
    QCOMPARE(Filters.Visible, Recalc.Visible);
    QCOMPARE(Filters.Enabled, Recalc.Enabled);
    Got += expected.at(5) == QLatin1Char('x') ? 'x' : Bit(Filters.Visible);
    Got += Bit(Filters.Enabled);
    QCOMPARE(QString::fromStdString(Got), expected);
  }

  void recalcPermissionsSendsBothCallsInOneBatchOneFirst() {
    TFixture F;
    F.LogIn(2);
    F.Focus(5);
    F.C.UI.ConfirmAnswer = true;
    const size_t Before = F.C.Batches.size();
    F.Actions.at(cmdRecalcPermissions)->Execute();
    QCOMPARE(F.C.Batches.size(), Before + 1);
    const testing::TRecordedBatch &B = F.C.Batches.back();
    QCOMPARE(B.size(), size_t(2));
    QCOMPARE(
        B[0].SQL,
        std::string("execute procedure sp_update_access_resource_wrap(:id_resource,null,null,1)"));
    QCOMPARE(
        B[1].SQL,
        std::string("execute procedure sp_update_access_resource_wrap(:id_resource,null,null,0)"));
    for (const testing::TRecordedQuery &Q : B)
      QCOMPARE(Q.Params, (std::vector<std::vector<std::string>>{{"id_resource=5"}}));
    QCOMPARE(F.C.UI.With("confirm"),
             S{"confirm Are you sure you want to recalculate permissions for resource 'Ann Lee'?"});
    QCOMPARE(F.C.UI.With("info"), S{"info Permissions have been recalculated successfully."});
    QVERIFY(!F.View.InPacket());
  }

  void deletePresetFiltersDeletesTheResourcesFilters() {
    TFixture F;
    F.LogIn(2);
    F.Focus(7);
    F.C.UI.ConfirmAnswer = true;
    const size_t Before = F.C.Batches.size();
    F.Actions.at(cmdDeletePresetFilters)->Execute();
    QCOMPARE(F.C.Batches.size(), Before + 1);
    const testing::TRecordedBatch &B = F.C.Batches.back();
    QCOMPARE(B.size(), size_t(1));
    QCOMPARE(B[0].SQL, std::string("delete from filters where id_resource = :id_resource"));
    QCOMPARE(B[0].ParamText(), std::string("id_resource=7"));
    QCOMPARE(F.C.UI.With("confirm"),
             S{"confirm Are you sure you want to delete all preset filters for resource 'Bob "
               "Stone'?"});
    QCOMPARE(F.C.UI.With("info"), S{"info All filters have been deleted successfully."});
  }

  void decliningOrMissingFocusSendsNothing() {
    TFixture F;
    F.LogIn(2);
    F.C.UI.ConfirmAnswer = false;
    const size_t Before = F.C.Batches.size();
    for (int64_t Focused : {int64_t(5), int64_t(0)}) {
      F.Focus(Focused);
      F.View.DeletePresetFilters();
      F.View.RecalcPermissions();
    }
    QCOMPARE(F.C.Batches.size(), Before);
    QCOMPARE(F.C.UI.With("confirm").size(), size_t(2)); // only with a focused row
    QVERIFY(!F.C.UI.Has("info"));
  }

  void recalcIsForTheBuiltInAdministratorOnly() {
    TFixture F;
    F.LogIn(5);
    F.Focus(7);
    F.C.UI.ConfirmAnswer = true;
    const size_t Before = F.C.Batches.size();
    F.View.RecalcPermissions();
    QCOMPARE(F.C.Batches.size(), Before);
    QVERIFY(!F.C.UI.Has("confirm"));
  }

  void aRefusedBatchShowsNoSuccessAndClosesThePacket() {
    TFixture F;
    F.LogIn(2);
    F.Focus(5);
    F.C.UI.ConfirmAnswer = true;
    for (auto Command :
         {&TOVResourceViewCtrl::DeletePresetFilters, &TOVResourceViewCtrl::RecalcPermissions}) {
      F.C.FailNext(1, "Refused by the server");
      bool Raised = false;
      try {
        (F.View.*Command)();
      } catch (const std::exception &) {
        Raised = true;
      }
      QVERIFY(Raised);
      QVERIFY(!F.View.InPacket());
    }
    QVERIFY(!F.C.UI.Has("info"));
  }

  void theSelectReadsTheDatasetsColumnsWithoutDigests() {
    TFixture F;
    F.LogIn(2);
    const size_t Before = F.C.Batches.size();
    F.Actions.at(cmdRefresh)->Execute();
    QCOMPARE(F.C.Batches.size(), Before + 1);
    const testing::TRecordedBatch &B = F.C.Batches.back();
    QCOMPARE(F.C.Names(F.C.Batches.size() - 1), S{F.View.FullRefreshName()});
    QCOMPARE(QString::fromStdString(B[0].SQL),
             QString("select mv_resources.ADDRESS, mv_resources.DEPARTMENT, mv_resources.EMAIL, "
                     "mv_resources.ID, mv_resources.ID_AG, mv_resources.IS_ADMIN, "
                     "mv_resources.IS_RESOURCE, mv_resources.IS_SEND_TO_EMAIL, "
                     "mv_resources.IS_USER, mv_resources.JOBTITLE, mv_resources.NAME, "
                     "mv_resources.PHONE, null as PSWD from mv_resources   where is_delete = 0"));
  }

  void resourceAndRoleEventsReloadTheList_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("reloads");
    for (auto [Kind, Reloads] : {std::pair{ekResourceInserted, true},
                                 {ekResourceEdited, true},
                                 {ekResourceDeleted, true},
                                 {ekRoleInserted, true},
                                 {ekRoleEdited, true},
                                 {ekRoleDeleted, true},
                                 {ekTaskEdited, false}})
      QTest::newRow(std::to_string(int(Kind)).c_str()) << int(Kind) << Reloads;
  }
  void resourceAndRoleEventsReloadTheList() {
    QFETCH(int, kind);
    QFETCH(bool, reloads);
    TFixture F;
    F.LogIn(2);
    const size_t Before = F.C.Batches.size();
    F.View.BeginPacket();
    F.C.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "Other");
    {
      TOVEventBracket B(F.Hub.GetEventManager());
      F.Hub.GetEventManager().PostEvent(static_cast<TBusEventKind>(kind), int32_t(9));
    }
    F.View.ExecutePacket();
    F.View.EndPacket();
    QCOMPARE(F.C.Batches.size(), Before + 1);
    const S Names = F.C.Names(F.C.Batches.size() - 1);
    const bool Reloaded =
        std::find(Names.begin(), Names.end(), F.View.FullRefreshName()) != Names.end();
    QCOMPARE(Reloaded, reloads);
  }

  void focusIsAnnouncedAsEvent32AndDragsCarryTheResources() {
    TFixture F;
    F.LogIn(2);
    F.View.FocusTimer().setInterval(30);
    std::vector<TOVEventData> Seen;
    TOVEventListener Roles;
    Roles.SetManager(&F.Hub.GetEventManager());
    Roles.RegisterHandler(ekResourceFocusChanged, [&](TBusEventKind, const TOVEventData &D,
                                                      const std::string &) { Seen.push_back(D); });
    F.Focus(5);
    QTRY_COMPARE_WITH_TIMEOUT(Seen.size(), size_t(1), 2000);
    QVERIFY(std::holds_alternative<TBaseSimpleViewCtrl *>(Seen[0]));
    QCOMPARE(std::get<TBaseSimpleViewCtrl *>(Seen[0]), static_cast<TBaseSimpleViewCtrl *>(&F.View));
    F.Grid.SetSelected(F.Model.RowOfKey(7), true);
    std::unique_ptr<QMimeData> Drag(F.View.ViewStartDrag());
    const TOVBaseTGViewDragObject *Object = TOVBaseTGViewDragObject::From(Drag.get());
    QVERIFY(Object);
    std::vector<int32_t> IDs = Object->IDs();
    std::sort(IDs.begin(), IDs.end());
    QCOMPARE(IDs, (std::vector<int32_t>{5, 7}));
    QCOMPARE(Object->SourceCtrl(), &F.View);
  }

  void editCurrentUserOpensTheEditorOnTheLoggedInUser() {
    TFixture F;
    QVERIFY(!F.View.EditCurrentUser()); // nobody logged in
    QVERIFY(F.Editor.Loaded.empty());
    F.LogIn(7); // even a non-administrator edits their own profile
    QVERIFY(F.View.EditCurrentUser());
    F.Editor.Saved = false;
    QVERIFY(!F.View.EditCurrentUser());
    QCOMPARE(F.Editor.Loaded, (std::vector<int32_t>{7, 7}));
    TTestResourceView Detached(F.C.Module, F.Views, F.C.UI);
    Detached.SetEditFormFactory(
        [&](TOVBaseViewCtrl &) { return std::make_unique<TFakeEditor>(F.Editor); });
    QVERIFY(!Detached.EditCurrentUser()); // without a session hub
    QCOMPARE(F.Editor.Loaded.size(), size_t(2));
  }

  void deleteMarksTheSelectedResourcesOnTheServer() {
    TFixture F;
    F.LogIn(2);
    F.Focus(7);
    F.Grid.SetSelected(F.Model.RowOfKey(5), true);
    F.C.UI.ConfirmAnswer = true;
    F.C.Script(DeleteResultName,
               TRecordingConnection::Row({{"id_out", int64_t(5)}, {"result", int64_t(0)}}));
    const size_t Before = F.C.Batches.size();
    F.Actions.at(cmdDelete)->Execute();
    QCOMPARE(F.C.Batches.size(), Before + 1);
    const testing::TRecordedBatch &B = F.C.Batches.back();
    QCOMPARE(B[0].Name, std::string(DeleteResultName));
    QCOMPARE(B[0].SQL,
             std::string("select id_out,result from sp_mark_resource_as_delete(:ID,:id_user)"));
    QCOMPARE(B[0].Params.size(), size_t(2));
    QCOMPARE(F.C.UI.With("error"), S{"error Some records were not deleted"});
  }

  void theListIsGrabbed() {
    TFixture F;
    F.LogIn(2);
    F.Data.First();
    F.Data.Edit();
    F.Data.FieldByName("ADDRESS").SetAsString("1 Main Street, Springfield");
    F.Data.Post();
    F.Focus(5);
    F.View.SelectFocused();
    F.GridView.SetColumnAutoWidth(true);
    F.GridView.resize(760, 200);
    F.GridView.setWindowTitle("Resource List");
    F.GridView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.GridView));
    QCOMPARE(F.Model.Column(0).Caption, QString("Name"));
    for (const char *Hidden : {"IS_USER", "IS_RESOURCE", "IS_ADMIN"})
      QVERIFY(!F.Model.Column(F.Model.FindColumn(Hidden)).Visible);
    zel::testing::GrabToPng(F.GridView, "resource_list");
  }
};

QTEST_MAIN(ResourceViewCtrlTest)
#include "ResourceViewCtrlQtTest.moc"
