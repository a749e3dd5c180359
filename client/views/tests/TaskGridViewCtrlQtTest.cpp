// The task list grid: its orderings, date groups, summary texts, colours,
// manual order and stored layout, over a real kit grid offscreen.
#include "client/core/AppPropertiesMng.h"
#include "client/core/StatusManager.h"
#include "client/core/Utils.h"
#include "client/views/Layout.h"
#include "client/views/LayoutManager.h"
#include "client/views/TaskGridViewCtrl.h"
#include "platform/IniFile.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <cstring>
#include <new>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

enum TCol { cName, cBegin, cStatus, cGroup, cFollow, cEstimated, cComplete, cNote, cTimeLeft };

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TMemData Data;
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TOVTaskGridViewCtrl View{C.Module, Views, C.UI};

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "ID_STATUS", "STATUS_FOLLOW", "FOLLOW"})
      Data.AddField(N, protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.AddField("DISP_PARENT", protocol::ftString, 40);
    Data.AddField("BEGIN_DATE", protocol::ftDateTime);
    Data.AddField("estimated_time", protocol::ftFloat);
    Data.AddField("complete", protocol::ftFloat);
    Data.AddField("NOTE", protocol::ftString, 200);
    Data.AddField("TimeLeft", protocol::ftFloat);
    Data.AddField("is_overdue", protocol::ftInteger);
    Data.AddField("before_overdue_color_kind", protocol::ftInteger);
    Data.Open();
    Model.SetDataSet(&Data);
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("BEGIN_DATE", "Start Date").Tag = tgcDate;
    Model.AddColumn("ID_STATUS", "Status").Tag = tgcStatus;
    Model.AddColumn("DISP_PARENT", "Task Group").Tag = tgcTaskGroup;
    Model.AddColumn("FOLLOW", "Follow");
    Model.AddColumn("estimated_time", "Estimated Time");
    Model.AddColumn("complete", "Complete");
    Model.AddColumn("NOTE", "Note");
    Model.AddColumn("TimeLeft", "Time Left");
    View.SetName("qTaskList");
    View.SetMemData(&Data);
    View.SetGridView(&GridView);
    View.SetRefreshLocked(false);
    GridView.resize(720, 300);
  }
  void Add(int64_t ID, const char *Name, TFieldValue Begin, int64_t Status, int64_t Follow,
           const char *Group, int64_t Parent) {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(ID);
    Data.FieldByName("TASK_TYPE").SetAsLargeInt(2);
    Data.FieldByName("NAME").SetAsString(Name);
    Data.FieldByName("BEGIN_DATE").SetAsVariant(Begin);
    Data.FieldByName("ID_STATUS").SetAsLargeInt(Status);
    Data.FieldByName("STATUS_FOLLOW").SetAsLargeInt(Follow);
    Data.FieldByName("FOLLOW").SetAsLargeInt(ID);
    Data.FieldByName("DISP_PARENT").SetAsString(Group);
    Data.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
    Data.FieldByName("estimated_time").SetAsFloat(double(ID) / 24);
    Data.FieldByName("complete").SetAsFloat(ID * 10.0);
    Data.FieldByName("TimeLeft").SetAsFloat(ID == 2 ? -1.0 : 1.0);
    Data.Post();
  }
  std::vector<int64_t> Order() {
    std::vector<int64_t> Out;
    for (int R : Grid.SortedRecords())
      Out.push_back(std::get<int64_t>(Data.FieldByName("ID").ValueAt(R)));
    return Out;
  }
  std::vector<QString> TopGroups() {
    std::vector<QString> Out;
    for (int G : Grid.RootGroups())
      Out.push_back(Grid.GroupText(G));
    return Out;
  }
};

const double Day = 46384; // 2026-12-28

// A status model of one workflow whose statuses have these ids and stored
// colours (0x00BBGGRR).
void LoadStatuses(TOVStatusManager &M, const std::vector<std::pair<int, int32_t>> &Statuses) {
  TMemData Groups, Workflow;
  for (const char *N : {"ID", "FOLLOW", "IS_ACTIVE"})
    Groups.AddField(N, protocol::ftInteger);
  Groups.AddField("NAME", protocol::ftString, 50);
  Groups.Open();
  Groups.Append();
  Groups.FieldByName("ID").SetAsInteger(1);
  Groups.FieldByName("NAME").SetAsString("Dev");
  Groups.FieldByName("FOLLOW").SetAsInteger(0);
  Groups.FieldByName("IS_ACTIVE").SetAsInteger(1);
  Groups.Post();
  for (const char *N : {"ID", "COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED", "IS_ACTIVE",
                        "FOLLOW", "IS_DRAFT_MODE", "COLOR", "id_status_group", "val"})
    Workflow.AddField(N, protocol::ftInteger);
  Workflow.AddField("NAME", protocol::ftString, 50);
  Workflow.AddField("BITMAP", protocol::ftBlob);
  Workflow.Open();
  int Follow = 0;
  for (const auto &[ID, Color] : Statuses) {
    Workflow.Append();
    for (const char *N :
         {"COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED", "IS_DRAFT_MODE", "val"})
      Workflow.FieldByName(N).SetAsInteger(0);
    Workflow.FieldByName("ID").SetAsInteger(ID);
    Workflow.FieldByName("COLOR").SetAsInteger(Color);
    Workflow.FieldByName("IS_ACTIVE").SetAsInteger(1);
    Workflow.FieldByName("FOLLOW").SetAsInteger(Follow++);
    Workflow.FieldByName("id_status_group").SetAsInteger(1);
    Workflow.FieldByName("NAME").SetAsString("S" + std::to_string(ID));
    Workflow.Post();
  }
  M.Reload(Groups, Workflow);
}

void SetNote(TMemData &D, int Record, const std::string &Note) {
  D.First();
  D.MoveBy(Record);
  D.Edit();
  D.FieldByName("NOTE").SetAsString(Note);
  D.Post();
}

const std::string RtfNote =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
    "\\f0 Plain \\b bold\\b0  and \\cf1 red\\cf0 .\\par}";

} // namespace

class TaskGridViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void selectListsTasksOnly() {
    TFixture F;
    F.View.SetCurrentUserID(7);
    F.View.PrepareQuery();
    QVERIFY(F.View.SQLQueryData().Text().ends_with(
        " where task_type=2 and (is_arch=0) and (is_delete=0) and ((TAR_5.is_data = 1))"));
    QCOMPARE(F.View.SQLQueryData().ProcessOrderByFieldName("id_status"),
             std::string("STATUS_FOLLOW"));
  }

  void groupedByStartDateOneGroupPerDayNullFirst() {
    TFixture F;
    F.Add(1, "a", Day + 9.0 / 24, 10, 1, "G", 5);
    F.Add(2, "b", Day + 17.0 / 24, 10, 1, "G", 5);
    F.Add(3, "c", TFieldValue(), 10, 1, "G", 5);
    F.Add(4, "d", Day + 1 + 9.0 / 24, 10, 1, "G", 5);
    F.Grid.SetGroupIndex(cBegin, 0);
    const QString Short = QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat);
    const auto Groups = F.TopGroups();
    QCOMPARE(Groups.size(), size_t(3));
    QCOMPARE(Groups[1], "Start Date: " + Short);
    QCOMPARE(F.Grid.Groups()[size_t(F.Grid.RootGroups()[1])].End -
                 F.Grid.Groups()[size_t(F.Grid.RootGroups()[1])].First,
             2);
    QCOMPARE(F.Order().front(), int64_t(3)); // the null group first
    F.Grid.FullExpand();
    F.GridView.show();
    QVERIFY(!zel::testing::GrabToPng(F.GridView, "task_list_grouped").isEmpty());
  }

  void statusSortsByWorkflowPlaceAndGroupNamesStayApart() {
    TFixture F;
    // Status ids and workflow places disagree on purpose.
    F.Add(1, "a", Day, 30, 2, "A", 5);
    F.Add(2, "b", Day, 10, 3, "A", 9);
    F.Add(3, "c", Day, 20, 1, "A", 5);
    F.Grid.SetSortOrder(cStatus, widgets::soAscending);
    QCOMPARE(F.Order(), (std::vector<int64_t>{3, 1, 2}));
    F.Grid.ClearSorting();
    F.Grid.SetSortOrder(cGroup, widgets::soAscending);
    QCOMPARE(F.Order(), (std::vector<int64_t>{1, 3, 2}));
    F.Grid.SetGroupIndex(cGroup, 0);
    QCOMPARE(F.Grid.RootGroups().size(), size_t(2)); // two groups named "A"
  }

  void footerTexts() {
    TFixture F;
    TOVAppPropertiesMng &P = F.C.Props;
    F.View.SetAppProperties(&P);
    F.Add(1, "a", Day, 10, 1, "G", 5);
    F.Add(2, "b", Day, 10, 1, "G", 5);
    auto &Footer = F.Grid.FooterSummaries();
    Footer.push_back({cEstimated, widgets::skAverage, {}, widgets::spGroup, nullptr});
    Footer.push_back({cEstimated, widgets::skCount, {}, widgets::spGroup, nullptr});
    Footer.push_back({cComplete, widgets::skMin, {}, widgets::spGroup, nullptr});
    Footer.push_back({cComplete, widgets::skSum, {}, widgets::spGroup, nullptr});
    F.Grid.SummariesChanged();
    auto Text = [&](int I) {
      return F.Grid.SummaryText(F.Grid.FooterSummaries()[size_t(I)], F.Grid.FooterSummary(I));
    };
    // (1h + 2h) / 2 = 1.5 h
    QCOMPARE(Text(0), QString::fromStdString("AVG: " + FormatDuration(P.DTRoundType(), 1.5 / 24)));
    QCOMPARE(Text(1), QString("2"));
    QCOMPARE(Text(2), QString("Min: 10 %"));
    F.Data.First();
    F.Data.Edit();
    F.Data.FieldByName("complete").SetAsFloat(140);
    F.Data.Post();
    F.Grid.Refresh();
    QCOMPARE(Text(3), QString("160 %"));
    F.GridView.SetFooterVisible(true);
    F.GridView.SetColumnWidth(cEstimated, 140);
    F.GridView.SetColumnWidth(cComplete, 140);
    F.GridView.show();
    zel::testing::GrabToPng(F.GridView, "task_list_footer");
  }

  void coloursOfTimeLeftAndOverdue() {
    TFixture F;
    TOVAppPropertiesMng &P = F.C.Props;
    F.View.SetAppProperties(&P);
    F.Add(1, "a", Day, 10, 1, "G", 5);
    F.Add(2, "b", Day, 10, 1, "G", 5);
    QCOMPARE(F.View.CellTextColor(1, cTimeLeft, false, false), QColor(Qt::red));
    QVERIFY(!F.View.CellTextColor(0, cTimeLeft, false, false).isValid());
    P.SetHighlightOverdueTask(true);
    P.SetOverdueTaskColor(0x0000FF); // red in the stored 0x00BBGGRR form
    F.Data.First();
    F.Data.Edit();
    F.Data.FieldByName("TimeLeft").SetAsFloat(0);
    F.Data.Post();
    QVERIFY(!F.View.CellBackground(0, false).isValid());
    // Overdue, then the "before" kinds, which win over it.
    P.SetOverdueTaskColorBefore2(0x00FF00);
    F.Data.Edit();
    F.Data.FieldByName("is_overdue").SetAsInteger(1);
    F.Data.Post();
    QCOMPARE(F.View.CellBackground(0, false), QColor(255, 0, 0));
    QVERIFY(!F.View.CellBackground(0, true).isValid()); // selected
    F.Data.Edit();
    F.Data.FieldByName("before_overdue_color_kind").SetAsInteger(2);
    F.Data.Post();
    QCOMPARE(F.View.CellBackground(0, false), QColor(0, 255, 0));
    P.SetHighlightOverdueTask(false);
    QVERIFY(!F.View.CellBackground(0, false).isValid());
  }

  void rowsTakeTheirStatusFontColourUnlessSelectedOrFocused() {
    TFixture F;
    TOVStatusManager Statuses;
    LoadStatuses(Statuses, {{10, 0x800000}, {20, 0x1FFFFFFF}}); // 20: no colour of its own
    F.View.SetStatusManager(&Statuses);
    F.Add(1, "a", Day, 10, 1, "G", 5);
    F.Add(2, "b", Day, 10, 1, "G", 5); // its time left is below 0
    F.Add(3, "c", Day, 20, 1, "G", 5);
    F.Add(4, "d", Day, 99, 1, "G", 5); // a status the model does not know
    const QColor Navy(0, 0, 0x80);
    QCOMPARE(F.View.CellTextColor(0, cName, false, false), Navy);
    QCOMPARE(F.View.CellTextColor(0, cTimeLeft, false, false), QColor()); // time left keeps its own
    QCOMPARE(F.View.CellTextColor(1, cTimeLeft, false, false), QColor(Qt::red));
    QCOMPARE(F.View.CellTextColor(1, cName, false, false), Navy);
    QVERIFY(!F.View.CellTextColor(0, cName, true, false).isValid());
    QVERIFY(!F.View.CellTextColor(0, cName, false, true).isValid());
    QVERIFY(!F.View.CellTextColor(2, cName, false, false).isValid());
    QVERIFY(!F.View.CellTextColor(3, cName, false, false).isValid());
    // Archive mode: only archived rows, grey, whatever their status.
    TOVAppPropertiesMng &P = F.C.Props;
    P.SetArchiveMode(true);
    F.View.SetAppProperties(&P);
    QVERIFY(!F.View.CellTextColor(0, cName, false, false).isValid());
  }

  void previewModeTwoShowsTheNoteAsRichText() {
    TFixture F;
    TOVLayoutManager Layouts{{1, 2}};
    F.View.SetLayoutManager(&Layouts);
    F.Add(1, "Rich", Day, 10, 1, "G", 5);
    F.Add(2, "Plain", Day, 10, 1, "G", 5);
    F.Add(3, "Empty", Day, 10, 1, "G", 5);
    SetNote(F.Data, 0, RtfNote);
    SetNote(F.Data, 1, "an older note without RTF");
    F.GridView.SetPreviewColumn(cNote);
    F.GridView.SetPreviewVisible(true);
    QCOMPARE(int(F.View.PreviewMode()), 0);
    Layouts.Current(1).SetPreview(2);
    QCOMPARE(int(F.View.PreviewMode()), 2);

    QTextDocument *Doc = F.View.RtfPreview(0, 400);
    QVERIFY(Doc);
    QCOMPARE(Doc->toPlainText().trimmed(), QString("Plain bold and red."));
    QTextCursor Bold = Doc->find("bold");
    QVERIFY(Bold.charFormat().font().bold());
    QTextCursor Red = Doc->find("red");
    QCOMPARE(Red.charFormat().foreground().color(), QColor(200, 0, 0));
    QVERIFY(!Doc->find("Plain").charFormat().font().bold());
    // A plain note shows as it is; no note shows nothing.
    QCOMPARE(F.View.RtfPreview(1, 400)->toPlainText(), QString("an older note without RTF"));
    QVERIFY(!F.View.RtfPreview(2, 400));
    // A changed note is read again, not shown from before.
    SetNote(F.Data, 0, "{\\rtf1 new\\par}");
    QCOMPARE(F.View.RtfPreview(0, 400)->toPlainText().trimmed(), QString("new"));
    SetNote(F.Data, 0, RtfNote);

    F.Grid.SetGroupIndex(cStatus, 0);
    F.Grid.FullExpand();
    F.GridView.resize(720, 320);
    F.GridView.show();
    QVERIFY(!zel::testing::GrabToPng(F.GridView, "task_list_preview_rtf").isEmpty());
  }

  void expandCommandsAndAlwaysExpandKeptInTheSettings() {
    QTemporaryDir Dir;
    const std::string File = Dir.filePath("view.ini").toStdString();
    // The commands as registered (the fake is not connected, so the
    // helper's own gate is bypassed).
    auto Update = [](TFixture &F, int32_t ID) {
      TCommandAction A;
      F.View.Commands().FindItem(ID)->OnUpdate(A);
      return std::make_pair(A.Enabled, A.Checked);
    };
    auto Run = [](TFixture &F, int32_t ID) {
      TCommandAction A;
      F.View.Commands().FindItem(ID)->OnExecute(A);
    };
    {
      TFixture F;
      F.Add(1, "a", Day, 10, 1, "G", 5);
      F.Add(2, "b", Day, 20, 2, "G", 5);
      // Not grouped: nothing to expand or keep expanded.
      QCOMPARE(Update(F, cmdExpandAll).first, false);
      QCOMPARE(Update(F, cmdAlwaysExpand).first, false);
      F.Grid.SetGroupIndex(cStatus, 0);
      QCOMPARE(Update(F, cmdExpandAll).first, true);
      Run(F, cmdExpandAll);
      for (int G : F.Grid.RootGroups())
        QVERIFY(F.Grid.IsExpanded(G));
      Run(F, cmdCollapseAll);
      for (int G : F.Grid.RootGroups())
        QVERIFY(!F.Grid.IsExpanded(G));
      QCOMPARE(Update(F, cmdAlwaysExpand), std::make_pair(true, false));
      Run(F, cmdAlwaysExpand);
      QCOMPARE(Update(F, cmdAlwaysExpand), std::make_pair(true, true));
      QCOMPARE(Update(F, cmdCollapseAll).first, false); // the option keeps them open
      F.View.SaveSettings(File);
    }
    {
      TFixture F;
      F.View.LoadSettings(File);
      QVERIFY(F.Grid.AlwaysExpanded());
      platform::TIniFile Ini(File);
      QVERIFY(Ini.ValueExists("TOVTaskGridViewCtrl", "AlwaysExpand"));
    }
    {
      TFixture F;
      F.View.LoadSettings(Dir.filePath("none.ini").toStdString());
      QVERIFY(!F.Grid.AlwaysExpanded()); // False by default
    }
  }

  void moveUpNeedsFollowSortAlone() {
    TFixture F;
    F.Add(1, "a", Day, 10, 1, "G", 5);
    F.Add(2, "b", Day, 10, 1, "G", 5);
    F.Grid.SetFocusedRecord(1);
    TCommandAction Up;
    F.View.ActionMoveUpdate(Up, -1);
    QVERIFY(!Up.Enabled);
    F.View.ToggleFollowSort();
    QVERIFY(F.View.IsFollowSorted());
    F.Grid.SetFocusedRecord(1);
    F.View.ActionMoveUpdate(Up, -1);
    QVERIFY(Up.Enabled);
    F.Grid.SetFocusedRecord(0);
    F.View.ActionMoveUpdate(Up, -1);
    QVERIFY(!Up.Enabled); // the first row
    F.Grid.SetFocusedRecord(1);
    F.Grid.SetSortOrder(cName, widgets::soAscending, true);
    F.View.ActionMoveUpdate(Up, -1);
    QVERIFY(!Up.Enabled); // sorted by more than the follow column
    // Out of manual order the command sorts by the follow column alone,
    // in manual order it clears the sorting.
    F.View.ToggleFollowSort();
    QVERIFY(F.View.IsFollowSorted());
    F.View.ToggleFollowSort();
    QVERIFY(F.Grid.SortKeys().empty());
  }

  void switchingThePreviewOnAfterALoadReloadsEveryRow() {
    TFixture F;
    F.Add(1, "a", Day, 10, 1, "G", 5);
    F.GridView.SetPreviewColumn(cNote);
    F.C.Script(F.View.FullRefreshName(), [](TMemData &D) {
      D.AddField("ID", protocol::ftLargeint);
      D.Open();
    });
    TCommandAction Refresh;
    QVERIFY(!F.View.Loaded());
    F.View.ActionRefreshExecute(Refresh); // the first, full load
    QVERIFY(F.View.Loaded());
    F.View.SQLQueryData().SetUpdateMode(ovuDiff);
    F.View.SQLQueryData().SetLastModifiedDate(Day);
    F.View.ResetToFullReload(false); // hidden: nothing
    QVERIFY(F.View.Loaded());
    F.C.Batches.clear();
    F.GridView.SetPreviewVisible(false);
    F.C.Module.BeginPacket();
    F.View.GridHelper().TogglePreview();
    F.View.ResetToFullReload(F.GridView.PreviewVisible());
    F.View.ExecutePacket();
    F.C.Module.EndPacket();
    QVERIFY(F.GridView.PreviewVisible());
    QCOMPARE(F.C.Names(0).back(), F.View.FullRefreshName());
  }

  // The page's grid lives on after its controller at shutdown and when a
  // page is rebuilt: a refresh, a sort, a repaint and a drag check must then
  // run without it. The controller's storage is scribbled over once it is
  // gone, so that a hook left pointing at it crashes here.
  void gridOutlivesItsController() {
    TFixture F;
    widgets::TDataSetTableModel Model;
    widgets::TGridDataController Grid{&Model};
    widgets::TGridView GridView{&Grid};
    Model.SetDataSet(&F.Data);
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("BEGIN_DATE", "Start Date").Tag = tgcDate;
    Model.AddColumn("complete", "Complete");
    alignas(TOVTaskGridViewCtrl) unsigned char Storage[sizeof(TOVTaskGridViewCtrl)];
    auto *Ctrl = new (Storage) TOVTaskGridViewCtrl(F.C.Module, F.Views, F.C.UI);
    Ctrl->SetName("qTaskList2");
    Ctrl->SetMemData(&F.Data);
    Ctrl->SetGridView(&GridView);
    F.Add(1, "a", Day + 9.0 / 24, 10, 1, "G", 5);
    F.Add(2, "b", Day + 17.0 / 24, 10, 1, "G", 5);
    Grid.SetGroupIndex(1, 0);
    Grid.SetSortOrder(0, widgets::soDescending);
    Grid.FooterSummaries().push_back({2, widgets::skMin, {}, widgets::spGroup, nullptr});
    Grid.SummariesChanged();
    QVERIFY(Grid.SummaryText(Grid.FooterSummaries()[0], Grid.FooterSummary(0)).startsWith("Min: "));
    Ctrl->~TOVTaskGridViewCtrl();
    std::memset(Storage, 0xA5, sizeof Storage);

    F.Add(3, "c", Day + 1, 10, 1, "G", 5);
    Grid.Refresh();
    Grid.SummariesChanged();
    Grid.SetSortOrder(0, widgets::soAscending);
    QCOMPARE(Grid.SortedRecords().size(), size_t(3));
    QVERIFY(!Grid.GroupText(Grid.RootGroups()[0]).isEmpty());
    Grid.FullExpand();
    GridView.SetFooterVisible(true);
    GridView.resize(400, 200);
    GridView.show();
    QVERIFY(!zel::testing::GrabToPng(GridView, "task_list_without_controller").isEmpty());
  }

  void storedLayoutLeavesOutPreviewColumnsAndComesBack() {
    TFixture F;
    F.Model.AddColumn("CFVIEW_DATA", "Custom fields");
    F.Grid.SetGroupIndex(cStatus, 0);
    F.Grid.SetSortOrder(cName, widgets::soDescending);
    TOVLayout L;
    F.View.StoreLayout(L);
    QVERIFY(!L.Columns().ByName("NOTE"));
    QVERIFY(!L.Columns().ByName("CFVIEW_DATA"));
    QVERIFY(L.Columns().ByName("NAME"));
    F.Grid.ClearGrouping();
    F.Grid.ClearSorting();
    F.View.ApplyLayout(F.View.LayoutControlHelper(), L);
    QCOMPARE(F.Grid.GroupIndexOf(cStatus), 0);
    QCOMPARE(F.Grid.SortOrderOf(cName), widgets::soDescending);
  }
};

QTEST_MAIN(TaskGridViewCtrlTest)
#include "TaskGridViewCtrlQtTest.moc"
