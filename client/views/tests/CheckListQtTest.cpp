// The check list: its value objects' texts and the dialog's reordering,
// checking and storing.
#include "client/views/FrmBaseCheckList.h"
#include "testing/qt/GrabWidget.h"

#include <QtTest>

using namespace zel::client;

namespace {

void Fill(TBaseCheckListDataObject &O,
          std::vector<std::tuple<const char *, bool, int32_t>> Entries) {
  int32_t ID = 0;
  for (const auto &[Text, Checked, Follow] : Entries) {
    TBaseCheckListDataObjectItem &I = O.Add();
    I.ID = ++ID;
    I.Text = Text;
    I.Checked = Checked;
    I.Follow = Follow;
  }
}

std::vector<std::string> Order(const TBaseCheckListDataObject &O) {
  std::vector<TBaseCheckListDataObjectItem *> Sorted;
  O.SortedItems(Sorted);
  std::vector<std::string> Out;
  for (const auto *I : Sorted)
    Out.push_back(I->Text);
  return Out;
}

using S = std::vector<std::string>;

} // namespace

class CheckListTest : public QObject {
  Q_OBJECT

private slots:
  void texts() {
    TBaseCheckListDataObject Plain;
    Fill(Plain, {{"Ann", true, 2}, {"Bob", true, 1}, {"Cy", false, 3}});
    QCOMPARE(Plain.ToString(), std::string("Bob, Ann"));
    TResourceOrderCheckListDataObject Res;
    QCOMPARE(Res.ToString(), std::string("All")); // none at all
    Fill(Res, {{"Ann", true, 2}, {"Bob", true, 1}});
    QCOMPARE(Res.ToString(), std::string("All"));
    Res.Items(0)->Checked = false;
    QCOMPARE(Res.ToString(), std::string("Bob"));
    Res.Delete(7); // outside: nothing
    QCOMPARE(Res.Count(), 2);
    QVERIFY(!Res.Items(2));
  }

  void reorderKeepsTheFollowValues() {
    TBaseCheckListDataObject O;
    Fill(O, {{"A", true, 1}, {"B", true, 2}, {"C", true, 3}});
    TFrmBaseCheckList F;
    F.SetDataObject(&O);
    // Select B and C: one row moves per command, the top-most movable.
    F.cxCheckListBox->item(1)->setSelected(true);
    F.cxCheckListBox->item(2)->setSelected(true);
    F.ActionMoveUp->trigger();
    QCOMPARE(F.cxCheckListBox->item(0)->text(), QString("B"));
    QCOMPARE(F.cxCheckListBox->item(1)->text(), QString("A"));
    QCOMPARE(F.cxCheckListBox->item(2)->text(), QString("C"));
    F.cxCheckListBox->clearSelection();
    F.cxCheckListBox->item(2)->setSelected(true);
    F.ActionMoveUp->trigger(); // C above A: C, ... order B, C, A
    QVERIFY(F.bOk->isEnabled());
    F.show();
    zel::testing::GrabToPng(F, "check_list");
    F.bOk->click();
    QCOMPARE(Order(O), (S{"B", "C", "A"}));
    // The same set of Follow values, handed out in the new order: C = 2, A = 3, B = 1.
    QCOMPARE(O.Items(2)->Follow, 2);
    QCOMPARE(O.Items(0)->Follow, 3);
    QCOMPARE(O.Items(1)->Follow, 1);
  }

  void followValuesGoToTheArrangedOrder() {
    // Items {1,2,3} arranged C, A, B: C=1, A=2, B=3.
    TBaseCheckListDataObject O;
    Fill(O, {{"A", true, 1}, {"B", true, 2}, {"C", true, 3}});
    TFrmBaseCheckList F;
    F.SetDataObject(&O);
    F.cxCheckListBox->item(2)->setSelected(true);
    F.MoveUp();
    F.MoveUp();
    F.bOk->click();
    QCOMPARE(O.Items(2)->Follow, 1);
    QCOMPARE(O.Items(0)->Follow, 2);
    QCOMPARE(O.Items(1)->Follow, 3);
  }

  void okNeedsACheckedEntry() {
    TBaseCheckListDataObject O;
    Fill(O, {{"A", true, 1}, {"B", false, 2}});
    TFrmBaseCheckList F;
    F.SetDataObject(&O);
    QVERIFY(!F.bOk->isEnabled()); // not modified yet
    F.ActionUncheckAll->trigger();
    QVERIFY(F.Modified);
    QVERIFY(!F.bOk->isEnabled());
    F.cxCheckListBox->item(1)->setCheckState(Qt::Checked);
    QVERIFY(F.bOk->isEnabled());
    F.ActionCheckAll->trigger();
    QVERIFY(F.bOk->isEnabled());
    // Move Up is off on the first row, Move Down on the last.
    F.cxCheckListBox->item(0)->setSelected(true);
    QVERIFY(!F.ActionMoveUp->isEnabled());
    QVERIFY(F.ActionMoveDown->isEnabled());
  }
};

QTEST_MAIN(CheckListTest)
#include "CheckListQtTest.moc"
