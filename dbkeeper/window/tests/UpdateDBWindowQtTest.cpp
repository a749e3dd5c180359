// The batch update window over an installed service: what the search
// lists, a failure that keeps its checked row for the next "Update", and
// the rows the window leaves.
#include "KeeperFixture.h"
#include "dbkeeper/window/UpdateDBWindow.h"
#include "dbschema/SchemaUpdate.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

#include <unistd.h>

using namespace zel;
using namespace zel::dbkeeper;

namespace {

constexpr int Old = db::kServerSchemaVersion - 1;

std::vector<std::string> Names(const protocol::TTableCheckData &List) {
  std::vector<std::string> R;
  for (int Row = 0; Row < List.RowCount(); ++Row)
    R.push_back(List.GetCell(Row, ucName));
  return R;
}

} // namespace

class TUpdateDBWindowTest : public QObject {
  Q_OBJECT

private slots:
  void aFailedUpdateKeepsItsCheckedRowAndUpdateTriesAgain() {
    std::string SalesFile, HeldFile, DamagedFile;
    tests::TKeeperFixture F([&](testing::TTestInstalledService &S) {
      SalesFile = S.AddSchemaDatabase("Sales", Old);
      S.AddSchemaDatabase("Stock", Old);
      HeldFile = S.AddSchemaDatabase("Held", Old, true);
      DamagedFile = S.AddSchemaDatabase("Damaged", Old);
      tests::SetRegistryState(S, "Damaged", 2);
      S.AddSchemaDatabase("Current", db::kServerSchemaVersion);
      // the backup before an update cannot be written
      zel::testing::WriteTextFile(S.DataDir() + "Backup", "not a folder");
    });
    auto Keeper = F.ConnectedKeeper();
    TUpdateDBForm Batch(*Keeper);
    TUpdateDBWindow W(Batch, F.UI);
    QCOMPARE(W.windowTitle(), QStringLiteral("Batch database update"));

    QVERIFY(Batch.SearchDatabasesForUpdate(false));
    QVERIFY(F.Messages.isEmpty());
    // neither the blocked nor the damaged entry is asked
    QCOMPARE(Names(Batch.List), (std::vector<std::string>{"Sales", "Stock"}));
    W.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W));
    // a check from the keyboard, as a user gives it
    W.NeedUpdateDBList->setFocus();
    W.ListData->SetFocusedRecord(0);
    QTest::keyClick(W.NeedUpdateDBList, Qt::Key_Space);
    QVERIFY(Batch.List.IsChecked(0));
    QVERIFY(!Batch.List.IsChecked(1));
    zel::testing::GrabToPng(W, QStringLiteral("UpdateDBWindow"));

    W.bUpdate->click();
    QCOMPARE(F.Messages.size(), 1);
    QVERIFY2(
        F.Messages[0].startsWith(QStringLiteral("Error update database 'Sales'\n(EFBException): ")),
        qPrintable(F.Messages[0]));
    QVERIFY(F.Messages[0].size() >
            QStringLiteral("Error update database 'Sales'\n(EFBException): ").size());
    QCOMPARE(Names(Batch.List), (std::vector<std::string>{"Sales", "Stock"}));
    QVERIFY(Batch.List.IsChecked(0));
    QVERIFY(W.isVisible());

    // the backup can be written now: the same row goes through
    QCOMPARE(::unlink((F.Service.DataDir() + "Backup").c_str()), 0);
    F.Messages.clear();
    W.bUpdate->click();
    QVERIFY2(F.Messages.isEmpty(), qPrintable(F.Messages.join('|')));
    QCOMPARE(Names(Batch.List), std::vector<std::string>{"Stock"});
    QCOMPARE(W.NeedUpdateDBList->Model()->rowCount(), 1);
    W.bClose->click();
    QVERIFY(!W.isVisible());

    Keeper.reset();
    F.Service.Stop();
    QCOMPARE(testing::TTestInstalledService::SchemaVersion(SalesFile), db::kServerSchemaVersion);
    QCOMPARE(testing::TTestInstalledService::SchemaVersion(HeldFile), Old);
    QCOMPARE(testing::TTestInstalledService::SchemaVersion(DamagedFile), Old);
    // the service's log names every database a login was tried on: the
    // blocked and the damaged entry got none
    QFile Log(QString::fromStdString(F.Service.DataDir() + "BridgeServer.log"));
    QVERIFY(Log.open(QIODevice::ReadOnly));
    const QByteArray Logged = Log.readAll();
    QVERIFY(Logged.contains("Login to database 'Sales' FAIL! (Need update database)"));
    QVERIFY(Logged.contains("Login to database 'Current' success"));
    QVERIFY(!Logged.contains("Login to database 'Held'"));
    QVERIFY(!Logged.contains("Login to database 'Damaged'"));
  }
};

QTEST_MAIN(TUpdateDBWindowTest)
#include "UpdateDBWindowQtTest.moc"
