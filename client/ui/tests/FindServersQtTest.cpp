// The server search: where it looks, the dialog's counters and its two
// ends, and a real search of loopback hosts where nothing listens.
#include "client/connection/QtMainThread.h"
#include "client/ui/FindServers.h"
#include "testing/Loopback.h"
#include "testing/qt/GrabWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

std::vector<std::string> HostsOf(TFBHostProvider &P) {
  std::vector<std::string> Hosts;
  P.Hosts([] { return false; }, [&](const std::string &H) { Hosts.push_back(H); });
  return Hosts;
}

// Offers no host until the search is stopped.
struct TWaitingProvider : TFBHostProvider {
  void Hosts(const std::function<bool()> &Stopped,
             const std::function<void(const std::string &)> &) override {
    while (!Stopped())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

} // namespace

class TFindServersTest : public QObject {
  Q_OBJECT
private slots:
  void searchOptionsFromSettings() {
    auto O = MakeSearchOptions(" alpha, 10.0.0.5 ,, beta ", false, {"alpha"});
    QCOMPARE(O.Providers.size(), std::size_t(2));
    QCOMPARE(HostsOf(*O.Providers[0]), std::vector<std::string>{LocalHostName()});
    QCOMPARE(HostsOf(*O.Providers[1]), (std::vector<std::string>{"alpha", "10.0.0.5", "beta"}));
    QCOMPARE(O.TrustedHosts, std::vector<std::string>{"alpha"});
    QCOMPARE(MakeSearchOptions("", false).Providers.size(), std::size_t(1));
    auto Sweep = MakeSearchOptions("", true);
    QCOMPARE(Sweep.Providers.size(), std::size_t(2));
    QVERIFY(dynamic_cast<TFBSubnetSweepProvider *>(Sweep.Providers[1].get()));
  }

  void statusesCountAndTheEndAccepts() {
    TFindServersDialog D;
    D.show();
    for (TFBStatusCode C : {fbsTryNextHost, fbsTryNextHost, fbsTryNextHost, fbsFoundServer})
      D.Status(C);
    QCOMPARE(D.LabelFoundComp->text(), QStringLiteral("3"));
    QCOMPARE(D.LabelFoundServers->text(), QStringLiteral("1"));
    QVERIFY(!zel::testing::GrabToPng(D, "find-servers").isEmpty());
    D.Status(fbsEndEnumServers);
    QCOMPARE(D.result(), int(QDialog::Accepted));
    QVERIFY(!D.isVisible());
  }

  void stopRunsOnStopAndRejects() {
    TFindServersDialog D;
    D.show();
    int Stops = 0;
    // Stopping the client reports the end itself; that is not a finished search.
    D.OnStop = [&] {
      ++Stops;
      D.Status(fbsEndEnumServers);
    };
    D.ButtonCancel->click();
    QCOMPARE(Stops, 1);
    QCOMPARE(D.result(), int(QDialog::Rejected));
    QTest::keyClick(&D, Qt::Key_Escape);
    QCOMPARE(Stops, 1);
  }

  void realSearchOfSilentLoopbackHosts() {
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = zel::testing::FreeLoopbackPort();
    Client.ConnectTimeout = 200;
    TFBServerSearchOptions O;
    O.Providers.push_back(
        std::make_shared<TFBHostListProvider>(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
    std::vector<TFBFoundServer> List;
    QString Checked;
    // Reads the counters just before the dialog closes.
    auto Sub =
        Client.OnStatus.Subscribe([&](TFBStatusCode Code, const std::string &, int64_t, int64_t) {
          if (Code != fbsEndEnumServers)
            return;
          for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *D = qobject_cast<TFindServersDialog *>(W))
              Checked = D->LabelFoundComp->text();
        });
    QVERIFY(FindServers(nullptr, Client, List, O));
    QVERIFY(List.empty());
    QCOMPARE(Checked, QStringLiteral("2"));
    QVERIFY(!Client.ExtendedStatus);
  }

  void stoppingARealSearchKeepsTheList() {
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = zel::testing::FreeLoopbackPort();
    std::vector<TFBFoundServer> List{{"kept", {}}};
    TFBServerSearchOptions O;
    O.Providers.push_back(std::make_shared<TWaitingProvider>());
    QTimer::singleShot(50, [] {
      for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *D = qobject_cast<TFindServersDialog *>(W))
          D->ButtonCancel->click();
    });
    QVERIFY(!FindServers(nullptr, Client, List, O));
    QCOMPARE(List.size(), std::size_t(1));
    QCOMPARE(List[0].Host, std::string("kept"));
  }
};

QTEST_MAIN(TFindServersTest)
#include "FindServersQtTest.moc"
