// A grid's arrangement stored from one view and laid onto a fresh one, and
// the rules of laying a stored arrangement onto a view.
#include "widgets/GridViewState.h"

#include <QtTest>

using namespace zel::widgets;
using namespace zel::protocol;

namespace {

enum { cId, cName, cDay, cAmount, cStatus, cLocked };

struct TFixture {
  TMemData Data;
  TDataSetTableModel Model;
  std::unique_ptr<TGridDataController> Grid;
  std::unique_ptr<TGridView> View;

  TFixture() {
    Data.AddField("id", ftInteger);
    Data.AddField("name", ftString, 40);
    Data.AddField("day", ftDateTime);
    Data.AddField("amount", ftFloat);
    Data.AddField("status", ftInteger);
    Data.AddField("locked", ftInteger);
    Data.Open();
    for (int I = 0; I < 8; ++I) {
      Data.Append();
      Data.FieldByName("id").SetAsInteger(I + 1);
      Data.FieldByName("name").SetAsString(std::string(1, char('a' + I % 3)));
      Data.FieldByName("day").SetAsDateTime(45000 + I);
      Data.FieldByName("amount").SetAsFloat(I * 1.5);
      Data.FieldByName("status").SetAsInteger(I % 2);
      Data.FieldByName("locked").SetAsInteger(I % 4);
      Data.Post();
    }
    const char *Fields[] = {"id", "name", "day", "amount", "status", "locked"};
    for (const char *F : Fields)
      Model.AddColumn(F, QString(F).toUpper()).Width = 60;
    Model.Column(cLocked).HiddenFromCustomisation = true;
    Model.SetDataSet(&Data);
    Grid = std::make_unique<TGridDataController>(&Model);
    View = std::make_unique<TGridView>(Grid.get());
    View->SetPreviewColumn(cDay);
    View->resize(600, 300);
  }

  std::vector<std::pair<int, int>> Keys() const {
    std::vector<std::pair<int, int>> Out;
    for (const auto &K : Grid->SortKeys())
      Out.emplace_back(K.Column, int(K.Order));
    return Out;
  }
};

TGridColumnState &Entry(TGridViewState &S, const QString &Field) {
  return const_cast<TGridColumnState &>(*S.FindColumn(Field));
}

} // namespace

class GridViewStateQtTest : public QObject {
  Q_OBJECT
private slots:
  void FreshGridRestoresEverything();
  void Rules_data();
  void Rules();
  void TextSkipsABadLineOnly();
};

void GridViewStateQtTest::FreshGridRestoresEverything() {
  TFixture A;
  A.Grid->SetSortOrder(cAmount, soDescending);
  A.Grid->SetSortOrder(cName, soAscending, true);
  A.Grid->SetGroupIndex(cStatus, 0);
  A.Grid->SetGroupIndex(cDay, 1);
  A.View->SetColumnWidth(cName, 133);
  A.View->SetColumnWidth(cAmount, 77);
  A.View->SetColumnVisible(cId, false);
  A.View->MoveColumn(cAmount, 0);
  A.View->SetFooterVisible(true);
  A.View->SetGroupByBoxVisible(false);
  A.View->SetPreviewVisible(true);
  A.Grid->SetGroupFooters(gfAlwaysVisible);
  A.Grid->DefaultSummaries() = {{cAmount, skSum, "0.0", spFooter, {}}};
  A.Grid->FooterSummaries() = {{cAmount, skAverage, "0.00", spGroup, {}},
                               {cName, skCount, "", spGroup, {}}};
  A.Grid->SummariesChanged();
  TGridViewState S;
  S.Store(*A.View);
  // Through the text form, as a file would carry it.
  const TGridViewState Read = TGridViewState::FromText(S.ToText());
  QCOMPARE(Read.ToText(), S.ToText());

  TFixture B;
  Read.Apply(*B.View);
  // Two sort keys in their sequence.
  QCOMPARE(B.Keys(),
           (std::vector<std::pair<int, int>>{{cAmount, soDescending}, {cName, soAscending}}));
  QCOMPARE(B.Grid->GroupColumns(), (std::vector<int>{cStatus, cDay}));
  QCOMPARE(B.Model.Column(cName).Width, 133);
  QCOMPARE(B.Model.Column(cAmount).Width, 77);
  QVERIFY(!B.Model.Column(cId).Visible);
  QCOMPARE(B.View->ColumnOrder(), A.View->ColumnOrder());
  QVERIFY(B.View->FooterVisible());
  QVERIFY(!B.View->GroupByBoxVisible());
  QVERIFY(B.View->PreviewVisible());
  QCOMPARE(int(B.Grid->GroupFooters()), int(gfAlwaysVisible));
  QCOMPARE(B.Grid->FooterSummaries().size(), size_t(2));
  QCOMPARE(int(B.Grid->FooterSummaries()[0].Kind), int(skAverage));
  QCOMPARE(B.Grid->FooterSummaries()[0].Format, QString("0.00"));
  QCOMPARE(B.Grid->DefaultSummaries().size(), size_t(1));
  QCOMPARE(int(B.Grid->DefaultSummaries()[0].Position), int(spFooter));
  QCOMPARE(B.Grid->SortedRecords(), A.Grid->SortedRecords());
}

void GridViewStateQtTest::Rules_data() {
  QTest::addColumn<QString>("Rule");
  QTest::newRow("a column the state lacks keeps its place, width and visibility") << "new column";
  QTest::newRow("hidden from customisation: layout kept, sort order taken") << "locked";
  QTest::newRow("options the state lacks keep the view's") << "options";
  QTest::newRow("a summary of a column that is gone is skipped") << "summary";
  QTest::newRow("a gap in the sort indexes keeps the keys after it") << "sort gap";
  QTest::newRow("a column without a sort index loses its sort") << "sort cleared";
  QTest::newRow("summary lists the state lacks stay") << "no summaries";
}

void GridViewStateQtTest::Rules() {
  QFETCH(QString, Rule);
  TFixture A;
  TGridViewState S;
  S.Store(*A.View);
  TFixture B;
  if (Rule == "new column") {
    // Stored before "day" existed; the others were moved and resized.
    std::erase_if(S.Columns, [](const TGridColumnState &C) { return C.FieldName == "day"; });
    Entry(S, "name").Index = 0;
    Entry(S, "id").Index = 1;
    Entry(S, "amount").Width = 90;
    B.View->SetColumnWidth(cDay, 111);
    B.View->SetColumnVisible(cDay, false);
    S.Apply(*B.View);
    QCOMPARE(B.View->ColumnPosition(cDay), 2);
    QCOMPARE(B.Model.Column(cDay).Width, 111);
    QVERIFY(!B.Model.Column(cDay).Visible);
    QCOMPARE(B.View->ColumnPosition(cName), 0);
    QCOMPARE(B.Model.Column(cAmount).Width, 90);
  } else if (Rule == "locked") {
    Entry(S, "locked").Width = 200;
    Entry(S, "locked").Visible = false;
    Entry(S, "locked").GroupIndex = 0;
    Entry(S, "locked").SortIndex = 0;
    Entry(S, "locked").SortOrder = soDescending;
    S.Apply(*B.View);
    QCOMPARE(B.Model.Column(cLocked).Width, 60);
    QVERIFY(B.Model.Column(cLocked).Visible);
    QVERIFY(B.Grid->GroupColumns().empty());
    QCOMPARE(B.Grid->SortOrderOf(cLocked), soDescending);
  } else if (Rule == "options") {
    S.Footer.reset();
    S.GroupByBox.reset();
    S.GroupFooters.reset();
    B.View->SetFooterVisible(true);
    B.View->SetGroupByBoxVisible(false);
    B.Grid->SetGroupFooters(gfAlwaysVisible);
    S.Apply(*B.View);
    QVERIFY(B.View->FooterVisible());
    QVERIFY(!B.View->GroupByBoxVisible());
    QCOMPARE(int(B.Grid->GroupFooters()), int(gfAlwaysVisible));
  } else if (Rule == "summary") {
    S.FooterSummaries = std::vector<TGridSummaryState>{{cAmount, "amount", "", skSum, spGroup},
                                                       {42, "gone", "", skSum, spGroup},
                                                       {-1, "", "", skCount, spGroup},
                                                       {cId, "id", "", skMax, spGroup}};
    S.Apply(*B.View);
    QCOMPARE(B.Grid->FooterSummaries().size(), size_t(2));
    QCOMPARE(B.Grid->FooterSummaries()[1].Column, int(cId));
    QCOMPARE(std::get<double>(B.Grid->FooterSummary(0)), 42.0);
  } else if (Rule == "sort gap") {
    Entry(S, "status").SortIndex = 0;
    Entry(S, "status").SortOrder = soAscending;
    Entry(S, "name").SortIndex = 3; // the keys between were of columns now gone
    Entry(S, "name").SortOrder = soDescending;
    S.Apply(*B.View);
    QCOMPARE(B.Keys(),
             (std::vector<std::pair<int, int>>{{cStatus, soAscending}, {cName, soDescending}}));
  } else if (Rule == "sort cleared") {
    B.Grid->SetSortOrder(cName, soAscending);
    Entry(S, "name").SortIndex.reset();
    Entry(S, "name").SortOrder = soAscending;
    S.Apply(*B.View);
    QVERIFY(B.Grid->SortKeys().empty());
  } else if (Rule == "no summaries") {
    B.Grid->FooterSummaries() = {{cAmount, skMax, "", spGroup, {}}};
    B.Grid->SummariesChanged();
    S.FooterSummaries.reset();
    S.Apply(*B.View);
    QCOMPARE(B.Grid->FooterSummaries().size(), size_t(1));
  }
}

void GridViewStateQtTest::TextSkipsABadLineOnly() {
  const QString Text = "[View]\nFooter=Y\nthis is not a value\nGroupFooters=x\nPreview=N\n"
                       "[Column/name]\nWidth=80\nSortIndex=0\nSortOrder=2\n"
                       "[FooterSummaries]\nCount=1\n[FooterSummaries/0]\nColumn=3\nKind=5\n";
  const TGridViewState S = TGridViewState::FromText(Text);
  QCOMPARE(S.Footer, std::optional<bool>(true));
  QCOMPARE(S.GroupFooters, std::optional<int>());
  QCOMPARE(S.Preview, std::optional<bool>(false));
  QVERIFY(S.FindColumn("NAME"));
  QCOMPARE(S.FindColumn("name")->Width, std::optional<int>(80));
  QCOMPARE(S.FindColumn("name")->Visible, std::optional<bool>());
  QVERIFY(S.FooterSummaries);
  QCOMPARE(S.FooterSummaries->size(), size_t(1));
  QCOMPARE((*S.FooterSummaries)[0].Kind, int(skAverage));
  QVERIFY(!S.DefaultSummaries);
}

QTEST_MAIN(GridViewStateQtTest)
#include "GridViewStateQtTest.moc"
