// The login dialog offscreen: the user list, the OK state, the password's
// length, the checks in their order with their boxes and focus, the result,
// and a picture of the dialog.
#include "client/ui/LoginDialog.h"
#include "testing/qt/GrabWidget.h"

#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

// Users in name order, as the resource list holds them.
struct TUsers {
  TSharedDataSet Set{"qResourceList", "ID num, NAME str255, IS_USER int16, PSWD str255"};
  explicit TUsers(std::vector<std::tuple<int, const char *, int>> Rows = {{3, "Anna", 1},
                                                                          {4, "Meeting room", 0},
                                                                          {2, "Bob", 1},
                                                                          {1, "Unassigned", 0}}) {
    TMemData &D = Set.Data();
    D.Open();
    for (const auto &[Id, Name, IsUser] : Rows) {
      D.Append();
      D.FieldByName("ID").SetAsLargeInt(Id);
      D.FieldByName("NAME").SetAsString(Name);
      D.FieldByName("IS_USER").SetAsLargeInt(IsUser);
      D.Post();
    }
  }
};

// The dialog with a recording box and scripted checks.
struct TDialog {
  int32_t Current = 0;
  std::string Right = "qorvi";
  bool Throw = false;
  std::vector<std::pair<int32_t, std::string>> Asked;
  QStringList Boxes;
  TFrmLogin Frm{TLoginChecks{[this](int32_t ID) { return ID == Current; },
                             [this](int32_t ID, const std::string &Password) {
                               Asked.emplace_back(ID, Password);
                               if (Throw)
                                 throw std::runtime_error("Connection is lost.");
                               return Password == Right;
                             }}};
  explicit TDialog(TUsers &Users) {
    Frm.ShowBox = [this](const QString &Text, bool Error) {
      Boxes << (Error ? "error " : "info ") + Text;
    };
    Frm.FillUsers(Users.Set);
    Frm.show();
  }
  void Type(const QString &Password) {
    Frm.ePassword->clear();
    QTest::keyClicks(Frm.ePassword, Password);
  }
};

QStringList Items(const TFrmLogin &F) {
  QStringList Out;
  for (int I = 0; I < F.eUser->count(); ++I)
    Out << F.eUser->itemText(I);
  return Out;
}

} // namespace

class TLoginDialogTest : public QObject {
  Q_OBJECT

private slots:
  void onlyLoginUsersAreListedInOrderAndTheFirstIsChosen() {
    TUsers Users;
    TDialog D(Users);
    QCOMPARE(Items(D.Frm), (QStringList{"Anna", "Bob"}));
    QCOMPARE(D.Frm.SelectedUserID(), 3);
    QVERIFY(!D.Frm.chRememberMe->isChecked());
    QVERIFY(!D.Frm.bOk->isEnabled()); // no password yet
    D.Type("x");
    QVERIFY(D.Frm.bOk->isEnabled());
    D.Frm.eUser->setCurrentIndex(-1);
    QVERIFY(!D.Frm.bOk->isEnabled());

    TUsers NoUsers({{1, "Unassigned", 0}, {4, "Room", 0}});
    TDialog E(NoUsers);
    QCOMPARE(E.Frm.eUser->count(), 0);
    E.Type("qorvi");
    QVERIFY(!E.Frm.bOk->isEnabled());
  }

  void thePasswordTakesAtMostTwentyCharacters() {
    TUsers Users;
    TDialog D(Users);
    QCOMPARE(D.Frm.ePassword->echoMode(), QLineEdit::Password);
    D.Type("123456789012345678901");
    QCOMPARE(D.Frm.ePassword->text(), QString("12345678901234567890"));
  }

  void theChecksRunInOrderAndKeepTheDialogOpen_data() {
    QTest::addColumn<int>("user"); // index to choose; -1 none
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("current"); // the user logged in already
    QTest::addColumn<bool>("serviceFails");
    QTest::addColumn<QString>("box");   // empty: the dialog closes with OK
    QTest::addColumn<QString>("focus"); // the control that gets the focus
    QTest::addColumn<int>("asked");     // questions to the service
    QTest::newRow("no user") << -1 << "qorvi" << 0 << false << "info You need to select 'User'"
                             << "eUser" << 0;
    QTest::newRow("no password") << 0 << "" << 0 << false << "info You need to enter 'Password'"
                                 << "ePassword" << 0;
    QTest::newRow("already logged in, whatever the password")
        << 1 << "wrong" << 2 << false << "info The user has already logged in"
        << "eUser" << 0;
    QTest::newRow("wrong password") << 0 << "Qorvi" << 0 << false << "error Invalid password"
                                    << "ePassword" << 1;
    QTest::newRow("the service fails") << 0 << "qorvi" << 0 << true << "error Connection is lost."
                                       << "ePassword" << 1;
    QTest::newRow("right password") << 1 << "qorvi" << 3 << false << ""
                                    << "bOk" << 1;
  }
  void theChecksRunInOrderAndKeepTheDialogOpen() {
    QFETCH(int, user);
    QFETCH(QString, password);
    QFETCH(int, current);
    QFETCH(bool, serviceFails);
    QFETCH(QString, box);
    QFETCH(QString, focus);
    QFETCH(int, asked);
    TUsers Users;
    TDialog D(Users);
    D.Current = current;
    D.Throw = serviceFails;
    D.Type(password);
    D.Frm.eUser->setCurrentIndex(user);
    // OK is disabled without a user or a password; the checks still hold
    // when the dialog is accepted some other way (the Enter key).
    if (D.Frm.bOk->isEnabled())
      QTest::mouseClick(D.Frm.bOk, Qt::LeftButton);
    else
      D.Frm.accept();
    QCOMPARE(D.Boxes, box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(D.Frm.isVisible(), !box.isEmpty());
    QCOMPARE(D.Frm.result(), box.isEmpty() ? int(QDialog::Accepted) : 0);
    QWidget *Expected = focus == "eUser"       ? static_cast<QWidget *>(D.Frm.eUser)
                        : focus == "ePassword" ? static_cast<QWidget *>(D.Frm.ePassword)
                                               : static_cast<QWidget *>(D.Frm.bOk);
    QCOMPARE(D.Frm.focusWidget(), Expected);
    QCOMPARE(int(D.Asked.size()), asked);
    if (asked)
      QCOMPARE(D.Asked[0].second, password.toStdString());
  }

  void loginDialogReturnsTheChosenUserAndRememberMe() {
    TUsers Users;
    std::vector<int32_t> Asked;
    TLoginChecks Checks{[](int32_t) { return false; },
                        [&](int32_t ID, const std::string &P) {
                          Asked.push_back(ID);
                          return P == "pw";
                        }};
    QTimer::singleShot(0, [] {
      auto *F = qobject_cast<TFrmLogin *>(QApplication::activeModalWidget());
      QVERIFY(F);
      F->eUser->setCurrentIndex(1);
      QTest::keyClicks(F->ePassword, "pw");
      F->chRememberMe->setChecked(true);
      QTest::mouseClick(F->bOk, Qt::LeftButton);
    });
    bool Remember = false;
    QCOMPARE(LoginDialog(Remember, Users.Set, Checks), 2);
    QVERIFY(Remember);
    QCOMPARE(Asked, (std::vector<int32_t>{2}));

    QTimer::singleShot(0, [] {
      auto *F = qobject_cast<TFrmLogin *>(QApplication::activeModalWidget());
      QVERIFY(F);
      QTest::mouseClick(F->bCancel, Qt::LeftButton);
    });
    Remember = false;
    QCOMPARE(LoginDialog(Remember, Users.Set, Checks), 0);
    QVERIFY(!Remember);
  }

  void everyControlHasANameAndThePictureIsTaken() {
    TUsers Users;
    TDialog D(Users);
    QCOMPARE(D.Frm.windowTitle(), QString("Login"));
    for (QWidget *W : std::initializer_list<QWidget *>{
             D.Frm.eUser, D.Frm.ePassword, D.Frm.chRememberMe, D.Frm.bOk, D.Frm.bCancel})
      QVERIFY(!W->accessibleName().isEmpty());
    QCOMPARE(D.Frm.lHint->text(), QString("(The default administrator password is \"qorvi\")"));
    D.Type("qorvi");
    QVERIFY(!testing::GrabToPng(D.Frm, "LoginDialog").isEmpty());
  }
};

QTEST_MAIN(TLoginDialogTest)
#include "LoginDialogQtTest.moc"
