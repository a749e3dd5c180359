// The resource editor over the recording fake (loading, the captions, the
// checks, the save batch with the page statements, the role commands, the
// layout for non-administrators and resource 2) and against a real
// LinkService (a new user logs in with its password; nothing the client
// receives holds a password digest).
#include "client/manage/EditResource.h"

#include "client/connection/Session.h"
#include "client/manage/tests/AdminFixture.h"
#include "client/manage/tests/SelectOneValue.h"
#include "protocol/PasswordDigest.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestLinkService.h"
#include "widgets/GridView.h"
#include "widgets/TableCheckController.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include <deque>

using namespace zel;
using namespace zel::client;
using protocol::ftInteger;
using protocol::ftString;
using protocol::TFieldValue;
using zel::testing::Count;
using zel::testing::Rows;

namespace {

using Strings = std::vector<std::string>;
const TFieldValue Null;

class TTestEditor : public TFrmEditResource {
public:
  std::deque<std::string> RoleNames; // answers of the role dialog; empty: cancel
  bool PersonalFolder = false;
  bool NoPassword = false;
  int PasswordChecks = 0;

protected:
  bool AskRoleName(std::string &Name) override {
    if (RoleNames.empty())
      return false;
    Name = RoleNames.front();
    RoleNames.pop_front();
    return true;
  }
  bool AskPersonalFolder() override { return PersonalFolder; }
  bool AccountHasNoPassword() override {
    ++PasswordChecks;
    return NoPassword;
  }
};

struct TFixture : zel::testing::TDialogFixture<TTestEditor> {
  explicit TFixture(bool Existing = false)
      : TDialogFixture({ekResourceInserted, ekResourceEdited, ekRoleEdited, ekRoleDeleted,
                        ekRoleInserted, ekGrantsChanged}) {
    D.CurrentUserID = 2;
    D.CurrentUserIsAdmin = true;
    Listener.OnEventAdded = [this](const TOVEvent &E) { Order.push_back(E.Kind); };
    C.Script("qEventTypes",
             Rows({{"id", ftInteger}, {"name", ftString}, {"id_re", ftInteger}, {"code", ftString}},
                  {{int64_t(10), std::string("Parent"), Existing ? TFieldValue(int64_t(90)) : Null,
                    std::string("id_parent")},
                   {int64_t(11), std::string("Archive"), Null, std::string("arch")},
                   {int64_t(12), std::string("Custom kind"), Null, std::string("x_custom")}}));
    C.Script("qWatchList",
             Rows({{"id", ftInteger}, {"name", ftString}, {"id_rw", ftInteger}},
                  {{int64_t(4), std::string("Ann"), Existing ? TFieldValue(int64_t(80)) : Null},
                   {int64_t(5), std::string("Bob"), Null}}));
    C.Script(
        "qGrants",
        Rows({{"id", ftInteger}, {"name", ftString}, {"id_rg", ftInteger}},
             {{int64_t(3), std::string("Everyone"), Existing ? TFieldValue(int64_t(70)) : Null},
              {int64_t(7), std::string("Managers"), Null},
              {int64_t(8), std::string("Sales"), Existing ? TFieldValue(int64_t(71)) : Null}}));
    if (Existing)
      C.Script("qr", Rows({{"id", ftInteger},
                           {"name", ftString},
                           {"email", ftString},
                           {"is_user", ftInteger},
                           {"is_resource", ftInteger},
                           {"is_admin", ftInteger},
                           {"is_send_to_email", ftInteger}},
                          {{int64_t(6), std::string("Carl"), std::string("carl@example.org"),
                            int64_t(1), int64_t(1), int64_t(0), int64_t(0)}}));
  }
  void Load(int32_t ID) {
    D.LoadRecord(ID);
    D.show();
  }
  // The kinds in the order they were posted.
  std::vector<int> Order;
  std::vector<int> Kinds() const { return Order; }
  Strings Starting(size_t Batch, const std::string &Start) const {
    Strings Out;
    for (const auto &Q : C.Batches.at(Batch))
      if (Q.SQL.rfind(Start, 0) == 0)
        Out.push_back(Q.SQL);
    return Out;
  }
};

bool HasField(const protocol::TMemData &Data, const char *Name) {
  return Data.FindField(Name) != nullptr;
}

} // namespace

class EditResourceQtTest : public QObject {
  Q_OBJECT
private slots:
  void eventTypesAreCaptionedByTheirCode() {
    QCOMPARE(EventTypeCaption("id_parent", "x"), QStringLiteral("Task (Change \"Parent\")"));
    QCOMPARE(EventTypeCaption("arch", "x"), QStringLiteral("Task (Change \"Archive status\")"));
    QCOMPARE(EventTypeCaption("_global_", "x"), QStringLiteral("Task (Create/Delete)"));
    QCOMPARE(EventTypeCaption("nothing known", "Own name"), QStringLiteral("Own name"));
  }

  void onlyWholeNumbersAreIds() {
    const std::pair<std::string, std::optional<int64_t>> Cases[] = {
        {"7", 7},
        {"-1", -1},
        {"0012", 12},
        {"", std::nullopt},
        {"7 or 1=1", std::nullopt},
        {"1.5", std::nullopt},
        {"-", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto &[Text, Expected] : Cases)
      QVERIFY2(WholeNumber(Text) == Expected, Text.c_str());
  }

  void aNewResourceStartsWithEveryNotificationAndNoWatch() {
    TFixture F;
    F.Load(0);
    QCOMPARE(F.SQL(0),
             (Strings{"select id from sp_nextid",
                      "select R.id as id, R.name as name,RW.id as id_rw from resources R left join "
                      "resource_watch RW on RW.id_resource_watch = R.id and RW.id_resource=0 where "
                      "R.id<>1 and R.is_delete = 0 and R.id<>0",
                      "select E.id id,E.name name,RE.id id_re, E.task_log_fn code from "
                      "event_types E left join resources_event_types RE on RE.id_event_type = "
                      "E.id and RE.id_resource=0 order by E.name",
                      "select AG.id id, AG.name name, RG.id id_rg from access_groups AG left join "
                      "resource_ag RG on RG.id_ag = AG.id and RG.id_resource = 0 where "
                      "AG.is_default<>1"}));
    QCOMPARE(F.D.windowTitle(), QStringLiteral("New Resource"));
    QCOMPARE(F.D.lPassword->text(), QStringLiteral("Password:"));
    QVERIFY(F.D.eIsUser->isChecked());
    QVERIFY(F.D.eIsResource->isChecked());
    QVERIFY(!F.D.eIsAdmin->isChecked());
    QVERIFY(!F.D.eNotifyToEmail->isChecked());
    QCOMPARE(F.D.EventTypes.RowCount(), 3);
    for (int R = 0; R < 3; ++R)
      QVERIFY(F.D.EventTypes.IsChecked(R));
    QCOMPARE(F.D.EventTypes.GetCell(0, ecCaption), std::string("Task (Change \"Parent\")"));
    QCOMPARE(F.D.EventTypes.GetCell(2, ecCaption), std::string("Custom kind"));
    QCOMPARE(F.D.WatchList.RowCount(), 2);
    QVERIFY(!F.D.WatchList.IsChecked(0) && !F.D.WatchList.IsChecked(1));
    QCOMPARE(F.D.Roles.RowCount(), 3);
    QVERIFY(F.D.RolesTabVisible() && F.D.WatchListTabVisible());
    F.D.eName->setText(QStringLiteral("Dora"));
    zel::testing::GrabToPng(F.D, QStringLiteral("EditResource_new"));
    for (int Page = 1; Page < 4; ++Page) {
      F.D.Pages->setCurrentIndex(Page);
      zel::testing::GrabToPng(F.D, QStringLiteral("EditResource_new_page%1").arg(Page));
    }
  }

  void theChecksRunInOrder() {
    struct TCase {
      const char *Name;
      bool Existing;
      std::function<void(TTestEditor &)> Set;
      QString Expected; // the field named, empty: passes
      bool NoPassword = false;
      int PasswordChecks = -1; // -1: not looked at
    };
    const auto Type = [](QLineEdit *Box, const char *Text) { QTest::keyClicks(Box, Text); };
    const TCase Cases[] = {
        {"no name", false, [](TTestEditor &D) { D.eName->clear(); }, "Name"},
        {"a new login user needs a password", false, [](TTestEditor &) {}, "Password"},
        {"a new resource without login needs none", false,
         [](TTestEditor &D) { D.eIsUser->setChecked(false); }, ""},
        {"a new user with a password", false, [&](TTestEditor &D) { Type(D.ePassword, "pw"); }, ""},
        {"an account without a password, box untouched", true, [](TTestEditor &) {}, "Password",
         true, 1},
        {"an account with a password, box untouched", true, [](TTestEditor &) {}, "", false, 1},
        {"an account without a password gets one", true,
         [&](TTestEditor &D) { Type(D.ePassword, "pw"); }, "", true, 0},
        {"a non-login account is not asked about", true,
         [](TTestEditor &D) { D.eIsUser->setChecked(false); }, "", true, 0},
        {"e-mail notifications need an address", true,
         [](TTestEditor &D) {
           D.eEmail->clear();
           D.eNotifyToEmail->setChecked(true);
         },
         "E-Mail"},
        {"the name comes first", false,
         [](TTestEditor &D) {
           D.eName->clear();
           D.eNotifyToEmail->setChecked(true);
         },
         "Name"},
    };
    for (const TCase &C : Cases) {
      TFixture F(C.Existing);
      F.D.NoPassword = C.NoPassword;
      F.Load(C.Existing ? 6 : 0);
      if (!C.Existing)
        F.D.eName->setText(QStringLiteral("Dora"));
      F.D.Pages->setCurrentWidget(F.D.tsRoles);
      C.Set(F.D);
      F.D.SetModified(true);
      F.D.DoOk();
      const QByteArray Name(C.Name);
      if (C.PasswordChecks >= 0)
        QVERIFY2(F.D.PasswordChecks == C.PasswordChecks, Name);
      if (C.Expected.isEmpty()) {
        QVERIFY2(F.D.Shown.isEmpty(), Name + " " + F.D.Shown.join('|').toUtf8());
        QVERIFY2(F.C.Batches.size() == 2, Name);
        continue;
      }
      QVERIFY2(F.D.Shown ==
                   QStringList{QStringLiteral("info You need to enter '%1'").arg(C.Expected)},
               Name + " " + F.D.Shown.join('|').toUtf8());
      QVERIFY2(F.C.Batches.size() == 1, Name);
      QVERIFY2(F.D.Pages->currentWidget() == F.D.tsGeneral, Name);
    }
  }

  void aNewUserIsSavedInOneBatchWithItsPages() {
    TFixture F;
    F.D.PersonalFolder = true;
    F.Load(0);
    F.D.eName->setText(QStringLiteral("Dora"));
    QTest::keyClicks(F.D.ePassword, "pw");
    F.D.EventTypes.SetChecked(1, false);
    F.D.WatchList.SetChecked(1, true);
    F.D.Roles.SetChecked(1, true);
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList());
    const auto &B = F.C.Batches.at(1);
    QCOMPARE(F.SQL(1),
             (Strings{"insert into resources (name,pswd,email,is_user,is_resource,is_admin,"
                      "department,jobtitle,address,phone,is_send_to_email,id) values "
                      "('Dora',:pswd,'',1,1,0,'','','','',0,501)",
                      "insert into resource_watch (id_resource_watch,id_resource) values (5,501)",
                      "insert into resource_ag (id_resource,id_ag) values (501,7)",
                      "insert into resources_event_types (id_event_type,id_resource) values "
                      "(10,501)",
                      "insert into resources_event_types (id_event_type,id_resource) values "
                      "(12,501)",
                      "execute procedure SP_CREATE_PERSONAL_FOLDER(501)",
                      "execute procedure sp_recalc_task_by_tr"}));
    // The password travels as its salted digest in a parameter.
    QCOMPARE(B[0].Params.size(), size_t(1));
    const std::string Item = B[0].Params[0].at(0);
    QVERIFY(Item.rfind("pswd=pbkdf2-sha256$", 0) == 0);
    QVERIFY(protocol::VerifyPassword("pw", Item.substr(5)));
    QVERIFY(!protocol::VerifyPassword("", Item.substr(5)));
    QCOMPARE(F.Kinds(), (std::vector<int>{ekResourceInserted, ekRoleEdited, ekRoleDeleted,
                                          ekRoleInserted, ekGrantsChanged}));
    QCOMPARE(F.Posted.front().second, 501);
  }

  void aNewResourceWithoutLoginStoresTheEmptyPasswordDigest() {
    TFixture F;
    F.Load(0);
    F.D.eName->setText(QStringLiteral("Projector"));
    F.D.eIsUser->setChecked(false);
    F.D.DoOk();
    const std::string Item = F.C.Batches.at(1).at(0).Params.at(0).at(0);
    QVERIFY(protocol::VerifyPassword("", Item.substr(5)));
    QVERIFY(F.Starting(1, "execute procedure SP_CREATE_PERSONAL_FOLDER").empty());
  }

  void anExistingRecordChangesThePasswordOnlyWhenTyped() {
    struct TCase {
      const char *Name;
      const char *Typed; // nullptr: untouched
      bool Clear;
      std::optional<std::string> Password; // the digest's password; nothing: not written
    };
    const TCase Cases[] = {
        {"untouched keeps it", nullptr, false, std::nullopt},
        {"typed sets it", "new pw", false, std::string("new pw")},
        {"typed and cleared sets the empty one", "x", true, std::string()},
    };
    for (const TCase &C : Cases) {
      TFixture F(true);
      F.Load(6);
      QCOMPARE(F.D.lPassword->text(), QStringLiteral("Set password:"));
      QVERIFY(F.D.ePassword->text().isEmpty());
      F.D.ePhone->setText(QStringLiteral("555"));
      if (C.Typed)
        QTest::keyClicks(F.D.ePassword, C.Typed);
      if (C.Clear) {
        F.D.ePassword->selectAll();
        QTest::keyClick(F.D.ePassword, Qt::Key_Delete);
      }
      F.D.DoOk();
      const QByteArray Name(C.Name);
      QVERIFY2(F.D.Shown.isEmpty(), Name + F.D.Shown.join('|').toUtf8());
      const auto &Update = F.C.Batches.at(1).at(1);
      QVERIFY2(Update.SQL.rfind("update resources set name='Carl' ,", 0) == 0, Update.SQL.c_str());
      const bool Written = Update.SQL.find("pswd=:pswd") != std::string::npos;
      QVERIFY2(Written == C.Password.has_value(), Name);
      if (C.Password)
        QVERIFY2(protocol::VerifyPassword(*C.Password, Update.Params.at(0).at(0).substr(5)), Name);
      else
        QVERIFY2(Update.Params.empty(), Name);
    }
  }

  void anExistingRecordWritesOnlyTheChangedLinks() {
    TFixture F(true);
    F.Load(6);
    QCOMPARE(F.SQL(0).at(0), std::string("execute procedure SP_RESOURCES_EXISTS_CHECK(6)"));
    // Loaded: Parent (link 90), Ann watched (80), Everyone (70), Sales (71).
    QVERIFY(F.D.EventTypes.IsChecked(0) && !F.D.EventTypes.IsChecked(1));
    QCOMPARE(F.D.EventTypes.GetCell(0, ecLinkID), std::string("90"));
    QVERIFY(F.D.WatchList.IsChecked(0) && !F.D.WatchList.IsChecked(1));
    QVERIFY(F.D.Roles.IsChecked(0) && !F.D.Roles.IsChecked(1) && F.D.Roles.IsChecked(2));
    QVERIFY(!F.D.Modified);
    F.D.EventTypes.SetChecked(0, false);
    F.D.WatchList.SetChecked(0, false);
    F.D.Roles.SetChecked(2, false);
    F.D.Roles.SetChecked(1, true);
    // A link id that is no whole number is left out.
    F.D.Roles.SetCell(0, rcLinkID, "70 or 1=1");
    F.D.Roles.SetChecked(0, false);
    F.D.SetModified(true);
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList());
    QCOMPARE(F.Starting(1, "delete"), (Strings{"delete from resource_watch where id=80",
                                               "delete from resource_ag where id=71",
                                               "delete from resources_event_types where id=90"}));
    QCOMPARE(F.Starting(1, "insert"),
             (Strings{"insert into resource_ag (id_resource,id_ag) values (6,7)"}));
    QCOMPARE(F.Kinds(), (std::vector<int>{ekResourceEdited, ekRoleEdited, ekRoleDeleted,
                                          ekRoleInserted, ekGrantsChanged}));
  }

  void roleCommandsChangeOnlyTheTableUntilTheSave() {
    TFixture F(true);
    F.Load(6);
    auto &D = F.D;
    D.Pages->setCurrentWidget(D.tsRoles);
    // Role 3 is neither edited nor deleted.
    D.FocusRoleRow(0);
    D.UpdateRoleActions();
    QVERIFY(D.ActionNewRole->isEnabled());
    QVERIFY(!D.ActionEditRole->isEnabled() && !D.ActionDeleteRole->isEnabled());
    D.RoleNames = {"ignored"};
    D.ActionEditRoleExecute();
    D.ActionDeleteRoleExecute();
    QCOMPARE(D.Roles.GetCell(0, rcName), std::string("Everyone"));
    QCOMPARE(D.Roles.RowCount(), 3);
    // Rename Managers, delete Sales, create two roles (one checked) and a
    // third that is deleted again.
    D.FocusRoleRow(1);
    D.UpdateRoleActions();
    QVERIFY(D.ActionEditRole->isEnabled() && D.ActionDeleteRole->isEnabled());
    D.RoleNames = {"Leads"};
    D.ActionEditRoleExecute();
    D.FocusRoleRow(2);
    D.ActionDeleteRoleExecute();
    D.RoleNames = {"Night shift", "Day shift", "Gone"};
    D.ActionNewRoleExecute();
    QCOMPARE(D.FocusedRoleRow(), 3);
    D.Roles.SetChecked(3, true);
    D.ActionNewRoleExecute();
    D.ActionNewRoleExecute();
    QCOMPARE(D.FocusedRoleRow(), 5);
    D.ActionDeleteRoleExecute();
    QCOMPARE(D.Roles.RowCount(), 5);
    QCOMPARE(D.gridGrants->Controller()->SortedRecords(), (std::vector<int>{0, 1, 3, 4}));
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(D.Modified);
    zel::testing::GrabToPng(D, QStringLiteral("EditResource_roles"));

    const Strings Expected{"update access_groups set name='Leads'  where id=7",
                           "delete from access_groups where id=8",
                           "select id from sp_w_role(:name, :is_default, :id_resource)",
                           "select id from sp_w_role(:name, :is_default, :id_resource)"};
    const auto RoleStatements = [&F](size_t Batch) {
      Strings Out;
      for (const auto &Q : F.C.Batches.at(Batch))
        if (Q.SQL.find("access_groups") != std::string::npos ||
            Q.SQL.find("sp_w_role") != std::string::npos ||
            Q.SQL.find("resource_ag") != std::string::npos)
          Out.push_back(Q.SQL);
      return Out;
    };
    // A refused save leaves the table as it was, so the retry sends it all.
    F.C.FailNext(1, "refused");
    D.DoOk();
    QCOMPARE(D.Shown, QStringList{QStringLiteral("error refused")});
    QCOMPARE(RoleStatements(1), Expected);
    QCOMPARE(D.Roles.GetCell(3, rcRoleID), std::string());
    QCOMPARE(D.Roles.GetCell(1, rcRenamed), std::string("1"));
    D.Shown.clear();
    D.DoOk();
    QCOMPARE(D.Shown, QStringList());
    QCOMPARE(RoleStatements(2), Expected);
    const auto &B = F.C.Batches.at(2);
    std::vector<std::string> Params;
    for (const auto &Q : B)
      if (Q.SQL.find("sp_w_role") != std::string::npos)
        Params.push_back(Q.ParamText());
    QCOMPARE(Params, (Strings{"name=Night shift, is_default=0, id_resource=6",
                              "name=Day shift, is_default=0, id_resource=null"}));
    // After the batch the table holds what was sent.
    QCOMPARE(D.Roles.GetCell(3, rcRoleID), std::string("-1"));
    QCOMPARE(D.Roles.GetCell(1, rcRenamed), std::string());
  }

  void resourceTwoNeverWritesItsAdministratorFlag() {
    TFixture F(true);
    F.C.Script("qr", Rows({{"id", ftInteger},
                           {"name", ftString},
                           {"is_user", ftInteger},
                           {"is_admin", ftInteger}},
                          {{int64_t(2), std::string("Administrator"), int64_t(1), int64_t(1)}}));
    F.Load(2);
    QVERIFY(!F.D.eIsAdmin->isEnabled() && !F.D.eIsUser->isEnabled());
    QVERIFY(F.D.eIsResource->isEnabled());
    F.D.eName->setText(QStringLiteral("Admin"));
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList());
    const std::string Update = F.C.Batches.at(1).at(1).SQL;
    QVERIFY2(Update.find("is_admin") == std::string::npos, Update.c_str());
    QVERIFY(Update.find("is_user=1") != std::string::npos);
  }

  void aNonAdministratorsOwnProfileLeavesRolesAndWatchAlone() {
    TFixture F(true);
    F.D.CurrentUserID = 6;
    F.D.CurrentUserIsAdmin = false;
    std::vector<int32_t> Reloaded;
    F.D.OnSetCurrentUser = [&](int32_t ID) {
      // The save batch has gone when the user is read again.
      QCOMPARE(F.C.Batches.size(), size_t(2));
      Reloaded.push_back(ID);
    };
    F.Load(6);
    QVERIFY(!F.D.eIsUser->isVisible() && !F.D.eIsResource->isVisible() &&
            !F.D.eIsAdmin->isVisible());
    QVERIFY(!F.D.RolesTabVisible() && !F.D.WatchListTabVisible());
    QVERIFY(!F.D.Pages->isTabVisible(F.D.Pages->indexOf(F.D.tsRoles)));
    QVERIFY(!F.D.Pages->isTabVisible(F.D.Pages->indexOf(F.D.tsWatchList)));
    QVERIFY(F.D.Pages->isTabVisible(F.D.Pages->indexOf(F.D.tsNotifications)));
    zel::testing::GrabToPng(F.D, QStringLiteral("EditResource_ownProfile"));
    F.D.eName->setText(QStringLiteral("Carl C."));
    F.D.WatchList.SetChecked(1, true); // hidden: not sent
    F.D.Roles.SetChecked(1, true);
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList());
    for (const auto &Q : F.C.Batches.at(1)) {
      QVERIFY2(Q.SQL.find("resource_ag") == std::string::npos, Q.SQL.c_str());
      QVERIFY2(Q.SQL.find("resource_watch") == std::string::npos, Q.SQL.c_str());
      QVERIFY2(Q.SQL.find("access_groups") == std::string::npos, Q.SQL.c_str());
    }
    QCOMPARE(Reloaded, std::vector<int32_t>{6});

    // Someone else's record does not reload the user; neither does a failed save.
    TFixture G(true);
    int Calls = 0;
    G.D.OnSetCurrentUser = [&](int32_t) { ++Calls; };
    G.Load(6);
    G.D.eName->setText(QStringLiteral("Other"));
    G.D.DoOk();
    QCOMPARE(Calls, 0);
    TFixture H(true);
    H.D.CurrentUserID = 6;
    H.D.OnSetCurrentUser = [&](int32_t) { ++Calls; };
    H.Load(6);
    H.D.eName->setText(QStringLiteral("Mine"));
    H.C.FailNext(1, "gone");
    H.D.DoOk();
    QCOMPARE(Calls, 0);
  }

  void theFactoryWiresTheEditorToTheSession() {
    TFixture F(true);
    TBaseSimpleViewCtrlManager Controllers;
    Tdm_prop Session(F.C.Props, F.C.Module, F.C.UI, Controllers);
    Session.SetCurrentUser(6);
    std::unique_ptr<TFrmEditResource> D(ResourceEditorFactory(Session, F.C.Module)(nullptr));
    QCOMPARE(D->BridgeClient, &F.C.Module);
    QCOMPARE(D->EventManager, &Session.GetEventManager());
    QCOMPARE(D->CurrentUserID, 6);
    QCOMPARE(D->CurrentUserIsAdmin, Session.CurrentUserIsAdmin());
    // The own-record reload is the session's change of user.
    QVERIFY(D->OnSetCurrentUser);
    Session.SetCurrentUser(0);
    D->OnSetCurrentUser(6);
    QCOMPARE(Session.CurrentUserID(), 6);
  }

  void aRealServiceLetsTheNewUserLogInWithItsPassword() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture M;
    M.ConnectTo(Service.Port(), Service.DatabaseID());
    TOVEventManager Bus;
    zel::testing::TRecorded<TTestEditor> D;
    D.BridgeClient = &M.Module;
    D.EventManager = &Bus;
    D.CurrentUserID = 2;
    D.CurrentUserIsAdmin = true;
    D.PersonalFolder = true;
    D.LoadRecord(0);
    D.show();
    D.eName->setText(QStringLiteral("Erin"));
    QTest::keyClicks(D.ePassword, "pw");
    D.RoleNames = {"Erin's team"};
    D.Pages->setCurrentWidget(D.tsRoles);
    D.ActionNewRoleExecute();
    D.Roles.SetChecked(D.Roles.RowCount() - 1, true);
    D.DoOk();
    QCOMPARE(D.Shown, QStringList());
    const int32_t ID = D.RecordID;
    QVERIFY(ID > 2);
    QVERIFY(M.Module.dbc.CheckUser(ID, "pw"));
    QVERIFY(!M.Module.dbc.CheckUser(ID, "px"));
    QCOMPARE(Count(M.Module, "select count(*) as n from resource_ag RG join access_groups AG on "
                             "AG.id = RG.id_ag where AG.name = 'Erin''s team' and "
                             "RG.id_resource = " +
                                 std::to_string(ID)),
             int64_t(1));
    const int64_t Kinds = Count(M.Module, "select count(*) as n from event_types");
    QCOMPARE(
        Count(M.Module, "select count(*) as n from resources_event_types where id_resource = " +
                            std::to_string(ID)),
        Kinds);

    // Reopened: the account has a password, so an untouched box passes and
    // keeps it; the watch list offers neither resource 1 nor Erin.
    zel::testing::TRecorded<TFrmEditResource> E;
    E.BridgeClient = &M.Module;
    E.EventManager = &Bus;
    E.CurrentUserIsAdmin = true;
    E.LoadRecord(ID);
    QCOMPARE(E.eName->text(), QStringLiteral("Erin"));
    for (int R = 0; R < E.WatchList.RowCount(); ++R) {
      const std::string Watched = E.WatchList.GetCell(R, wcResourceID);
      QVERIFY(Watched != "1" && Watched != std::to_string(ID));
    }
    QVERIFY(E.WatchList.RowCount() >= 1);
    E.eDepartment->setText(QStringLiteral("Ops"));
    E.DoOk();
    QCOMPARE(E.Shown, QStringList());
    QVERIFY(M.Module.dbc.CheckUser(ID, "pw"));
    // No dataset the client received holds a password.
    for (const protocol::TMemData *Data : {&E.qr, &E.qGrants, &E.qEventTypes, &E.qWatchList})
      QVERIFY(!HasField(*Data, "pswd"));
    // The shared resource list declares the column but never receives it.
    M.Module.LoadResources(true);
    protocol::TMemData &List = M.Module.DataSets.qResourceList.Data();
    QVERIFY(List.RecordCount() >= 2);
    if (const auto *Field = List.FindField("pswd"))
      for (List.First(); !List.Eof(); List.Next())
        QVERIFY(Field->AsString().empty());

    // An account whose password is empty is refused until one is typed.
    Service.RunScript("update resources set pswd = '" + protocol::Pbkdf2Digest("") +
                      "' where id = " + std::to_string(ID) + ";");
    zel::testing::TRecorded<TFrmEditResource> G;
    G.BridgeClient = &M.Module;
    G.CurrentUserIsAdmin = true;
    G.LoadRecord(ID);
    G.show();
    G.eJobtitle->setText(QStringLiteral("Lead"));
    G.DoOk();
    QCOMPARE(G.Shown, QStringList{QStringLiteral("info You need to enter 'Password'")});
  }
};

QTEST_MAIN(EditResourceQtTest)
#include "EditResourceQtTest.moc"
