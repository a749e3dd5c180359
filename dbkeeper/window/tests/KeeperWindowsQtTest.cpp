// The windowed runs: a start without a run switch opens the main window
// (its placement in the per-user folder); a windowed "/update" shows the
// batch window and, once it closes, updates the rows still checked.
#include "KeeperFixture.h"
#include "dbkeeper/window/KeeperWindows.h"
#include "dbschema/SchemaUpdate.h"
#include "platform/DataFolders.h"
#include "platform/IniFile.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>

using namespace zel;
using namespace zel::dbkeeper;

namespace {

constexpr int Old = db::kServerSchemaVersion - 1;

// Runs Act once Window is shown, from inside the run's own loop.
void WhenShown(QWidget &Window, std::function<void()> Act) {
  auto *Poll = new QTimer;
  QObject::connect(Poll, &QTimer::timeout, Poll, [Poll, &Window, Act = std::move(Act)] {
    if (!Window.isVisible())
      return;
    Poll->stop();
    Poll->deleteLater();
    Act();
  });
  Poll->start(20);
}

} // namespace

class TKeeperWindowsTest : public QObject {
  Q_OBJECT

private slots:
  void aStartWithoutSwitchesOpensTheMainWindow() {
    zel::testing::TTempDir User;
    qputenv("OVDESK_USER_DIR", QByteArray::fromStdString(User.Path()));
    tests::TKeeperFixture F([](testing::TTestInstalledService &S) {
      S.AddSchemaDatabase("Sales", db::kServerSchemaVersion);
    });
    TDbKeeperSwitches S;
    S.DataDir = F.Service.DataDir();
    TKeeperWindows W(*F.Main, F.UI, S);
    QCOMPARE(W.MainForm->PlacementFileName, User.File("Main.dsk"));
    bool Seen = false;
    QString Title;
    int Rows = -1;
    // what the running window shows is noted and checked once it is closed
    WhenShown(*W.MainForm, [&] {
      Seen = true;
      Title = W.MainForm->windowTitle();
      Rows = W.MainForm->TableData.RowCount();
      zel::testing::GrabToPng(*W.MainForm, QStringLiteral("KeeperMainWindow"));
      W.MainForm->bClose->click();
    });
    QCOMPARE(W.Run(), 0);
    QVERIFY(Seen);
    QCOMPARE(Title, QStringLiteral("Database Manager"));
    QCOMPARE(Rows, 1);
    QVERIFY2(F.Messages.isEmpty(), qPrintable(F.Messages.join('|')));
    QVERIFY(QFile::exists(QString::fromStdString(User.File("Main.dsk"))));
    qunsetenv("OVDESK_USER_DIR");
  }

  void theMainWindowsBatchUpdateShowsTheBatchWindowOverIt() {
    tests::TKeeperFixture F(
        [](testing::TTestInstalledService &S) { S.AddSchemaDatabase("Sales", Old); });
    TDbKeeperSwitches S;
    S.DataDir = F.Service.DataDir();
    TKeeperWindows W(*F.Main, F.UI, S);
    W.MainForm->PlacementFileName.clear();
    bool Listed = false;
    WhenShown(*W.MainForm, [&] {
      WhenShown(*W.BatchWindow, [&] {
        Listed = W.BatchWindow->isModal() && W.BatchWindow->parentWidget() == W.MainForm.get() &&
                 W.Batch.List.RowCount() == 1;
        W.BatchWindow->bClose->click();
        W.MainForm->bClose->click();
      });
      W.MainForm->ActionBatchUpdate->trigger();
    });
    QCOMPARE(W.Run(), 0);
    QVERIFY(Listed);
  }

  void closingTheWindowOfAnUpdateRunStillUpdatesTheCheckedDatabases() {
    std::string SalesFile, StockFile;
    tests::TKeeperFixture F([&](testing::TTestInstalledService &S) {
      SalesFile = S.AddSchemaDatabase("Sales", Old);
      StockFile = S.AddSchemaDatabase("Stock", Old);
    });
    TDbKeeperSwitches S;
    S.DataDir = F.Service.DataDir();
    S.Update = true;
    TKeeperWindows W(*F.Main, F.UI, S);
    W.MainForm->PlacementFileName.clear();
    bool Shown = false, MainShown = true;
    std::vector<std::string> Listed;
    WhenShown(*W.BatchWindow, [&] {
      Shown = true;
      MainShown = W.MainForm->isVisible();
      for (int Row = 0; Row < W.Batch.List.RowCount(); ++Row)
        Listed.push_back(W.Batch.List.GetCell(Row, ucName));
      if (!Listed.empty())
        W.Batch.List.SetChecked(static_cast<int>(Listed.size()) - 1, true);
      W.Batch.List.DataChanged();
      zel::testing::GrabToPng(*W.BatchWindow, QStringLiteral("KeeperUpdateRun"));
      W.BatchWindow->close(); // the close box, not "Update"
    });
    QCOMPARE(W.Run(), 0);
    QVERIFY(Shown);
    QVERIFY(!MainShown);
    QCOMPARE(Listed, (std::vector<std::string>{"Sales", "Stock"}));
    QCOMPARE(W.Keeper.RunStage, rsBatchUpdate);
    QVERIFY2(F.Messages.isEmpty(), qPrintable(F.Messages.join('|')));
    F.Service.Stop();
    QCOMPARE(testing::TTestInstalledService::SchemaVersion(StockFile), db::kServerSchemaVersion);
    QCOMPARE(testing::TTestInstalledService::SchemaVersion(SalesFile), Old);
  }

  void theInterfaceLanguageTranslatesTheWindows() {
    zel::testing::TTempDir Dir;
    const std::string Program = Dir.File("bin/"), Data = Dir.File("data/");
    QVERIFY(platform::ForceDirectories(Program + "Localizations/German"));
    QVERIFY(platform::ForceDirectories(Data));
    QTranslator Translator;
    QVERIFY(!LoadKeeperTranslation(Translator, Program, Data)); // English: none
    platform::TIniFile Ini(Data + "DBRegInfo.ini");
    Ini.WriteString("Language", "Name", "German");
    Ini.UpdateFile(0600);
    QVERIFY(!LoadKeeperTranslation(Translator, Program, Data)); // no file yet
    // data/German.qm is lrelease's output of data/German.ts
    QVERIFY(QFile::copy(QFINDTESTDATA("data/German.qm"),
                        QString::fromStdString(Program + "Localizations/German/dbkeeper.lng")));
    QVERIFY(LoadKeeperTranslation(Translator, Program, Data));

    QVERIFY(QCoreApplication::installTranslator(&Translator));
    QString Title, FirstPage;
    {
      client::TQtMainThread Main;
      TWindowUI UI;
      {
        TDbKeeperMain Keeper(Main, UI, Data);
        TFrmMain Form(Keeper, UI);
        Title = Form.windowTitle();
        FirstPage = Form.Pages->tabText(0);
      }
      Main.Shutdown();
    }
    QCoreApplication::removeTranslator(&Translator);
    QCOMPARE(Title, QStringLiteral("Datenbankverwaltung"));
    QCOMPARE(FirstPage, QStringLiteral("Allgemein"));
  }

  void aStartWithoutTheServiceSaysSoAndEnds() {
    testing::TTestInstalledService Service; // never started
    client::TQtMainThread Main;
    TWindowUI UI;
    QStringList Messages;
    UI.OnMessage = [&](const QString &T) { Messages << T; };
    TDbKeeperSwitches S;
    S.DataDir = Service.DataDir();
    {
      TKeeperWindows W(Main, UI, S);
      QCOMPARE(W.Run(), int(rsStarted));
      QVERIFY(!W.MainForm->isVisible());
    }
    Main.Shutdown();
    QCOMPARE(Messages.size(), 1);
    QVERIFY(Messages[0].startsWith(QStringLiteral("The program can not connect to server.")));
  }
};

QTEST_MAIN(TKeeperWindowsTest)
#include "KeeperWindowsQtTest.moc"
