// The change-log filter over a grid: periods, the flip of the sort order,
// the group caption; field, author and period choices as the grid's record
// filter, the menus' rules, a reload that shows every row again; a picture.
#include "client/filters/CustomField.h"
#include "client/tasks/TaskHistoryFilterHelper.h"
#include "protocol/qt/QtDateTime.h"
#include "testing/qt/GrabWidget.h"

#include <QComboBox>
#include <QMenu>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using namespace zel::widgets;

namespace {

const QDate Today(2026, 3, 18); // a Wednesday

struct TLogRow {
  int Id, Entry;
  QDateTime When;
  int Author;
  const char *AuthorName, *Field, *Text;
};

const TLogRow Rows[] = {
    {1, 10, {Today, QTime(10, 0)}, 2, "Bob", "name", "Name: Plan -> Plan B"},
    {2, 10, {Today, QTime(10, 0)}, 2, "Bob", "priority", "Priority: Normal -> High"},
    {3, 11, {Today.addDays(-1), QTime(9, 5)}, 1, "Ann", "name", "Name: Draft -> Plan"},
    {4, 12, {QDate(2026, 3, 9), QTime(16, 45)}, 1, "Ann", "CF7", "Budget: 10 -> 12"},
    {5, 13, {QDate(2026, 2, 20), QTime(8, 0)}, 3, "Cid", "comment", "Comment added"},
    {6, 14, {QDate(2025, 12, 31), QTime(23, 59)}, 2, "Bob", "id_status", "Status: Open -> Done"},
};

struct TFixture {
  protocol::TMemData Data;
  TDataSetTableModel Model;
  std::unique_ptr<TGridDataController> Grid;
  std::unique_ptr<TGridView> View;
  TCFManager Fields;
  TOVTaskHistoryFilterHelper Helper;

  TFixture() {
    Data.AddField("ID", protocol::ftInteger);
    Data.AddField("ID_TASK_LOG", protocol::ftInteger);
    Data.AddField("DATE_MODIFIED", protocol::ftDateTime);
    Data.AddField("ID_RESOURCE", protocol::ftInteger);
    Data.AddField("DISP_RESOURCE", protocol::ftString, 40);
    Data.AddField("FIELD_NAME", protocol::ftString, 40);
    Data.AddField("DESCRIPTION", protocol::ftString, 200);
    Data.Open();
    Load(Rows);
    Model.AddColumn("ID_TASK_LOG", "Entry");
    Model.AddColumn("DATE_MODIFIED", "Date Modified").Width = 140;
    Model.AddColumn("DISP_RESOURCE", "User").Width = 70;
    Model.AddColumn("DESCRIPTION", "Description").Width = 240;
    Model.SetKeyFieldName("ID");
    Model.SetDataSet(&Data);
    Grid = std::make_unique<TGridDataController>(&Model);
    View = std::make_unique<TGridView>(Grid.get());
    Fields.AddField(TCFFieldKind::cfkInteger, "7").SetTitle("Budget");
    Helper.SetCustomFields(&Fields);
    Helper.RebuildFields();
    Helper.Today = [] { return Today; };
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); // weeks from Monday
    Helper.SetGridView(View.get());
  }

  // A reload as the panel's refresh gives it: every row anew.
  template <size_t N> void Load(const TLogRow (&Source)[N]) {
    Data.DisableControls();
    Data.EmptyTable();
    for (const TLogRow &R : Source) {
      Data.Append();
      Data.FieldByName("ID").SetAsInteger(R.Id);
      Data.FieldByName("ID_TASK_LOG").SetAsInteger(R.Entry);
      Data.FieldByName("DATE_MODIFIED").SetAsDateTime(*protocol::QDateTimeToDateTime(R.When));
      Data.FieldByName("ID_RESOURCE").SetAsInteger(R.Author);
      Data.FieldByName("DISP_RESOURCE").SetAsString(R.AuthorName);
      Data.FieldByName("FIELD_NAME").SetAsString(R.Field);
      Data.FieldByName("DESCRIPTION").SetAsString(R.Text);
      Data.Post();
    }
    Data.EnableControls();
  }

  // The ids of the rows shown, ascending.
  std::vector<int> Shown() const {
    std::vector<int> Ids;
    for (int R : Grid->SortedRecords())
      Ids.push_back(int(Model.KeyOfRow(R)));
    std::sort(Ids.begin(), Ids.end());
    return Ids;
  }
};

using Ids = std::vector<int>;

// Opens a menu as a user would see it filled, without showing it.
QList<QAction *> Open(QMenu &Menu) {
  emit Menu.aboutToShow();
  return Menu.actions();
}

} // namespace

class TaskHistoryFilterHelperQtTest : public QObject {
  Q_OBJECT
private slots:
  void periods() {
    struct TCase {
      TTaskLogPeriod Period;
      QDate Date;
      bool In;
    };
    const QDate Monday(2026, 3, 16), Sunday(2026, 3, 22);
    const TCase Cases[] = {
        {dpAll, QDate(1999, 1, 1), true},
        {dpToday, Today, true},
        {dpToday, Today.addDays(-1), false},
        {dpYesterday, Today.addDays(-1), true},
        {dpYesterday, Today, false},
        {dpThisWeek, Monday, true},
        {dpThisWeek, Sunday, true},
        {dpThisWeek, Monday.addDays(-1), false},
        {dpLastWeek, Monday.addDays(-1), true},
        {dpLastWeek, Monday.addDays(-7), true},
        {dpLastWeek, Monday.addDays(-8), false},
        {dpLastWeek, Monday, false},
        {dpThisMonth, QDate(2026, 3, 1), true},
        {dpThisMonth, QDate(2026, 2, 28), false},
        {dpLastMonth, QDate(2026, 2, 1), true},
        {dpLastMonth, QDate(2025, 2, 10), false},
        {dpThisYear, QDate(2026, 1, 1), true},
        {dpThisYear, QDate(2025, 12, 31), false},
        {dpLastYear, QDate(2025, 12, 31), true},
        {dpLastYear, QDate(2024, 6, 1), false},
        {dpToday, QDate(), false},
    };
    for (const TCase &C : Cases)
      QVERIFY2(DateInPeriod(C.Period, C.Date, Today, Qt::Monday) == C.In,
               qPrintable(QString::number(C.Period) + QLatin1Char(' ') + C.Date.toString()));
    // Weeks from Sunday: the Sunday before is this week, not last week.
    QVERIFY(DateInPeriod(dpThisWeek, QDate(2026, 3, 15), Today, Qt::Sunday));
    QVERIFY(!DateInPeriod(dpThisWeek, Sunday, Today, Qt::Sunday));
    // January's last month is December of the year before.
    QVERIFY(DateInPeriod(dpLastMonth, QDate(2025, 12, 5), QDate(2026, 1, 10), Qt::Monday));
  }

  void flipRuleAndCaption() {
    QCOMPARE(FlipSortOrder(soAscending), soDescending);
    QCOMPARE(FlipSortOrder(soDescending), soAscending);
    QCOMPARE(FlipSortOrder(soNone), soAscending);
    const QLocale L(QLocale::English, QLocale::UnitedStates);
    const QDateTime When(QDate(2026, 3, 5), QTime(14, 30));
    QCOMPARE(TaskLogGroupCaption(QStringLiteral("Ann"), *protocol::QDateTimeToDateTime(When), L),
             QStringLiteral("'Ann' at ") + L.toString(When.date(), QLocale::ShortFormat) +
                 QLatin1Char(' ') + L.toString(When.time(), QLocale::ShortFormat));
  }

  // Lines of one entry stay in the order they were written, each way.
  void entryLinesSortByTheirId() {
    TFixture F;
    const TLogRow Reversed[] = {{7, 20, Rows[0].When, 2, "Bob", "name", "third"},
                                {3, 20, Rows[0].When, 2, "Bob", "priority", "first"},
                                {5, 20, Rows[0].When, 2, "Bob", "note", "second"},
                                {9, 21, Rows[0].When, 1, "Ann", "name", "later"}};
    F.Load(Reversed);
    F.Grid->SetCompareHook(TaskLogCompareHook(0));
    const auto Order = [&F] {
      std::vector<int> Out;
      for (int R : F.Grid->SortedRecords())
        Out.push_back(int(F.Model.KeyOfRow(R)));
      return Out;
    };
    F.Grid->SetSortOrder(0, soAscending);
    QCOMPARE(Order(), (Ids{3, 5, 7, 9}));
    F.Grid->SetSortOrder(0, FlipSortOrder(F.Grid->SortOrderOf(0)));
    QCOMPARE(Order(), (Ids{9, 7, 5, 3}));
    // Other columns sort as usual.
    F.Grid->SetSortOrder(3, soAscending);
    QCOMPARE(Order(), (Ids{3, 9, 5, 7}));
  }

  void choicesFilterTheGrid() {
    TFixture F;
    QCOMPARE(F.Helper.Fields().size(), size_t(18));
    QCOMPARE(F.Helper.Fields().back().first, std::string("CF7"));
    QCOMPARE(F.Helper.Fields().back().second, QStringLiteral("Budget"));
    QStringList Authors;
    for (const auto &A : F.Helper.Authors())
      Authors << A.Name;
    QCOMPARE(Authors, (QStringList{"Ann", "Bob", "Cid"}));
    // Everything checked and no period: no filter at all.
    QVERIFY(!F.Grid->HasRecordFilter());
    QVERIFY(!F.Helper.CanClear());
    QCOMPARE(F.Shown(), (Ids{1, 2, 3, 4, 5, 6}));

    struct TStep {
      const char *Name;
      std::function<void(TOVTaskHistoryFilterHelper &)> Act;
      Ids Expected;
    };
    const auto Field = [](const char *Key) {
      return [Key](TOVTaskHistoryFilterHelper &H) { H.ToggleField(Key); };
    };
    const auto Author = [](int Id) {
      return [Id](TOVTaskHistoryFilterHelper &H) { H.ToggleAuthor(Id); };
    };
    const auto Period = [](TTaskLogPeriod P) {
      return [P](TOVTaskHistoryFilterHelper &H) { H.SetPeriod(P); };
    };
    const TStep Steps[] = {
        {"without name changes", Field("name"), {2, 4, 5, 6}},
        {"nor custom field 7", Field("CF7"), {2, 5, 6}},
        {"and not by Bob", Author(2), {5}},
        {"name changes again", Field("name"), {3, 5}},
        {"not by Ann either", Author(1), {5}},
        {"the last author stays checked", Author(3), {5}},
        {"Bob back", Author(2), {1, 2, 5, 6}},
        {"an author of no row is no change", Author(99), {1, 2, 5, 6}},
        {"this year", Period(dpThisYear), {1, 2, 5}},
        {"last year", Period(dpLastYear), {6}},
        {"cleared", [](TOVTaskHistoryFilterHelper &H) { H.ClearFilter(); }, {1, 2, 3, 4, 5, 6}},
        {"today", Period(dpToday), {1, 2}},
        {"yesterday", Period(dpYesterday), {3}},
        {"this week", Period(dpThisWeek), {1, 2, 3}},
        {"last week", Period(dpLastWeek), {4}},
        {"this month", Period(dpThisMonth), {1, 2, 3, 4}},
        {"last month", Period(dpLastMonth), {5}},
        {"all", Period(dpAll), {1, 2, 3, 4, 5, 6}},
    };
    for (const TStep &S : Steps) {
      S.Act(F.Helper);
      QVERIFY2(F.Shown() == S.Expected, S.Name);
    }
    QVERIFY(!F.Grid->HasRecordFilter());
    QVERIFY(!F.Helper.CanClear());

    // Every field unchecked: the empty choice shows nothing.
    for (const auto &[Key, Caption] : F.Helper.Fields())
      F.Helper.ToggleField(Key);
    QCOMPARE(F.Shown(), Ids{});
    QVERIFY(F.Helper.CanClear());
    F.Helper.ClearFilter();
    QCOMPARE(F.Shown(), (Ids{1, 2, 3, 4, 5, 6}));
    QVERIFY(!F.Grid->HasRecordFilter());
  }

  void theComboAndTheMenus() {
    TFixture F;
    QComboBox Interval;
    QMenu FieldsMenu, AuthorsMenu;
    F.Helper.SetIntervalCombo(&Interval);
    F.Helper.SetFieldsMenu(&FieldsMenu);
    F.Helper.SetAuthorsMenu(&AuthorsMenu);
    QCOMPARE(Interval.count(), 9);
    QCOMPARE(Interval.itemText(0), QStringLiteral("All"));
    QCOMPARE(Interval.itemText(8), QStringLiteral("Last Year"));
    QVERIFY(!Interval.accessibleName().isEmpty());
    Interval.setCurrentIndex(dpYesterday);
    QCOMPARE(F.Shown(), Ids{3});
    F.Helper.ClearFilter();
    QCOMPARE(Interval.currentIndex(), 0);
    QCOMPARE(F.Shown().size(), size_t(6));

    QList<QAction *> Items = Open(FieldsMenu);
    QCOMPARE(Items.size(), 18);
    QCOMPARE(Items[1]->text(), QStringLiteral("Priority"));
    QCOMPARE(Items[17]->text(), QStringLiteral("Budget"));
    QVERIFY(std::all_of(Items.begin(), Items.end(), [](QAction *A) { return A->isChecked(); }));
    Items[1]->trigger();
    QCOMPARE(F.Shown(), (Ids{1, 3, 4, 5, 6}));
    Items = Open(FieldsMenu); // rebuilt
    QCOMPARE(Items.size(), 18);
    QVERIFY(!Items[1]->isChecked());
    QVERIFY(Items[0]->isChecked());

    QVERIFY(AuthorsMenu.isEnabled());
    Items = Open(AuthorsMenu);
    QCOMPARE(Items.size(), 3);
    QVERIFY(std::all_of(Items.begin(), Items.end(), [](QAction *A) { return A->isEnabled(); }));
    Items[0]->trigger(); // Ann
    Items = Open(AuthorsMenu);
    Items[1]->trigger(); // Bob
    Items = Open(AuthorsMenu);
    QVERIFY(!Items[0]->isChecked() && Items[0]->isEnabled());
    QVERIFY(Items[2]->isChecked());
    QVERIFY(!Items[2]->isEnabled()); // the last checked author
    QCOMPARE(F.Shown(), Ids{5});

    // A history of one author: nothing to choose.
    const TLogRow One[] = {Rows[2], Rows[3]};
    F.Load(One);
    QVERIFY(!AuthorsMenu.isEnabled());
    QVERIFY(!AuthorsMenu.menuAction()->isEnabled());
    // A menu let go of is not filled any more.
    QMenu Other;
    F.Helper.SetFieldsMenu(&Other);
    FieldsMenu.clear();
    QVERIFY(Open(FieldsMenu).isEmpty());
    QCOMPARE(Open(Other).size(), 18);
  }

  // A reload resets the author choice; the rows it hid must show again.
  void aReloadShowsTheRowsTheOldAuthorChoiceHid() {
    TFixture F;
    F.Helper.ToggleAuthor(1);
    F.Helper.ToggleField("comment");
    QCOMPARE(F.Shown(), (Ids{1, 2, 6}));
    F.Load(Rows);
    QVERIFY(F.Helper.IsAuthorChecked(1));
    QCOMPARE(F.Shown(), (Ids{1, 2, 3, 4, 6})); // the field choice survives
    F.Helper.ToggleField("comment");
    QCOMPARE(F.Shown(), (Ids{1, 2, 3, 4, 5, 6}));
    QVERIFY(!F.Grid->HasRecordFilter());
    // A changed row also rebuilds the authors.
    F.Helper.ToggleAuthor(3);
    QVERIFY(F.Data.Locate("ID", protocol::TFieldValue(int64_t(5))));
    F.Data.Edit();
    F.Data.FieldByName("DESCRIPTION").SetAsString("Comment edited");
    F.Data.Post();
    QVERIFY(F.Helper.IsAuthorChecked(3));
    QCOMPARE(F.Shown().size(), size_t(6));
  }

  // The grid must not keep a filter that asks a helper no longer there.
  void theFilterGoesWithTheHelper() {
    TFixture F;
    F.Helper.ToggleAuthor(2);
    QVERIFY(F.Grid->HasRecordFilter());
    F.Helper.SetGridView(nullptr);
    QVERIFY(!F.Grid->HasRecordFilter());
    QCOMPARE(F.Shown().size(), size_t(6));
    {
      TOVTaskHistoryFilterHelper Second;
      Second.SetGridView(F.View.get());
      Second.ToggleField("name");
      // It knows no custom fields: their rows go with any field choice.
      QCOMPARE(F.Shown(), (Ids{2, 5, 6}));
    }
    QVERIFY(!F.Grid->HasRecordFilter());
    QCOMPARE(F.Shown().size(), size_t(6));
  }

  void filteredHistoryPicture() {
    TFixture F;
    F.Grid->SetGroupIndex(0, 0);
    F.Grid->SetSortOrder(0, soDescending);
    F.Grid->SetAlwaysExpanded(true);
    F.Grid->SetGroupFooters(gfInvisible);
    F.View->SetColumnVisible(1, false);
    F.View->SetColumnVisible(2, false);
    F.Grid->SetGroupTextHook([&F](const TGridGroup &G, QString &Text) {
      const int R = F.Grid->GroupRecord(int(&G - F.Grid->Groups().data()));
      Text = TaskLogGroupCaption(F.Model.DisplayText(R, 2),
                                 std::get<double>(F.Data.FieldByName("DATE_MODIFIED").ValueAt(R)));
    });
    F.View->SetGroupByBoxVisible(false);
    F.View->SetColumnWidth(3, 280);
    F.View->resize(420, 240);
    F.Helper.ToggleField("priority");
    F.Helper.ToggleAuthor(3);
    QCOMPARE(F.Shown(), (Ids{1, 3, 4, 6}));
    QVERIFY(!zel::testing::GrabToPng(*F.View, QStringLiteral("TaskHistoryFiltered")).isEmpty());
  }
};

QTEST_MAIN(TaskHistoryFilterHelperQtTest)
#include "TaskHistoryFilterHelperQtTest.moc"
