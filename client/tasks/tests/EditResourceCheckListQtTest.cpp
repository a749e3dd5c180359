// The resource picker: its text, the data object's queries, and the
// dialog's quick-selection buttons, checks by click and the values it
// stores back; a picture.
#include "client/tasks/EditResourceCheckList.h"
#include "testing/qt/GrabWidget.h"

#include <QListWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace zel::client;

namespace {

// Ann (the owner), Bob (assigned), Cid (the current user), Dee (assigned).
void Fill(TEditResourceCheckListDataObject &O) {
  O.AddItem(11, "Ann", false);
  O.AddItem(12, "Bob", true);
  O.AddItem(13, "Cid", false);
  O.AddItem(14, "Dee", true);
  O.OwnerID = 11;
  O.CurrentUserID = 13;
}

QStringList CheckedNames(const QListWidget &L) {
  QStringList Names;
  for (int R = 0; R < L.count(); ++R)
    if (L.item(R)->checkState() == Qt::Checked)
      Names << L.item(R)->text();
  return Names;
}

} // namespace

class EditResourceCheckListQtTest : public QObject {
  Q_OBJECT
private slots:
  void theTextListsTheCheckedNamesInOrder() {
    TEditResourceCheckListDataObject O;
    QCOMPARE(O.ToString(), std::string());
    Fill(O);
    QVERIFY(O.NoneChecked());
    QCOMPARE(O.ToString(), std::string());
    O.SetChecked(12, true);
    O.SetChecked(11, true);
    O.SetChecked(99, true); // no such item
    QCOMPARE(O.ToString(), std::string("Ann,Bob"));
    QVERIFY(!O.NoneChecked());
    QVERIFY(O.HasAssignments());
    O.SetAssigned(12, false);
    O.SetAssigned(14, false);
    QVERIFY(!O.HasAssignments());
    QCOMPARE(O.Count(), 4);
    QCOMPARE(O.Items(4), nullptr);
    O.Clear();
    QCOMPARE(O.Count(), 0);
  }

  void theItemsFollowTheAssignmentsTable() {
    zel::protocol::TTableCheckData Table;
    const char *const Rows[][3] = {{"true", "Ann", "11"},
                                   {"false", "Bob", "12"},
                                   {"true", "Eve", "15"},
                                   {"false", "Odd", "x1"}};
    for (int R = 0; R < 4; ++R)
      for (int C = 0; C < 3; ++C)
        Table.SetCell(R, C, Rows[R][C]);
    TEditResourceCheckListDataObject O;
    O.AddItem(11, "Ann", false).Checked = true;
    O.AddItem(12, "Bob", true);
    O.SyncWithAssignments(Table, 12, 15);
    QCOMPARE(O.Count(), 4);
    struct TExpected {
      int64_t Id;
      const char *Name;
      bool Assigned, Checked;
    };
    const TExpected Expected[] = {{11, "Ann", true, true},
                                  {12, "Bob", false, false},
                                  {15, "Eve", true, false},
                                  {-1, "Odd", false, false}};
    for (int I = 0; I < 4; ++I) {
      const TResourceCheckListItem &Item = *O.Items(I);
      QCOMPARE(Item.Id, Expected[I].Id);
      QCOMPARE(Item.Name, std::string(Expected[I].Name));
      QCOMPARE(Item.IsAssigned, Expected[I].Assigned);
      QCOMPARE(Item.Checked, Expected[I].Checked);
    }
    QCOMPARE(O.OwnerID, int64_t(12));
    QCOMPARE(O.CurrentUserID, int64_t(15));
    // Again: nothing is added twice.
    O.SyncWithAssignments(Table, 12, 15);
    QCOMPARE(O.Count(), 4);
  }

  void quickSelection() {
    struct TCase {
      const char *Name;
      std::function<void(TEditResourceCheckListDataObject &)> Prepare;
      int Tag;
      QStringList Expected;
      bool Modified;
    };
    const auto None = [](TEditResourceCheckListDataObject &) {};
    const auto BobChecked = [](TEditResourceCheckListDataObject &O) { O.SetChecked(12, true); };
    const TCase Cases[] = {
        {"select all", None, TFrmEditResourceCheckList::slAll, {"Ann", "Bob", "Cid", "Dee"}, true},
        {"unselect all", BobChecked, TFrmEditResourceCheckList::slNone, {}, true},
        {"unselect all of nothing checked", None, TFrmEditResourceCheckList::slNone, {}, false},
        {"select owner adds to the checks",
         BobChecked,
         TFrmEditResourceCheckList::slOwner,
         {"Ann", "Bob"},
         true},
        {"an owner not in the list",
         [](TEditResourceCheckListDataObject &O) { O.OwnerID = 99; },
         TFrmEditResourceCheckList::slOwner,
         {},
         false},
        {"select me", None, TFrmEditResourceCheckList::slCurrentUser, {"Cid"}, true},
        {"select assignments", None, TFrmEditResourceCheckList::slAssigned, {"Bob", "Dee"}, true},
        {"the assigned one already checked",
         BobChecked,
         TFrmEditResourceCheckList::slAssigned,
         {"Bob", "Dee"},
         true},
        {"checking a checked item changes nothing",
         [](TEditResourceCheckListDataObject &O) { O.SetChecked(11, true); },
         TFrmEditResourceCheckList::slOwner,
         {"Ann"},
         false},
    };
    for (const TCase &C : Cases) {
      TEditResourceCheckListDataObject O;
      Fill(O);
      C.Prepare(O);
      TFrmEditResourceCheckList D;
      D.SetDataObject(&O);
      QVERIFY(!D.Modified);
      // Through the buttons, as the user runs them.
      QAction *Actions[] = {nullptr,
                            D.ActionSelectAll,
                            D.ActionUnSelectAll,
                            D.ActionSelectOwner,
                            D.ActionSelectCurrentUser,
                            D.ActionSelectAssignRes};
      QCOMPARE(Actions[C.Tag]->data().toInt(), C.Tag);
      Actions[C.Tag]->trigger();
      const QByteArray Name(C.Name);
      QVERIFY2(CheckedNames(*D.lbResources) == C.Expected,
               Name + " " + CheckedNames(*D.lbResources).join(QLatin1Char(',')).toUtf8());
      QVERIFY2(D.Modified == C.Modified, Name);
      QVERIFY2(D.bOk->isEnabled() == C.Modified, Name);
    }
  }

  void selectAssignmentsNeedsAnAssignment() {
    TEditResourceCheckListDataObject O;
    Fill(O);
    TFrmEditResourceCheckList D;
    QVERIFY(!D.ActionSelectAssignRes->isEnabled()); // no object
    D.SetDataObject(&O);
    QVERIFY(D.ActionSelectAssignRes->isEnabled());
    O.SetAssigned(12, false);
    O.SetAssigned(14, false);
    D.SetDataObject(&O);
    QVERIFY(!D.ActionSelectAssignRes->isEnabled());
  }

  void aClickedCheckIsStoredBackByItsId() {
    TEditResourceCheckListDataObject O;
    Fill(O);
    O.SetChecked(14, true);
    TFrmEditResourceCheckList D;
    D.resize(480, 260);
    D.SetDataObject(&O);
    D.show();
    QVERIFY(QTest::qWaitForWindowExposed(&D));
    // A click in Bob's check box.
    QListWidgetItem *Bob = D.lbResources->item(1);
    const QRect R = D.lbResources->visualItemRect(Bob);
    QTest::mouseClick(D.lbResources->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(R.left() + R.height() / 2 + 2, R.center().y()));
    QCOMPARE(Bob->checkState(), Qt::Checked);
    QVERIFY(D.Modified);
    D.ActionSelectOwner->trigger();
    D.lbResources->item(3)->setCheckState(Qt::Unchecked); // Dee
    QVERIFY(!zel::testing::GrabToPng(D, QStringLiteral("EditResourceCheckList")).isEmpty());
    D.DoOk();
    QCOMPARE(D.result(), int(QDialog::Accepted));
    QCOMPARE(O.ToString(), std::string("Ann,Bob"));
    // Every button has a name a screen reader can read.
    for (QToolButton *B : D.findChildren<QToolButton *>())
      QVERIFY(!B->accessibleName().isEmpty());
  }
};

QTEST_MAIN(EditResourceCheckListQtTest)
#include "EditResourceCheckListQtTest.moc"
