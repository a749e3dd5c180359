// The wizard's connection step against hosts where nothing listens.
#include "client/connection/QtMainThread.h"
#include "client/ui/DatabaseWizard.h"

#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

// A loopback port where nothing listens (bound, then closed).
int FreePort() {
  int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(S, reinterpret_cast<sockaddr *>(&A), sizeof A);
  socklen_t L = sizeof A;
  getsockname(S, reinterpret_cast<sockaddr *>(&A), &L);
  close(S);
  return ntohs(A.sin_port);
}

} // namespace

class TDatabaseWizardTest : public QObject {
  Q_OBJECT
private slots:
  void silentHostIsToldWithTheFirewallAdvice_data() {
    QTest::addColumn<QString>("Host");
    QTest::addColumn<bool>("ShowErrors");
    QTest::newRow("typed, told") << "127.0.0.1" << true;
    QTest::newRow("typed, quiet") << "127.0.0.1" << false;
    QTest::newRow("this computer, quiet") << LocalServerName << false;
  }
  void silentHostIsToldWithTheFirewallAdvice() {
    QFETCH(QString, Host);
    QFETCH(bool, ShowErrors);
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = FreePort();
    Client.ConnectTimeout = 1500;
    std::vector<std::string> Told;
    QVERIFY(!ConnectToServer(Client, Host.toStdString(), ShowErrors,
                             [&](const std::string &T) { Told.push_back(T); }));
    QCOMPARE(Client.ConnectTimeout, 1500);
    QVERIFY(!Client.GetActive());
    QCOMPARE(Client.Host, Host.toStdString());
    if (!ShowErrors) {
      QVERIFY(Told.empty());
      return;
    }
    QCOMPARE(Told.size(), std::size_t(1));
    const std::string Head = "It is impossible to connect to the server on computer " +
                             Host.toStdString() + " because of the error:\r";
    QCOMPARE(Told[0].substr(0, Head.size()), Head);
    QVERIFY(Told[0].size() > Head.size() + 1);
    QVERIFY(Told[0].find("\rPlease check if you entered the correct name or IP Address of the "
                         "server. If the name or IP Address of the server is correct, please, "
                         "check your Firewall settings") != std::string::npos);
  }
};

QTEST_MAIN(TDatabaseWizardTest)
#include "DatabaseWizardQtTest.moc"
