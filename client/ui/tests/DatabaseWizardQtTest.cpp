// The database wizard: its connection step against hosts where nothing
// listens, and its pages against loopback services.
#include "client/connection/QtMainThread.h"
#include "client/ui/DatabaseWizard.h"
#include "client/ui/FindServers.h"
#include "testing/Loopback.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestLinkService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

// The name of the database's root task group, read through Client's login.
std::string RootGroupName(TFBBridgeClient &Client) {
  TFBPacketBuilder &B = Client.PacketBuilder();
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("select name from tasks where id_parent is null", nullptr, "Root");
  B.SendPacket();
  TMemData *DS = B.GetCurrentResults().ItemByName("Root")->GetDataSet();
  const std::string Name = DS->RecordCount() == 1 ? DS->FieldByName("NAME").AsString() : "";
  B.EndPacket();
  return Name;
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
    Client.Port = zel::testing::FreeLoopbackPort();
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

  void localServiceIsOfferedFirst() {
    zel::testing::TTestLinkService Service;
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = Service.Port();
    TSelectServerDialog D(Client, {});
    std::vector<std::string> Errors;
    D.OnError = [&](const std::string &T) { Errors.push_back(T); };
    QVERIFY(!zel::testing::GrabToPng(D, "wizard-info").isEmpty());
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageFindServer));
    QVERIFY(D.rbLocalServer->isChecked() && D.rbLocalServer->isEnabled());
    QVERIFY(!D.EditServerHost->isEnabled());
    QVERIFY(!zel::testing::GrabToPng(D, "wizard-find-server").isEmpty());
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageSelectDB));
    QVERIFY(D.rbSelectDB->isChecked());
    QCOMPARE(D.DatabaseList->count(), 1);
    QCOMPARE(D.LabelServerName->text(), QStringLiteral("Server: [ localhost ]"));
    QVERIFY(!zel::testing::GrabToPng(D, "wizard-select-db").isEmpty());
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageFinish));
    QVERIFY(D.cbRememberSettings->text().startsWith("Automatically connect me to the database '"));
    QVERIFY(D.cbRememberSettings->text().endsWith("' on the server 'localhost'"));
    QCOMPARE(Client.GetCurrentDatabaseID(), Service.DatabaseID());
    QVERIFY(!zel::testing::GrabToPng(D, "wizard-finish").isEmpty());
    QVERIFY(Errors.empty());
    // Back returns to Select database; Cancel on Finish is not a finished wizard.
    D.ActionBack();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageSelectDB));
    D.ActionBack();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageFindServer));
    D.ActionNext();
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageFinish));
    D.show();
    D.bCancel->click();
    QCOMPARE(D.result(), int(QDialog::Rejected));
  }

  void cancelOnFinishIsNotAFinishedWizard() {
    zel::testing::TTestLinkService Service;
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = Service.Port();
    int Page = -1;
    QTimer::singleShot(0, [&] {
      for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *D = qobject_cast<TSelectServerDialog *>(W); D && D->isVisible()) {
          D->OnError = [](const std::string &T) { QFAIL(T.c_str()); };
          for (int I = 0; I < 3; ++I)
            D->ActionNext();
          Page = D->Page();
          D->cbRememberSettings->setChecked(true);
          D->bCancel->click();
        }
    });
    bool Remember = false;
    QVERIFY(!ShowDatabaseWizard(Client, Remember, {}));
    QCOMPARE(Page, int(TSelectServerDialog::PageFinish));
    QVERIFY2(!Remember, "the box counts only on Finish");
    QCOMPARE(Client.GetCurrentDatabaseID(), Service.DatabaseID());
  }

  void withoutLocalServiceAutoSearchIsChosen() {
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = zel::testing::FreeLoopbackPort();
    TSelectServerDialog D(Client, {});
    std::vector<std::string> Errors;
    D.OnError = [&](const std::string &T) { Errors.push_back(T); };
    D.OnFindServers = [](std::vector<TFBFoundServer> &) {};
    D.ActionNext();
    QVERIFY(D.rbSearch->isChecked());
    QVERIFY(!D.rbLocalServer->isEnabled());
    QVERIFY(Errors.empty());
    // Nothing found: the manual-entry advice, and the page stays.
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageFindServer));
    QCOMPARE(Errors.size(), std::size_t(1));
    QVERIFY(Errors[0].starts_with("The program failed to connect to the database\rPlease try"));
    // A typed host where nothing listens: the error and the page stays.
    D.rbInputHost->click();
    QVERIFY(!D.bNext->isEnabled());
    D.EditServerHost->setText("127.0.0.1");
    QVERIFY(D.bNext->isEnabled());
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageFindServer));
    QCOMPARE(Errors.size(), std::size_t(2));
    QVERIFY(Errors[1].starts_with(
        "It is impossible to connect to the server on computer 127.0.0.1 because of the error:"));
    QVERIFY(Errors[1].ends_with("please, check your Firewall settings"));
  }

  void emptyServiceAsksForANewDatabaseName() {
    zel::testing::TTestLinkServiceOptions O;
    O.WithDatabase = false;
    zel::testing::TTestLinkService Service(O);
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = Service.Port();
    TSelectServerDialog D(Client, {});
    D.OnError = [](const std::string &T) { QFAIL(T.c_str()); };
    D.ActionNext();
    D.rbInputHost->click();
    D.EditServerHost->setText("127.0.0.1");
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageSelectDB));
    QVERIFY(D.rbCreateDB->isChecked());
    QVERIFY(!D.rbSelectDB->isEnabled());
    QVERIFY(!D.bNext->isEnabled());
    D.NewDBName->setText("Journey DB");
    QVERIFY(D.bNext->isEnabled());
    QVERIFY(!zel::testing::GrabToPng(D, "wizard-create-db").isEmpty());
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageFinish));
    QCOMPARE(
        D.cbRememberSettings->text(),
        QStringLiteral(
            "Automatically connect me to the database 'Journey DB' on the server '127.0.0.1'"));
    QVERIFY(!Client.GetCurrentDatabaseID().empty());
    QCOMPARE(Client.DatabaseCount(), 1);
    // The wizard left the client logged in to a database named after it.
    QCOMPARE(RootGroupName(Client), std::string("Journey DB"));
  }

  // Both hosts run a service on the same port behind the server password;
  // only trusted hosts are given it, and an untrusted one refuses "run".
  void searchOfTwoLoopbackHosts_data() {
    QTest::addColumn<bool>("SecondTrusted");
    QTest::addColumn<QString>("Found");
    QTest::newRow("second untrusted: straight to its only database") << false << "1";
    QTest::newRow("both trusted: a choice of two") << true << "2";
  }
  void searchOfTwoLoopbackHosts() {
    QFETCH(bool, SecondTrusted);
    QFETCH(QString, Found);
    zel::testing::TTestLinkServiceOptions O;
    O.Password = "loopback secret";
    zel::testing::TTestLinkService First(O);
    zel::testing::TTestLinkService Second(O);
    // The second moves to 127.0.0.2 on the first one's port: the search
    // probes every host on the client's one port.
    Second.Server().SetActive(false);
    Second.Server().ListenAddress = "127.0.0.2";
    Second.Server().Port = First.Port();
    try {
      Second.Server().SetActive(true);
    } catch (const std::exception &E) {
      QSKIP(qPrintable(QStringLiteral("127.0.0.2 cannot be listened on: ") + E.what()));
    }
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = First.Port();
    Client.AuthenticationPassword = O.Password;
    TFBServerSearchOptions Search;
    Search.Providers.push_back(
        std::make_shared<TFBHostListProvider>(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
    Search.TrustedHosts = {"127.0.0.1"};
    if (SecondTrusted)
      Search.TrustedHosts.push_back("127.0.0.2");
    TSelectServerDialog D(Client, Search);
    D.OnError = [](const std::string &T) { QFAIL(T.c_str()); };
    QString Checked, Servers;
    // Reads the search dialog's counters just before it closes.
    auto Sub =
        Client.OnStatus.Subscribe([&](TFBStatusCode Code, const std::string &, int64_t, int64_t) {
          if (Code != fbsEndEnumServers)
            return;
          for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *F = qobject_cast<TFindServersDialog *>(W); F && F->isVisible()) {
              Checked = F->LabelFoundComp->text();
              Servers = F->LabelFoundServers->text();
            }
        });
    D.ActionNext();
    D.rbSearch->click();
    D.ActionNext();
    QCOMPARE(Checked, QStringLiteral("2"));
    QCOMPARE(Servers, Found);
    QCOMPARE(QString::number(D.ServerList().size()), Found);
    if (!SecondTrusted) {
      QCOMPARE(D.Page(), int(TSelectServerDialog::PageSelectDB));
      QCOMPARE(D.LabelServerName->text(), QStringLiteral("Server: [ 127.0.0.1 ]"));
      QCOMPARE(D.DatabaseList->count(), 1);
      QCOMPARE(D.DatabaseList->currentData().toString().toStdString(), First.DatabaseID());
      D.ActionBack();
      QCOMPARE(D.Page(), int(TSelectServerDialog::PageFindServer));
      return;
    }
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageSelectServer));
    QStringList Hosts;
    int SecondRow = -1;
    for (int Row = 0; Row < D.ServerListGrid->rowCount(); ++Row) {
      Hosts << D.ServerListGrid->item(Row, 0)->text();
      if (Hosts.back() == QStringLiteral("127.0.0.2"))
        SecondRow = Row;
      QCOMPARE(D.ServerListGrid->item(Row, 1)->text(), QStringLiteral("1"));
    }
    Hosts.sort();
    QCOMPARE(Hosts, (QStringList{"127.0.0.1", "127.0.0.2"}));
    // Choosing the second connects to it and lists its database.
    D.ServerListGrid->setCurrentCell(SecondRow, 0);
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageSelectDB));
    QCOMPARE(D.LabelServerName->text(), QStringLiteral("Server: [ 127.0.0.2 ]"));
    QCOMPARE(D.DatabaseList->currentData().toString().toStdString(), Second.DatabaseID());
  }

  void twoFoundServersAreListed() {
    TQtMainThread Main;
    TFBBridgeClient Client(Main);
    Client.Port = zel::testing::FreeLoopbackPort();
    TSelectServerDialog D(Client, {});
    D.OnError = [](const std::string &) {};
    D.OnFindServers = [](std::vector<TFBFoundServer> &L) {
      L.push_back({"alpha", {"3", "{A}", "{B}"}});
      L.push_back({"beta", {"3"}});
    };
    D.ActionNext();
    D.ActionNext();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageSelectServer));
    QCOMPARE(D.ServerListGrid->rowCount(), 2);
    QCOMPARE(D.ServerListGrid->item(0, 1)->text(), QStringLiteral("2"));
    QCOMPARE(D.ServerListGrid->item(1, 1)->text(), QStringLiteral("0"));
    QVERIFY(D.bNext->isEnabled());
    QVERIFY(!zel::testing::GrabToPng(D, "wizard-select-server").isEmpty());
    D.ActionBack();
    QCOMPARE(D.Page(), int(TSelectServerDialog::PageFindServer));
  }
};

QTEST_MAIN(TDatabaseWizardTest)
#include "DatabaseWizardQtTest.moc"
