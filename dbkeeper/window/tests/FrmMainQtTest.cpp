// The main window against an installed service: the checks before an
// apply, the SMTP page's rules, register, edit and remove, and the close
// question.
#include "KeeperFixture.h"
#include "dbkeeper/window/FrmMain.h"
#include "dbschema/SchemaUpdate.h"
#include "platform/IniFile.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace zel;
using namespace zel::dbkeeper;

namespace {

struct TFixture : tests::TKeeperFixture {
  std::unique_ptr<TDbKeeperMain> Keeper;
  std::unique_ptr<TFrmMain> Form;

  explicit TFixture(const std::function<void(testing::TTestInstalledService &)> &Prepare = {})
      : TKeeperFixture(Prepare) {
    Keeper = ConnectedKeeper();
    Form = std::make_unique<TFrmMain>(*Keeper, UI);
    Form->LoadSettings();
  }
  ~TFixture() {
    Form.reset();
    Keeper.reset();
  }
  int Row(const std::string &Name) const {
    for (int R = 0; R < Form->TableData.RowCount(); ++R)
      if (Form->TableData.GetCell(R, dcName) == Name)
        return R;
    return -1;
  }
};

} // namespace

class TFrmMainTest : public QObject {
  Q_OBJECT

private slots:
  void anEmptyHostStopsTheApplyAndSendingOffKeepsTheMinutes() {
    TFixture F([](testing::TTestInstalledService &S) {
      platform::TIniFile Ini(S.SettingsFile());
      Ini.WriteInteger("SmtpProps", "DispatchPeriod", 90000);
      Ini.WriteBool("SmtpProps", "Active", false);
      Ini.UpdateFile(0600);
    });
    F.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.Form.get()));
    QCOMPARE(F.Form->windowTitle(), QStringLiteral("Database Manager"));
    zel::testing::GrabToPng(*F.Form, QStringLiteral("FrmMainGeneral"));
    QVERIFY(!F.Form->bApply->isEnabled());
    F.Form->Pages->setCurrentIndex(spSmtp);
    F.Form->eDefHost->clear();
    F.Form->eDefDBPath->setText(QStringLiteral("/srv/db/"));
    QVERIFY(F.Form->bApply->isEnabled());
    QVERIFY(!F.Form->ApplyChanges());
    QCOMPARE(F.Messages, QStringList{QStringLiteral("You want to fill 'Host'")});
    QCOMPARE(F.Form->Pages->currentIndex(), int(spGeneral));
    QCOMPARE(F.Keeper->Client().GetDefaultDBPath() == "/srv/db/", false);

    F.Messages.clear();
    F.Form->eDefHost->setText(QStringLiteral("dbhost"));
    QVERIFY(!F.Form->eSMTPHost->isEnabled());
    QCOMPARE(F.Form->eSMTPDispatchPeriod->value(), 2);
    QVERIFY(F.Form->ApplyChanges());
    QVERIFY(F.Messages.isEmpty());
    QVERIFY(!F.Form->Modified());
    QCOMPARE(F.Keeper->Client().GetDefaultDBPath(), std::string("/srv/db/"));
    QCOMPARE(F.Keeper->SmtpDispatchPeriod, 90000);
  }

  void loginOverTlsFixesThePortAndALoginFreesIt() {
    TFixture F;
    F.Form->Pages->setCurrentIndex(spSmtp);
    F.Form->eSMTPEnabled->setChecked(true);
    F.Form->eSMTPPort->setValue(25);
    F.Form->eSMTPType->setCurrentIndex(2);
    QCOMPARE(F.Form->eSMTPPort->value(), 465);
    QVERIFY(!F.Form->eSMTPPort->isEnabled());
    QVERIFY(F.Form->eSMTPUser->isEnabled());
    F.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.Form.get()));
    zel::testing::GrabToPng(*F.Form, QStringLiteral("FrmMainSmtp"));
    F.Form->eSMTPType->setCurrentIndex(1);
    QCOMPARE(F.Form->eSMTPPort->value(), 465);
    QVERIFY(F.Form->eSMTPPort->isEnabled());
    F.Form->eSMTPType->setCurrentIndex(0);
    QVERIFY(!F.Form->eSMTPUser->isEnabled());
    QVERIFY(!F.Form->eSMTPPassword->isEnabled());
    F.Form->eSMTPEnabled->setChecked(false);
    QVERIFY(!F.Form->eSMTPHost->isEnabled());
    QVERIFY(!F.Form->bSMTPTest->isEnabled());
  }

  void registerFocusesTheNewEntryAndRemoveAsksFirst() {
    TFixture F;
    F.Form->Pages->setCurrentIndex(spDatabases);
    F.Form->eDefLanguage->setCurrentIndex(-1);
    std::string SeenLanguage = "unset";
    F.Form->OnEditParams = [&](TDatabaseParams &P, const std::string &) {
      SeenLanguage = P.Language;
      P.Name = "Extra";
      P.Path = F.Service.DataDir() + "extra.fdb";
      P.Blocked = true; // not opened
      return true;
    };
    F.Form->Register();
    QVERIFY2(F.Messages.isEmpty(), qPrintable(F.Messages.join('|')));
    QCOMPARE(SeenLanguage, std::string());
    const int Row = F.Row("Extra");
    QVERIFY(Row >= 0);
    QCOMPARE(F.Form->GridData->FocusedRecord(), Row);
    QCOMPARE(F.Form->TableData.GetCell(Row, dcUrl), ":" + F.Service.DataDir() + "extra.fdb");
    zel::testing::GrabToPng(*F.Form, QStringLiteral("FrmMainDatabases"));

    F.Answer = false;
    F.Form->Remove();
    QCOMPARE(F.Questions,
             QStringList{QStringLiteral("Are you sure you want to delete the record?")});
    QVERIFY(F.Row("Extra") >= 0);
    F.Answer = true;
    F.Form->Remove();
    QCOMPARE(F.Row("Extra"), -1);
  }

  void editingADatabaseThatNeedsAnUpdateOpensWithoutItsLanguage() {
    TFixture F([](testing::TTestInstalledService &S) {
      S.AddSchemaDatabase("Old", db::kServerSchemaVersion - 1);
    });
    F.Form->Pages->setCurrentIndex(spDatabases);
    F.Form->SelectDatabase(F.Keeper->Client().GetDatabase(F.Row("Old")).GetID());
    std::optional<TDatabaseParams> Seen;
    F.Form->OnEditParams = [&](TDatabaseParams &P, const std::string &) {
      Seen = P;
      return false;
    };
    F.Form->Edit();
    QCOMPARE(F.Messages.size(), 1);
    QVERIFY2(F.Messages[0].startsWith(QStringLiteral(
                 "It was not possible to define database language because of the following "
                 "error:\nNeed update database")),
             qPrintable(F.Messages[0]));
    QVERIFY(Seen.has_value());
    QVERIFY(!Seen->LanguageEnabled);
    QVERIFY(Seen->Registered);
    QVERIFY(Seen->User.empty());
  }

  void closeAsksOnlyWithChanges() {
    TFixture F;
    F.Form->show();
    F.Form->CloseClicked();
    QVERIFY(F.Questions.isEmpty());
    QCOMPARE(F.Form->result(), int(QDialog::Accepted));
    F.Form->show();
    F.Form->eDefHost->setText(QStringLiteral("other"));
    F.Answer = false;
    F.Form->CloseClicked();
    QCOMPARE(F.Questions, QStringList{QStringLiteral("Do you want to save changes?")});
    QVERIFY(!F.Form->isVisible());
    QVERIFY(F.Keeper->Client().GetDefaultDBHost() != "other");
  }

  void anEditWithEmptyCredentialsKeepsTheStoredOnes() {
    const auto UserInfoOf = [](testing::TTestInstalledService &S, const std::string &Name) {
      const platform::TIniFile Ini(S.SettingsFile());
      for (const std::string &Section : Ini.ReadSections())
        if (Ini.ReadString(Section, "Name", "") == Name)
          return Ini.ReadString(Section, "UserInfo", "");
      return std::string("(no entry)");
    };
    std::string Before;
    TFixture F([&](testing::TTestInstalledService &S) {
      S.AddSchemaDatabase("Sales", db::kServerSchemaVersion);
      Before = UserInfoOf(S, "Sales");
    });
    QVERIFY(!Before.empty());
    F.Form->Pages->setCurrentIndex(spDatabases);
    F.Form->SelectDatabase(F.Keeper->Client().GetDatabase(F.Row("Sales")).GetID());
    F.Form->OnEditParams = [&](TDatabaseParams &P, const std::string &) {
      P.Name = "Renamed";
      P.User.clear();
      P.Password.clear();
      return true;
    };
    F.Form->Edit();
    QVERIFY2(F.Messages.isEmpty(), qPrintable(F.Messages.join('|')));
    QVERIFY(F.Row("Renamed") >= 0);
    F.Form.reset();
    F.Keeper.reset();
    F.Service.Stop();
    QCOMPARE(UserInfoOf(F.Service, "Renamed"), Before);
  }

  void stoppingTheServiceShowsTheLossAndCloses() {
    TFixture F;
    F.Keeper->Client().ReconnectTimes = 1;
    F.Keeper->Client().ReconnectInterval = 100;
    // a box runs its own loop, in which further notices of the end arrive
    F.UI.OnMessage = [&](const QString &T) {
      F.Messages << T;
      QTest::qWait(300);
    };
    F.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.Form.get()));
    F.Service.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!F.Form->isVisible(), 30000);
    QCOMPARE(F.Messages, QStringList{QStringLiteral(
                             "Connection is lost. You need to restart the application.")});
  }

  void theDatabasesGridTakesNoEditNorCheck() {
    TFixture F([](testing::TTestInstalledService &S) {
      S.AddSchemaDatabase("Sales", db::kServerSchemaVersion);
    });
    F.Form->Pages->setCurrentIndex(spDatabases);
    F.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.Form.get()));
    QCOMPARE(F.Form->GridData->FocusedRecord(), 0); // Edit and Remove apply at once
    QVERIFY(F.Form->ActionDBEdit->isEnabled());
    const QAbstractItemModel *Model = F.Form->Grid->Model();
    for (int C = 0; C < Model->columnCount(); ++C)
      QVERIFY2(!(Model->flags(Model->index(0, C)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)),
               qPrintable(QString::number(C)));
    F.Form->SelectDatabase(F.Keeper->Client().GetDatabase(F.Row("Sales")).GetID());
    QVERIFY(!F.Form->Grid->EditCell(F.Row("Sales"), dcName));
    F.Form->Grid->setFocus();
    QTest::keyClick(F.Form->Grid, Qt::Key_Space);
    QTest::keyClick(F.Form->Grid, Qt::Key_A);
    QVERIFY(!F.Form->Modified());
    QVERIFY(!F.Form->bApply->isEnabled());
  }

  void thePlacementIsKeptInItsFile() {
    zel::testing::TTempDir Dir;
    const std::string File = Dir.File("user/Main.dsk"); // the folder is made
    QRect Placed;
    {
      TFixture F;
      F.Form->PlacementFileName = File;
      F.Form->show();
      QVERIFY(QTest::qWaitForWindowExposed(F.Form.get()));
      F.Form->move(F.Form->pos() + QPoint(37, 23));
      Placed = F.Form->geometry();
      F.Form->reject(); // the close box
      QVERIFY(QFile::exists(QString::fromStdString(File)));
      TFrmMain Again(*F.Keeper, F.UI);
      Again.PlacementFileName = File;
      Again.show();
      QVERIFY(QTest::qWaitForWindowExposed(&Again));
      QCOMPARE(Again.geometry(), Placed);
    }
    // a placement that cannot be read leaves the designed one
    zel::testing::WriteTextFile(File, "[Default]\nPlacement=@@@\n");
    TFixture F;
    F.Form->PlacementFileName = File;
    F.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.Form.get()));
    QCOMPARE(F.Form->size(), Placed.size());
  }
};

QTEST_MAIN(TFrmMainTest)
#include "FrmMainQtTest.moc"
