// The session hub against a real LinkService with the full schema: the
// start with a remembered user or the login dialog, the change of user in
// one batch with its ordered steps, the title, the periodic checks and the
// per-user settings key.
#include "client/connection/Session.h"
#include "testing/client/BatchRecorder.h"
#include "testing/client/ModuleFixture.h"
#include "testing/client/RecordingConnection.h"
#include "testing/service/TestLinkService.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;
using zel::testing::TBatchRecorder;

namespace {

testing::TTestLinkServiceOptions WithAnna() {
  testing::TTestLinkServiceOptions O;
  O.FullSchema = true;
  O.Script = "insert into RESOURCES (ID, NAME, EMAIL, IS_USER, IS_RESOURCE, PSWD, IS_ADMIN, "
             "IS_DELETE) values (7, 'Anna', '', 1, 1, '', 0, 0);\n"
             "insert into RESOURCES (ID, NAME, EMAIL, IS_USER, IS_RESOURCE, PSWD, IS_ADMIN, "
             "IS_DELETE) values (9, 'Room', '', 0, 1, '', 0, 0);\ncommit;\n";
  return O;
}

struct TFixture : testing::TModuleFixture {
  TBaseSimpleViewCtrlManager Controllers;
  Tdm_prop Session{Props, Module, UI, Controllers};
  int Dialogs = 0;
  int32_t DialogAnswer = 0;
  bool DialogRemember = false;
  std::vector<int32_t> DialogUsers; // the is_user rows the dialog saw

  explicit TFixture(testing::TTestLinkService &Service) {
    Props.SetServerPort(Service.Port());
    Props.SetServerHost("127.0.0.1");
    Props.SetReconnectTimes(0);
    Props.SetRemember(true);
    Props.SetDatabaseID(Service.DatabaseID());
    BindViewCtrlManager(Module, Controllers);
    Session.Hooks.LoginDialog = [this](bool &Remember, TSharedDataSet &Users) {
      ++Dialogs;
      TMemData &D = Users.Data();
      for (D.First(); !D.Eof(); D.Next())
        if (D.FieldByName("IS_USER").AsInteger() == 1)
          DialogUsers.push_back(D.FieldByName("ID").AsInteger());
      Remember = DialogRemember;
      return DialogAnswer;
    };
  }
};

// A controller that adds its refresh query and counts the users it got.
class TUserProbe : public TBaseSimpleViewCtrl {
public:
  using TBaseSimpleViewCtrl::TBaseSimpleViewCtrl;
  std::vector<int32_t> Users;
  void RefreshData() override {
    Users.push_back(CurrentUserID());
    if (InPacket())
      CurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "Refresh");
  }
};

void AddNamed(Tdm_bridge_client &M, const char *Name) {
  M.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, Name);
}

} // namespace

class TSessionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::TTestLinkService> FService;

private slots:
  void init() { FService = std::make_unique<testing::TTestLinkService>(WithAnna()); }
  void cleanup() { FService.reset(); }

  void startTheSessionWithARememberedUserOrTheDialog_data() {
    QTest::addColumn<int>("lastUser");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<int>("lastAfter");
    QTest::addColumn<bool>("started");
    QTest::newRow("remembered login user") << 2 << 0 << false << false << 2 << true;
    QTest::newRow("none remembered") << -1 << 7 << false << true << -1 << true;
    QTest::newRow("Remember Me checked") << -1 << 7 << true << true << 7 << true;
    QTest::newRow("remembered resource is no user") << 9 << 2 << false << true << -1 << true;
    QTest::newRow("remembered user deleted") << 77 << 2 << true << true << 2 << true;
    QTest::newRow("dialog cancelled") << -1 << 0 << true << true << -1 << false;
  }
  void startTheSessionWithARememberedUserOrTheDialog() {
    QFETCH(int, lastUser);
    QFETCH(int, answer);
    QFETCH(bool, remember);
    QFETCH(bool, dialog);
    QFETCH(int, lastAfter);
    QFETCH(bool, started);
    TFixture F(*FService);
    F.Props.SetLastUserID(lastUser);
    F.DialogAnswer = answer;
    F.DialogRemember = remember;
    QCOMPARE(F.Session.StartSession({}), started);
    QCOMPARE(F.Dialogs, dialog ? 1 : 0);
    QCOMPARE(F.Props.LastUserID(), lastAfter);
    QCOMPARE(F.Session.CurrentUserID(), started ? (dialog ? answer : lastUser) : 0);
    const auto Waits = F.UI.With("wait");
    QVERIFY(Waits.size() >= 3);
    QCOMPARE(Waits[0], std::string("wait+ Starting Orvane..."));
    QCOMPARE(Waits[1], std::string("wait= Connecting to server..."));
    QVERIFY(F.UI.WaitLevels.empty()); // every level closed
    if (dialog)
      QCOMPARE(F.DialogUsers, (std::vector<int32_t>{2, 7}));
  }

  void theUserInfoAndTheTitleFollowTheUserAndTheDatabase() {
    FService->Server().Registry()->ItemByID(FService->DatabaseID()).Name = "Main";
    TFixture F(*FService);
    std::vector<std::string> Titles;
    F.Session.Hooks.SetTitle = [&](const std::string &T) { Titles.push_back(T); };
    F.Props.SetLastUserID(7);
    QVERIFY(F.Session.StartSession({}));
    QCOMPARE(F.Session.CurrentUserName(), std::string("Anna"));
    QVERIFY(!F.Session.CurrentUserIsAdmin());
    F.Session.SetCurrentUser(7);
    QCOMPARE(Titles.back(), std::string("Orvane Professional [ User: Anna ] [DataBase: Main]"));
    QCOMPARE(F.Session.Title(), Titles.back());
    // no main window: the title is left alone
    F.UI.MainWindow = false;
    F.Session.SetCurrentUser(2);
    QCOMPARE(Titles.size(), size_t(1));
  }

  void aChangeOfUserIsOneBatchWithTheStepsInOrderAndTheRecalculation() {
    TFixture F(*FService);
    F.Props.SetLastUserID(2);
    QVERIFY(F.Session.StartSession({}));
    TUserProbe View(F.Module, F.Controllers);
    F.Session.AttachViewCtrl(View);
    View.Users.clear();
    std::vector<std::string> Steps;
    int Heard = 0;
    View.RegisterEventHandler(ekUserChanged,
                              [&](TBusEventKind, const TOVEventData &D, const std::string &) {
                                ++Heard;
                                QCOMPARE(RecordIdOf(D).value_or(0), 7);
                              });
    F.Session.Hooks.FilterUserChanged = [&](int32_t ID) {
      Steps.push_back("filter " + std::to_string(ID));
      AddNamed(F.Module, "Filter");
    };
    F.Session.Hooks.LoadLayouts = [&] {
      Steps.push_back("layouts");
      AddNamed(F.Module, "layouts");
    };
    F.Session.Hooks.GatePages = [&](bool Admin) { Steps.push_back(Admin ? "admin" : "user"); };
    F.Session.Hooks.NotificationCheck = [&] {
      Steps.push_back("notifications");
      AddNamed(F.Module, "CheckNotify");
    };
    F.Session.Hooks.ReminderCheck = [&] {
      Steps.push_back("reminders");
      AddNamed(F.Module, "Reminders");
    };
    F.Session.Hooks.ApplyCurrentLayout = [&] {
      QVERIFY(F.Module.dbc.PacketBuilder().GetCurrentPacket()->Sent());
      Steps.push_back("apply layout");
    };
    TBatchRecorder R(F.Module.dbc.PacketBuilder());
    F.Session.SetCurrentUser(7);
    QCOMPARE(Steps, (std::vector<std::string>{"filter 7", "layouts", "user", "notifications",
                                              "reminders", "apply layout"}));
    QCOMPARE(View.Users, (std::vector<int32_t>{7}));
    QCOMPARE(Heard, 1);
    QCOMPARE(R.Batches.size(), size_t(1));
    // The hooks' queries in step order; the recalculation rides along,
    // last of all.
    std::vector<std::string> Steps2;
    for (const auto &Q : R.Batches[0])
      if (Q.SQL != RecalcTaskSQL)
        Steps2.push_back(Q.Name);
    QCOMPARE(Steps2, (std::vector<std::string>{"Filter", "Refresh", "layouts", "CheckNotify",
                                               "Reminders"}));
    QCOMPARE(R.Batches[0].back().SQL, std::string(RecalcTaskSQL));
    QVERIFY(!F.Module.dbc.PacketBuilder().InPacket());
    QVERIFY(F.Session.IsCurrentUser(7));
  }

  void aFailingChangeOfUserClosesTheBatchAndKeepsTheNewId() {
    TFixture F(*FService);
    F.Props.SetLastUserID(2);
    QVERIFY(F.Session.StartSession({}));
    F.Session.Hooks.ReminderCheck = [&] {
      F.Module.GetCurrentCommand().AddSQL("select * from no_such_table");
    };
    bool Raised = false;
    try {
      F.Session.SetCurrentUser(7);
    } catch (const std::exception &) {
      Raised = true;
    }
    QVERIFY(Raised);
    QVERIFY(!F.Module.dbc.PacketBuilder().InPacket());
    QCOMPARE(F.Session.GetEventManager().UpdateCount(), 0);
    QCOMPARE(F.Session.CurrentUserID(), 7);
  }

  // Without a service: the periodic checks and the settings key.
  void thePeriodicChecksCarryTheUsersSqlAndAreEmptyWithoutOne() {
    testing::TRecordingConnection C;
    TBaseSimpleViewCtrlManager Controllers;
    Tdm_prop Session(C.Props, C.Module, C.UI, Controllers);
    TFBPeriodicalQueries &Q = C.Module.dbc.PeriodicalQueries();
    QCOMPARE(Q.GetItem(0).Name(), std::string(ReminderCheckName));
    Session.SetupPeriodicQueries();
    QCOMPARE(Q.GetItem(0).SQLText(), std::string());
    QCOMPARE(Q.GetItem(1).SQLText(), std::string());
    Session.SetCurrentUser(7);
    QCOMPARE(Q.GetItem(0).SQLText(),
             std::string("select first 1 id from MV_TASK_REMINDER_RESOURCE where is_active=1 and "
                         "is_delete=0 and reminder_time<='now' and id_resource=7 and ((select "
                         "result from SP_CHECK_TASK_VISIBILITY(7,MV_TASK_REMINDER_RESOURCE.id_"
                         "task))=1)"));
    QCOMPARE(Q.GetItem(1).SQLText(),
             std::string("select first 1 id from events_resources where id_resource = 7 and "
                         "is_new=1 and is_reading=0"));
  }

  void optionsReloadTheViewsInTheOpenBatchOrInOneOfTheirOwn() {
    testing::TRecordingConnection C;
    TBaseSimpleViewCtrlManager Controllers;
    Tdm_prop Session(C.Props, C.Module, C.UI, Controllers);
    std::vector<std::string> Steps;
    Session.Hooks.ApplyWindowOptions = [&] { Steps.push_back("window"); };
    Session.Hooks.ReloadViews = [&] {
      Steps.push_back("views");
      C.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "Views");
    };
    Session.ApplyOptions();
    QCOMPARE(Steps, (std::vector<std::string>{"window", "views"}));
    // its own batch, sent plainly (no recalculation) and ended
    QCOMPARE(C.Batches.size(), size_t(1));
    QCOMPARE(C.Names(0), (std::vector<std::string>{"Views"}));
    QVERIFY(!C.Module.dbc.PacketBuilder().InPacket());
    // inside an open batch the queries join it
    C.Module.BeginPacket();
    Session.ApplyOptions();
    QCOMPARE(C.Batches.size(), size_t(1));
    QCOMPARE(C.Module.GetCurrentCommand().QueryCount(), 1);
    C.Module.EndPacket();
    // without the main window nothing happens
    C.UI.MainWindow = false;
    Steps.clear();
    Session.ApplyOptions();
    QVERIFY(Steps.empty());
  }

  void theSettingsKeyIsTheDigestOfHostAndUser() {
    testing::TRecordingConnection C;
    TBaseSimpleViewCtrlManager Controllers;
    Tdm_prop Session(C.Props, C.Module, C.UI, Controllers);
    C.Props.SetServerHost("localhost");
    Session.SetCurrentUser(7);
    QCOMPARE(Session.GetUserSettingsKey(), std::string("1685230200"));
  }
};

QTEST_MAIN(TSessionTest)
#include "SessionQtTest.moc"
