// The grid widget offscreen: header clicks and drags, hit tests, menus,
// the column chooser, best fit, editing through the commit hook, copy,
// and a picture of a grouped grid with footers and a preview row.
#include "testing/qt/GrabWidget.h"
#include "widgets/GridDelegates.h"
#include "widgets/GridMenus.h"
#include "widgets/GridView.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QToolTip>
#include <QtTest>

using namespace zel::widgets;
using namespace zel::protocol;

namespace {

enum { cId, cName, cDay, cAmount, cStatus, cDone, cLink, cNote, cSecret };

struct TFixture {
  TMemData Data;
  TDataSetTableModel Model;
  std::unique_ptr<TGridDataController> Grid;
  std::unique_ptr<TGridView> View;

  TFixture() {
    Data.AddField("id", ftInteger);
    Data.AddField("name", ftString, 60);
    Data.AddField("day", ftDateTime);
    Data.AddField("amount", ftFloat);
    Data.AddField("status", ftInteger);
    Data.AddField("done", ftInteger);
    Data.AddField("link", ftString, 60);
    Data.AddField("note", ftMemo);
    Data.AddField("secret", ftInteger);
    Data.Open();
    const char *Names[] = {"Write the report", "Call <b>Bob</b> & Co", "Plan the week",
                           "Fix the printer",  "Order paper",          "Review budget"};
    for (int I = 0; I < 6; ++I) {
      Data.Append();
      Data.FieldByName("id").SetAsInteger(I + 1);
      Data.FieldByName("name").SetAsString(Names[I]);
      Data.FieldByName("day").SetAsDateTime(45000 + I / 2 + 0.1 * I);
      Data.FieldByName("amount").SetAsFloat(10.0 * (I + 1));
      Data.FieldByName("status").SetAsInteger(I % 2 + 1);
      Data.FieldByName("done").SetAsInteger(I % 3 == 0);
      Data.FieldByName("link").SetAsString(I == 2 ? "https://example.org/plan" : "");
      Data.FieldByName("note").SetAsString("Note of task " + std::to_string(I + 1) +
                                           ": what to do next, and who to ask about it.");
      Data.FieldByName("secret").SetAsInteger(I);
      Data.Post();
    }
    Model.AddColumn("id", "Id").Width = 40;
    Model.AddColumn("name", "Name").Width = 160;
    Model.AddColumn("day", "Day").Width = 130;
    TDataColumn &Amount = Model.AddColumn("amount", "Amount");
    Amount.DisplayFormat = "0.00";
    Amount.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    Amount.Width = 80;
    TDataColumn &Status = Model.AddColumn("status", "Status");
    Status.EditorKind = TEditorKind::ekImage;
    Status.ImageItems = {{TFieldValue(int64_t(1)), "Open", QIcon()},
                         {TFieldValue(int64_t(2)), "Done", QIcon()}};
    Status.Filtering = true;
    Status.Width = 90;
    TDataColumn &Done = Model.AddColumn("done", "Done");
    Done.EditorKind = TEditorKind::ekCheck;
    Done.Width = 50;
    TDataColumn &Link = Model.AddColumn("link", "Link");
    Link.EditorKind = TEditorKind::ekHyperlink;
    Link.Width = 150;
    Model.AddColumn("note", "Note").EditorKind = TEditorKind::ekMemo;
    Model.AddColumn("secret", "Secret").HiddenFromCustomisation = true;
    Model.Column(cSecret).Visible = false;
    Model.SetKeyFieldName("id");
    Model.SetDataSet(&Data);
    Grid = std::make_unique<TGridDataController>(&Model);
    View = std::make_unique<TGridView>(Grid.get());
    View->SetPreviewColumn(cNote);
    View->resize(900, 420);
    View->show();
    QVERIFY(QTest::qWaitForWindowExposed(View.get()));
  }

  QWidget *Port() const { return View->viewport(); }
  void Click(const QPoint &P, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::mouseClick(Port(), Qt::LeftButton, M, P);
  }
  // Presses at From, moves in steps to To and releases there.
  void Drag(const QPoint &From, const QPoint &To) {
    QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, From);
    for (int I = 1; I <= 4; ++I)
      QTest::mouseMove(Port(), From + (To - From) * I / 4);
    QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, To);
  }
  int FirstRowOf(TGridRowKind Kind) const {
    for (int R = 0; R < int(Grid->Rows().size()); ++R)
      if (Grid->Rows()[size_t(R)].Kind == Kind)
        return R;
    return -1;
  }
};

} // namespace

class GridViewQtTest : public QObject {
  Q_OBJECT
private slots:
  void HeaderClicksSort();
  void HeaderDragsGroupAndUngroup();
  void HitTests_data();
  void HitTests();
  void ChooserAndBestFit();
  void MenusBuiltOnceAndRefreshed();
  void FilterButtonPicks();
  void EditsGoToTheCommitHook();
  void CopyAndSignals();
  void DropsOnRecordsOnly();
  void GroupedGridPicture();
};

void GridViewQtTest::DropsOnRecordsOnly() {
  TFixture F;
  F.Grid->SetGroupIndex(cStatus, 0);
  F.Grid->SetExpanded(0, true);
  std::vector<TGridHitKind> Asked;
  F.View->SetDragOverHook([&](const TGridHitInfo &Hit, const QMimeData *Data) {
    Asked.push_back(Hit.Kind);
    return Hit.IsRecord() && Data->hasText();
  });
  std::vector<TGridHitInfo> Dropped;
  connect(F.View.get(), &TGridView::Dropped, F.View.get(),
          [&](const TGridHitInfo &Hit, const QMimeData *) { Dropped.push_back(Hit); });
  QMimeData Data;
  Data.setText("7");
  QDragEnterEvent Enter(F.View->RowRect(0).center(), Qt::CopyAction, &Data, Qt::LeftButton,
                        Qt::NoModifier);
  QCoreApplication::sendEvent(F.Port(), &Enter);
  auto Move = [&](const QPoint &P) {
    QDragMoveEvent E(P, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(F.Port(), &E);
    return E.isAccepted();
  };
  const int Group = F.FirstRowOf(TGridRowKind::rkGroup);
  const int Record = F.FirstRowOf(TGridRowKind::rkRecord);
  QVERIFY(!Move(F.View->RowRect(Group).center()));
  QVERIFY(Move(F.View->CellRect(Record, cName).center()));
  QDropEvent Drop(F.View->CellRect(Record, cName).center(), Qt::CopyAction, &Data, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(F.Port(), &Drop);
  QCOMPARE(Dropped.size(), size_t(1));
  QCOMPARE(Dropped[0].Record, F.Grid->Rows()[size_t(Record)].Index);
  QCOMPARE(Asked.front(), TGridHitKind::htGroupRow);
}

void GridViewQtTest::HeaderClicksSort() {
  TFixture F;
  F.Click(F.View->HeaderRect(cName).center());
  QCOMPARE(F.Grid->SortOrderOf(cName), soAscending);
  F.Click(F.View->HeaderRect(cName).center());
  QCOMPARE(F.Grid->SortOrderOf(cName), soDescending);
  F.Click(F.View->HeaderRect(cStatus).center(), Qt::ShiftModifier);
  QCOMPARE(F.Grid->SortKeys().size(), size_t(2));
  QCOMPARE(F.Grid->SortIndexOf(cStatus), 1);
  // A plain click makes its column the only key again ...
  F.Click(F.View->HeaderRect(cAmount).center());
  QCOMPARE(F.Grid->SortKeys().size(), size_t(1));
  F.Click(F.View->HeaderRect(cName).center(), Qt::ShiftModifier);
  QCOMPARE(F.Grid->SortIndexOf(cName), 1);
  // ... and Ctrl+click takes one away.
  F.Click(F.View->HeaderRect(cAmount).center(), Qt::ControlModifier);
  QCOMPARE(F.Grid->SortKeys().size(), size_t(1));
  QCOMPARE(F.Grid->SortKeys()[0].Column, int(cName));
}

void GridViewQtTest::HeaderDragsGroupAndUngroup() {
  TFixture F;
  const QPoint Box = F.View->GroupByBoxRect().center();
  F.Drag(F.View->HeaderRect(cStatus).center(), Box);
  QCOMPARE(F.Grid->GroupColumns(), std::vector<int>{cStatus});
  // A second header dropped in front of the first becomes the outer level.
  F.Drag(F.View->HeaderRect(cDone).center(),
         QPoint(F.View->GroupByBoxButtonRect(cStatus).left() + 2, Box.y()));
  QCOMPARE(F.Grid->GroupColumns(), (std::vector<int>{cDone, cStatus}));
  // Reordered inside the box ...
  F.Drag(F.View->GroupByBoxButtonRect(cStatus).center(),
         QPoint(F.View->GroupByBoxButtonRect(cDone).left() + 2, Box.y()));
  QCOMPARE(F.Grid->GroupColumns(), (std::vector<int>{cStatus, cDone}));
  // ... and dragged out of it onto the rows.
  F.Drag(F.View->GroupByBoxButtonRect(cDone).center(), F.View->RowRect(1).center());
  QCOMPARE(F.Grid->GroupColumns(), std::vector<int>{cStatus});
  F.Drag(F.View->GroupByBoxButtonRect(cStatus).center(), F.View->HeaderRect(cName).center());
  QVERIFY(F.Grid->GroupColumns().empty());
  // A header dragged along the header moves its column.
  const int Before = F.View->ColumnPosition(cAmount);
  F.Drag(F.View->HeaderRect(cAmount).center(), F.View->HeaderRect(cId).topLeft() + QPoint(3, 5));
  QCOMPARE(F.View->ColumnPosition(cAmount), 0);
  QVERIFY(Before > 0);
  QVERIFY(F.Grid->SortKeys().empty()); // drags are not clicks
}

void GridViewQtTest::HitTests_data() {
  QTest::addColumn<QString>("Place");
  QTest::addColumn<int>("Kind");
  QTest::newRow("header") << "header" << int(TGridHitKind::htHeader);
  QTest::newRow("filter button") << "filter" << int(TGridHitKind::htFilterButton);
  QTest::newRow("group-by box") << "box" << int(TGridHitKind::htGroupByBox);
  QTest::newRow("group-by button") << "box button" << int(TGridHitKind::htGroupByBox);
  QTest::newRow("group row") << "group" << int(TGridHitKind::htGroupRow);
  QTest::newRow("expand button") << "expand" << int(TGridHitKind::htExpandButton);
  QTest::newRow("record cell") << "cell" << int(TGridHitKind::htCell);
  QTest::newRow("preview") << "preview" << int(TGridHitKind::htPreview);
  QTest::newRow("group footer cell") << "group footer" << int(TGridHitKind::htGroupFooterCell);
  QTest::newRow("footer cell") << "footer" << int(TGridHitKind::htFooterCell);
  QTest::newRow("empty area") << "empty" << int(TGridHitKind::htNone);
  QTest::newRow("right of the columns") << "right" << int(TGridHitKind::htNone);
}

void GridViewQtTest::HitTests() {
  QFETCH(QString, Place);
  QFETCH(int, Kind);
  TFixture F;
  F.Grid->SetGroupIndex(cStatus, 0);
  F.Grid->SetExpanded(0, true);
  F.View->SetPreviewVisible(true);
  F.View->SetFooterVisible(true);
  F.View->resize(1200, 700);
  const int Group = F.FirstRowOf(TGridRowKind::rkGroup);
  const int Record = F.FirstRowOf(TGridRowKind::rkRecord);
  const int GroupFooter = F.FirstRowOf(TGridRowKind::rkGroupFooter);
  QPoint P;
  int Column = -1;
  if (Place == "header")
    P = F.View->HeaderRect(Column = cName).center();
  else if (Place == "filter")
    P = F.View->FilterButtonRect(Column = cStatus).center();
  else if (Place == "box")
    P = F.View->GroupByBoxRect().bottomRight() - QPoint(20, 5);
  else if (Place == "box button")
    P = F.View->GroupByBoxButtonRect(Column = cStatus).center();
  else if (Place == "group")
    P = F.View->RowRect(Group).center();
  else if (Place == "expand")
    P = QPoint(F.View->RowRect(Group).left() + 9, F.View->RowRect(Group).center().y());
  else if (Place == "cell")
    P = F.View->CellRect(Record, Column = cAmount).center();
  else if (Place == "preview")
    P = F.View->PreviewRect(Record).center();
  else if (Place == "group footer")
    P = F.View->CellRect(GroupFooter, Column = cAmount).center();
  else if (Place == "footer")
    P = F.View->FooterCellRect(Column = cAmount).center();
  else if (Place == "empty")
    P = QPoint(300, F.View->RowRect(int(F.Grid->Rows().size()) - 1).bottom() + 30);
  else if (Place == "right")
    P = QPoint(F.View->viewport()->width() - 5, F.View->CellRect(Record, cName).center().y());
  const TGridHitInfo H = F.View->HitTest(P);
  QCOMPARE(int(H.Kind), Kind);
  if (Column >= 0)
    QCOMPARE(H.Column, Column);
  if (Place == "cell" || Place == "preview") {
    // A preview counts as its record.
    QVERIFY(H.IsRecord());
    QCOMPARE(H.Row, Record);
    QCOMPARE(H.Record, F.Grid->Rows()[size_t(Record)].Index);
  } else {
    QVERIFY(!H.IsRecord());
  }
  if (Place == "group" || Place == "expand" || Place == "group footer")
    QCOMPARE(H.Group, 0);
}

void GridViewQtTest::ChooserAndBestFit() {
  TFixture F;
  F.View->SetColumnVisible(cDay, false);
  F.View->MoveColumn(cNote, 0);
  TGridColumnChooser *Chooser = F.View->ColumnChooser();
  Chooser->Refresh();
  // The columns in their current order, less the one hidden from
  // customisation; a column not shown is listed unchecked.
  QCOMPARE(Chooser->ListedColumns(),
           (std::vector<int>{cNote, cId, cName, cDay, cAmount, cStatus, cDone, cLink}));
  QCOMPARE(Chooser->item(3)->text(), QString("Day"));
  QCOMPARE(Chooser->item(3)->checkState(), Qt::Unchecked);
  Chooser->item(1)->setCheckState(Qt::Unchecked);
  QVERIFY(!F.Model.Column(cId).Visible);
  QVERIFY(F.View->HeaderRect(cId).isEmpty());
  // Best fit: the longest text fits, with little to spare.
  F.Data.Locate("id", TFieldValue(int64_t(4)));
  F.Data.Edit();
  F.Data.FieldByName("name").SetAsString("An unusually long task name that needs room");
  F.Data.Post();
  F.View->BestFit(cName);
  const int Longest =
      F.View->fontMetrics().horizontalAdvance("An unusually long task name that needs room");
  QVERIFY2(F.Model.Column(cName).Width >= Longest + 8, qPrintable(QString::number(Longest)));
  QVERIFY(F.Model.Column(cName).Width <= Longest + 30);
  // A short column fits its caption.
  F.View->BestFit(cDone);
  QVERIFY(F.Model.Column(cDone).Width >= F.View->fontMetrics().horizontalAdvance("Done") + 8);
  zel::testing::GrabToPng(*Chooser, "GridColumnChooser");
  // Auto width fills the view's width; a row height of 0 follows the font.
  F.View->SetColumnAutoWidth(true);
  int Total = 0;
  for (int C : F.View->ColumnOrder())
    if (!F.View->HeaderRect(C).isEmpty())
      Total += F.View->HeaderRect(C).width();
  QVERIFY(std::abs(Total - F.View->viewport()->width()) <= int(F.View->ColumnOrder().size()));
  F.View->SetRowHeight(31);
  QCOMPARE(F.View->RowRect(0).height(), 31);
  F.View->SetRowHeight(0);
  QCOMPARE(F.View->RowRect(0).height(), std::max(F.View->fontMetrics().height() + 6, 20));
}

void GridViewQtTest::MenusBuiltOnceAndRefreshed() {
  TFixture F;
  TGridHitInfo Header;
  Header.Kind = TGridHitKind::htHeader;
  Header.Column = cName;
  TGridHeaderMenu *M = F.View->HeaderMenu();
  QVERIFY(M->actions().isEmpty());
  M->Prepare(Header);
  const QList<QAction *> First = M->actions();
  QVERIFY(First.size() > 8);
  QVERIFY(!M->Item("SortAscending")->isChecked());
  M->Item("SortDescending")->trigger();
  QCOMPARE(F.Grid->SortOrderOf(cName), soDescending);
  M->Prepare(Header);
  QCOMPARE(M->actions(), First); // the same items, refreshed
  QVERIFY(M->Item("SortDescending")->isChecked());
  QVERIFY(M->Item("ClearSorting")->isEnabled());
  M->Item("GroupByThisField")->trigger();
  QCOMPARE(F.Grid->GroupColumns(), std::vector<int>{cName});
  // A column hidden from customisation cannot be grouped or removed.
  Header.Column = cSecret;
  M->Prepare(Header);
  QVERIFY(!M->Item("GroupByThisField")->isEnabled());
  QVERIFY(!M->Item("RemoveThisColumn")->isEnabled());

  // The footer menu shows what each kind gives, formatted.
  TGridHitInfo Footer;
  Footer.Kind = TGridHitKind::htFooterCell;
  Footer.Column = cAmount;
  TGridFooterMenu *FM = F.View->FooterMenu();
  FM->Prepare(Footer);
  QCOMPARE(FM->Item("Average")->text(), QString("Average: 35.00"));
  QCOMPARE(FM->Item("Count")->text(), QString("Count: 6"));
  QCOMPARE(FM->Item("Sum")->text(), QString("Sum: 210.00"));
  QVERIFY(FM->Item("None")->isChecked());
  FM->Item("Average")->trigger();
  QCOMPARE(F.Grid->FooterSummaries().size(), size_t(1));
  QCOMPARE(int(F.Grid->FooterSummaries()[0].Kind), int(skAverage));
  const QList<QAction *> FooterItems = FM->actions();
  FM->Prepare(Footer);
  QCOMPARE(FM->actions(), FooterItems);
  QVERIFY(FM->Item("Average")->isChecked());
  // Text has no sum.
  Footer.Column = cName;
  FM->Prepare(Footer);
  QVERIFY(!FM->Item("Sum")->isEnabled());
  QVERIFY(FM->Item("Min")->isEnabled());
  // A group footer cell edits the group summaries shown in group footers.
  Footer.Kind = TGridHitKind::htGroupFooterCell;
  Footer.Column = cAmount;
  FM->Prepare(Footer);
  FM->Item("Max")->trigger();
  QCOMPARE(F.Grid->DefaultSummaries().size(), size_t(1));
  QCOMPARE(int(F.Grid->DefaultSummaries()[0].Position), int(spFooter));

  TGridHitInfo GroupRow;
  GroupRow.Kind = TGridHitKind::htGroupRow;
  GroupRow.Group = 0;
  TGridGroupRowMenu *GM = F.View->GroupRowMenu();
  GM->Prepare(GroupRow);
  QCOMPARE(GM->Item("Ungroup")->text(), QString("Ungroup \"Name\""));
  GM->Item("FullExpand")->trigger();
  QVERIFY(F.Grid->IsExpanded(0));
  GM->Item("Ungroup")->trigger();
  QVERIFY(F.Grid->GroupColumns().empty());
  GM->Prepare(GroupRow);
  QVERIFY(!GM->Item("ClearGrouping")->isEnabled());
}

void GridViewQtTest::FilterButtonPicks() {
  TFixture F;
  F.Click(F.View->FilterButtonRect(cStatus).center());
  QMenu *Menu = F.View->FilterMenu();
  QVERIFY(Menu);
  QStringList Texts;
  for (QAction *A : Menu->actions())
    Texts << A->text();
  QCOMPARE(Texts, QStringList({"(All)", "Open", "Done"}));
  Menu->actions()[2]->trigger();
  QCOMPARE(F.Grid->SortedRecords().size(), size_t(3));
  QVERIFY(F.Grid->SortKeys().empty()); // the button is not a header click
  // Menu texts of values are plain: "&" is no shortcut mark.
  F.Model.Column(cName).Filtering = true;
  F.View->ShowFilterList(cName);
  bool Found = false;
  for (QAction *A : F.View->FilterMenu()->actions())
    Found = Found || A->text() == "Call <b>Bob</b> && Co";
  QVERIFY(Found);
  F.View->FilterMenu()->hide();
  // "(All)" lifts the column's filter.
  F.View->ShowFilterList(cStatus);
  F.View->FilterMenu()->actions()[0]->trigger();
  F.View->FilterMenu()->hide();
  QCOMPARE(F.Grid->SortedRecords().size(), size_t(6));
  QVERIFY(!F.Grid->IsFiltered(cStatus));
}

void GridViewQtTest::EditsGoToTheCommitHook() {
  TFixture F;
  QString Seen;
  F.Model.SetCommitHook([&](int Row, int Column, const QVariant &V) {
    Seen = QString("%1/%2/%3").arg(Row).arg(Column).arg(V.toString());
    return true;
  });
  QVERIFY(F.View->EditCell(2, cName));
  auto *Edit = qobject_cast<QLineEdit *>(F.View->ActiveEditor());
  QVERIFY(Edit);
  QCOMPARE(Edit->text(), QString("Plan the week"));
  Edit->setText("Plan the month");
  QTest::keyClick(Edit, Qt::Key_Return);
  QTRY_COMPARE(Seen, QString("2/1/Plan the month")); // the delegate commits queued
  QCOMPARE(F.Model.DisplayText(2, cName), QString("Plan the week"));
  // Escape commits nothing.
  Seen.clear();
  QVERIFY(F.View->EditCell(2, cName));
  qobject_cast<QLineEdit *>(F.View->ActiveEditor())->setText("x");
  QTest::keyClick(F.View->ActiveEditor(), Qt::Key_Escape);
  QTRY_VERIFY(!F.View->ActiveEditor());
  QVERIFY(Seen.isEmpty());
  // A higher layer's editor serves a column.
  F.View->SetEditorFactory([](QWidget *Parent, const TDataColumn &C, const QModelIndex &) {
    QWidget *W = nullptr;
    if (C.FieldName == "amount") {
      W = new QLineEdit(Parent);
      W->setObjectName("OwnEditor");
    }
    return W;
  });
  QVERIFY(F.View->EditCell(0, cAmount));
  QCOMPARE(F.View->ActiveEditor()->objectName(), QString("OwnEditor"));
  // A check box cell commits 0 or 1.
  QVERIFY(F.View->EditCell(0, cDone));
  QCOMPARE(F.View->ActiveEditor()->accessibleName(), QString("Done"));
  // Read-only kinds take no editor.
  F.Model.Column(cNote).EditorKind = TEditorKind::ekRichText;
  QVERIFY(!F.View->EditCell(0, cNote));
  // Without a commit hook nothing is editable.
  F.Model.SetCommitHook({});
  QVERIFY(!F.View->EditCell(1, cName));
}

void GridViewQtTest::CopyAndSignals() {
  TFixture F;
  F.Grid->SetSortOrder(cAmount, soDescending);
  const QStringList Lines = F.View->AllRowsText().split('\n', Qt::SkipEmptyParts);
  QCOMPARE(Lines.size(), 7);
  QVERIFY(Lines[0].startsWith("Id\tName\tDay\tAmount"));
  QVERIFY(Lines[1].startsWith("6\tReview budget\t"));
  const QString Html = F.View->AllRowsHtml();
  QVERIFY(Html.contains("Call &lt;b&gt;Bob&lt;/b&gt; &amp; Co"));
  QVERIFY(!Html.contains("<b>Bob"));
  F.View->CopyAllToClipboard();
  QCOMPARE(QGuiApplication::clipboard()->mimeData()->text(), F.View->AllRowsText());

  QSignalSpy Double(F.View.get(), &TGridView::DoubleClicked);
  QSignalSpy Link(F.View.get(), &TGridView::HyperlinkClicked);
  QSignalSpy Focus(F.View.get(), &TGridView::FocusedRecordChanged);
  const int Row = F.Grid->RowOfRecord(2); // the record with a link
  F.Click(F.View->CellRect(Row, cLink).center());
  QCOMPARE(Link.count(), 1);
  QCOMPARE(Link[0][2].toString(), QString("https://example.org/plan"));
  QVERIFY(Focus.count() >= 1);
  QCOMPARE(F.Grid->FocusedRecord(), 2);
  QTest::mouseDClick(F.Port(), Qt::LeftButton, Qt::NoModifier,
                     F.View->CellRect(Row, cName).center());
  QCOMPARE(Double.count(), 1);
  QCOMPARE(int(Double[0][0].value<TGridHitInfo>().Kind), int(TGridHitKind::htCell));
  // Keys go to the owner first; a handled one stays with it.
  bool Consume = true;
  connect(F.View.get(), &TGridView::KeyDown, F.View.get(),
          [&](int, Qt::KeyboardModifiers, bool *Handled) { *Handled = Consume; });
  QTest::keyClick(F.View.get(), Qt::Key_Down);
  QCOMPARE(F.Grid->FocusedRecord(), 2);
  Consume = false;
  QTest::keyClick(F.View.get(), Qt::Key_Down);
  QCOMPARE(F.Grid->FocusedRow(), Row + 1);
  // Shift+Down selects the range from the anchor.
  QTest::keyClick(F.View.get(), Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(F.Grid->SelectedRecords().size(), size_t(2));
  // A right click on a record goes to the owner with its hit; on a header
  // the grid's own menu opens instead.
  std::vector<TGridHitInfo> Menus;
  connect(F.View.get(), &TGridView::ContextMenuRequested, F.View.get(),
          [&](const TGridHitInfo &H, const QPoint &) { Menus.push_back(H); });
  QContextMenuEvent OnRecord(QContextMenuEvent::Mouse, F.View->CellRect(Row, cAmount).center(),
                             F.Port()->mapToGlobal(F.View->CellRect(Row, cAmount).center()));
  QCoreApplication::sendEvent(F.Port(), &OnRecord);
  QCOMPARE(Menus.size(), size_t(1));
  QCOMPARE(Menus[0].Record, 2);
  QContextMenuEvent OnHeader(QContextMenuEvent::Mouse, F.View->HeaderRect(cName).center(),
                             F.Port()->mapToGlobal(F.View->HeaderRect(cName).center()));
  QCoreApplication::sendEvent(F.Port(), &OnHeader);
  QCOMPARE(Menus.size(), size_t(1));
  QVERIFY(F.View->HeaderMenu()->isVisible());
  F.View->HeaderMenu()->hide();
  // Moves report the hit; a link shows the hand.
  std::vector<TGridHitInfo> Moves;
  connect(F.View.get(), &TGridView::MouseMoved, F.View.get(),
          [&](const TGridHitInfo &H, Qt::KeyboardModifiers) { Moves.push_back(H); });
  QTest::mouseMove(F.Port(), F.View->CellRect(Row, cLink).center());
  QTRY_VERIFY(!Moves.empty());
  QCOMPARE(Moves.back().Column, int(cLink));
  QCOMPARE(F.Port()->cursor().shape(), Qt::PointingHandCursor);
  // A hint shows a cut value whole and as plain text.
  F.View->SetColumnWidth(cName, 40);
  const int Bob = F.Grid->RowOfRecord(1);
  const QPoint At = F.View->CellRect(Bob, cName).center();
  QHelpEvent Help(QEvent::ToolTip, At, F.Port()->mapToGlobal(At));
  QCoreApplication::sendEvent(F.Port(), &Help);
  QTRY_VERIFY(QToolTip::isVisible());
  QVERIFY(QToolTip::text().contains("Call &lt;b&gt;Bob&lt;/b&gt; &amp; Co"));
  QToolTip::hideText();
  // A drag from a record asks the owner for its data; none, no drag.
  std::vector<TGridHitInfo> Starts;
  F.View->SetStartDragHook([&](const TGridHitInfo &H) -> QMimeData * {
    Starts.push_back(H);
    return nullptr;
  });
  const QPoint From = F.View->CellRect(Bob, cAmount).center();
  QTest::mousePress(F.Port(), Qt::LeftButton, Qt::NoModifier, From);
  QTest::mouseMove(F.Port(), From + QPoint(0, 30));
  QTest::mouseRelease(F.Port(), Qt::LeftButton, Qt::NoModifier, From + QPoint(0, 30));
  QCOMPARE(Starts.size(), size_t(1));
  QCOMPARE(Starts[0].Record, 1);
  QCOMPARE(int(Starts[0].Kind), int(TGridHitKind::htCell));
  // One layout for a bracket of changes.
  QSignalSpy Reset(F.Grid.get(), &QAbstractItemModel::modelReset);
  F.View->BeginUpdate();
  F.Grid->SetGroupIndex(cStatus, 0);
  F.Grid->SetSortOrder(cName, soAscending);
  F.Grid->SetSortOrder(cDay, soAscending, true);
  F.View->EndUpdate();
  QCOMPARE(Reset.count(), 1);
}

void GridViewQtTest::GroupedGridPicture() {
  TFixture F;
  F.Model.Column(cDay).OnGetDisplayText = [&](int Row, bool GroupRow, QString &Text) {
    if (GroupRow)
      Text = F.Model.data(F.Model.index(Row, cDay), grValueRole)
                 .toDateTime()
                 .date()
                 .toString("yyyy-MM-dd");
  };
  F.Grid->SetCompareHook([](const TCompareArgs &A) -> std::optional<int> {
    if (A.Column != cDay)
      return std::nullopt;
    const double X = std::floor(std::get<double>(A.Value1())),
                 Y = std::floor(std::get<double>(A.Value2()));
    return X < Y ? -1 : (X > Y ? 1 : 0);
  });
  F.View->BeginUpdate();
  F.Grid->SetGroupIndex(cStatus, 0);
  F.Grid->SetGroupIndex(cDay, 1);
  F.Grid->SetSortOrder(cName, soAscending);
  F.Grid->DefaultSummaries() = {{cAmount, skSum, "0.00", spFooter, {}},
                                {cId, skCount, "", spGroup, {}}};
  F.Grid->FooterSummaries() = {{cAmount, skAverage, "0.00", spGroup, {}},
                               {cName, skCount, "", spGroup, {}}};
  F.Grid->SummariesChanged();
  F.Grid->SetGroupFooters(gfVisibleWhenExpanded);
  F.View->EndUpdate();
  F.Grid->FullExpand();
  F.Grid->SetExpanded(int(F.Grid->Groups().size()) - 1, false);
  F.View->SetFooterVisible(true);
  F.View->SetPreviewVisible(true);
  F.View->BestFitAll();
  F.View->resize(940, 760);
  F.Grid->SetFocusedRecord(2);
  F.Grid->SetSelected(2, true);
  // A draw hook colours the amounts above 40; it hears of selection,
  // focus and the preview.
  bool SawSelected = false, SawFocused = false, SawPreview = false;
  F.View->SetDrawCellHook([&](QPainter &, TGridDrawCell &Cell, bool &) {
    SawSelected = SawSelected || (Cell.Selected && Cell.Record == 2);
    SawFocused = SawFocused || (Cell.Focused && Cell.Record == 2);
    SawPreview = SawPreview || (Cell.Preview && Cell.Column == -1 && Cell.Text.startsWith("Note"));
    if (Cell.Column == cAmount && !Cell.Selected && Cell.Text.toDouble() > 40)
      Cell.TextColor = Qt::red;
  });
  QVERIFY(F.Grid->rowCount() > 10);
  const QString File = zel::testing::GrabToPng(*F.View, "GridGroupedWithFootersAndPreview");
  QVERIFY(!File.isEmpty());
  QVERIFY(SawSelected && SawFocused && SawPreview);
}

QTEST_MAIN(GridViewQtTest)
#include "GridViewQtTest.moc"
