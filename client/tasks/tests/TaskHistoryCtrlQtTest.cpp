// The task history panel over the recording fake: its select follows the
// focused task, the sort commands flip the entry order, entries carry the
// author and time as their caption, a reload through the panel shows every
// row again after an author choice, the sort order survives in the
// settings; a picture.
#include "client/core/Settings.h"
#include "client/tasks/TaskHistoryCtrl.h"
#include "protocol/qt/QtDateTime.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using TTestHistory = zel::testing::TConnectedViewCtrl<TOVTaskHistoryCtrl>;

struct TLogRow {
  int64_t Id, Entry;
  QDateTime When;
  int64_t Author;
  const char *AuthorName, *Field, *Text;
};

const QDate Day(2026, 3, 18);
const std::vector<TLogRow> Log{
    {1, 10, {Day, QTime(10, 0)}, 2, "Bob", "name", "Name: Plan -> Plan B"},
    {2, 10, {Day, QTime(10, 0)}, 2, "Bob", "priority", "Priority: Normal -> High"},
    {3, 11, {Day.addDays(-1), QTime(9, 5)}, 1, "Ann", "name", "Name: Draft -> Plan"},
    {4, 12, {Day.addDays(-2), QTime(16, 45)}, 1, "Ann", "comment", "Comment added"},
};

void Fill(TMemData &D, const std::vector<TLogRow> &Rows) {
  if (!D.Active()) {
    for (const char *Name : {"ID", "ID_TASK_LOG", "ID_RESOURCE", "ID_TASK"})
      D.AddField(Name, protocol::ftLargeint);
    D.AddField("DATE_MODIFIED", protocol::ftDateTime);
    D.AddField("DISP_RESOURCE", protocol::ftString, 40);
    D.AddField("FIELD_NAME", protocol::ftString, 40);
    D.AddField("DESCRIPTION", protocol::ftString, 200);
    D.AddField("COMMENT_TEXT", protocol::ftString, 200);
    D.Open();
  }
  for (const TLogRow &R : Rows) {
    D.Append();
    D.FieldByName("ID").SetAsLargeInt(R.Id);
    D.FieldByName("ID_TASK_LOG").SetAsLargeInt(R.Entry);
    D.FieldByName("ID_RESOURCE").SetAsLargeInt(R.Author);
    D.FieldByName("ID_TASK").SetAsLargeInt(42);
    D.FieldByName("DATE_MODIFIED").SetAsDateTime(*protocol::QDateTimeToDateTime(R.When));
    D.FieldByName("DISP_RESOURCE").SetAsString(R.AuthorName);
    D.FieldByName("FIELD_NAME").SetAsString(R.Field);
    D.FieldByName("DESCRIPTION").SetAsString(R.Text);
    D.Post();
  }
}

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TMemData Data;
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TTestHistory View{C.Module, Views, C.UI};
  TCommandAction Descending, Ascending, Clear;

  explicit TFixture(const QLocale &Locale = QLocale(QLocale::English, QLocale::UnitedKingdom)) {
    QLocale::setDefault(Locale);
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    Fill(Data, {});
    Model.SetDataSet(&Data);
    Model.SetKeyFieldName("ID");
    Model.AddColumn("ID_TASK_LOG", "Entry").Width = 50;
    Model.AddColumn("DATE_MODIFIED", "Date Modified").Width = 130;
    Model.AddColumn("DISP_RESOURCE", "User").Width = 70;
    Model.AddColumn("DESCRIPTION", "Description").Width = 230;
    View.SetName("tTaskLog");
    View.SetMemData(&Data);
    View.SetRefreshLocked(false);
    View.Listener().SetManager(&Bus);
    View.SetHistoryGridView(&GridView);
    View.SetAction(cmdHistorySortDescending, &Descending);
    View.SetAction(cmdHistorySortAscending, &Ascending);
    View.SetAction(cmdHistoryFilterClear, &Clear);
    GridView.resize(520, 260);
  }
  void Load(const std::vector<TLogRow> &Rows = Log) {
    C.Script(View.FullRefreshName(), [Rows](TMemData &D) { Fill(D, Rows); });
    View.SetMasterID(42);
    TCommandAction Refresh;
    View.ActionRefreshExecute(Refresh);
  }
  std::vector<int64_t> Shown() const {
    std::vector<int64_t> Ids;
    for (int R : Grid.SortedRecords())
      Ids.push_back(Model.KeyOfRow(R));
    return Ids;
  }
  widgets::TSortOrder EntryOrder() const { return Grid.SortOrderOf(View.EntryColumn()); }
};

using Ids = std::vector<int64_t>;

} // namespace

class TaskHistoryCtrlQtTest : public QObject {
  Q_OBJECT
private slots:
  void theSelectFollowsTheFocusedTask() {
    TFixture F;
    F.Load();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const std::string &SQL = F.C.Batches[0][0].SQL;
    QVERIFY2(SQL.find("mv_task_log") != std::string::npos, SQL.c_str());
    QVERIFY2(SQL.find("id_task = 42") != std::string::npos, SQL.c_str());
    QCOMPARE(F.Data.RecordCount(), 4);
  }

  // Either command flips: unsorted and descending become ascending,
  // ascending becomes descending; lines of one entry keep their order.
  void theSortCommandsFlipTheEntryOrder() {
    TFixture F;
    F.Load();
    QCOMPARE(F.EntryOrder(), widgets::soNone);
    F.Descending.Update();
    QVERIFY(F.Descending.Enabled);
    QVERIFY(!F.Descending.Checked);
    F.Descending.Execute();
    QCOMPARE(F.EntryOrder(), widgets::soAscending);
    F.Ascending.Update();
    QVERIFY(F.Ascending.Checked);
    F.Ascending.Execute();
    QCOMPARE(F.EntryOrder(), widgets::soDescending);
    QCOMPARE(F.Shown(), (Ids{4, 3, 2, 1}));
    F.Descending.Update();
    QVERIFY(F.Descending.Checked);
    F.Descending.Execute();
    QCOMPARE(F.Shown(), (Ids{1, 2, 3, 4}));
  }

  // Regression: the entry order's tie-break split an entry's lines into
  // groups of their own.
  void entriesAreGroupsCaptionedWithAuthorAndTime() {
    TFixture F;
    F.Load();
    F.Grid.SetGroupIndex(F.View.EntryColumn(), 0);
    F.Descending.Execute();
    QCOMPARE(F.Grid.RootGroups().size(), size_t(3));
    const int First = F.Grid.RootGroups()[0];
    QCOMPARE(F.Grid.GroupText(First), QStringLiteral("'Bob' at 18/03/2026 10:00"));
    QCOMPARE(F.Grid.Groups()[size_t(First)].End - F.Grid.Groups()[size_t(First)].First, 2);
    for (int G : F.Grid.RootGroups())
      F.Grid.SetExpanded(G, true);
    F.GridView.show();
    QVERIFY(!zel::testing::GrabToPng(F.GridView, "TaskHistoryPanel").isEmpty());
  }

  // Regression: the date column cut the time off ("28 Dec 2026 06:1...").
  void theDateColumnShowsDateAndTimeWhole_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
  }
  void theDateColumnShowsDateAndTimeWhole() {
    QFETCH(QLocale, locale);
    TFixture F(locale);
    // A larger font than the columns were set up for, as on a desktop with
    // big fonts.
    QFont Big = F.GridView.font();
    Big.setPointSize(16);
    F.GridView.setFont(Big);
    F.View.SetHistoryGridView(&F.GridView);
    const QDate Late(2026, 12, 28);
    F.Load({{1, 10, {Late, QTime(18, 58)}, 2, "Bob", "name", "Name: A -> B"},
            {2, 11, {Late.addMonths(-3), QTime(23, 48)}, 1, "Ann", "name", "Name: B -> C"}});
    const int Column = F.Model.FindColumn("DATE_MODIFIED");
    const int Given = F.Model.Column(Column).Width;
    // What the longest of these cells needs.
    F.GridView.BestFit(Column);
    QVERIFY2(Given >= F.Model.Column(Column).Width,
             qPrintable(QString("%1 < %2").arg(Given).arg(F.Model.Column(Column).Width)));
  }

  // Regression: an author unchecked before a reload hid that author's rows
  // after it while the menu showed every author checked again.
  void aReloadShowsEveryRowAgain() {
    TFixture F;
    F.Load();
    F.View.FilterHelper().ToggleAuthor(2);
    QCOMPARE(F.Shown(), (Ids{3, 4}));
    F.Clear.Update();
    QVERIFY(F.Clear.Enabled);
    F.View.RecordChanged(ekTaskEdited, int32_t(42), {});
    TCommandAction Refresh;
    F.View.ActionRefreshExecute(Refresh);
    QVERIFY(F.View.FilterHelper().IsAuthorChecked(2));
    QCOMPARE(F.Shown().size(), size_t(4));
    F.Clear.Update();
    QVERIFY(!F.Clear.Enabled);
  }

  void aCustomFieldEventRebuildsTheFieldChoice() {
    TFixture F;
    F.Load();
    F.View.FilterHelper().ToggleField("name");
    QVERIFY(!F.View.FilterHelper().IsFieldChecked("name"));
    {
      TOVEventBracket B(F.Bus);
      F.Bus.PostEvent(ekCustomFieldInserted, int32_t(7));
    }
    QVERIFY(F.View.FilterHelper().IsFieldChecked("name"));
    QCOMPARE(F.Shown().size(), size_t(4));
  }

  void theSortOrderIsKeptInTheSettings_data() {
    QTest::addColumn<int>("Flips");
    QTest::addColumn<int>("Stored");
    QTest::newRow("ascending") << 1 << 1;
    QTest::newRow("descending") << 2 << 2;
  }
  void theSortOrderIsKeptInTheSettings() {
    QFETCH(int, Flips);
    QFETCH(int, Stored);
    zel::testing::TTempDir Dir;
    const std::string File = Dir.File("ovdesk.ini");
    {
      TFixture F;
      F.Load();
      for (int I = 0; I < Flips; ++I)
        F.Descending.Execute();
      F.View.SaveSettings(File);
    }
    QCOMPARE(TSettings(File).ReadInteger("History", "sorting", -1), (long long)Stored);
    TFixture G;
    G.View.LoadSettings(File);
    QCOMPARE(int(G.EntryOrder()), Stored);
    // Missing: ascending.
    TFixture H;
    H.View.LoadSettings(Dir.File("none.ini"));
    QCOMPARE(H.EntryOrder(), widgets::soAscending);
  }
};

QTEST_MAIN(TaskHistoryCtrlQtTest)
#include "TaskHistoryCtrlQtTest.moc"
