// The lost-connection dialog driven by scripted client statuses and
// questions, and the progress window.
#include "client/connection/QtMainThread.h"
#include "client/ui/LostConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

const std::string Attempt1 = "Try restore connection. Attempt 1 of 20";

void Send(TFBBridgeClient &C, std::initializer_list<TFBStatusCode> Codes) {
  for (TFBStatusCode Code : Codes)
    C.OnStatus(Code, Code == fbsTryRestoreConnection ? Attempt1 : std::string(), 0, 0);
}

} // namespace

class TLostConnectionTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TQtMainThread> Main;
  std::unique_ptr<TFBBridgeClient> Client;
  int Quits = 0;

private slots:
  void init() {
    Main = std::make_unique<TQtMainThread>();
    Client = std::make_unique<TFBBridgeClient>(*Main);
    Quits = 0;
    TLostConnectionDialog::QuitProgram() = [this] { ++Quits; };
  }
  void cleanup() {
    delete TLostConnectionDialog::Instance();
    Client.reset();
    Main.reset();
  }

  void restoredAtTheFirstAttemptIsNeverShown() {
    int Passed = 0;
    auto Sub = Client->OnStatus.Subscribe(
        [&](TFBStatusCode, const std::string &, int64_t, int64_t) { ++Passed; });
    CreateLostConnectionDialog(*Client);
    QPointer<TLostConnectionDialog> D = TLostConnectionDialog::Instance();
    QVERIFY(D);
    Send(*Client, {fbsLostConnection, fbsTryRestoreConnection});
    QVERIFY(!D->isVisible());
    Send(*Client, {fbsRestoreConnection});
    QVERIFY(!TLostConnectionDialog::Instance());
    QTRY_VERIFY(!D);
    QCOMPARE(Passed, 3); // earlier handlers still hear every status
  }

  void secondLossShowsTheAttempt() {
    CreateLostConnectionDialog(*Client);
    TLostConnectionDialog *D = TLostConnectionDialog::Instance();
    CreateLostConnectionDialog(*Client);
    QCOMPARE(TLostConnectionDialog::Instance(), D);
    Send(*Client, {fbsLostConnection, fbsTryRestoreConnection, fbsLostConnection});
    QVERIFY(D->isVisible());
    QCOMPARE(D->LabelText->text(), QString::fromStdString(Attempt1));
    QCOMPARE(D->windowTitle(), QStringLiteral("Connection is lost"));
    QVERIFY(!D->ButtonContinue->isVisible());
    QVERIFY(!zel::testing::GrabToPng(*D, "lost-connection").isEmpty());
  }

  void abortiveAsksAndTryAgainContinues() {
    CreateLostConnectionDialog(*Client);
    TLostConnectionDialog *D = TLostConnectionDialog::Instance();
    Send(*Client, {fbsLostConnection, fbsTryRestoreConnection, fbsLostConnection,
                   fbsRestoreConnectionAbortive});
    QCOMPARE(D->LabelText->text(), QStringLiteral("Restore connection abortive"));
    QTimer::singleShot(0, [D] {
      QVERIFY(D->ButtonContinue->isVisible());
      QVERIFY(!zel::testing::GrabToPng(*D, "lost-connection-abortive").isEmpty());
      D->ButtonContinue->click();
    });
    bool Continue = false;
    QVERIFY(Client->OnRestoreConnectionAbortive.AskNewest(Continue));
    QVERIFY(Continue);
    QVERIFY(!D->ButtonContinue->isVisible());
    QVERIFY(D->isVisible());
    QCOMPARE(Quits, 0);
  }

  void quitEndsTheProgramAndAnyOtherCloseDoesNot_data() {
    QTest::addColumn<bool>("ByQuit");
    QTest::newRow("Quit") << true;
    QTest::newRow("closed otherwise") << false;
  }
  void quitEndsTheProgramAndAnyOtherCloseDoesNot() {
    QFETCH(bool, ByQuit);
    auto Earlier = Client->OnRestoreConnectionAbortive.Subscribe([](bool &C) { C = true; });
    CreateLostConnectionDialog(*Client);
    QPointer<TLostConnectionDialog> D = TLostConnectionDialog::Instance();
    Send(*Client, {fbsLostConnection, fbsTryRestoreConnection, fbsLostConnection});
    QTimer::singleShot(0, [D, ByQuit] {
      if (ByQuit)
        D->ButtonCancel->click();
      else
        D->close();
    });
    bool Continue = true;
    Client->OnRestoreConnectionAbortive.AskNewest(Continue);
    QVERIFY(!Continue);
    QCOMPARE(Quits, ByQuit ? 1 : 0);
    QVERIFY(!TLostConnectionDialog::Instance());
    // The question goes back to the handler that was there before.
    bool EarlierAsked = false;
    Client->OnRestoreConnectionAbortive.AskNewest(EarlierAsked);
    QVERIFY(EarlierAsked);
    QTRY_VERIFY(!D);
  }

  void reconnectionImpossibleCloses() {
    CreateLostConnectionDialog(*Client);
    Client->OnReconnectionImpossible(*Client);
    QVERIFY(!TLostConnectionDialog::Instance());
  }

  void activeWindowIsDisabledMeanwhile() {
    QWidget Form;
    Form.show();
    QApplication::setActiveWindow(&Form);
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    CreateLostConnectionDialog(*Client);
    QVERIFY(!Form.isEnabled());
    Send(*Client, {fbsRestoreConnection});
    QVERIFY(Form.isEnabled());
  }

  void progressWindow() {
    SetProgress(5);
    HideProgress();
    QVERIFY(!ProgressForm());
    ShowProgress("Downloading the client", 0, 200);
    TProgressForm *P = ProgressForm();
    QVERIFY(P && P->isVisible());
    QCOMPARE(P->ProgressBar->value(), 0);
    SetProgress(50);
    QCOMPARE(P->ProgressBar->value(), 50);
    QVERIFY(!zel::testing::GrabToPng(*P, "progress").isEmpty());
    HideProgress();
    QVERIFY(!P->isVisible());
    // Sizes beyond the bar's range are scaled, keeping the proportion.
    ShowProgress("Big", 0, 8'000'000'000LL);
    SetProgress(4'000'000'000LL);
    QCOMPARE(ProgressForm(), P);
    QVERIFY(qAbs(P->ProgressBar->value() * 2 - P->ProgressBar->maximum()) <= 2);
    HideProgress();
  }
};

QTEST_MAIN(TLostConnectionTest)
#include "LostConnectionQtTest.moc"
