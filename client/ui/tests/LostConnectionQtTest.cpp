// The lost-connection dialog driven by scripted client statuses and
// questions and, end to end, by a loopback service that stops and comes
// back; and the progress window.
#include "client/connection/BridgeClientModule.h"
#include "client/connection/QtMainThread.h"
#include "client/ui/DialogsConnectionUI.h"
#include "client/ui/LostConnection.h"
#include "testing/TempDir.h"
#include "testing/client/ModuleFixture.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestLinkService.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

const std::string Attempt1 = "Try restore connection. Attempt 1 of 20";

void Send(TFBBridgeClient &C, std::initializer_list<TFBStatusCode> Codes) {
  for (TFBStatusCode Code : Codes)
    C.OnStatus(Code, Code == fbsTryRestoreConnection ? Attempt1 : std::string(), 0, 0);
}

// Forwards 127.0.0.1:Port() to a service's port and ends every connection
// with a reset on both sides, as a crashed host or a dropped link does: a
// service stopped behind it looks lost to its clients, where its own
// orderly close would tell them it was closed. A connection made while the
// service is down is reset at once. Threads: one acceptor and one pump per
// connection.
class TResettingRelay {
public:
  explicit TResettingRelay(int TargetPort) : FTarget(TargetPort) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int On = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in A = Loopback(0);
    socklen_t L = sizeof A;
    if (::bind(FListen, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0 ||
        ::listen(FListen, 16) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr *>(&A), &L) != 0)
      throw std::runtime_error("relay listen failed");
    FPort = ntohs(A.sin_port);
    FAcceptor = std::thread([this] { AcceptLoop(); });
  }
  ~TResettingRelay() {
    FStop = true;
    FAcceptor.join();
    for (auto &T : FPumps)
      T.join();
    ::close(FListen);
  }
  int Port() const { return FPort; }

private:
  static sockaddr_in Loopback(int Port) {
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<uint16_t>(Port));
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return A;
  }
  static void Reset(int Fd) {
    linger Hard{1, 0};
    ::setsockopt(Fd, SOL_SOCKET, SO_LINGER, &Hard, sizeof Hard);
    ::close(Fd);
  }
  void AcceptLoop() {
    while (!FStop) {
      pollfd P{FListen, POLLIN, 0};
      if (::poll(&P, 1, 50) <= 0)
        continue;
      const int Client = ::accept(FListen, nullptr, nullptr);
      if (Client < 0)
        continue;
      const int Server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in A = Loopback(FTarget);
      if (::connect(Server, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0) {
        Reset(Client);
        ::close(Server);
        continue;
      }
      int One = 1;
      ::setsockopt(Client, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
      ::setsockopt(Server, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
      FPumps.emplace_back([this, Client, Server] { Pump(Client, Server); });
    }
  }
  void Pump(int Client, int Server) {
    char Buf[16384];
    bool Ended = false;
    while (!FStop && !Ended) {
      pollfd P[2] = {{Client, POLLIN, 0}, {Server, POLLIN, 0}};
      if (::poll(P, 2, 50) <= 0)
        continue;
      for (int I = 0; I < 2 && !Ended; ++I) {
        if (!(P[I].revents & (POLLIN | POLLHUP | POLLERR)))
          continue;
        const ssize_t N = ::recv(P[I].fd, Buf, sizeof Buf, 0);
        Ended = N <= 0 || ::send(P[1 - I].fd, Buf, static_cast<size_t>(N), MSG_NOSIGNAL) != N;
      }
    }
    Reset(Client);
    Reset(Server);
  }

  int FTarget;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FAcceptor;
  std::vector<std::thread> FPumps; // acceptor thread, then the destructor
};

// The program's port on the windows, as the main window derives it.
struct TPort : TDialogsConnectionUI {
  using TDialogsConnectionUI::TDialogsConnectionUI;
  bool AskSaveFileName(const std::string &, const std::string &, const std::string &,
                       const std::string &, std::string &) override {
    return false;
  }
  bool HasMainWindow() override { return false; }
};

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

  void stoppedAndRestartedServiceShowsTheDialogUntilTheRestore() {
    zel::testing::TTestLinkService Service;
    const int ServicePort = Service.Port();
    TResettingRelay Relay(ServicePort);
    zel::testing::TTempDir Dir;
    std::filesystem::create_directories(Dir.File("prog"));
    qputenv("XDG_CONFIG_HOME", Dir.File("config").c_str());
    TOVAppPropertiesMng Props(Dir.File("prog/ovdesk"), Dir.File("user/"));
    TPort UI(Props);
    Tdm_bridge_client Module(*Main, Props, UI);
    UI.SetClient(&Module.dbc);
    TFBBridgeClient &C = Module.dbc;
    C.FingerprintFile = Dir.File("pins.ini");
    C.ReconnectInterval = 100;
    C.ReconnectTimes = 100;
    C.Host = "127.0.0.1";
    C.Port = Relay.Port();
    C.Version = BridgeProtocolVersion;
    C.SetActive(true);
    C.Login(Service.DatabaseID(), true);

    QWidget Form;
    Form.show();
    QApplication::setActiveWindow(&Form);
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    Service.Server().SetActive(false);
    QVERIFY(zel::testing::SpinUntil([] {
      TLostConnectionDialog *D = TLostConnectionDialog::Instance();
      return D && D->isVisible();
    }));
    TLostConnectionDialog *D = TLostConnectionDialog::Instance();
    QVERIFY2(D->LabelText->text().startsWith("Try restore connection. Attempt "),
             qPrintable(D->LabelText->text()));
    QVERIFY(D->LabelText->text().endsWith(" of 100"));
    QVERIFY(!Form.isEnabled());
    QVERIFY(!zel::testing::GrabToPng(*D, "lost-connection-service-stopped").isEmpty());
    QCOMPARE(Quits, 0);

    Service.Server().Port = ServicePort;
    Service.Server().SetActive(true);
    QVERIFY(zel::testing::SpinUntil([] { return !TLostConnectionDialog::Instance(); }));
    QVERIFY(Form.isEnabled());
    QCOMPARE(C.State(), csConnected);
    QCOMPARE(Quits, 0);
    // The session comes back logged in to the same database and serves.
    QVERIFY(zel::testing::SpinUntil([&] { return C.Stage() == StageSession; }));
    QCOMPARE(C.GetCurrentDatabaseID(), Service.DatabaseID());
    TFBPacketBuilder &B = C.PacketBuilder();
    B.BeginPacket();
    B.GetCurrentCommand()->AddSQL("select data from db_prop where name = 'meta_version'", nullptr,
                                  "Version");
    B.SendPacket();
    QCOMPARE(B.GetCurrentResults().ItemByName("Version")->GetDataSet()->RecordCount(), 1);
    B.EndPacket();
    C.SetActive(false);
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
