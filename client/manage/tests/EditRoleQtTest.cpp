// The role name dialogs: EditRoleName hands the name back only on Ok, an
// empty name is refused, and the database dialog writes only the name.
#include "client/manage/EditRole.h"
#include "client/manage/tests/AdminFixture.h"
#include "testing/qt/GrabWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace zel;
using namespace zel::client;

namespace {

void OnModal(std::function<void(TFrmEditRole &)> Act) {
  QTimer::singleShot(0, [Act] {
    auto *D = qobject_cast<TFrmEditRole *>(QApplication::activeModalWidget());
    QVERIFY(D);
    Act(*D);
  });
}

} // namespace

class EditRoleQtTest : public QObject {
  Q_OBJECT
private slots:
  void editRoleNameHandsTheNameBackOnlyOnOk() {
    std::string Name = "Sales";
    QString Caption;
    OnModal([&Caption](TFrmEditRole &D) {
      Caption = D.windowTitle();
      QCOMPARE(D.eName->text(), QStringLiteral("Sales"));
      QVERIFY(!D.bOk->isEnabled());
      D.eName->setText(QStringLiteral("Sales & Support"));
      zel::testing::GrabToPng(D, QStringLiteral("EditRole"));
      D.bOk->click();
    });
    QVERIFY(EditRoleName(Name));
    QCOMPARE(Caption, QStringLiteral("Edit role"));
    QCOMPARE(Name, std::string("Sales & Support"));

    OnModal([](TFrmEditRole &D) {
      D.eName->setText(QStringLiteral("dropped"));
      D.bCancel->click();
    });
    QVERIFY(!EditRoleName(Name));
    QCOMPARE(Name, std::string("Sales & Support"));
  }

  void anEmptyNameIsRefusedInBothDialogs() {
    TRoleDataObject Object{"x"};
    zel::testing::TRecorded<TFrmEditRole> D;
    D.SetDataObject(&Object);
    D.show();
    D.eName->clear();
    D.DoOk();
    QCOMPARE(D.Shown, QStringList{QStringLiteral("info You need to enter 'Name'")});
    QCOMPARE(D.focusWidget(), D.eName);
    QCOMPARE(Object.Name, std::string("x"));

    zel::testing::TDialogFixture<TFrmEditRoleDB> F({ekRoleInserted, ekRoleEdited});
    F.D.LoadRecord(0);
    QCOMPARE(F.D.windowTitle(), QStringLiteral("New role"));
    F.D.show();
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList{QStringLiteral("info You need to enter 'Name'")});
    QCOMPARE(F.C.Batches.size(), size_t(1));
  }

  void theDatabaseDialogWritesTheNameWithItsEvent() {
    zel::testing::TDialogFixture<TFrmEditRoleDB> F({ekRoleInserted, ekRoleEdited});
    F.C.Script("qr", zel::testing::Rows({{"id", protocol::ftInteger},
                                         {"name", protocol::ftString},
                                         {"is_default", protocol::ftInteger}},
                                        {{int64_t(7), std::string("Sales"), int64_t(0)}}));
    F.D.LoadRecord(7);
    QCOMPARE(F.SQL(0),
             (std::vector<std::string>{"execute procedure SP_ACCESS_GROUPS_EXISTS_CHECK(7)",
                                       "select * from mv_access_groups where id=7"}));
    QCOMPARE(F.D.windowTitle(), QStringLiteral("Edit role"));
    QCOMPARE(F.D.eName->text(), QStringLiteral("Sales"));
    F.D.eName->setText(QStringLiteral("Sales' team"));
    F.D.DoOk();
    QCOMPARE(F.SQL(1), (std::vector<std::string>{
                           "execute procedure SP_ACCESS_GROUPS_EXISTS_CHECK(7)",
                           "update access_groups set name='Sales'' team'  where id=7"}));
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{ekRoleEdited, 7}}));

    zel::testing::TDialogFixture<TFrmEditRoleDB> N({ekRoleInserted, ekRoleEdited});
    N.D.LoadRecord(0);
    N.D.eName->setText(QStringLiteral("Auditors"));
    N.D.DoOk();
    QCOMPARE(N.SQL(1), (std::vector<std::string>{
                           "insert into access_groups (name,id) values ('Auditors',501)"}));
    QCOMPARE(N.Posted, (std::vector<std::pair<int, int32_t>>{{ekRoleInserted, 501}}));
  }
};

QTEST_MAIN(EditRoleQtTest)
#include "EditRoleQtTest.moc"
