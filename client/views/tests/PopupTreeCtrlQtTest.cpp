// The task-group pickers: the drop-down tree's keys, choice and kept size,
// and the "Select task group" dialog's checks.
#include "client/views/PopupTreeCtrl.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QLineEdit>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;

namespace {

class TTestSelect : public TFrmSelectTaskGroup {
public:
  using TFrmSelectTaskGroup::TFrmSelectTaskGroup;
  QStringList Warnings;

protected:
  void Warn(const QString &Text) override { Warnings << Text; }
};

void Fill(TPopupTreeCtrl &P) {
  protocol::TMemData &D = P.Data();
  auto Add = [&](int64_t ID, int64_t Parent, const char *Name, int64_t Follow) {
    D.Append();
    D.FieldByName("ID").SetAsLargeInt(ID);
    D.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
    D.FieldByName("TASK_TYPE").SetAsLargeInt(1);
    D.FieldByName("FOLLOW").SetAsLargeInt(Follow);
    D.FieldByName("NAME").SetAsString(Name);
    D.Post();
  };
  Add(1, 0, "Root", 0);
  Add(5, 1, "Projects", 1);
  Add(9, 1, "Home", 2);
  P.Form()->TaskFolderTree->expandAll();
}

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  zel::testing::TTempDir Dir;
  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
  }
};

} // namespace

class PopupTreeCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void choosingAndPresets() {
    TFixture F;
    widgets::TPopupEdit Edit;
    TPopupTreeCtrl P(F.C.Module, F.Views, F.C.UI, F.Dir.Path() + "/");
    P.SetPopupEdit(&Edit);
    Fill(P);
    int Changes = 0;
    P.SetOnChange([&](TPopupTreeCtrl &) { ++Changes; });
    QVERIFY(!P.Form()->ActionOk->isEnabled()); // nothing focused
    P.SetGroupID(77);                          // not in the tree
    QCOMPARE(P.GetGroupID(), 0);
    QCOMPARE(Edit.Text(), QString());
    P.SetGroupID(5);
    QCOMPARE(Edit.Text(), QString("Projects"));
    P.Form()->TaskFolderTree->SetFocusedID(5);
    QVERIFY(P.Form()->ActionOk->isEnabled());
    P.ChooseFocused(); // the same group: no change
    QCOMPARE(Changes, 0);
    P.Form()->TaskFolderTree->SetFocusedID(9);
    P.ChooseFocused();
    QCOMPARE(Changes, 1);
    QCOMPARE(P.GetGroupID(), 9);
    QCOMPARE(Edit.Text(), QString("Home"));
    P.Form()->resize(300, 280);
    P.Form()->show();
    zel::testing::GrabToPng(*P.Form(), "popup_tree");
  }

  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("consumed");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << int(Qt::NoModifier) << false;
  }
  void keys() {
    QFETCH(int, key);
    QFETCH(int, shift);
    QFETCH(bool, consumed);
    TFixture F;
    widgets::TPopupEdit Edit;
    TPopupTreeCtrl P(F.C.Module, F.Views, F.C.UI, F.Dir.Path() + "/");
    P.SetPopupEdit(&Edit);
    Fill(P);
    P.Form()->TaskFolderTree->SetFocusedID(9);
    int Key = key;
    P.TreeKeyDown(Key, Qt::KeyboardModifiers(shift));
    QCOMPARE(Key == 0, consumed);
    if (key == Qt::Key_Return)
      QCOMPARE(P.GetGroupID(), 9);
  }

  void sizeKeptAcrossARestart() {
    TFixture F;
    {
      widgets::TPopupEdit Edit;
      TPopupTreeCtrl P(F.C.Module, F.Views, F.C.UI, F.Dir.Path() + "/");
      P.SetPopupEdit(&Edit);
      Edit.SetPopupSize(QSize(333, 222));
      P.CloseUp();
    }
    widgets::TPopupEdit Edit;
    TPopupTreeCtrl P(F.C.Module, F.Views, F.C.UI, F.Dir.Path() + "/");
    P.SetPopupEdit(&Edit);
    Edit.SetPopupSize(QSize(100, 100));
    P.InitPopup();
    QCOMPARE(Edit.PopupSize(), QSize(333, 222));
    QVERIFY(P.SettingsFile().ends_with("/PopupTaskTree.dsk"));
  }

  void selectDialogChecks() {
    TFixture F;
    TTestSelect D(F.C.Module, F.Views, F.C.UI, F.Dir.Path() + "/");
    Fill(D.Picker);
    D.ActionOkExecute();
    QCOMPARE(D.Warnings, QStringList{"You need to select task group."});
    D.Picker.SetGroupID(5);
    D.chDate->setChecked(true);
    D.eDate->setDate(D.eDate->minimumDate()); // cleared
    D.UpdateControls();
    QVERIFY(!D.bOk->isEnabled());
    D.ActionOkExecute();
    QCOMPARE(D.Warnings.back(), QString("You need to fill date."));
    D.eDate->setDate(QDate(2026, 12, 28));
    QVERIFY(D.bOk->isEnabled());
    D.eParent->SetText("Projects");
    D.show();
    zel::testing::GrabToPng(D, "select_task_group");
    D.ActionOkExecute();
    QCOMPARE(D.result(), int(QDialog::Accepted));
  }
};

QTEST_MAIN(PopupTreeCtrlTest)
#include "PopupTreeCtrlQtTest.moc"
