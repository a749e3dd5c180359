// The small shared controls: the dock-panel menu, the duration editor, the
// one-line text dialog, the About box, the grid height helper, the column
// chooser, the id-to-text list and the image combo box.
#include "client/ui/DockPanelCtrl.h"
#include "client/ui/DurationEdit.h"
#include "client/ui/FrmInputText.h"
#include "client/ui/GridHelpers.h"
#include "client/ui/SmallControls.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/DataSetTreeModel.h"

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace zel::client;
using namespace zel::widgets;
using namespace zel::protocol;

namespace {

struct TGridFixture {
  TMemData Data;
  TDataSetTableModel Model;
  std::unique_ptr<TGridDataController> Grid;
  QScrollArea Box;
  QWidget *Content = nullptr;
  TGridView *View = nullptr;

  explicit TGridFixture(int Rows) {
    Data.AddField("id", ftInteger);
    Data.AddField("name", ftString, 40);
    Data.Open();
    for (int I = 0; I < Rows; ++I) {
      Data.Append();
      Data.FieldByName("id").SetAsInteger(I + 1);
      Data.FieldByName("name").SetAsString("Row " + std::to_string(I + 1));
      Data.Post();
    }
    Model.AddColumn("id", "Id");
    Model.AddColumn("name", "Name");
    Model.AddColumn("secret", "Secret").HiddenFromCustomisation = true;
    Model.SetKeyFieldName("id");
    Model.SetDataSet(&Data);
    Grid = std::make_unique<TGridDataController>(&Model);
    Box.resize(300, 200);
    Content = new QWidget;
    Content->resize(280, 2000);
    View = new TGridView(Grid.get(), Content);
    View->resize(280, 100);
    Box.setWidget(Content);
    Box.show();
  }
};

// Accepts the next modal dialog's Ok once it is up.
void WhenModal(std::function<void(QWidget &)> Act) {
  QTimer::singleShot(0, [Act] {
    if (QWidget *W = QApplication::activeModalWidget())
      Act(*W);
  });
}

} // namespace

class TSmallControlsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { TFrmBase::SetPlacementFolder(Dir.File("")); }

  void dockMenuOrdersByTagWithGroupsAndStates() {
    QMainWindow Window;
    QMenu Menu;
    TDockPanelCtrl Ctrl(&Window);
    Ctrl.SetMenu(&Menu);
    for (int Tag : {20, 11, -5, 10, 0}) {
      auto *Panel = new QDockWidget(QStringLiteral("P%1").arg(Tag), &Window);
      Panel->setProperty("tag", Tag);
      Window.addDockWidget(Qt::LeftDockWidgetArea, Panel);
      if (Tag == 11)
        Panel->hide();
    }
    Window.show();
    emit Menu.aboutToShow();
    struct TItem {
      QString Caption;
      bool Enabled, Visible, Checked, BeginsGroup;
    };
    const std::vector<TItem> Expected{{"P0", false, true, true, true},
                                      {"P-5", false, false, true, false},
                                      {"P10", true, true, true, true},
                                      {"P11", true, true, false, false},
                                      {"P20", true, true, true, true}};
    std::vector<QAction *> Items;
    bool SeparatorBefore = false;
    std::vector<bool> Groups;
    for (QAction *A : Menu.actions()) {
      if (A->isSeparator()) {
        SeparatorBefore = true;
        continue;
      }
      Items.push_back(A);
      Groups.push_back(SeparatorBefore || Items.size() == 1);
      SeparatorBefore = false;
    }
    QCOMPARE(Items.size(), Expected.size());
    for (size_t I = 0; I < Items.size(); ++I) {
      QCOMPARE(Items[I]->text(), Expected[I].Caption);
      QCOMPARE(Items[I]->isEnabled(), Expected[I].Enabled);
      QCOMPARE(Items[I]->isVisible(), Expected[I].Visible);
      QCOMPARE(Items[I]->isChecked(), Expected[I].Checked);
      QCOMPARE(bool(Groups[I]), Expected[I].BeginsGroup);
    }
    // Unchecking hides the panel; checking shows it again.
    auto *P20 = qobject_cast<QDockWidget *>(Items[4]->data().value<QObject *>());
    Items[4]->trigger();
    QVERIFY(!P20->isVisible());
    emit Menu.aboutToShow();
    QVERIFY(!Menu.actions().back()->isChecked());
    Menu.actions().back()->trigger();
    QVERIFY(P20->isVisible());
  }

  void durationTextsAndMinutes() {
    struct TCase {
      const char *Text;
      int Minutes; // -1: does not convert
    };
    const TCase Cases[] = {{"90", 90},        {"1.5 hours", 90}, {"1,5 h", 90},   {"2 days", 2880},
                           {"1 week", 10080}, {"3 min", 3},      {"1 minute", 1}, {"2W", 20160},
                           {"abc", -1},       {"5 parsecs", -1}, {"", -1},        {"-5", -1},
                           {".5 d", 720},     {"0", 0}};
    for (const TCase &C : Cases) {
      const auto M = TextToDuration(QString::fromLatin1(C.Text));
      QVERIFY2(M.has_value() == (C.Minutes >= 0), C.Text);
      if (M)
        QCOMPARE(*M, C.Minutes);
    }
    const std::pair<int, const char *> Texts[] = {
        {0, "0 minutes"},   {1, "1 minute"},   {45, "45 minutes"}, {60, "1 hour"},
        {90, "90 minutes"}, {720, "12 hours"}, {1440, "1 day"},    {4320, "3 days"},
        {10080, "1 week"},  {20160, "2 weeks"}};
    for (const auto &[Minutes, Text] : Texts)
      QCOMPARE(DurationToText(Minutes), QString::fromLatin1(Text));
  }

  void durationEditBehaviour() {
    TDurationEdit E;
    QCOMPARE(E.count(), 25);
    QCOMPARE(E.itemText(24), QStringLiteral("2 weeks"));
    QCOMPARE(E.currentText(), QString());
    // Every list text is already canonical.
    for (int I = 0; I < E.count(); ++I)
      QCOMPARE(DurationToText(E.itemData(I).toInt()), E.itemText(I));
    E.SetDays(0.5);
    QCOMPARE(E.currentText(), QStringLiteral("12 hours"));
    QCOMPARE(E.GetDays(), 0.5);
    E.SetMinutes(-5);
    QCOMPARE(E.currentText(), QStringLiteral("12 hours"));

    E.setEditText(QStringLiteral("abc"));
    QString Error;
    QVERIFY(!E.ValidateText(Error));
    QCOMPARE(Error, QStringLiteral("Invalid number"));
    QCOMPARE(E.GetMinutes(), 0);

    E.setEditText(QStringLiteral("1.5 hours"));
    QVERIFY(E.ValidateText(Error));
    QCOMPARE(E.GetMinutes(), 90);
    QCOMPARE(E.currentText(), QStringLiteral("90 minutes"));

    E.show();
    E.setEditText(QStringLiteral("50"));
    E.showPopup();
    QCOMPARE(E.itemText(E.currentIndex()), QStringLiteral("1 hour"));
    QCOMPARE(E.currentText(), QStringLiteral("50 minutes"));
    QVERIFY(E.IsModified());
    E.hidePopup();

    // Leaving a field that does not convert reports it.
    QSignalSpy Failed(&E, &TDurationEdit::ValidationFailed);
    E.setEditText(QStringLiteral("abc"));
    QFocusEvent Out(QEvent::FocusOut);
    QApplication::sendEvent(&E, &Out);
    QCOMPARE(Failed.size(), 1);
    QCOMPARE(Failed.front().front().toString(), QStringLiteral("Invalid number"));
  }

  void inputTextDialogNeedsText() {
    TFrmInputText Empty(QString(), QStringLiteral("Rename"), QStringLiteral("Name"));
    QVERIFY(!Empty.bOk->isEnabled());
    QCOMPARE(Empty.lPrompt->text(), QStringLiteral("Name:"));
    QCOMPARE(Empty.windowTitle(), QStringLiteral("Rename"));
    Empty.eText->setText(QStringLiteral("x"));
    QVERIFY(Empty.bOk->isEnabled());
    Empty.eText->clear();
    QVERIFY(!Empty.bOk->isEnabled());
    Empty.show();
    zel::testing::GrabToPng(Empty, QStringLiteral("FrmInputText_empty"));

    QString Text = QStringLiteral("Root");
    WhenModal([](QWidget &W) {
      auto &F = static_cast<TFrmInputText &>(W);
      zel::testing::GrabToPng(F, QStringLiteral("FrmInputText"));
      F.eText->setText(QStringLiteral("All tasks"));
      F.bOk->click();
    });
    QVERIFY(InputTextDialog(Text, QStringLiteral("Rename"), QStringLiteral("Name")));
    QCOMPARE(Text, QStringLiteral("All tasks"));

    WhenModal([](QWidget &W) {
      auto &F = static_cast<TFrmInputText &>(W);
      F.eText->setText(QStringLiteral("Other"));
      F.bCancel->click();
    });
    QVERIFY(!InputTextDialog(Text, QStringLiteral("Rename"), QStringLiteral("Name")));
    QCOMPARE(Text, QStringLiteral("All tasks"));
  }

  void aboutShowsTheVersionLineAndClosesOnAClick() {
    QCOMPARE(AboutVersionLine(QStringLiteral("1.2.3.45")),
             QStringLiteral("Version: 1.2.3 (Build: 45)"));
    QCOMPARE(AboutVersionLine(QStringLiteral("1.0")), QStringLiteral("Version: 1.0.0 (Build: 0)"));
    TAbout About(nullptr, QStringLiteral("1.2.3.45"));
    QCOMPARE(About.windowTitle(), QStringLiteral("About"));
    QVERIFY(About.lVersion->text().startsWith(QStringLiteral("Version: 1.2.3 (Build: 45)")));
    About.show();
    zel::testing::GrabToPng(About, QStringLiteral("About"));
    QTest::mouseClick(&About, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!About.isVisible());
    TAbout Project;
    QVERIFY(Project.lVersion->text().startsWith(QStringLiteral("Version: ")));
  }

  void gridHeightFollowsTheRows() {
    {
      TGridFixture Empty(0);
      TGridInSrollViewHelper Helper;
      Helper.SetGridView(Empty.View);
      QCOMPARE(Helper.ScrollBox(), &Empty.Box);
      Helper.AdjustGridHeight();
      QCOMPARE(Empty.View->height(), Empty.Box.height() - 4);
    }
    {
      TGridFixture Many(30);
      TGridInSrollViewHelper Helper;
      Helper.SetGridView(Many.View);
      Helper.AdjustGridHeight();
      // Every row is shown by the grid; the box scrolls.
      QVERIFY(Many.View->height() > Many.Box.height());
      QVERIFY(!Many.View->RowRect(29).isEmpty());
      QVERIFY(Many.View->RowRect(29).bottom() < Many.View->viewport()->height());
      QCOMPARE(Many.Box.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
      // A resize of the box adjusts again after a short delay.
      Many.View->setFixedHeight(50);
      Many.Box.resize(300, 220);
      QTRY_VERIFY(Many.View->height() > 220);
    }
  }

  void columnChooserFollowsColumnChanges() {
    TGridFixture G(3);
    QMenu Menu;
    TGridColumnMenuCtrl Chooser;
    Chooser.SetMenu(&Menu);
    Chooser.SetGridView(G.View);
    const auto Captions = [&Menu] {
      QStringList Out;
      for (QAction *A : Menu.actions())
        Out << A->text() + (A->isChecked() ? QStringLiteral("+") : QStringLiteral("-"));
      return Out;
    };
    emit Menu.aboutToShow();
    QCOMPARE(Captions(), (QStringList{"Id+", "Name+"}));
    Menu.actions().at(1)->trigger();
    QVERIFY(!G.Model.Column(1).Visible);
    G.View->SetColumnVisible(0, false);
    emit Menu.aboutToShow();
    QCOMPARE(Captions(), (QStringList{"Id-", "Name-"}));
    G.Model.AddColumn("id", "Copy of id");
    emit Menu.aboutToShow();
    QCOMPARE(Captions(), (QStringList{"Id-", "Name-", "Copy of id+"}));
    Chooser.ToggleColumn(99, true); // outside: nothing
  }

  void treeColumnChooserFollowsColumnChanges() {
    TMemData Data;
    Data.AddField("ID", ftInteger);
    Data.AddField("ID_PARENT", ftInteger);
    Data.AddField("NAME", ftString, 40);
    Data.AddField("NOTE", ftString, 40);
    Data.Open();
    TDataSetTreeModel Model;
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("NOTE", "Note").Visible = false;
    Model.AddColumn("ID", "Id").HiddenFromCustomisation = true;
    Model.SetDataSet(&Data);
    TTreeList Tree(&Model);
    QMenu Menu;
    TDBTreeListColumnMenuCtrl Chooser;
    Chooser.SetMenu(&Menu);
    Chooser.SetDBTreeList(&Tree);
    int Clicks = 0;
    Chooser.OnClick = [&Clicks](TDBTreeListColumnMenuCtrl &) { ++Clicks; };
    const auto Captions = [&Menu] {
      QStringList Out;
      for (QAction *A : Menu.actions())
        Out << A->text() + (A->isChecked() ? QStringLiteral("+") : QStringLiteral("-"));
      return Out;
    };
    emit Menu.aboutToShow();
    QCOMPARE(Captions(), (QStringList{"Name+", "Note-"}));
    Menu.actions().at(1)->trigger();
    QVERIFY(Tree.ColumnVisible(1));
    QCOMPARE(Clicks, 1);
    Tree.SetColumnVisible(0, false);
    emit Menu.aboutToShow();
    QCOMPARE(Captions(), (QStringList{"Name-", "Note+"}));
    Chooser.ToggleColumn(7, true);
    QCOMPARE(Clicks, 1);
  }

  void dispItemListKeepsIdsInOrder() {
    TDispItemList L;
    int Changes = 0;
    L.OnChange = [&Changes](TDispItemList &) { ++Changes; };
    L.SetItem(30, QStringLiteral("C"));
    L.SetItem(10, QStringLiteral("A"));
    L.SetItem(20, QStringLiteral("B"));
    L.SetItem(10, QStringLiteral("A2"));
    std::vector<int> IDs{99};
    L.GetIDs(IDs);
    QCOMPARE(IDs, (std::vector<int>{10, 20, 30}));
    QCOMPARE(L.GetText(10), QStringLiteral("A2"));
    QCOMPARE(L.GetText(11), QString());
    QCOMPARE(L.Count(), 3);
    QCOMPARE(Changes, 4);
  }

  void imageComboIdIsTheItemValue() {
    TOVImageComboBox C;
    C.AddItem({QStringLiteral("Open"), -1, 5});
    C.AddItem({QStringLiteral("Done"), -1, 7});
    C.SetId(7);
    QCOMPARE(C.currentText(), QStringLiteral("Done"));
    QCOMPARE(C.GetId().toInt(), 7);
    C.SetId(8);
    QVERIFY(!C.GetId().isValid());
    C.SetId(5);
    C.SetImages({QIcon()});
    QCOMPARE(C.GetId().toInt(), 5); // new images keep the choice
  }

  void statusBarKeepsItsGrip() {
    QWidget Host;
    auto *L = new QVBoxLayout(&Host);
    auto *Bar = new TStatusBarWithSizeGrip(&Host);
    L->addWidget(new QLabel(QStringLiteral("Content")));
    L->addWidget(Bar);
    Host.show();
    QVERIFY(Bar->SizeGrip()->isVisible());
    Bar->SetSizeGripVisible(false);
    QVERIFY(!Bar->SizeGrip()->isVisible());
  }

private:
  zel::testing::TTempDir Dir;
};

QTEST_MAIN(TSmallControlsTest)
#include "SmallControlsQtTest.moc"
