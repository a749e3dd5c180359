// The vertical grid offscreen: categories with text, integer and popup
// rows, rows moved under a category, in-place editors posting their values
// (the popup through its hosted widget), and a picture of the grid.
#include "widgets/PopupEdit.h"
#include "widgets/VerticalGrid.h"

#include "testing/qt/GrabWidget.h"

#include <QLineEdit>
#include <QtTest>

using namespace zel::widgets;

namespace {

struct TFixture {
  TVerticalGrid Grid;
  TVerticalGridRow *Common, *Dates, *Name, *Id, *Status, *Created;
  QList<TVerticalGridRow *> Changed;

  TFixture() {
    Grid.resize(360, 260);
    Common = Grid.AddCategory("Common", 1);
    Name = Grid.AddEditorRow(Common, "Name", "Name", TVGEditorKind::vekText, 8);
    Id = Grid.AddEditorRow(Common, "ID", "ID", TVGEditorKind::vekMaskInteger, 2);
    Status = Grid.AddEditorRow(Common, "Status", "Status", TVGEditorKind::vekPopup, 7);
    Dates = Grid.AddCategory("By Date", 2);
    Created = Grid.AddEditorRow(Dates, "Created", "Date Created", TVGEditorKind::vekPopup, 10);
    QObject::connect(&Grid, &TVerticalGrid::ValueChanged,
                     [this](TVerticalGridRow *R) { Changed << R; });
    Grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Grid));
  }
};

QStringList Names(const std::vector<TVerticalGridRow *> &Rows) {
  QStringList Out;
  for (const TVerticalGridRow *R : Rows)
    Out << (R->Name().isEmpty() ? R->Caption() : R->Name());
  return Out;
}

} // namespace

class TVerticalGridTest : public QObject {
  Q_OBJECT
private slots:
  void CategoryHoldsTextIntegerAndPopupRows();
  void TypedValuesPost_data();
  void TypedValuesPost();
  void MovedRowLandsAtItsIndex();
  void RemovingACategoryRemovesItsRows();
  void PopupHostsAWidgetAndPostsItsText();
  void Picture();
};

void TVerticalGridTest::CategoryHoldsTextIntegerAndPopupRows() {
  TFixture F;
  QCOMPARE(Names(F.Grid.RowsOf(nullptr)), QStringList({"Common", "By Date"}));
  QCOMPARE(Names(F.Grid.RowsOf(F.Common)), QStringList({"Name", "ID", "Status"}));
  QCOMPARE(F.Id->Category(), F.Common);
  QCOMPARE(F.Common->Category(), nullptr);
  QCOMPARE(F.Grid.RowByName("status"), F.Status);
  QCOMPARE(F.Status->Tag(), 7);
  QVERIFY(F.Common->Expanded());
  // Each kind opens its own editor; a category opens none.
  QVERIFY(!F.Grid.EditRow(F.Common));
  QVERIFY(F.Grid.EditRow(F.Name));
  QVERIFY(qobject_cast<QLineEdit *>(F.Grid.ActiveEditor()));
  QVERIFY(F.Grid.EditRow(F.Status));
  QVERIFY(qobject_cast<TPopupEdit *>(F.Grid.ActiveEditor()));
  QCOMPARE(F.Grid.FocusedRow(), F.Status);
  F.Grid.SetRowHeaderWidth(120);
  QCOMPARE(F.Grid.RowHeaderWidth(), 120);
}

void TVerticalGridTest::TypedValuesPost_data() {
  QTest::addColumn<QString>("row");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QVariant>("value");
  QTest::newRow("text") << "Name"
                        << "report <b>" << QVariant(QString("report <b>"));
  QTest::newRow("integer keeps digits only") << "ID"
                                             << "12a3" << QVariant(qlonglong(123));
  QTest::newRow("negative integer") << "ID"
                                    << "-42" << QVariant(qlonglong(-42));
  QTest::newRow("a lone sign is no number") << "ID"
                                            << "-" << QVariant();
}

void TVerticalGridTest::TypedValuesPost() {
  QFETCH(QString, row);
  QFETCH(QString, typed);
  QFETCH(QVariant, value);
  TFixture F;
  TVerticalGridRow *R = F.Grid.RowByName(row);
  QList<QWidget *> Inited;
  QObject::connect(&F.Grid, &TVerticalGrid::InitEdit, [&](TVerticalGridRow *Row, QWidget *E) {
    QCOMPARE(Row, R);
    Inited << E;
  });
  QVERIFY(F.Grid.EditRow(R));
  QCOMPARE(Inited.size(), 1);
  auto *E = qobject_cast<QLineEdit *>(F.Grid.ActiveEditor());
  QVERIFY(E);
  E->selectAll();
  QTest::keyClicks(E, typed);
  F.Grid.PostEditor();
  QCOMPARE(F.Grid.ActiveEditor(), nullptr);
  QCOMPARE(R->Value(), value);
  QCOMPARE(F.Changed, QList<TVerticalGridRow *>{R});
}

void TVerticalGridTest::MovedRowLandsAtItsIndex() {
  TFixture F;
  F.Grid.MoveRow(F.Status, F.Dates, 0);
  QCOMPARE(Names(F.Grid.RowsOf(F.Dates)), QStringList({"Status", "Created"}));
  QCOMPARE(F.Status->Category(), F.Dates);
  QCOMPARE(F.Status->Index(), 0);
  F.Grid.MoveRow(F.Name, F.Dates, 1);
  QCOMPARE(Names(F.Grid.RowsOf(F.Dates)), QStringList({"Status", "Name", "Created"}));
  F.Grid.MoveRow(F.Id, F.Dates, 99); // past the end: last
  QCOMPARE(Names(F.Grid.RowsOf(F.Dates)), QStringList({"Status", "Name", "Created", "ID"}));
  QVERIFY(F.Grid.RowsOf(F.Common).empty());
  // A hidden row stays hidden where it lands.
  F.Created->SetVisible(false);
  F.Grid.MoveRow(F.Created, F.Common, 0);
  QVERIFY(!F.Created->Visible());
  QCOMPARE(F.Created->Category(), F.Common);
}

void TVerticalGridTest::RemovingACategoryRemovesItsRows() {
  TFixture F;
  F.Grid.RemoveRow(F.Common);
  QCOMPARE(F.Grid.RowCount(), 2);
  QCOMPARE(F.Grid.RowByName("Name"), nullptr);
  QCOMPARE(Names(F.Grid.RowsOf(nullptr)), QStringList({"By Date"}));
}

void TVerticalGridTest::PopupHostsAWidgetAndPostsItsText() {
  TFixture F;
  QPointer<QLineEdit> Picker;
  int Befores = 0;
  QList<bool> CloseUps;
  QObject::connect(&F.Grid, &TVerticalGrid::InitEdit, [&](TVerticalGridRow *, QWidget *E) {
    auto *P = qobject_cast<TPopupEdit *>(E);
    QVERIFY(P);
    Picker = new QLineEdit;
    Picker->setAccessibleName("Picker");
    P->SetPopupWidget(Picker);
    P->SetPopupSize({200, 120});
    QObject::connect(P, &TPopupEdit::BeforePopup, [&, P] {
      ++Befores;
      Picker->setText(P->Text());
    });
    QObject::connect(P, &TPopupEdit::CloseUp, [&, P](bool Accepted) {
      CloseUps << Accepted;
      if (Accepted)
        P->SetText(Picker->text());
    });
  });
  F.Status->SetValue("Open");
  QVERIFY(F.Grid.EditRow(F.Status));
  auto *P = qobject_cast<TPopupEdit *>(F.Grid.ActiveEditor());
  QVERIFY(P);
  QCOMPARE(P->Text(), QString("Open"));

  // Cancelled: nothing posts, the editor stays open.
  P->Popup();
  QVERIFY(P->PoppedUp());
  QVERIFY(Picker->isVisible());
  QCOMPARE(Picker->window(), P->PopupFrame());
  QCOMPARE(Picker->text(), QString("Open"));
  Picker->setText("ignored");
  P->ClosePopup(false);
  QVERIFY(!P->PoppedUp());
  QVERIFY(F.Changed.isEmpty());
  QCOMPARE(F.Grid.ActiveEditor(), P);

  // Accepted: the hosted widget's text posts once.
  P->Popup();
  P->PopupFrame()->resize(260, 150);
  Picker->setText("Waiting, Done");
  P->ClosePopup(true);
  QCOMPARE(P->PopupSize(), QSize(260, 150));
  QCOMPARE(Befores, 2);
  QCOMPARE(CloseUps, (QList<bool>{false, true}));
  QCOMPARE(F.Changed, QList<TVerticalGridRow *>{F.Status});
  QCOMPARE(F.Status->Value().toString(), QString("Waiting, Done"));
  QCOMPARE(F.Status->Value().toString(), F.Grid.currentItem()->text(1));
  QTRY_VERIFY(!F.Grid.ActiveEditor());
  QCOMPARE(F.Changed.size(), 1);
}

void TVerticalGridTest::Picture() {
  TFixture F;
  F.Name->SetValue("quarterly report");
  F.Id->SetValue(qlonglong(1042));
  F.Status->SetValue("Open, Waiting");
  F.Created->SetValue("last 7 days");
  F.Grid.AddEditorRow(F.Dates, "Finished", "Date Completed", TVGEditorKind::vekPopup)
      ->SetValue("none");
  F.Grid.SetFocusedRow(F.Id);
  QVERIFY(!zel::testing::GrabToPng(F.Grid, "VerticalGrid").isEmpty());
}

QTEST_MAIN(TVerticalGridTest)
#include "VerticalGridQtTest.moc"
