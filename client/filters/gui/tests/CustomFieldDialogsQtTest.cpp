// The custom-field definition dialogs on an editing copy: the field
// dialog's code rules, kind rules and checks, the list dialog's new,
// delete and move, and the list-item dialog's checks; each goes to a PNG.
#include "client/filters/gui/CustomFieldDialogs.h"
#include "testing/qt/GrabWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

using namespace zel::client;

namespace {

// Two fields; "total" refers to "points".
void FillCopy(TCustomFieldsDataObject &D) {
  TCustomFieldsDataObjectItem &A = D.Add();
  A.ID = "11";
  A.Title = "Points";
  A.MCode = "points";
  A.Follow = 1;
  TCustomFieldsDataObjectItem &B = D.Add();
  B.ID = "12";
  B.Title = "Total";
  B.MCode = "total";
  B.Kind = TCFFieldKind::cfkFloat;
  B.Formula = "$points * 2 + 0.5";
  B.Follow = 2;
}

template <class T> class TProbe : public T {
public:
  using T::T;
  using T::Validate;
  QString Shown;

protected:
  void ShowValidationMessage(const QString &M) override { Shown = M; }
};

QString Check(auto &Dialog) {
  bool OK = true;
  QString Message;
  Dialog.Validate(OK, Message, false);
  return OK ? QString() : Message;
}

} // namespace

class TCustomFieldDialogsTest : public QObject {
  Q_OBJECT

private slots:
  void theCodeIsShortLowerCaseAndUnique() {
    TCustomFieldsDataObject D;
    FillCopy(D);
    TCustomFieldsDataObjectItem &New = D.Add();
    TProbe<TFrmEditCustomFieldOne> F;
    F.Fields = &D;
    F.SetDataObject(&New);
    F.show();
    QTest::keyClicks(F.eTitle, "Score");
    QCOMPARE(F.eCode->text(), QString("cf_")); // the title's first change names the code
    F.eCode->clear();
    QTest::keyClicks(F.eCode, "AbC_" + QString(40, 'x'));
    QCOMPARE(F.eCode->text(), "abc_" + QString(27, 'x'));
    QCOMPARE(F.eCode->text().size(), 31);
    F.eCode->setText("points");
    QCOMPARE(Check(F), QString("Field with code 'points' already exists.\rCode must be unique."));
    F.eCode->setText("score");
    QCOMPARE(Check(F), QString());
    F.eFormula->setPlainText("$nothere + 1");
    QVERIFY(!Check(F).isEmpty());
    F.eFormula->setPlainText("$total + 1");
    QCOMPARE(Check(F), QString());
    F.eTitle->clear();
    QCOMPARE(Check(F), QString("You need to fill 'Title'"));
    zel::testing::GrabToPng(F, "CustomFieldDialog");
  }

  void kindsAndFormulasSwitchTheOptions() {
    TCustomFieldsDataObject D;
    FillCopy(D);
    TCustomFieldsDataObjectItem &New = D.Add();
    TFrmEditCustomFieldOne F;
    F.Fields = &D;
    F.SetDataObject(&New);
    F.eKind->setCurrentIndex(F.eKind->findData(int(TCFFieldKind::cfkTime)));
    QVERIFY(!F.chFiltering->isChecked() && !F.chFiltering->isEnabled());
    QVERIFY(!F.chGrouping->isChecked() && !F.chGrouping->isEnabled());
    F.eKind->setCurrentIndex(F.eKind->findData(int(TCFFieldKind::cfkInteger)));
    QVERIFY(F.chFiltering->isEnabled() && !F.chFiltering->isChecked());
    F.eFormula->setPlainText("$points");
    QVERIFY(!F.chRequired->isEnabled() && !F.chRequired->isChecked());
    QVERIFY(!F.chDefault[0]->isChecked());
    // An existing field keeps its kind; a referred code cannot be edited.
    TFrmEditCustomFieldOne E;
    E.Fields = &D;
    E.SetDataObject(D.Item(0));
    QVERIFY(!E.eKind->isEnabled());
    QVERIFY(E.eCode->isReadOnly());
    // A List field: the default follows the list.
    TCustomFieldsDataObjectItem &L = D.Add();
    L.Kind = TCFFieldKind::cfkList;
    L.Items = {{"1", "One", ""}, {"2", "Two", ""}};
    TFrmEditCustomFieldOne G;
    G.Fields = &D;
    G.SetDataObject(&L);
    G.eDefList->setCurrentIndex(1);
    G.gItems->setCurrentItem(G.gItems->topLevelItem(1));
    G.DeleteFocusedListItem();
    QCOMPARE(G.eDefList->currentText(), QString("One"));
    G.EditListItem = [](TCustomFieldsDataObjectArrayItem &I, bool Editable, const auto &) {
      I.Title = "Three";
      return Editable;
    };
    G.AddListItem();
    QCOMPARE(G.gItems->topLevelItemCount(), 2);
    QCOMPARE(G.gItems->topLevelItem(1)->text(0), QString("2"));
    G.show();
    zel::testing::GrabToPng(G, "CustomFieldListDialog");
  }

  void theListDialogAddsDeletesAndMoves() {
    TCustomFieldsDataObject D;
    FillCopy(D);
    TFrmCustomFieldsEdit F;
    F.SetDataObject(&D);
    F.show();
    QCOMPARE(F.gFields->topLevelItemCount(), 2);
    // New and Cancel leaves nothing behind.
    F.EditField = [](TCustomFieldsDataObjectItem &, const TCustomFieldsDataObject &) {
      return false;
    };
    F.NewField();
    QCOMPARE(D.Count(), 2);
    F.EditField = [](TCustomFieldsDataObjectItem &I, const TCustomFieldsDataObject &) {
      I.Title = "Third";
      I.MCode = "third";
      return true;
    };
    F.NewField();
    QCOMPARE(D.Count(), 3);
    QCOMPARE(D.Item(2)->Follow, 3);
    // A field another formula refers to stays.
    QString Error;
    F.Confirm = [](const QString &) { return true; };
    F.Error = [&Error](const QString &M) { Error = M; };
    F.gFields->setCurrentItem(F.gFields->topLevelItem(0));
    F.DeleteFocused();
    QCOMPARE(D.Count(), 3);
    QVERIFY(Error.startsWith("There are references to this custom field"));
    // Move Down swaps the order.
    F.MoveFocused(1);
    QCOMPARE(D.Item(0)->Follow, 2);
    QCOMPARE(D.Item(1)->Follow, 1);
    QCOMPARE(F.FocusedIndex(), 0);
    zel::testing::GrabToPng(F, "CustomFieldsEditDialog");
    // Two formulas referring to each other are refused.
    D.Item(0)->Formula = "$total";
    bool OK = true;
    QString Message;
    TProbe<TFrmCustomFieldsEdit> P;
    P.SetDataObject(&D);
    P.Validate(OK, Message, false);
    QVERIFY(!OK);
    QCOMPARE(Message, QString("Cycle references."));
  }

  void aListItemIsUniqueTitledAndSmall() {
    TCustomFieldsDataObjectArrayItem I{"3", "", ""};
    TProbe<TFrmEditCFListItem> F;
    F.CheckUnique = [](const std::string &V) { return V != "3"; };
    F.SetDataObject(&I);
    F.show();
    QCOMPARE(Check(F), QString("Value must be unique."));
    F.eValue->setValue(4);
    QCOMPARE(Check(F), QString("You need to fill 'Title'"));
    F.eTitle->setText("Four");
    QCOMPARE(Check(F), QString());
    QImage Big(20, 20, QImage::Format_RGB32);
    Big.fill(Qt::red);
    QByteArray Bytes;
    QBuffer B(&Bytes);
    B.open(QIODevice::WriteOnly);
    Big.save(&B, "BMP");
    F.SetImageBytes(Bytes.toStdString());
    QCOMPARE(Check(F), QString("The image size should be 16*16."));
    zel::testing::GrabToPng(F, "CustomFieldListItemDialog");
  }

  void theFormulaIsColouredAlike() {
    const auto Spans = FormulaSpans("IIF($points > 2.5, x, \"a b\")");
    QCOMPARE(int(Spans.size()), 4);
    QCOMPARE(int(Spans[0].Kind), int(TFormulaSpan::skFunction));
    QCOMPARE(int(Spans[1].Kind), int(TFormulaSpan::skField));
    QCOMPARE(Spans[1].Length, 7);
    QCOMPARE(int(Spans[2].Kind), int(TFormulaSpan::skNumber));
    QCOMPARE(Spans[2].Length, 3);
    QCOMPARE(int(Spans[3].Kind), int(TFormulaSpan::skString));
    QCOMPARE(Spans[3].Length, 5);
    const QString Html = FormulaToHtml("$a < \"<b>\"");
    QVERIFY(Html.contains("&lt;b&gt;"));
    QVERIFY(!Html.contains("<b>"));
  }
};

QTEST_MAIN(TCustomFieldDialogsTest)
#include "CustomFieldDialogsQtTest.moc"
