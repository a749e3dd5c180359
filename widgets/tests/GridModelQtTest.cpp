// The dataset model and the grid's data controller over a small dataset,
// both watched by QAbstractItemModelTester while the dataset changes.
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <cmath>
#include <numeric>

#include "widgets/GridValues.h"

using namespace zel::widgets;
using namespace zel::protocol;

namespace {

enum { cId, cName, cDay, cAmount, cStatus };

struct TRowData {
  int Id;
  const char *Name;
  double Day; // < 0: null
  double Amount;
  int Status;
};

// Day 45000 is 2023-03-15; fractions are hours of that day.
const TRowData BaseRows[] = {
    {1, "delta", 45000.25, 10, 1}, {2, "alpha", 45001.5, 20, 2},   {3, "echo", -1, 30, 1},
    {4, "bravo", 45000.75, 40, 2}, {5, "charlie", 45002.1, 50, 1}, {6, "alpha", 45001.9, 60, 1},
};

void SetRow(TMemData &D, const TRowData &R) {
  D.FieldByName("id").SetAsInteger(R.Id);
  D.FieldByName("name").SetAsString(R.Name);
  if (R.Day < 0)
    D.FieldByName("day").Clear();
  else
    D.FieldByName("day").SetAsDateTime(R.Day);
  D.FieldByName("amount").SetAsFloat(R.Amount);
  D.FieldByName("status").SetAsInteger(R.Status);
}

struct TFixture {
  TMemData Data;
  TDataSetTableModel Model;
  std::unique_ptr<TGridDataController> Grid;
  std::unique_ptr<QAbstractItemModelTester> ModelTester, GridTester;

  TFixture() {
    Data.AddField("id", ftInteger);
    Data.AddField("name", ftString, 40);
    Data.AddField("day", ftDateTime);
    Data.AddField("amount", ftFloat);
    Data.AddField("status", ftInteger);
    Data.Open();
    for (const TRowData &R : BaseRows) {
      Data.Append();
      SetRow(Data, R);
      Data.Post();
    }
    Model.AddColumn("id", "Id");
    Model.AddColumn("name", "Name");
    Model.AddColumn("day", "Day");
    Model.AddColumn("amount", "Amount");
    Model.AddColumn("status", "Status");
    Model.SetKeyFieldName("id");
    Model.SetDataSet(&Data);
    Grid = std::make_unique<TGridDataController>(&Model);
    ModelTester = std::make_unique<QAbstractItemModelTester>(
        &Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    GridTester = std::make_unique<QAbstractItemModelTester>(
        Grid.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  }

  // Date columns group and sort by whole days, as a client's hook does.
  void GroupByDay() {
    Grid->SetCompareHook([](const TCompareArgs &A) -> std::optional<int> {
      if (A.Column != cDay)
        return std::nullopt;
      const TFieldValue X = A.Value1(), Y = A.Value2();
      if (VarIsNull(X) || VarIsNull(Y))
        return VarIsNull(X) == VarIsNull(Y) ? 0 : (VarIsNull(X) ? -1 : 1);
      const double DX = std::floor(std::get<double>(X)), DY = std::floor(std::get<double>(Y));
      return DX < DY ? -1 : (DX > DY ? 1 : 0);
    });
    Grid->SetGroupIndex(cDay, 0);
  }

  int Id(int Record) const { return int(Model.KeyOfRow(Record)); }
  std::vector<int> OrderIds() const {
    std::vector<int> Out;
    for (int R : Grid->SortedRecords())
      Out.push_back(Id(R));
    return Out;
  }
  int GroupOf(const QString &Text) const {
    for (int G = 0; G < int(Grid->Groups().size()); ++G)
      if (Grid->GroupText(G) == Text)
        return G;
    return -1;
  }
  bool Locate(int Id) { return Data.Locate("id", TFieldValue(int64_t(Id))); }
};

// Groups and order as a controller built afresh over the same data sees them.
void CheckSameAsFresh(TFixture &F) {
  TGridDataController Fresh(&F.Model);
  for (int G : F.Grid->GroupColumns())
    Fresh.SetGroupIndex(G, 99);
  for (const auto &K : F.Grid->SortKeys())
    Fresh.SetSortOrder(K.Column, K.Order, true);
  QCOMPARE(F.Grid->SortedRecords(), Fresh.SortedRecords());
  Fresh.FooterSummaries() = F.Grid->FooterSummaries();
  Fresh.SummariesChanged();
  for (int I = 0; I < int(Fresh.FooterSummaries().size()); ++I)
    QCOMPARE(CompareValues(F.Grid->FooterSummary(I), Fresh.FooterSummary(I)), 0);
  QCOMPARE(F.Grid->Groups().size(), Fresh.Groups().size());
  for (size_t G = 0; G < Fresh.Groups().size(); ++G) {
    QCOMPARE(F.Grid->Groups()[G].First, Fresh.Groups()[G].First);
    QCOMPARE(F.Grid->Groups()[G].End, Fresh.Groups()[G].End);
    QCOMPARE(F.Grid->GroupText(int(G)), Fresh.GroupText(int(G)));
    Fresh.SetExpanded(int(G), F.Grid->IsExpanded(int(G)));
  }
  // And the same rows shown.
  Fresh.SetGroupFooters(F.Grid->GroupFooters());
  QCOMPARE(F.Grid->Rows().size(), Fresh.Rows().size());
  for (size_t R = 0; R < Fresh.Rows().size(); ++R) {
    QCOMPARE(int(F.Grid->Rows()[R].Kind), int(Fresh.Rows()[R].Kind));
    QCOMPARE(F.Grid->Rows()[R].Index, Fresh.Rows()[R].Index);
  }
}

} // namespace

class GridModelQtTest : public QObject {
  Q_OBJECT
private slots:
  void ModelFollowsDataSet();
  void DayGroupsWithNullGroupFirst();
  void SecondSortKeyKeepsItsSequence();
  void Summaries_data();
  void Summaries();
  void GroupFooterModes_data();
  void GroupFooterModes();
  void HeaderFilter();
  void RecordFilter();
  void SortMatchesPlainComparison_data();
  void SortMatchesPlainComparison();
  void ChangesKeepState_data();
  void ChangesKeepState();
};

void GridModelQtTest::ModelFollowsDataSet() {
  TFixture F;
  QCOMPARE(F.Model.rowCount(), 6);
  QCOMPARE(F.Model.data(F.Model.index(1, cName)).toString(), QString("alpha"));
  QCOMPARE(F.Model.RowOfKey(4), 3);
  // An insert in the middle, an edit and a delete are row signals; the key
  // index follows all three.
  QSignalSpy Inserted(&F.Model, &QAbstractItemModel::rowsInserted);
  QSignalSpy Reset(&F.Model, &QAbstractItemModel::modelReset);
  F.Data.SetRecNo(2);
  F.Data.Insert();
  SetRow(F.Data, {7, "golf", 45003, 70, 2});
  F.Data.Post();
  QCOMPARE(Inserted.count(), 1);
  QCOMPARE(F.Model.RowOfKey(7), 1);
  QCOMPARE(F.Model.RowOfKey(4), 4);
  F.Locate(4);
  F.Data.Delete();
  QCOMPARE(F.Model.RowOfKey(4), -1);
  QCOMPARE(F.Model.RowOfKey(5), 4);
  // A bracket of many changes gives one reset.
  F.Data.DisableControls();
  for (int I = 0; I < 3; ++I) {
    F.Data.Append();
    SetRow(F.Data, {10 + I, "x", 45000, 1, 1});
    F.Data.Post();
  }
  F.Data.EnableControls();
  QCOMPARE(Reset.count(), 1);
  QCOMPARE(F.Model.rowCount(), 9);
  // Edits go to the commit hook, never into the dataset.
  QVariant Committed;
  F.Model.SetCommitHook([&](int Row, int Column, const QVariant &V) {
    Committed = QString("%1/%2/%3").arg(Row).arg(Column).arg(V.toString());
    return true;
  });
  QVERIFY(F.Model.setData(F.Model.index(0, cName), QString("zulu")));
  QCOMPARE(Committed.toString(), QString("0/1/zulu"));
  QCOMPARE(F.Model.DisplayText(0, cName), QString("delta"));
}

void GridModelQtTest::DayGroupsWithNullGroupFirst() {
  TFixture F;
  F.Model.Column(cDay).OnGetDisplayText = [&](int Row, bool GroupRow, QString &Text) {
    const QVariant V = F.Model.data(F.Model.index(Row, cDay), grValueRole);
    if (GroupRow && !V.isNull())
      Text = V.toDateTime().date().toString("yyyy-MM-dd");
  };
  F.GroupByDay();
  F.Grid->SetSortOrder(cName, soAscending);
  const auto &Roots = F.Grid->RootGroups();
  QCOMPARE(Roots.size(), size_t(4));
  // The null group first, then one group per day.
  QCOMPARE(F.Grid->GroupText(Roots[0]), QString("Day: "));
  QCOMPARE(F.Grid->GroupText(Roots[1]), QString("Day: 2023-03-15"));
  QCOMPARE(F.Grid->GroupText(Roots[2]), QString("Day: 2023-03-16"));
  QCOMPARE(F.Grid->GroupText(Roots[3]), QString("Day: 2023-03-17"));
  // Two rows of one day at different hours share a group, sorted by name.
  const TGridGroup &G = F.Grid->Groups()[size_t(Roots[1])];
  QCOMPARE(G.End - G.First, 2);
  QCOMPARE(F.OrderIds(), (std::vector<int>{3, 4, 1, 2, 6, 5}));
  // Collapsed groups show their rows only.
  QCOMPARE(F.Grid->rowCount(), 4);
  F.Grid->SetExpanded(Roots[1], true);
  QCOMPARE(F.Grid->rowCount(), 4 + 2 + 1); // and the group footer
  QCOMPARE(F.Grid->data(F.Grid->index(0, 0)).toString(), QString("Day: "));
  // Always expanded shows every record whatever was collapsed.
  F.Grid->SetAlwaysExpanded(true);
  QCOMPARE(F.Grid->rowCount(), 4 + 6 + 4);
  F.Grid->SetExpanded(Roots[1], false);
  QVERIFY(F.Grid->IsExpanded(Roots[1]));
}

void GridModelQtTest::SecondSortKeyKeepsItsSequence() {
  TFixture F;
  F.Grid->SetSortOrder(cStatus, soAscending);
  F.Grid->SetSortOrder(cName, soDescending, true);
  QCOMPARE(F.OrderIds(), (std::vector<int>{3, 1, 5, 6, 4, 2}));
  // Turning the first key round keeps the second in second place.
  F.Grid->SetSortOrder(cStatus, soDescending, true);
  QCOMPARE(F.Grid->SortIndexOf(cStatus), 0);
  QCOMPARE(F.Grid->SortIndexOf(cName), 1);
  QCOMPARE(F.OrderIds(), (std::vector<int>{4, 2, 3, 1, 5, 6}));
  // Equal keys keep the dataset's order (alpha 2 before alpha 6).
  F.Grid->SetSortOrder(cName, soAscending);
  QCOMPARE(F.Grid->SortKeys().size(), size_t(1));
  QCOMPARE(F.OrderIds(), (std::vector<int>{2, 6, 4, 5, 1, 3}));
  F.Grid->SetSortOrder(cName, soDescending);
  QCOMPARE(F.OrderIds(), (std::vector<int>{3, 1, 5, 4, 2, 6}));
}

void GridModelQtTest::Summaries_data() {
  QTest::addColumn<int>("Kind");
  QTest::addColumn<int>("Column");
  QTest::addColumn<QString>("Format");
  QTest::addColumn<QString>("Status1"); // group of status 1: amounts 10, 30, 50, 60
  QTest::addColumn<QString>("Status2"); // 20, 40
  QTest::addColumn<QString>("Footer");  // all
  QTest::newRow("sum") << int(skSum) << int(cAmount) << ""
                       << "150"
                       << "60"
                       << "210";
  QTest::newRow("min") << int(skMin) << int(cAmount) << ""
                       << "10"
                       << "20"
                       << "10";
  QTest::newRow("max") << int(skMax) << int(cAmount) << ""
                       << "60"
                       << "40"
                       << "60";
  QTest::newRow("count") << int(skCount) << int(cAmount) << ""
                         << "4"
                         << "2"
                         << "6";
  QTest::newRow("average") << int(skAverage) << int(cAmount) << "0.00"
                           << "37.50"
                           << "30.00"
                           << "35.00";
  QTest::newRow("format") << int(skSum) << int(cAmount) << "#0 %"
                          << "150 %"
                          << "60 %"
                          << "210 %";
  QTest::newRow("none") << int(skNone) << int(cAmount) << ""
                        << ""
                        << ""
                        << "";
  // Nulls are not counted; the minimum of a text column is text.
  QTest::newRow("count of nulls") << int(skCount) << int(cDay) << ""
                                  << "3"
                                  << "2"
                                  << "5";
  QTest::newRow("min of text") << int(skMin) << int(cName) << ""
                               << "alpha"
                               << "alpha"
                               << "alpha";
}

void GridModelQtTest::Summaries() {
  QFETCH(int, Kind);
  QFETCH(int, Column);
  QFETCH(QString, Format);
  QFETCH(QString, Status1);
  QFETCH(QString, Status2);
  QFETCH(QString, Footer);
  TFixture F;
  F.Grid->SetGroupIndex(cStatus, 0);
  F.Grid->FullExpand();
  const TSummaryKind K = TSummaryKind(Kind);
  F.Grid->DefaultSummaries() = {{Column, K, Format, spGroup, {}},
                                {Column, K, Format, spFooter, {}}};
  F.Grid->FooterSummaries() = {{Column, K, Format, spGroup, {}}};
  // Setting a hook again replaces it: it never runs twice.
  int AfterSummary = 0;
  F.Grid->SetAfterSummaryHook([&](TGridDataController &) { ++AfterSummary; });
  F.Grid->SetAfterSummaryHook([&](TGridDataController &) { ++AfterSummary; });
  F.Grid->SummariesChanged();
  QCOMPARE(AfterSummary, 1);
  const std::vector<int> &Roots = F.Grid->RootGroups();
  QCOMPARE(Roots.size(), size_t(2));
  const QString Expected[] = {Status1, Status2};
  for (size_t G = 0; G < 2; ++G) {
    // In the group row ...
    const QString RowText = F.Grid->GroupRowSummaryText(Roots[G]);
    QCOMPARE(RowText, Expected[G].isEmpty() ? QString() : "(" + Expected[G] + ")");
    // ... and in the group footer, under its column.
    const int FooterRow = [&] {
      for (int R = 0; R < F.Grid->rowCount(); ++R)
        if (F.Grid->Rows()[size_t(R)].Kind == TGridRowKind::rkGroupFooter &&
            F.Grid->Rows()[size_t(R)].Index == Roots[G])
          return R;
      return -1;
    }();
    QVERIFY(FooterRow >= 0);
    QCOMPARE(F.Grid->data(F.Grid->index(FooterRow, Column)).toString(), Expected[G]);
    QCOMPARE(F.Grid->data(F.Grid->index(FooterRow, Column == cId ? 1 : 0)).toString(), QString());
  }
  QCOMPARE(F.Grid->SummaryText(F.Grid->FooterSummaries()[0], F.Grid->FooterSummary(0)), Footer);
  // The hook's text wins.
  F.Grid->FooterSummaries()[0].OnGetText = [](const TSummaryItem &, const TFieldValue &,
                                              QString &Text) { Text = "AVG: " + Text; };
  QCOMPARE(F.Grid->SummaryText(F.Grid->FooterSummaries()[0], F.Grid->FooterSummary(0)),
           "AVG: " + Footer);
}

void GridModelQtTest::GroupFooterModes_data() {
  QTest::addColumn<int>("Mode");
  QTest::addColumn<bool>("Expand");
  QTest::addColumn<int>("Footers");
  QTest::newRow("hidden, expanded") << int(gfInvisible) << true << 0;
  QTest::newRow("when expanded, expanded") << int(gfVisibleWhenExpanded) << true << 2;
  QTest::newRow("when expanded, collapsed") << int(gfVisibleWhenExpanded) << false << 0;
  QTest::newRow("always, collapsed") << int(gfAlwaysVisible) << false << 2;
  QTest::newRow("always, expanded") << int(gfAlwaysVisible) << true << 2;
}

void GridModelQtTest::GroupFooterModes() {
  QFETCH(int, Mode);
  QFETCH(bool, Expand);
  QFETCH(int, Footers);
  TFixture F;
  F.Grid->SetGroupIndex(cStatus, 0);
  F.Grid->DefaultSummaries() = {{cAmount, skSum, "", spFooter, {}}};
  F.Grid->SummariesChanged();
  F.Grid->SetGroupFooters(TGroupFootersMode(Mode));
  if (Expand)
    F.Grid->FullExpand();
  int Seen = 0;
  QStringList Texts;
  for (int R = 0; R < F.Grid->rowCount(); ++R)
    if (F.Grid->data(F.Grid->index(R, 0), TGridDataController::RowKindRole).toInt() ==
        int(TGridRowKind::rkGroupFooter)) {
      ++Seen;
      Texts << F.Grid->data(F.Grid->index(R, cAmount)).toString();
    }
  QCOMPARE(Seen, Footers);
  if (Footers)
    QCOMPARE(Texts, QStringList({"150", "60"}));
  QCOMPARE(F.Grid->rowCount(), 2 + Seen + (Expand ? 6 : 0));
}

void GridModelQtTest::HeaderFilter() {
  TFixture F;
  const std::vector<TFilterValue> Values = F.Grid->FilterValues(cName);
  QStringList Texts;
  for (const TFilterValue &V : Values)
    Texts << V.Text;
  QCOMPARE(Texts, QStringList({"(All)", "alpha", "bravo", "charlie", "delta", "echo"}));
  QVERIFY(VarIsNull(Values[0].Value));
  // An unhandled pick keeps only that value's rows ...
  F.Grid->PickFilterValue(cName, Values[1]);
  QCOMPARE(F.OrderIds(), (std::vector<int>{2, 6}));
  QVERIFY(F.Grid->IsFiltered(cName));
  // ... and "(All)" brings back every row.
  F.Grid->PickFilterValue(cName, Values[0]);
  QCOMPARE(F.OrderIds().size(), size_t(6));
  // A pick of a day keeps every hour of it through the compare hook.
  F.GroupByDay();
  F.Grid->PickFilterValue(cDay, {TFieldValue(45000.0), "15.03."});
  QCOMPARE(F.OrderIds(), (std::vector<int>{1, 4}));
  F.Grid->ClearFilters();
  // A handled pick is the owner's: the rows stay.
  int Heard = 0;
  F.Grid->SetUserFilteringHook([&](int Column, const TFilterValue &V, bool &Handled) {
    ++Heard;
    Handled = Column == cName && V.Text == "alpha";
  });
  F.Grid->PickFilterValue(cName, Values[1]);
  QCOMPARE(Heard, 1);
  QCOMPARE(F.OrderIds().size(), size_t(6));
  // The owner's values hook fills the list after "(All)".
  F.Grid->SetFilterValuesHook([](int, std::vector<TFilterValue> &List) {
    List.push_back({TFieldValue(int64_t(7)), "This Week"});
  });
  const auto Own = F.Grid->FilterValues(cDay);
  QCOMPARE(Own.size(), size_t(2));
  QCOMPARE(Own[0].Text, QString("(All)"));
  QCOMPARE(Own[1].Text, QString("This Week"));
}

// The owner's predicate: combined with header picks, followed by a changed
// row entering and leaving it, kept by ClearFilters.
void GridModelQtTest::RecordFilter() {
  TFixture F;
  F.Grid->SetSortOrder(cId, soAscending);
  F.Grid->SetGroupIndex(cStatus, 0);
  const TMemData &D = F.Data;
  F.Grid->SetRecordFilter(
      [&D](int Record) { return D.FieldByName("status").ValueAt(Record) == TFieldValue(1LL); });
  QVERIFY(F.Grid->HasRecordFilter());
  QCOMPARE(F.OrderIds(), (std::vector<int>{1, 3, 5, 6}));
  QCOMPARE(F.Grid->Groups().size(), size_t(1));
  F.Grid->PickFilterValue(cName, {TFieldValue(std::string("alpha")), "alpha"});
  QCOMPARE(F.OrderIds(), (std::vector<int>{6}));
  F.Grid->ClearFilters();
  QCOMPARE(F.OrderIds(), (std::vector<int>{1, 3, 5, 6}));
  // A row that starts to pass is shown, one that stops is hidden.
  QVERIFY(F.Locate(2));
  F.Data.Edit();
  F.Data.FieldByName("status").SetAsInteger(1);
  F.Data.Post();
  QCOMPARE(F.OrderIds(), (std::vector<int>{1, 2, 3, 5, 6}));
  QVERIFY(F.Locate(5));
  F.Data.Edit();
  F.Data.FieldByName("status").SetAsInteger(2);
  F.Data.Post();
  QCOMPARE(F.OrderIds(), (std::vector<int>{1, 2, 3, 6}));
  QCOMPARE(F.Grid->RowOfRecord(4), -1);
  F.Grid->SetRecordFilter(nullptr);
  QVERIFY(!F.Grid->HasRecordFilter());
  QCOMPARE(F.OrderIds().size(), size_t(6));
  QCOMPARE(F.Grid->Groups().size(), size_t(2));
}

void GridModelQtTest::SortMatchesPlainComparison_data() {
  QTest::addColumn<int>("First");
  QTest::addColumn<int>("FirstOrder");
  QTest::addColumn<int>("Second");
  QTest::addColumn<int>("SecondOrder");
  QTest::newRow("text, long shared prefixes") << int(cName) << int(soAscending) << -1 << 0;
  QTest::newRow("text descending") << int(cName) << int(soDescending) << -1 << 0;
  QTest::newRow("numbers with nulls, zeros and negatives")
      << int(cAmount) << int(soAscending) << int(cId) << int(soDescending);
  QTest::newRow("numbers descending, then text")
      << int(cAmount) << int(soDescending) << int(cName) << int(soAscending);
  QTest::newRow("integers, then dates")
      << int(cStatus) << int(soAscending) << int(cDay) << int(soDescending);
}

// The sort compares codes of the values first; its order must be the
// plain comparison's, ties kept in dataset order.
void GridModelQtTest::SortMatchesPlainComparison() {
  QFETCH(int, First);
  QFETCH(int, FirstOrder);
  QFETCH(int, Second);
  QFETCH(int, SecondOrder);
  TFixture F;
  const char *Names[] = {"a rather long shared prefix: one",
                         "a rather long shared prefix: two",
                         "a rather long shared prefix",
                         "a rather long shared prefix: one",
                         "",
                         "short",
                         "a rather long shared prefix: onf"};
  const double Amounts[] = {0.0, -0.0, -1e300, 1e300, -2.5, 2.5, -1};
  const int Statuses[] = {INT32_MIN, INT32_MAX, 0, -1, 1, 0, INT32_MIN};
  F.Data.DisableControls();
  for (int I = 0; I < 40; ++I) {
    F.Data.Append();
    SetRow(F.Data, {100 + I, Names[I % 7], I % 5 == 0 ? -1.0 : 45000.0 + I % 3, Amounts[I % 7],
                    Statuses[(I / 2) % 7]});
    if (I % 6 == 0)
      F.Data.FieldByName("amount").Clear();
    if (I % 9 == 0)
      F.Data.FieldByName("name").Clear();
    F.Data.Post();
  }
  F.Data.EnableControls();
  F.Grid->SetSortOrder(First, TSortOrder(FirstOrder));
  if (Second >= 0)
    F.Grid->SetSortOrder(Second, TSortOrder(SecondOrder), true);
  std::vector<int> Expected(size_t(F.Data.RecordCount()));
  std::iota(Expected.begin(), Expected.end(), 0);
  std::stable_sort(Expected.begin(), Expected.end(), [&](int A, int B) {
    int C = CompareValues(F.Model.Value(A, First), F.Model.Value(B, First));
    if (C != 0)
      return FirstOrder == soDescending ? C > 0 : C < 0;
    if (Second < 0)
      return false;
    C = CompareValues(F.Model.Value(A, Second), F.Model.Value(B, Second));
    return C != 0 && (SecondOrder == soDescending ? C > 0 : C < 0);
  });
  QCOMPARE(F.Grid->SortedRecords(), Expected);
}

void GridModelQtTest::ChangesKeepState_data() {
  QTest::addColumn<QString>("Change");
  for (const char *C :
       {"insert", "delete", "edit in place", "edit moves", "edit to other group",
        "edit to new group", "edit empties group", "reset", "bracket", "edit raises the minimum",
        "edit lowers the maximum", "edit to null", "edit to the next group's start"})
    QTest::newRow(C) << QString(C);
}

void GridModelQtTest::ChangesKeepState() {
  QFETCH(QString, Change);
  TFixture F;
  F.Grid->SetGroupIndex(cStatus, 0);
  F.Grid->SetSortOrder(cName, soAscending);
  F.Grid->SetExpanded(F.GroupOf("Status: 1"), true);
  F.Grid->SetFocusedRecord(F.Model.RowOfKey(5));
  F.Grid->SetSelected(F.Model.RowOfKey(5), true);
  F.Grid->SetSelected(F.Model.RowOfKey(1), true);
  // The footer follows single changes without a recount: each kind.
  F.Grid->FooterSummaries() = {
      {cAmount, skSum, "", spGroup, {}},     {cAmount, skMin, "", spGroup, {}},
      {cAmount, skMax, "", spGroup, {}},     {cDay, skCount, "", spGroup, {}},
      {cAmount, skAverage, "", spGroup, {}}, {cName, skMax, "", spGroup, {}}};
  F.Grid->SummariesChanged();
  double Total = 210;
  auto Edit = [&](int Id, const TRowData &R) {
    QVERIFY(F.Locate(Id));
    F.Data.Edit();
    SetRow(F.Data, R);
    F.Data.Post();
  };
  if (Change == "insert") {
    F.Data.SetRecNo(1);
    F.Data.Insert();
    SetRow(F.Data, {7, "foxtrot", 45000, 5, 1});
    F.Data.Post();
    Total += 5;
  } else if (Change == "delete") {
    QVERIFY(F.Locate(3));
    F.Data.Delete();
    Total -= 30;
  } else if (Change == "edit in place") {
    Edit(6, {6, "alpha", 45001.9, 61, 1});
    Total += 1;
  } else if (Change == "edit moves") {
    Edit(6, {6, "zulu", 45001.9, 60, 1});
  } else if (Change == "edit to other group") {
    Edit(3, {3, "echo", -1, 30, 2});
  } else if (Change == "edit to new group") {
    Edit(3, {3, "echo", -1, 30, 9});
  } else if (Change == "edit empties group") {
    Edit(2, {2, "alpha", 45001.5, 20, 1});
    Edit(4, {4, "bravo", 45000.75, 40, 1});
  } else if (Change == "edit to the next group's start") {
    // The last of status 1 becomes the first of status 2: same place in
    // the order, another group.
    F.Grid->SetExpanded(F.GroupOf("Status: 2"), true);
    Edit(3, {3, "aaa", -1, 30, 2});
    CheckSameAsFresh(F);
    F.Grid->SetExpanded(F.GroupOf("Status: 2"), false);
  } else if (Change == "edit raises the minimum") {
    Edit(1, {1, "delta", 45000.25, 65, 1}); // 10 was the smallest amount
    Total += 55;
  } else if (Change == "edit lowers the maximum") {
    Edit(6, {6, "alpha", 45001.9, 5, 1}); // 60 was the largest
    Total -= 55;
  } else if (Change == "edit to null") {
    Edit(5, {5, "charlie", -1, 50, 1}); // one day fewer to count
  } else if (Change == "reset") {
    // A reload: the same records again, in another order.
    F.Data.DisableControls();
    F.Data.EmptyTable();
    for (int I = 5; I >= 0; --I) {
      F.Data.Append();
      SetRow(F.Data, BaseRows[I]);
      F.Data.Post();
    }
    F.Data.EnableControls();
  } else if (Change == "bracket") {
    F.Grid->BeginUpdate();
    Edit(1, {1, "delta", 45000.25, 10, 2});
    Edit(1, {1, "delta", 45000.25, 10, 1});
    F.Grid->EndUpdate();
  }
  CheckSameAsFresh(F);
  QCOMPARE(F.Grid->FocusedKey(), int64_t(5));
  QCOMPARE(F.Id(F.Grid->FocusedRecord()), 5);
  std::vector<int> Selected;
  for (int R : F.Grid->SelectedRecords())
    Selected.push_back(F.Id(R));
  std::sort(Selected.begin(), Selected.end());
  QCOMPARE(Selected, (std::vector<int>{1, 5}));
  const int Open = F.GroupOf("Status: 1");
  QVERIFY(Open >= 0);
  QVERIFY(F.Grid->IsExpanded(Open));
  for (int G = 0; G < int(F.Grid->Groups().size()); ++G)
    if (G != Open)
      QVERIFY(!F.Grid->IsExpanded(G));
  QVERIFY(F.Grid->FocusedRow() >= 0);
  QCOMPARE(F.Grid->data(F.Grid->index(F.Grid->FocusedRow(), cId)).toString(), QString("5"));
  QCOMPARE(std::get<double>(F.Grid->FooterSummary(0)), Total);
}

QTEST_MAIN(GridModelQtTest)
#include "GridModelQtTest.moc"
