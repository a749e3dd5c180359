// The assignments panel over the recording fake: the resource-list form of
// a change, Space and drops as one batch with a parameter list per task,
// the privileges message once, the record commands for administrators
// only, drags taken from the active task view alone; a picture.
#include "client/connection/Session.h"
#include "client/core/AppPropertiesMng.h"
#include "client/tasks/RAViewCtrl.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"

#include <QtTest>

#include <set>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using Strings = std::vector<std::string>;

using TTestRA = zel::testing::TConnectedViewCtrl<TOVRAViewCtrl>;

// The active task view: its focused and selected tasks and their stored
// resource lists.
class TFakeTaskView : public TOVBaseTGViewCtrl {
public:
  using TOVBaseTGViewCtrl::TOVBaseTGViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  bool IsDataBound() const override { return true; }
  int32_t FocusedRecordID() const override { return 11; }
  void GetSelectedIDs(std::vector<int32_t> &IDs) override { IDs = Selected; }
  TFieldValue GetRecordValue(const std::string &Name, int32_t ID) const override {
    if (Name != "RESOURCE_ID_LIST")
      return {};
    const auto It = Lists.find(ID);
    return It == Lists.end() ? TFieldValue() : TFieldValue(It->second);
  }
  std::vector<int32_t> Selected{11, 12, 13};
  std::map<int32_t, std::string> Lists{{11, "5"}, {12, "3;5"}};
};

struct TResource {
  int64_t ID;
  const char *Name;
  int Assigned;
};
const TResource People[] = {{2, "Administrator", 0}, {5, "Ann Lee", 1}, {7, "Bob Stone", 0}};

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TMemData &Data = C.Module.DataSets.qRA.Data();
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TMemData TaskData;
  widgets::TDataSetTableModel TaskModel;
  widgets::TGridDataController TaskGrid{&TaskModel};
  widgets::TGridView TaskGridView{&TaskGrid};
  TFakeTaskView Tasks{C.Module, Views, C.UI};
  TTestRA View{C.Module, Views, C.UI, C.Props};
  Tdm_prop Hub{C.Props, C.Module, C.UI, Views};
  TOVEventManager &Bus = Hub.GetEventManager();
  std::vector<std::pair<int, int32_t>> Posted;
  TOVEventListener Others;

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
      Data.FieldByName("IS_RESOURCE").SetAsInteger(1);
      Data.FieldByName("IS_ASSIGNED").SetAsInteger(R.Assigned);
      Data.Post();
    }
    widgets::TDataColumn &Check = Model.AddColumn("IS_ASSIGNED", "...");
    Check.EditorKind = widgets::TEditorKind::ekCheck;
    Check.Width = 30;
    AddResourceListColumns(Model);
    Model.Column(1).Width = 130;
    Model.Column(2).Width = 180;
    Model.SetDataSet(&Data);
    Model.SetKeyFieldName("ID");
    View.SetName("qRA");
    View.SetMemData(&Data);
    View.SetSession(&Hub);
    View.SetGridView(&GridView);
    TaskData.AddField("ID", protocol::ftLargeint);
    TaskData.Open();
    TaskModel.SetDataSet(&TaskData);
    Tasks.SetGridView(&TaskGridView);
    View.SetTaskDragSourceView(&TaskGridView);
    Others.SetManager(&Bus);
    for (TBusEventKind K : {ekTaskEdited, ekAssignmentChanged})
      Others.RegisterHandler(
          K, [this](TBusEventKind Kind, const TOVEventData &D, const std::string &) {
            Posted.emplace_back(int(Kind), RecordIdOf(D).value_or(0));
          });
    GridView.resize(640, 200);
    // The task view's focus, without the reload it would bring.
    View.SetRefreshLocked(true);
    View.SetMasterViewCtrl(&Tasks);
    View.SetRefreshLocked(false);
    C.Batches.clear();
  }
  void Focus(int64_t ID) { Grid.SetFocusedRecord(Model.RowOfKey(ID)); }
  void Refusals(std::vector<int64_t> Results) {
    C.Script(AssignResultName, [Results](TMemData &D) {
      D.AddField("result", protocol::ftInteger);
      D.AddField("id_task_out", protocol::ftLargeint);
      D.Open();
      for (int64_t R : Results) {
        D.Append();
        D.FieldByName("result").SetAsInteger(int32_t(R));
        D.Post();
      }
    });
  }
  const zel::testing::TRecordedQuery &AssignQuery(size_t Batch = 0) const {
    for (const auto &Q : C.Batches.at(Batch))
      if (Q.Name == AssignResultName)
        return Q;
    throw std::runtime_error("no assignment query");
  }
};

} // namespace

class RAViewCtrlQtTest : public QObject {
  Q_OBJECT
private slots:
  void theChangedListIsInTheCalendarForm_data() {
    QTest::addColumn<QString>("Old");
    QTest::addColumn<QString>("IDs");
    QTest::addColumn<bool>("Add");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("semicolons plus one") << "3;5"
                                         << "7" << true << "3,5,7";
    QTest::newRow("already there") << "3,5"
                                   << "5" << true << "3,5";
    QTest::newRow("removed") << "3, 5 ,7"
                             << "5" << false << "3,7";
    QTest::newRow("last removed") << "5"
                                  << "5" << false << "1";
    QTest::newRow("into none") << ""
                               << "4,6" << true << "4,6";
  }
  void theChangedListIsInTheCalendarForm() {
    QFETCH(QString, Old);
    QFETCH(QString, IDs);
    QFETCH(bool, Add);
    QFETCH(QString, Expected);
    std::vector<int32_t> List;
    for (const QString &S : IDs.split(','))
      List.push_back(S.toInt());
    QCOMPARE(QString::fromStdString(ChangedResourceList(Old.toStdString(), List, Add)), Expected);
  }

  void spaceOnAnAssignedResourceRemovesItFromEverySelectedTask() {
    TFixture F;
    F.Refusals({1, 1, 1});
    F.Focus(5);
    F.GridView.show();
    F.GridView.setFocus();
    QTest::keyClick(&F.GridView, Qt::Key_Space);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &Q = F.AssignQuery();
    QCOMPARE(Q.SQL, std::string("select result, id_task_out from sp_change_assignments(:id_task, "
                                ":id_user, :r_list_new, :r_list_old, :ce_resources, :is_add)"));
    QCOMPARE(Q.Params.size(), size_t(3));
    const std::string P0 = Q.ParamText(0), P1 = Q.ParamText(1), P2 = Q.ParamText(2);
    QVERIFY2(P0.find("id_task=11") != std::string::npos, P0.c_str());
    QVERIFY2(P0.find("is_add=0") != std::string::npos, P0.c_str());
    QVERIFY2(P0.find("r_list_new=5") != std::string::npos, P0.c_str());
    QVERIFY2(P0.find("ce_resources=1") != std::string::npos, P0.c_str());
    QVERIFY2(P1.find("r_list_old=3;5") != std::string::npos, P1.c_str());
    QVERIFY2(P1.find("ce_resources=3,") != std::string::npos, P1.c_str());
    QVERIFY2(P2.find("id_task=13") != std::string::npos, P2.c_str());
    // The bus hands a listener one event per kind of a bracket.
    std::set<int> Kinds;
    for (const auto &[Kind, ID] : F.Posted)
      Kinds.insert(Kind);
    QCOMPARE(Kinds, (std::set<int>{9, 21}));
    QVERIFY(F.C.UI.With("info").empty());
    QVERIFY(!zel::testing::GrabToPng(F.GridView, "AssignmentsPanel").isEmpty());
  }

  void theSelectCountsTheMastersAssignments() {
    TFixture F;
    TCommandAction Refresh;
    F.View.ActionRefreshExecute(Refresh);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const std::string &SQL = F.C.Batches[0][0].SQL;
    QVERIFY2(SQL.find("(select count(*) from assignments A where A.id_resource=mv_resources.id "
                      "and A.id_task=11)") != std::string::npos,
             SQL.c_str());
    QVERIFY2(SQL.find("is_resource=1") != std::string::npos, SQL.c_str());
    QVERIFY2(SQL.find("is_delete = 0") != std::string::npos, SQL.c_str());
  }

  // A drop adds, even where the resource is assigned already.
  void aDropOfTasksAdds() {
    TFixture F;
    F.Refusals({1, 1});
    auto Drag = std::make_unique<TOVBaseTGViewDragObject>(std::vector<int32_t>{11, 12}, &F.Tasks);
    QVERIFY(F.View.ViewDragOver(Drag.get()));
    F.View.DropOnRecord(Drag.get(), F.Model.RowOfKey(5));
    const auto &Q = F.AssignQuery();
    QCOMPARE(Q.Params.size(), size_t(2));
    QVERIFY2(Q.ParamText(0).find("is_add=1") != std::string::npos, Q.ParamText(0).c_str());
    QVERIFY2(Q.ParamText(1).find("ce_resources=3,5") != std::string::npos, Q.ParamText(1).c_str());
  }

  void dragsFromElsewhereAreRefused() {
    TFixture F;
    TFakeTaskView Other{F.C.Module, F.Views, F.C.UI};
    widgets::TDataSetTableModel M;
    widgets::TGridDataController G{&M};
    widgets::TGridView V{&G};
    Other.SetGridView(&V);
    auto Drag = std::make_unique<TOVBaseTGViewDragObject>(std::vector<int32_t>{11}, &Other);
    QVERIFY(!F.View.ViewDragOver(Drag.get()));
    F.View.DropOnRecord(Drag.get(), F.Model.RowOfKey(5));
    QMimeData Files;
    Files.setText("11");
    QVERIFY(!F.View.ViewDragOver(&Files));
    QVERIFY(F.C.Batches.empty());
  }

  void aRefusalShowsThePrivilegesMessageOnce() {
    TFixture F;
    F.Refusals({0, 1, 0});
    F.Focus(7);
    F.View.ToggleAssignment({}, {}, -1);
    QCOMPARE(F.C.UI.With("info"),
             Strings{"info You don't have privileges to edit, delete or move the "
                     "selected task(s)."});
  }

  void archiveModeSendsNothing() {
    TFixture F;
    F.C.Props.SetArchiveMode(true);
    F.Focus(7);
    F.View.ToggleAssignment({}, {}, -1);
    QVERIFY(F.C.Batches.empty());
  }

  void theRecordCommandsAreForAdministratorsOnly() {
    TFixture F;
    TCommandAction New, Edit, Delete;
    F.View.SetAction(cmdNew, &New);
    F.View.SetAction(cmdEdit, &Edit);
    F.View.SetAction(cmdDelete, &Delete);
    F.Focus(7);
    for (TCommandAction *A : {&New, &Edit, &Delete}) {
      A->Update();
      QVERIFY(!A->Visible);
      QVERIFY(!A->Enabled);
    }
  }
};

QTEST_MAIN(RAViewCtrlQtTest)
#include "RAViewCtrlQtTest.moc"
