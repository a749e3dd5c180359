// The registration dialog: Ok waits for a change, the checks in field
// order over enabled fields, the login of an existing entry left empty as
// "unchanged", and the file picker's proposal.
#include "dbkeeper/window/FrmInputDBUrl.h"
#include "testing/qt/GrabWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace zel::dbkeeper;

namespace {

class TRecordingDialog : public TFrmInputDBUrl {
public:
  using TFrmInputDBUrl::TFrmInputDBUrl;
  QStringList Errors;
  QString Proposed, Chosen;

protected:
  void ShowError(const QString &Text) override { Errors << Text; }
  QString ChooseFile(const QString &P) override {
    Proposed = P;
    return Chosen;
  }
};

TDatabaseParams NewEntry() {
  TDatabaseParams P;
  P.Host = "dbhost";
  P.User = "SYSDBA";
  P.Password = "masterkey";
  P.Language = "de";
  return P;
}

} // namespace

class TFrmInputDBUrlTest : public QObject {
  Q_OBJECT

private slots:
  void okWaitsForAChangeAndAnEmptyNameKeepsTheDialogOpen() {
    TRecordingDialog D(nullptr, NewEntry(), QStringLiteral("/tmp"));
    D.show();
    QVERIFY(QTest::qWaitForWindowExposed(&D));
    QVERIFY(!D.bOk->isEnabled());
    QCOMPARE(D.eLanguage->count(), 9);
    QCOMPARE(D.eLanguage->currentData().toString(), QStringLiteral("de"));
    zel::testing::GrabToPng(D, QStringLiteral("FrmInputDBUrl"));

    D.ePath->setText(QStringLiteral("/var/db/a.fdb"));
    QVERIFY(D.bOk->isEnabled());
    D.bOk->click();
    QCOMPARE(D.Errors, QStringList{QStringLiteral("You need to enter 'Name'")});
    QVERIFY(D.isVisible());
    QVERIFY(!D.bOk->isEnabled()); // until the next change
    D.eName->setText(QStringLiteral("Sales"));
    QVERIFY(D.bOk->isEnabled());
    D.bOk->click();
    QCOMPARE(D.Errors.size(), 1);
    QCOMPARE(D.result(), int(QDialog::Accepted));
    const TDatabaseParams P = D.Params();
    QCOMPARE(P.Name, std::string("Sales"));
    QCOMPARE(P.Path, std::string("/var/db/a.fdb"));
    QCOMPARE(P.User, std::string("SYSDBA"));
    QCOMPARE(P.Language, std::string("de"));
  }

  void checksFollowTheFieldOrderAndSkipDisabledFields_data() {
    QTest::addColumn<bool>("Registered");
    QTest::addColumn<bool>("LanguageEnabled");
    QTest::addColumn<QStringList>("Cleared");
    QTest::addColumn<QString>("Expected");
    const QStringList All{"host", "path", "user", "password", "language"};
    QTest::newRow("host first") << false << true << All << "You need to enter 'Host'";
    QTest::newRow("path") << false << true << All.mid(1) << "You need to enter 'Database path'";
    QTest::newRow("user of a new entry")
        << false << true << All.mid(2) << "You need to enter 'User'";
    QTest::newRow("password of a new entry")
        << false << true << All.mid(3) << "You need to enter 'Password'";
    QTest::newRow("existing entry keeps its login")
        << true << true << QStringList{"user", "password"} << "";
    QTest::newRow("language while enabled")
        << false << true << QStringList{"language"} << "You need to enter 'Language'";
    QTest::newRow("language disabled does not block")
        << false << false << QStringList{"language"} << "";
  }
  void checksFollowTheFieldOrderAndSkipDisabledFields() {
    QFETCH(bool, Registered);
    QFETCH(bool, LanguageEnabled);
    QFETCH(QStringList, Cleared);
    QFETCH(QString, Expected);
    TDatabaseParams P = NewEntry();
    P.Name = "Sales";
    P.Path = "/var/db/a.fdb";
    P.Registered = Registered;
    P.LanguageEnabled = LanguageEnabled;
    TRecordingDialog D(nullptr, P, QString());
    D.show();
    QVERIFY(QTest::qWaitForWindowExposed(&D));
    const std::pair<const char *, QLineEdit *> Edits[] = {
        {"host", D.eHost}, {"path", D.ePath}, {"user", D.eUser}, {"password", D.ePassword}};
    for (const auto &[Name, E] : Edits)
      if (Cleared.contains(QLatin1String(Name)))
        E->clear();
    if (Cleared.contains(QStringLiteral("language")))
      D.eLanguage->setCurrentIndex(-1);
    D.cbBlocked->toggle(); // a change, so Ok is enabled whatever was cleared
    D.bOk->click();
    if (Expected.isEmpty()) {
      QVERIFY(D.Errors.isEmpty());
      QCOMPARE(D.result(), int(QDialog::Accepted));
    } else {
      QCOMPARE(D.Errors, QStringList{Expected});
      QVERIFY(D.isVisible());
    }
  }

  void anExistingEntryOpensWithItsLoginEmptyAndUnchanged() {
    TDatabaseParams P = NewEntry();
    P.Registered = true;
    TRecordingDialog D(nullptr, P, QString());
    QVERIFY(D.eUser->text().isEmpty());
    QVERIFY(D.ePassword->text().isEmpty());
    QCOMPARE(D.ePassword->placeholderText(), QStringLiteral("(unchanged)"));
    QCOMPARE(D.ePassword->echoMode(), QLineEdit::Password);
    QVERIFY(D.Params().User.empty());
  }

  void thePickerProposesTheNameAsAnFdbFile() {
    TDatabaseParams P = NewEntry();
    P.Name = "Sales";
    TRecordingDialog D(nullptr, P, QStringLiteral("/tmp"));
    D.Chosen = QStringLiteral("/srv/db/sales.fdb");
    D.SelectPath();
    QCOMPARE(D.Proposed, QStringLiteral("Sales.fdb"));
    QCOMPARE(D.ePath->text(), QStringLiteral("/srv/db/sales.fdb"));
    D.Chosen.clear();
    D.SelectPath(); // cancelled: the path stays
    QCOMPARE(D.ePath->text(), QStringLiteral("/srv/db/sales.fdb"));
  }
};

QTEST_MAIN(TFrmInputDBUrlTest)
#include "FrmInputDBUrlQtTest.moc"
