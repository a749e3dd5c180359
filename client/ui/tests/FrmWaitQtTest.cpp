// The wait pop-up: the text stack, the busy cursor, Force, calls without a
// window, the width rule and centring; the modifier-key set.
#include "client/ui/FrmWait.h"
#include "testing/qt/GrabWidget.h"

#include <QApplication>
#include <QMovie>
#include <QScreen>
#include <QtTest>

using namespace zel::client;

namespace {

QString Shown() { return WaitForm() ? WaitForm()->lText->text() : QStringLiteral("closed"); }
bool Busy() {
  return QApplication::overrideCursor() &&
         QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

} // namespace

class TFrmWaitTest : public QObject {
  Q_OBJECT

private slots:
  void nestedLevelsComeBackInOrderAndTheCursorOnlyAtTheEnd() {
    QVERIFY(!ShowWaitMessage(QStringLiteral("A")));
    QStringList Seen{Shown()};
    QVERIFY(Busy());
    QVERIFY(WaitForm()->isVisible());
    QVERIFY(WaitForm()->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(WaitForm()->img->movie()->isValid());
    QVERIFY(WaitForm()->img->movie()->frameCount() > 1);
    zel::testing::GrabToPng(*WaitForm(), QStringLiteral("FrmWait"));
    QVERIFY(ShowWaitMessage(QStringLiteral("B")));
    Seen << Shown();
    HideWaitMessage();
    Seen << Shown();
    QVERIFY(Busy());
    HideWaitMessage();
    Seen << Shown();
    QCOMPARE(Seen, (QStringList{"A", "B", "A", "closed"}));
    QVERIFY(!QApplication::overrideCursor());
  }

  void forceClosesAtOnceAndEmptiesTheStack() {
    ShowWaitMessage(QStringLiteral("A"));
    ShowWaitMessage(QStringLiteral("B"));
    HideWaitMessage(true);
    QVERIFY(!WaitForm());
    QVERIFY(!QApplication::overrideCursor());
    // A fresh show starts a fresh stack.
    ShowWaitMessage(QStringLiteral("C"));
    HideWaitMessage();
    QVERIFY(!WaitForm());
  }

  void callsWithoutAWindowDoNothing() {
    HideWaitMessage();
    HideWaitMessage(true);
    SetWaitMessage(QStringLiteral("x"));
    QVERIFY(!WaitForm());
    QVERIFY(!QApplication::overrideCursor());
  }

  void aLongerTextWidensTheWindowAndKeepsItCentred() {
    ShowWaitMessage(QStringLiteral("Short"));
    const int Narrow = WaitForm()->width();
    SetWaitMessage(QStringLiteral("A much longer text that needs a wider window"));
    const int Wide = WaitForm()->width();
    QVERIFY2(Wide > Narrow, qPrintable(QStringLiteral("%1 %2").arg(Narrow).arg(Wide)));
    const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(std::abs(WaitForm()->geometry().center().x() - Area.center().x()) <= 1);
    // The text fits its label.
    QVERIFY(WaitForm()->lText->fontMetrics().horizontalAdvance(WaitForm()->lText->text()) <=
            WaitForm()->width());
    zel::testing::GrabToPng(*WaitForm(), QStringLiteral("FrmWait_long"));
    HideWaitMessage();
  }

  void theConnectionModulesPortNestsTheSameWay() {
    struct TUI : TWaitConnectionUI {
      bool ShowDatabaseWizard(zel::protocol::TFBBridgeClient &, bool &) override { return false; }
      void CreateLostConnectionDialog() override {}
      void ShowProgress(const std::string &, int64_t) override {}
      void SetProgress(int64_t) override {}
      void HideProgress() override {}
      bool AskSaveFileName(const std::string &, const std::string &, const std::string &,
                           const std::string &, std::string &) override {
        return false;
      }
      bool HasMainWindow() override { return false; }
    } UI;
    TConnectionUI &Port = UI;
    Port.ShowWaitMessage("Please wait...");
    Port.ShowWaitMessage("Loading");
    QCOMPARE(Shown(), QStringLiteral("Loading"));
    Port.HideWaitMessage();
    QCOMPARE(Shown(), QStringLiteral("Please wait..."));
    Port.HideWaitMessage();
    QVERIFY(!WaitForm());
    QVERIFY(!QApplication::overrideCursor());
  }

  void shiftStateBits() {
    struct TCase {
      Qt::KeyboardModifiers Mods;
      int Bits;
    };
    const TCase Cases[] = {{Qt::NoModifier, 0},
                           {Qt::ControlModifier, ssCtrl},
                           {Qt::ShiftModifier, ssShift},
                           {Qt::AltModifier, ssAlt},
                           {Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, 7},
                           {Qt::MetaModifier, 0}};
    for (const TCase &C : Cases)
      QCOMPARE(ShiftStateOf(C.Mods), C.Bits);
    QCOMPARE(GetShiftState(), 0);
  }
};

QTEST_MAIN(TFrmWaitTest)
#include "FrmWaitQtTest.moc"
