// The cell delegates of every editor kind: each editor shows the stored
// value and hands it back unchanged to the commit hook; a changed editor
// hands the new value in the stored form; a grid of every kind is painted.
#include "testing/qt/GrabWidget.h"
#include "widgets/GridDelegates.h"
#include "widgets/GridValues.h"
#include "widgets/GridView.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest>

using namespace zel::widgets;
using namespace zel::protocol;

namespace {

struct TKindColumn {
  const char *Field;
  TFieldType Type;
  TEditorKind Kind;
};

const TKindColumn Kinds[] = {
    {"check", ftInteger, TEditorKind::ekCheck},       {"tri", ftInteger, TEditorKind::ekTriState},
    {"text", ftString, TEditorKind::ekText},          {"memo", ftMemo, TEditorKind::ekMemo},
    {"rich", ftMemo, TEditorKind::ekRichText},        {"image", ftInteger, TEditorKind::ekImage},
    {"progress", ftInteger, TEditorKind::ekProgress}, {"link", ftString, TEditorKind::ekHyperlink},
    {"color", ftInteger, TEditorKind::ekColor},       {"picture", ftBlob, TEditorKind::ekPicture},
    {"spin", ftFloat, TEditorKind::ekSpin},           {"date", ftDateTime, TEditorKind::ekDate},
    {"time", ftDateTime, TEditorKind::ekTime},
};

QIcon Dot(const QColor &C) {
  QPixmap P(16, 16);
  P.fill(Qt::transparent);
  QPainter G(&P);
  G.setBrush(C);
  G.drawEllipse(2, 2, 12, 12);
  return QIcon(P);
}

struct TFixture {
  TMemData Data;
  TDataSetTableModel Model;
  std::unique_ptr<TGridDataController> Grid;
  std::unique_ptr<TGridView> View;
  QVariant Committed;
  int Commits = 0;

  TFixture() {
    for (const TKindColumn &K : Kinds)
      Data.AddField(K.Field, K.Type, K.Type == ftString ? 60 : 0);
    Data.Open();
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    Dot(Qt::darkGreen).pixmap(16, 16).toImage().save(&Buffer, "PNG");
    for (int I = 0; I < 3; ++I) {
      Data.Append();
      Data.FieldByName("check").SetAsInteger(I % 2);
      Data.FieldByName("tri").SetAsInteger(I);
      Data.FieldByName("text").SetAsString("Text " + std::to_string(I));
      Data.FieldByName("memo").SetAsString("First line\nsecond line " + std::to_string(I));
      Data.FieldByName("rich").SetAsString("Plain <i>not markup</i>");
      Data.FieldByName("image").SetAsInteger(I == 0 ? 500 : 1000);
      Data.FieldByName("progress").SetAsInteger(I * 45);
      Data.FieldByName("link").SetAsString("https://example.org/" + std::to_string(I));
      Data.FieldByName("color").SetAsInteger(0x0000FF << (8 * I)); // red, green, blue as 0x00BBGGRR
      Data.FieldByName("picture").SetAsString(Png.toStdString());
      Data.FieldByName("spin").SetAsFloat(1.25 * I);
      Data.FieldByName("date").SetAsDateTime(45000 + I);
      Data.FieldByName("time").SetAsDateTime(45000 + 0.25 * (I + 1));
      Data.Post();
    }
    for (const TKindColumn &K : Kinds) {
      TDataColumn &C =
          Model.AddColumn(K.Field, QString(K.Field).replace(0, 1, QChar(K.Field[0]).toUpper()));
      C.EditorKind = K.Kind;
      C.Width = 90;
    }
    TDataColumn &Image = Model.Column(5);
    Image.ImageItems = {{TFieldValue(int64_t(1000)), "Urgent", Dot(Qt::red)},
                        {TFieldValue(int64_t(500)), "Normal", Dot(Qt::blue)}};
    Model.Column(10).DisplayFormat = "0.00";
    Model.Column(12).Width = 70;
    Model.Column(11).Width = 100;
    Model.SetDataSet(&Data);
    Model.SetCommitHook([this](int, int, const QVariant &V) {
      Committed = V;
      ++Commits;
      return true;
    });
    Grid = std::make_unique<TGridDataController>(&Model);
    View = std::make_unique<TGridView>(Grid.get());
    View->resize(1220, 200);
  }
};

} // namespace

class GridDelegatesQtTest : public QObject {
  Q_OBJECT
private slots:
  void EditorsRoundTrip_data();
  void EditorsRoundTrip();
  void ChangedEditorsCommitTheStoredForm();
  void EveryKindPainted();
};

void GridDelegatesQtTest::EditorsRoundTrip_data() {
  QTest::addColumn<int>("Column");
  QTest::addColumn<int>("Row");
  QTest::addColumn<QVariant>("Expected");
  QTest::newRow("check") << 0 << 1 << QVariant(1);
  QTest::newRow("tri-state grey") << 1 << 1 << QVariant(1);
  QTest::newRow("tri-state checked") << 1 << 2 << QVariant(2);
  QTest::newRow("text") << 2 << 0 << QVariant("Text 0");
  QTest::newRow("memo") << 3 << 2 << QVariant("First line\nsecond line 2");
  QTest::newRow("image picker") << 5 << 0 << QVariant(qlonglong(500));
  QTest::newRow("progress") << 6 << 1 << QVariant(45);
  QTest::newRow("hyperlink") << 7 << 2 << QVariant("https://example.org/2");
  QTest::newRow("colour") << 8 << 1 << QVariant(qlonglong(0x00FF00));
  QTest::newRow("spin") << 10 << 2 << QVariant(2.5);
  QTest::newRow("date") << 11 << 1 << QVariant(QDate(2023, 3, 16));
  QTest::newRow("time") << 12 << 0 << QVariant(QTime(6, 0));
}

void GridDelegatesQtTest::EditorsRoundTrip() {
  QFETCH(int, Column);
  QFETCH(int, Row);
  QFETCH(QVariant, Expected);
  TFixture F;
  F.View->show();
  QVERIFY(F.View->EditCell(Row, Column));
  QWidget *E = F.View->ActiveEditor();
  QVERIFY(E);
  QCOMPARE(E->accessibleName(), F.Model.Column(Column).Caption);
  if (qobject_cast<QPlainTextEdit *>(E))
    F.View->CommitEditor(); // a memo keeps Tab for itself
  else
    QTest::keyClick(E, Qt::Key_Tab); // commits and closes
  QTRY_COMPARE(F.Commits, 1);
  QVERIFY(!F.View->ActiveEditor());
  QCOMPARE(F.Committed, Expected);
  // The dataset keeps its value.
  QCOMPARE(F.Model.data(F.Model.index(Row, Column), grValueRole).isNull(), false);
}

void GridDelegatesQtTest::ChangedEditorsCommitTheStoredForm() {
  TFixture F;
  F.View->show();
  // A colour typed as #RRGGBB is stored as 0x00BBGGRR.
  QVERIFY(F.View->EditCell(0, 8));
  auto *Colour = qobject_cast<QLineEdit *>(F.View->ActiveEditor());
  QVERIFY(Colour);
  QCOMPARE(Colour->text(), QString("#ff0000"));
  Colour->setText("#112233");
  QTest::keyClick(Colour, Qt::Key_Tab);
  QTRY_COMPARE(F.Commits, 1);
  QCOMPARE(F.Committed.toLongLong(), qlonglong(0x332211));
  // A tri-state box clicked from grey goes on to checked.
  QVERIFY(F.View->EditCell(1, 1));
  auto *Tri = qobject_cast<QCheckBox *>(F.View->ActiveEditor());
  QVERIFY(Tri && Tri->isTristate());
  QCOMPARE(Tri->checkState(), Qt::PartiallyChecked);
  Tri->setCheckState(Qt::Checked);
  QTest::keyClick(Tri, Qt::Key_Tab);
  QTRY_COMPARE(F.Commits, 2);
  QCOMPARE(F.Committed.toInt(), 2);
  // An image picker lists its items with their texts.
  QVERIFY(F.View->EditCell(2, 5));
  auto *Picker = qobject_cast<QComboBox *>(F.View->ActiveEditor());
  QVERIFY(Picker);
  QCOMPARE(Picker->currentText(), QString("Urgent"));
  Picker->setCurrentIndex(1);
  QTest::keyClick(Picker, Qt::Key_Tab);
  QTRY_COMPARE(F.Commits, 3);
  QCOMPARE(F.Committed.toLongLong(), qlonglong(500));
  // Pictures and rich text take no editor.
  QVERIFY(!F.View->EditCell(0, 9));
  QVERIFY(!F.View->EditCell(0, 4));
  QCOMPARE(F.Model.DisplayText(0, 5), QString("Normal"));
  QCOMPARE(TGridDelegate::StoredToColor(0x0000FF), QColor(255, 0, 0));
}

void GridDelegatesQtTest::EveryKindPainted() {
  TFixture F;
  F.Grid->SetSelected(1, true);
  F.Grid->SetFocusedRecord(1);
  QVERIFY(!zel::testing::GrabToPng(*F.View, "GridEveryEditorKind").isEmpty());
}

QTEST_MAIN(GridDelegatesQtTest)
#include "GridDelegatesQtTest.moc"
