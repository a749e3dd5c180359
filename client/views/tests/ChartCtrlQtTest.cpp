// The chart panel over a real task list grid and task tree offscreen: the
// value-field combos, the series, drill-down levels from the grid's
// grouping, a tree's focused group, slice clicks, paging and the export.
#include "client/core/StatusManager.h"
#include "client/core/Utils.h"
#include "client/filters/CustomField.h"
#include "client/views/ChartCtrl.h"
#include "client/views/TaskGridViewCtrl.h"
#include "client/views/TreeViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"
#include "widgets/Scheduler.h"
#include "widgets/SchedulerStorage.h"
#include "widgets/TreeList.h"

#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

enum TCol { cName, cStatus, cGroup, cPriority, cEstimated, cActual, cComplete };

// The statuses 11 "Open" and 12 "Done" of one workflow.
struct TStatuses {
  TMemData Groups, Flow;
  TOVStatusManager Manager;
  TStatuses() {
    for (const char *N : {"id", "follow", "is_active"})
      Groups.AddField(N, protocol::ftLargeint);
    Groups.AddField("name", protocol::ftString, 40);
    Groups.Open();
    for (const char *N : {"id", "follow", "color", "is_active", "is_complete_related",
                          "is_draft_mode", "val", "id_status_group"})
      Flow.AddField(N, protocol::ftLargeint);
    Flow.AddField("complete_min", protocol::ftFloat);
    Flow.AddField("complete_max", protocol::ftFloat);
    Flow.AddField("name", protocol::ftString, 40);
    Flow.AddField("bitmap", protocol::ftBlob);
    Flow.Open();
    Groups.Append();
    Groups.FieldByName("id").SetAsLargeInt(1);
    Groups.FieldByName("follow").SetAsLargeInt(1);
    Groups.FieldByName("is_active").SetAsLargeInt(1);
    Groups.FieldByName("name").SetAsString("Simple");
    Groups.Post();
    for (auto [ID, Name] : {std::pair<int64_t, const char *>{11, "Open"}, {12, "Done"}}) {
      Flow.Append();
      for (const char *N : {"follow", "color", "is_complete_related", "is_draft_mode", "val"})
        Flow.FieldByName(N).SetAsLargeInt(0);
      Flow.FieldByName("id").SetAsLargeInt(ID);
      Flow.FieldByName("is_active").SetAsLargeInt(1);
      Flow.FieldByName("id_status_group").SetAsLargeInt(1);
      Flow.FieldByName("complete_min").SetAsFloat(0);
      Flow.FieldByName("complete_max").SetAsFloat(100);
      Flow.FieldByName("name").SetAsString(Name);
      Flow.Post();
    }
    Manager.Reload(Groups, Flow);
  }
};

class TConnectedChart : public TOVChartCtrl {
public:
  using TOVChartCtrl::TOVChartCtrl;

protected:
  bool ClientConnected() const override { return true; }
};

// The chart with its combos, not yet following a master.
struct TChartParts {
  TOVChartView View;
  QComboBox Field1, Field2, SumKind;
  TConnectedChart Ctrl;
  TChartParts(TRecordingConnection &C, TBaseSimpleViewCtrlManager &Views, TCFManager *CF,
              TOVStatusManager *Statuses)
      : Ctrl(C.Module, Views, C.UI) {
    Ctrl.SetName("ChartCtrl");
    Ctrl.SetCFManager(CF);
    Ctrl.SetStatusManager(Statuses);
    Ctrl.SetChartView(&View);
    Ctrl.SetValueCombo1(&Field1);
    Ctrl.SetValueCombo2(&Field2);
    Ctrl.SetSummaryKindCombo(&SumKind);
    Ctrl.SetRefreshLocked(false);
    View.resize(760, 420);
  }
  std::vector<std::string> SeriesCaptions() const {
    std::vector<std::string> Out;
    for (const TChartSeriesDef &S : View.Setup().Series)
      Out.push_back(S.Caption);
    return Out;
  }
  std::vector<std::string> CategoryTexts() const {
    std::vector<std::string> Out;
    for (const TChartCategory &C : View.Categories())
      Out.push_back(View.CategoryText(C));
    return Out;
  }
  std::vector<std::string> ValueTexts(size_t S) const {
    std::vector<std::string> Out;
    for (const TChartCategory &C : View.Categories())
      Out.push_back(ChartSeriesValueText(View.Texts(), View.Setup().Series.at(S), C.Values.at(S)));
    return Out;
  }
};

struct TGridFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TStatuses Statuses;
  TCFManager CF;
  TMemData Data;
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TOVTaskGridViewCtrl List{C.Module, Views, C.UI};
  TChartParts Chart{C, Views, &CF, &Statuses.Manager};

  TGridFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "ID_STATUS", "PRIORITY"})
      Data.AddField(N, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.AddField("DISP_PARENT", protocol::ftString, 40);
    for (const char *N : {"ESTIMATED_TIME", "ACTUAL_TIME", "COMPLETE"})
      Data.AddField(N, protocol::ftFloat);
    Data.Open();
    Model.SetDataSet(&Data);
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("ID_STATUS", "Status").Tag = tgcStatus;
    Model.AddColumn("DISP_PARENT", "Task Group").Tag = tgcTaskGroup;
    Model.AddColumn("PRIORITY", "Priority");
    Model.AddColumn("ESTIMATED_TIME", "Estimated Time");
    Model.AddColumn("ACTUAL_TIME", "Actual Time");
    Model.AddColumn("COMPLETE", "Complete");
    List.SetName("qTaskList");
    List.SetMemData(&Data);
    List.SetGridView(&GridView);
    List.SetRefreshLocked(false);
  }
  void Add(int64_t ID, const char *Name, int64_t Status, int64_t Parent, const char *Group,
           int64_t Priority, double Complete) {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(ID);
    Data.FieldByName("TASK_TYPE").SetAsLargeInt(2);
    Data.FieldByName("NAME").SetAsString(Name);
    Data.FieldByName("ID_STATUS").SetAsLargeInt(Status);
    Data.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
    Data.FieldByName("DISP_PARENT").SetAsString(Group);
    Data.FieldByName("PRIORITY").SetAsLargeInt(Priority);
    Data.FieldByName("ESTIMATED_TIME").SetAsFloat(double(ID) / 24);
    Data.FieldByName("ACTUAL_TIME").SetAsFloat(double(ID) / 48);
    Data.FieldByName("COMPLETE").SetAsFloat(Complete);
    Data.Post();
  }
  // Four tasks: Open a, c, d; Done b; groups Office (5) and Home (6).
  void AddFour() {
    Add(1, "a", 11, 5, "Office", 700, 50);
    Add(2, "b", 12, 5, "Office", 500, 100);
    Add(3, "c", 11, 6, "Home", 700, 60);
    Add(4, "d", 11, 6, "Home", 300, 55);
  }
  void Follow() {
    Chart.Ctrl.MasterEvent(ekFocusedRecordChanged, static_cast<TBaseSimpleViewCtrl *>(&List), {});
  }
  bool SumKindEnabled() {
    TCommandAction A;
    Chart.Ctrl.SetActionByIndex(cmdChartSumKind1, &A);
    A.Update();
    const bool On = A.Enabled && A.Visible;
    Chart.Ctrl.SetActionByIndex(cmdChartSumKind1, nullptr);
    return On;
  }
};

std::vector<std::string> ComboTexts(const QComboBox &C) {
  std::vector<std::string> Out;
  for (int I = 0; I < C.count(); ++I)
    Out.push_back(C.itemText(I).toStdString());
  return Out;
}

using TStrings = std::vector<std::string>;

} // namespace

class ChartCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void combosOfferTheFixedFieldsThenNumericCustomFieldsAndKeepTheChoice() {
    TGridFixture F;
    const char *Titles[] = {"Int", "Str", "Date", "Time", "DT", "List", "Money", "Real", "Span"};
    for (int K = 0; K < 9; ++K)
      F.CF.AddField(static_cast<TCFFieldKind>(K), std::to_string(20 + K)).SetTitle(Titles[K]);
    F.Chart.Ctrl.SetValueCombo1(&F.Chart.Field1);
    const TStrings Expected = {"None", "Estimated time", "Actual time", "Complete",
                               "Int",  "Money",          "Real",        "Span"};
    QCOMPARE(ComboTexts(F.Chart.Field1), Expected);
    QCOMPARE(F.Chart.Field1.currentIndex(), 0);
    QCOMPARE(F.Chart.Field1.itemData(5).toString(), QString("CF_26"));
    QCOMPARE(ComboTexts(F.Chart.SumKind),
             (TStrings{"None", "Sum", "Min", "Max", "Count", "Average"}));

    // A custom field stays chosen by its id when the fields before it go.
    F.AddFour();
    F.Follow();
    F.Chart.Field1.setCurrentIndex(6); // "Real", CF_27
    F.CF.DeleteField(0);               // "Int"
    F.Chart.Ctrl.QueueRefresh();
    QCOMPARE(F.Chart.Field1.currentText(), QString("Real"));
    QCOMPARE(F.Chart.View.Setup().Series.at(0).FieldName, std::string("CF_27"));
    // A fixed entry by its place; a vanished custom field falls back to "None".
    F.Chart.Field2.setCurrentIndex(3);
    for (int I = 0; I < F.CF.GetFieldCount(); ++I)
      if (F.CF.GetField(I)->ID() == "27")
        F.CF.DeleteField(I--);
    F.Chart.Ctrl.QueueRefresh();
    QCOMPARE(F.Chart.Field2.currentText(), QString("Complete"));
    QCOMPARE(F.Chart.Field1.currentText(), QString("None"));
    QCOMPARE(F.Chart.SeriesCaptions(), TStrings{"Complete"});
  }

  void withoutAValueFieldOneSeriesCountsTheRecords() {
    TGridFixture F;
    F.AddFour();
    F.Follow();
    QCOMPARE(F.Chart.SeriesCaptions(), TStrings{"Record count"});
    QVERIFY(F.Chart.View.Setup().Levels.empty());
    QCOMPARE(F.Chart.CategoryTexts(), (TStrings{"a", "b", "c", "d"}));
    QCOMPARE(F.Chart.ValueTexts(0), (TStrings{"1", "1", "1", "1"}));
    QCOMPARE(F.Chart.View.SliceLabels(0), (std::vector<QString>{"25 %", "25 %", "25 %", "25 %"}));
    QCOMPARE(F.Chart.View.LegendLabels().front(), QString("a: 1"));
    F.Chart.View.show();
    QVERIFY(!zel::testing::GrabToPng(F.Chart.View, "chart_one_series").isEmpty());
  }

  void groupingTheListByStatusGivesOneLevelOfStatusNamesAndUngroupingNone() {
    TGridFixture F;
    F.AddFour();
    F.Follow();
    QVERIFY(!F.SumKindEnabled());     // no value field, no level
    F.Grid.SetGroupIndex(cStatus, 0); // the grid's signal rebuilds the chart
    QCOMPARE(F.Chart.View.Setup().Levels, TStrings{"ID_STATUS"});
    QCOMPARE(F.Chart.CategoryTexts(), (TStrings{"Open", "Done"}));
    QCOMPARE(F.Chart.ValueTexts(0), (TStrings{"3", "1"}));
    QCOMPARE(F.Chart.View.SliceLabels(0), (std::vector<QString>{"75 %", "25 %"}));
    // The percentages read as such, averaged per status.
    F.Chart.Field1.setCurrentIndex(3);
    QVERIFY(F.SumKindEnabled());
    F.Chart.SumKind.setCurrentIndex(cskAverage);
    QCOMPARE(F.Chart.ValueTexts(0), (TStrings{"55.00 %", "100.00 %"}));
    F.Grid.ClearGrouping();
    QVERIFY(F.Chart.View.Setup().Levels.empty());
    QCOMPARE(F.Chart.CategoryTexts(), (TStrings{"a", "b", "c", "d"}));
    QVERIFY(!F.SumKindEnabled());
  }

  void groupLevelsReadAsNamesPrioritiesAndDurations() {
    TGridFixture F;
    F.AddFour();
    F.Follow();
    F.Grid.SetGroupIndex(cGroup, 0);
    F.Grid.SetGroupIndex(cPriority, 1);
    // The task-group column groups by the group's id, shown by its name.
    QCOMPARE(F.Chart.View.Setup().Levels, (TStrings{"id_parent", "PRIORITY"}));
    QCOMPARE(F.Chart.CategoryTexts(), (TStrings{"Office", "Home"}));
    F.Chart.Field1.setCurrentIndex(1); // estimated time
    F.Chart.SumKind.setCurrentIndex(cskSum);
    QCOMPARE(F.Chart.ValueTexts(0),
             (TStrings{FormatDuration(1, 3.0 / 24), FormatDuration(1, 7.0 / 24)}));
    QVERIFY(F.Chart.View.ClickCategory(1)); // Home
    QCOMPARE(F.Chart.CategoryTexts(), (TStrings{"Low", "High"}));
    auto *Path = F.Chart.View.findChild<QLabel *>("ChartPath");
    QCOMPARE(Path->text(), QString("Task Group: Home > Priority"));
    F.Chart.View.show();
    QVERIFY(!zel::testing::GrabToPng(F.Chart.View, "chart_drilled_down").isEmpty());
  }

  void aSliceClickDrillsDownAndBackGoesUp() {
    TGridFixture F;
    F.AddFour();
    F.Follow();
    F.Grid.SetGroupIndex(cStatus, 0);
    auto *Pie = qobject_cast<QPieSeries *>(F.Chart.View.Chart()->series().at(0));
    QVERIFY(Pie);
    emit Pie->slices().at(0)->clicked(); // "Open"
    QCOMPARE(F.Chart.View.Path().size(), size_t(1));
    QCOMPARE(F.Chart.CategoryTexts(), (TStrings{"a", "c", "d"}));
    // Below the last level a click goes nowhere.
    QVERIFY(!F.Chart.View.ClickCategory(0));
    auto *Back = F.Chart.View.findChild<QToolButton *>("ChartBack");
    QVERIFY(Back->isEnabled());
    Back->click();
    QVERIFY(F.Chart.View.Path().empty());
    QVERIFY(!Back->isEnabled());
    QCOMPARE(F.Chart.CategoryTexts(), (TStrings{"Open", "Done"}));
  }

  void tenCategoriesAPage() {
    TGridFixture F;
    for (int I = 1; I <= 25; ++I)
      F.Add(I, ("t" + std::to_string(I)).c_str(), 11, 5, "Office", 500, I);
    F.Follow();
    QCOMPARE(F.Chart.View.PageCount(), 3);
    QCOMPARE(F.Chart.View.SliceLabels(0).size(), size_t(10));
    auto *Next = F.Chart.View.findChild<QToolButton *>("ChartNextPage");
    auto *Prev = F.Chart.View.findChild<QToolButton *>("ChartPreviousPage");
    QVERIFY(!Prev->isEnabled());
    Next->click();
    Next->click();
    QVERIFY(!Next->isEnabled());
    QCOMPARE(F.Chart.View.Page(), 2);
    QCOMPARE(F.Chart.View.SliceLabels(0).size(), size_t(5));
    QCOMPARE(F.Chart.View.LegendLabels().front(), QString("t21: 1"));
    // A slice click on the last page means that page's category.
    F.Grid.SetGroupIndex(cComplete, 0);
    F.Chart.View.SetPage(2);
    auto *Pie = qobject_cast<QPieSeries *>(F.Chart.View.Chart()->series().at(0));
    emit Pie->slices().at(1)->clicked();
    QCOMPARE(F.Chart.CategoryTexts(), TStrings{"t22"});
  }

  void twoSeriesGiveTwoPiesAndOneLegend() {
    TGridFixture F;
    F.AddFour();
    F.Follow();
    F.Grid.SetGroupIndex(cStatus, 0);
    F.Chart.Field1.setCurrentIndex(1);
    F.Chart.Field2.setCurrentIndex(2);
    F.Chart.SumKind.setCurrentIndex(cskSum);
    QCOMPARE(F.Chart.SeriesCaptions(), (TStrings{"Estimated time", "Actual time"}));
    QCOMPARE(F.Chart.View.Chart()->series().size(), 2);
    const std::vector<QString> Legend = F.Chart.View.LegendLabels();
    QCOMPARE(Legend.size(), size_t(2));
    QCOMPARE(Legend[0], QString::fromStdString("Open: " + FormatDuration(1, 8.0 / 24) + " / " +
                                               FormatDuration(1, 4.0 / 24)));
    F.Chart.View.show();
    QVERIFY(!zel::testing::GrabToPng(F.Chart.View, "chart_two_series").isEmpty());
  }

  void anEmptyChartSaysSo() {
    TGridFixture F;
    F.Follow();
    QVERIFY(F.Chart.View.Categories().empty());
    QCOMPARE(F.Chart.View.Chart()->title(), QString("No data to show"));
    F.Chart.View.show();
    QVERIFY(!zel::testing::GrabToPng(F.Chart.View, "chart_empty").isEmpty());
  }

  void rowsLoadedIntoTheMastersDatasetLaterAreCharted() {
    TGridFixture F;
    F.Add(1, "a", 11, 5, "Office", 700, 50);
    F.Follow();
    F.Grid.SetGroupIndex(cStatus, 0);
    QCOMPARE(F.Chart.ValueTexts(0), TStrings{"1"});
    F.Add(2, "b", 12, 5, "Office", 500, 100);
    F.Add(3, "c", 11, 6, "Home", 700, 60);
    QTRY_COMPARE(F.Chart.ValueTexts(0), (TStrings{"2", "1"}));
    QCOMPARE(F.Chart.CategoryTexts(), (TStrings{"Open", "Done"}));
  }

  void aHeldPanelRebuildsWhenReleased() {
    TGridFixture F;
    F.AddFour();
    F.Follow();
    F.Chart.Ctrl.SetRefreshLocked(true);
    F.Chart.Field1.setCurrentIndex(3);
    QCOMPARE(F.Chart.SeriesCaptions(), TStrings{"Record count"}); // not yet
    QVERIFY(F.Chart.Ctrl.ViewRefreshPending());
    F.Chart.Ctrl.SetRefreshLocked(false);
    F.Chart.Ctrl.RefreshIfPending();
    QCOMPARE(F.Chart.SeriesCaptions(), TStrings{"Complete"});
    QVERIFY(!F.Chart.Ctrl.ViewRefreshPending());
  }

  void exportWritesTheCategoriesAsXlsx() {
    TGridFixture F;
    F.AddFour();
    F.Follow();
    F.Grid.SetGroupIndex(cStatus, 0);
    QTemporaryDir Dir;
    // A cancelled dialog writes nothing.
    F.Chart.Ctrl.Export();
    QCOMPARE(F.C.UI.With("save").size(), size_t(1));
    QCOMPARE(F.C.UI.With("save").front(),
             std::string("save Select export file name|zel_ov_export_view|*.xlsx|Excel "
                         "Files|*.xlsx"));
    QVERIFY(!F.C.UI.Has("confirm"));
    const QString Path = Dir.filePath("chart.xlsx");
    F.C.UI.SavePath = Path.toStdString();
    F.Chart.Ctrl.Export();
    QFile File(Path);
    QVERIFY(File.open(QIODevice::ReadOnly));
    QCOMPARE(File.read(2), QByteArray("PK"));
    QVERIFY(F.C.UI.Has("confirm Do you want to open result file?"));
    QVERIFY(!F.C.UI.Has("open"));
    const widgets::TExportTable T = F.Chart.View.ExportTable();
    QCOMPARE(T.Columns.size(), size_t(2));
    QCOMPARE(T.Columns[0].Caption, QString("Status"));
    QCOMPARE(T.Columns[1].Caption, QString("Record count"));
    QCOMPARE(T.Rows.size(), size_t(2));
    QCOMPARE(T.Rows[0].Cells[0].Text, QString("Open"));
    QCOMPARE(std::get<double>(T.Rows[0].Cells[1].Value), 3.0);
  }

  void aCalendarMasterHasTheAssignmentLevelWithUnassignedEvents() {
    TRecordingConnection C;
    TBaseSimpleViewCtrlManager Views;
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    TMemData Data;
    for (const char *N : {"ID", "TASK_TYPE"})
      Data.AddField(N, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.AddField("ASSIGNED_STR", protocol::ftString, 80);
    Data.Open();
    const std::pair<int64_t, TFieldValue> Rows[] = {
        {1, std::string("Ann")}, {2, TFieldValue()}, {3, std::string()}, {4, std::string("Ann")}};
    for (const auto &[ID, Assigned] : Rows) {
      Data.Append();
      Data.FieldByName("ID").SetAsLargeInt(ID);
      Data.FieldByName("TASK_TYPE").SetAsLargeInt(2);
      Data.FieldByName("NAME").SetAsString("t" + std::to_string(ID));
      Data.FieldByName("ASSIGNED_STR").SetAsVariant(Assigned);
      Data.Post();
    }
    widgets::TSchedulerStorage Storage;
    widgets::TScheduler Scheduler(&Storage);
    TOVTaskGridViewCtrl V{C.Module, Views, C.UI};
    V.SetName("qCalendar");
    V.SetMemData(&Data);
    V.SetScheduler(&Scheduler);
    TChartParts Chart(C, Views, nullptr, nullptr);
    Chart.Ctrl.MasterEvent(ekFocusedRecordChanged, static_cast<TBaseSimpleViewCtrl *>(&V), {});
    QCOMPARE(Chart.Ctrl.MasterKind(), TOVChartCtrl::mkScheduler);
    QCOMPARE(Chart.View.Setup().Levels, TStrings{"ASSIGNED_STR"});
    // A null and an empty assignment are one group: "Unassigned".
    QCOMPARE(Chart.CategoryTexts(), (TStrings{"Unassigned", "Ann"}));
    QCOMPARE(Chart.ValueTexts(0), (TStrings{"2", "2"}));
    QVERIFY(Chart.View.ClickCategory(0));
    QCOMPARE(Chart.CategoryTexts(), (TStrings{"t2", "t3"}));
    QVERIFY(Chart.View.DrillUp());
    QVERIFY(Chart.View.ClickCategory(1));
    QCOMPARE(Chart.CategoryTexts(), (TStrings{"t1", "t4"}));
  }

  void aTreeMasterShowsTheFocusedGroupsMembers() {
    TRecordingConnection C;
    TBaseSimpleViewCtrlManager Views;
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    TMemData Data;
    for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "FOLLOW"})
      Data.AddField(N, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.Open();
    // Group 10 holds tasks 11 and 12 and group 20; task 13 is elsewhere.
    const std::tuple<int64_t, int64_t, int64_t, const char *> Rows[] = {
        {10, 1, 1, "Group"}, {11, 10, 2, "t11"}, {12, 10, 2, "t12"},
        {13, 1, 2, "t13"},   {20, 10, 1, "Sub"},
    };
    for (auto [ID, Parent, Type, Name] : Rows) {
      Data.Append();
      Data.FieldByName("ID").SetAsLargeInt(ID);
      Data.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
      Data.FieldByName("TASK_TYPE").SetAsLargeInt(Type);
      Data.FieldByName("FOLLOW").SetAsLargeInt(ID);
      Data.FieldByName("NAME").SetAsString(Name);
      Data.Post();
    }
    widgets::TDataSetTreeModel Model;
    Model.SetDataSet(&Data);
    Model.AddColumn("NAME", "Name");
    widgets::TTreeList Tree{&Model};
    TOVTreeViewCtrl V{C.Module, Views, C.UI};
    V.SetName("qTree");
    V.SetMemData(&Data);
    V.SetTreeList(&Tree);
    V.SetRootID(1);
    TChartParts Chart(C, Views, nullptr, nullptr);
    QVERIFY(Tree.SetFocusedID(10));
    Chart.Ctrl.MasterEvent(ekFocusedRecordChanged, static_cast<TBaseSimpleViewCtrl *>(&V), {});
    QCOMPARE(Chart.Ctrl.MasterKind(), TOVChartCtrl::mkTree);
    QCOMPARE(Chart.Ctrl.ShownParentID(), int64_t(10));
    QCOMPARE(Chart.CategoryTexts(), (TStrings{"t11", "t12", "Sub"}));
    // A focused task shows its siblings; a click does not drill.
    QVERIFY(Tree.SetFocusedID(12));
    Chart.Ctrl.MasterEvent(ekFocusedRecordChanged, static_cast<TBaseSimpleViewCtrl *>(&V), {});
    QCOMPARE(Chart.Ctrl.ShownParentID(), int64_t(10));
    QCOMPARE(Chart.CategoryTexts(), (TStrings{"t11", "t12", "Sub"}));
    QVERIFY(!Chart.View.ClickCategory(0));
    // The summary kind is not offered for a tree.
    TCommandAction A;
    Chart.Ctrl.SetActionByIndex(cmdChartSumKind1, &A);
    A.Update();
    QVERIFY(!A.Visible);
    Chart.Ctrl.SetActionByIndex(cmdChartSumKind1, nullptr);
    // Another group's members after its focus.
    QVERIFY(Tree.SetFocusedID(13));
    Chart.Ctrl.MasterEvent(ekFocusedRecordChanged, static_cast<TBaseSimpleViewCtrl *>(&V), {});
    QCOMPARE(Chart.Ctrl.ShownParentID(), int64_t(1));
    QCOMPARE(Chart.CategoryTexts(), (TStrings{"Group", "t13"}));
  }
};

QTEST_MAIN(ChartCtrlTest)
#include "ChartCtrlQtTest.moc"
