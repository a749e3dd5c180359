// The main window against an installed service: the checks before an
// apply, the SMTP page's rules, register, edit and remove, and the close
// question.
#include "client/connection/QtMainThread.h"
#include "dbkeeper/window/FrmMain.h"
#include "dbschema/SchemaUpdate.h"
#include "platform/IniFile.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestInstalledService.h"
#include "widgets/GridDataController.h"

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

struct TFixture {
  testing::TTestInstalledService Service{"pw"};
  std::unique_ptr<client::TQtMainThread> Main;
  TWindowUI UI;
  QStringList Messages, Questions;
  bool Answer = true;
  std::unique_ptr<TDbKeeperMain> Keeper;
  std::unique_ptr<TFrmMain> Form;

  explicit TFixture(const std::function<void(testing::TTestInstalledService &)> &Prepare = {}) {
    if (Prepare)
      Prepare(Service);
    Service.Start();
    Main = std::make_unique<client::TQtMainThread>();
    UI.OnMessage = [this](const QString &T) { Messages << T; };
    UI.OnQuestion = [this](const QString &T) {
      Questions << T;
      return Answer;
    };
    Keeper = std::make_unique<TDbKeeperMain>(*Main, UI, Service.DataDir());
    if (!Keeper->ConnectAndLoad())
      qFatal("no service: %s", qPrintable(Messages.join('|')));
    Form = std::make_unique<TFrmMain>(*Keeper, UI);
    Form->LoadSettings();
  }
  ~TFixture() {
    Form.reset();
    Keeper.reset();
    Main->Shutdown();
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
};

QTEST_MAIN(TFrmMainTest)
#include "FrmMainQtTest.moc"
