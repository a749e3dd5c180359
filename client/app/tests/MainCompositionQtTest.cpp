// The composition of the main window over fake controllers: the order of
// the build, the active page from the placement file, the page switch's
// events and bindings, and the first batches.
#include "client/app/MainComposition.h"
#include "client/connection/RunGuarded.h"
#include "client/core/Settings.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QStatusBar>
#include <QtTest>

#include <filesystem>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

// A controller that records what the bus tells it, one line per event
// and a "|" at the end of each dispatch round.
class TFakeCtrl : public TBaseSimpleViewCtrl {
public:
  TFakeCtrl(Tdm_bridge_client &M, TBaseSimpleViewCtrlManager &L, std::vector<std::string> &Log)
      : TBaseSimpleViewCtrl(M, L), FLog(Log) {
    for (TBusEventKind K : {ekFocusedTaskChanged, ekResourceFocusChanged, ekFocusedRecordChanged})
      RegisterEventHandler(K, [this, K](TBusEventKind, const TOVEventData &D, const std::string &) {
        std::string V = "?";
        if (const auto ID = RecordIdOf(D))
          V = std::to_string(*ID);
        else if (TBaseSimpleViewCtrl *C = ViewOf(D))
          V = C == Self ? "resources" : "other";
        FLog.push_back(std::to_string(int(K)) + "(" + V + ")");
      });
  }
  TBaseSimpleViewCtrl *Self = nullptr; // the resource list, for the log
  void EventsEnd() override { FLog.push_back("|"); }

private:
  std::vector<std::string> &FLog;
};

struct TFixture : testing::TRecordingConnection {
  TBaseSimpleViewCtrlManager Controllers;
  Tdm_prop Session{Props, Module, UI, Controllers};
  TFrmMain Window{Module, Props, Controllers, &Session};
  TMainComposition Composition{Session, Module, UI, Controllers, Window};
  std::vector<std::unique_ptr<TBaseSimpleViewCtrl>> Owned;
  std::vector<std::string> Calls;  // hooks, in order
  std::vector<std::string> Events; // the probe's bus log
  TFakeCtrl *Probe = nullptr;

  TFixture() {
    BindViewCtrlManager(Module, Controllers);
    TFrmMain::ResetRestoredOnce();
    Script(CheckNotifyExistsName, [](TMemData &D) {
      D.AddField("ID", ftLargeint, 0);
      D.Open();
    });
  }

  // A user in the resource list, then made the current one.
  void Login(int32_t ID, bool Admin) {
    TMemData &D = Module.DataSets.qResourceList.Data();
    D.Open();
    D.Append();
    D.FieldByName("ID").SetAsVariant(int64_t(ID));
    D.FieldByName("NAME").SetAsVariant(std::string("Ann"));
    D.FieldByName("IS_USER").SetAsVariant(int64_t(1));
    D.FieldByName("IS_ADMIN").SetAsVariant(int64_t(Admin ? 1 : 0));
    D.Post();
    Session.SetCurrentUser(ID);
    Batches.clear();
  }

  // A row whose controller logs its hooks; TaskView for the task pages.
  void Add(const std::string &Name, int32_t Page, bool TaskView,
           std::vector<std::pair<int32_t, std::string>> Commands = {}) {
    TViewCtrlRow Row;
    Row.Name = Name;
    Row.PageIndex = Page;
    Row.Commands = std::move(Commands);
    Row.Create = [this, Name, TaskView](TFrmMain &) {
      auto C = std::make_unique<TBaseSimpleViewCtrl>(Module, Controllers);
      C->Commands().RegisterCommand(1, nullptr, [](TCommandAction &) {});
      TComposedCtrl X;
      X.Ctrl = C.get();
      X.SqlBacked = true;
      X.TGView = TaskView;
      X.TaskView = TaskView;
      // A released view refreshes into the open batch.
      X.SetRefreshHold = [this, Name](bool Hold) {
        Calls.push_back(Name + (Hold ? " hold" : " release"));
        if (!Hold && Module.dbc.PacketBuilder().InPacket())
          Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr,
                                            "Refresh " + Name);
      };
      X.QueueRefresh = [this, Name] { Calls.push_back(Name + " queue"); };
      X.FocusedRecordChanged = [this, Name] { Calls.push_back(Name + " focused"); };
      X.SetNewTaskMenu = [this, Name](QMenu *M) {
        if (M == Window.PopupMenu_WorkflowNewTask)
          Calls.push_back(Name + " new-task menu");
      };
      X.SetCheckEnabled = [this, Name](bool On) {
        Calls.push_back(Name + (On ? " check on" : " check off"));
      };
      X.PostCheck = [this, Name] {
        Calls.push_back(Name + " post check");
        Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "PostCheck");
      };
      for (int32_t ID : {14, 31, 210, 4})
        C->Commands().RegisterCommand(ID, nullptr, [](TCommandAction &) {});
      Owned.push_back(std::move(C));
      Calls.push_back(Name + " made");
      return X;
    };
    Composition.AddViewCtrl(std::move(Row));
  }

  void AddProbe() {
    auto P = std::make_unique<TFakeCtrl>(Module, Controllers, Events);
    Probe = P.get();
    Session.AttachViewCtrl(*P);
    Owned.push_back(std::move(P));
  }

  void WriteActivePage(int Page) {
    TSettings S(Props.DskFolder() + "FrmMain.dsk");
    S.Write("General", "ActivePageIndex", TVariant(Page));
    S.UpdateFile();
  }

  std::vector<std::string> CallsWith(const std::string &Part) const {
    std::vector<std::string> R;
    for (const std::string &C : Calls)
      if (C.find(Part) != std::string::npos)
        R.push_back(C);
    return R;
  }
};

} // namespace

class TMainCompositionTest : public QObject {
  Q_OBJECT

private slots:
  void theStoredPageOpensUnlessItIsTheResourcesOfANonAdministrator_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("page");
    QTest::newRow("resources, no administrator") << 3 << false << "Task List";
    QTest::newRow("resources, administrator") << 3 << true << "Resource List";
    QTest::newRow("calendar") << 2 << false << "Calendar";
    QTest::newRow("out of range") << 7 << true << "Task List";
  }
  void theStoredPageOpensUnlessItIsTheResourcesOfANonAdministrator() {
    QFETCH(int, stored);
    QFETCH(bool, admin);
    QFETCH(QString, page);
    TFixture F;
    F.Login(5, admin);
    F.WriteActivePage(stored);
    F.Composition.BuildMainWindow();
    QCOMPARE(F.Window.pcViews->tabText(F.Window.ActivePageIndex()), page);
    QCOMPARE(F.Window.pcViews->isTabEnabled(pgResource), admin);
    QCOMPARE(F.Window.dpRoles->property("tag").toInt() > 0, admin);
  }

  void theBuildRunsTheRegisteredStepsAndRowsInOrder() {
    TFixture F;
    F.Login(5, false);
    for (int Step : {24, 9, 4, 12, 23, 10, 9})
      F.Composition.AddStep(Step,
                            [&F, Step] { F.Calls.push_back("step " + std::to_string(Step)); });
    F.Add(TaskGridCtrlName, 0, true, {{1, "ActionTaskList_NewTask"}});
    F.Add(ReminderCtrlName, -1, false);
    F.Composition.BuildMainWindow();
    const std::vector<std::string> Made{"step 4",
                                        "step 9",
                                        "step 9",
                                        std::string(TaskGridCtrlName) + " made",
                                        std::string(TaskGridCtrlName) + " queue",
                                        std::string(ReminderCtrlName) + " made",
                                        std::string(ReminderCtrlName) + " queue",
                                        "step 10",
                                        "step 12"};
    QCOMPARE(std::vector<std::string>(F.Calls.begin(), F.Calls.begin() + Made.size()), Made);
    QCOMPARE(F.Calls[F.Calls.size() - 2], std::string("step 23"));
    QCOMPARE(F.Calls.back(), std::string("step 24"));
    // Bound by name, on its page.
    TComposedCtrl *Grid = F.Composition.GetPageViewCtrl(0);
    QVERIFY(Grid);
    QCOMPARE(Grid->Ctrl->Commands().GetAction(1), F.Window.Command("ActionTaskList_NewTask"));
    QCOMPARE(Grid->Ctrl->ActivePageIndex(), 0);
    QCOMPARE(F.Composition.GetPageViewCtrl(1), nullptr); // no task tree registered
    QCOMPARE(F.Composition.GetPageViewCtrl(4), nullptr); // no such page
    QVERIFY(!F.Window.Building());
    QVERIFY(F.UI.WaitLevels.empty());
    QCOMPARE(F.UI.With("wait+").front(), std::string("wait+ Loading data..."));
    // Offscreen there is no X11 display: the status bar says so once.
    QCOMPARE(F.Window.statusBar()->currentMessage(), QString(HotKeysOffText));
  }

  void anUnreadableHotKeyFileIsShownAndTheBuildGoesOn() {
    TFixture F;
    F.Login(5, false);
    QVERIFY(!F.Props.HotKeyFile().empty());
    // A folder where the file should be cannot be read as one.
    std::filesystem::create_directories(F.Props.HotKeyFile());
    std::vector<std::string> Errors;
    TErrorSink Old = SetErrorSink([&](const std::string &M) { Errors.push_back(M); });
    const std::string Error = GuardedError([&] { F.Composition.BuildMainWindow(); });
    SetErrorSink(Old);
    std::filesystem::remove_all(F.Props.HotKeyFile());
    QCOMPARE(Error, std::string());
    QCOMPARE(Errors.size(), size_t(1));
    QVERIFY(!F.Window.Building());
    QVERIFY(F.UI.WaitLevels.empty());
    // The error is not mistaken for a desktop without hot keys.
    QVERIFY(F.Window.statusBar()->currentMessage() != QString(HotKeysOffText));
  }

  void aFailingStepStillClosesTheWaitPopupAndGoesOn() {
    TFixture F;
    F.Login(5, false);
    F.Composition.AddStep(5, [] { throw std::runtime_error("broken step"); });
    QCOMPARE(GuardedError([&] { F.Composition.BuildMainWindow(); }), std::string("broken step"));
    QVERIFY(F.UI.WaitLevels.empty());
  }

  void theResourceListPostsItsFocusEventsInOneBracket() {
    TFixture F;
    F.Login(5, true);
    F.Add(TaskGridCtrlName, 0, true);
    F.Add(ResourceListCtrlName, 3, false);
    F.AddProbe();
    F.Composition.BuildMainWindow();
    F.Probe->Self = F.Composition.Find(ResourceListCtrlName)->Ctrl;
    F.Events.clear();
    F.Calls.clear();
    F.Batches.clear();
    F.Window.SetActivePage(pgResource);
    QCOMPARE(F.Window.ActivePageIndex(), int(pgResource));
    QCOMPARE(F.Events, (std::vector<std::string>{"31(-1)", "32(resources)", "34(-1)", "|"}));
    // The page change is one batch, with the released views' refreshes.
    QCOMPARE(F.Batches.size(), size_t(1));
    QCOMPARE(F.Names(0), (std::vector<std::string>{std::string("Refresh ") + TaskGridCtrlName,
                                                   std::string("Refresh ") + ResourceListCtrlName,
                                                   RecalcTaskQueryName}));
    // Held while switching, released after, the reminder last.
    QCOMPARE(F.CallsWith("hold").size(), size_t(2));
    QCOMPARE(F.CallsWith("release").size(), size_t(2));

    // Back to the task list: the task view posts its own focus; 32 with -1.
    F.Events.clear();
    F.Calls.clear();
    F.Window.SetActivePage(pgGrid);
    QCOMPARE(F.Events, (std::vector<std::string>{"32(-1)", "|"}));
    QCOMPARE(F.CallsWith("focused"),
             std::vector<std::string>{std::string(TaskGridCtrlName) + " focused"});
    QCOMPARE(F.CallsWith("new-task menu").size(), size_t(1));
    TComposedCtrl *Grid = F.Composition.GetPageViewCtrl(0);
    QCOMPARE(Grid->Ctrl->Commands().GetAction(31), F.Window.Command("ActionPrint"));
    QCOMPARE(Grid->Ctrl->Commands().GetAction(210), F.Window.Command("ActionExportViewToExcel"));
    QCOMPARE(Grid->Ctrl->Commands().GetAction(14), F.Window.Command("ActionTask_PriorityUp"));
  }

  void theFilterPanelFollowsThePage() {
    TFixture F;
    F.Login(5, true);
    F.Add(TaskGridCtrlName, 0, true);
    F.Add(CalendarCtrlName, 2, true);
    TBaseSimpleViewCtrl FilterCtrl(F.Module, F.Controllers);
    for (int32_t ID : {1, 2, 3, 4, 5, 7, 8, 9})
      FilterCtrl.Commands().RegisterCommand(ID, nullptr, [](TCommandAction &) {});
    std::vector<std::string> Bound;
    F.Composition.Filter.Ctrl = &FilterCtrl;
    F.Composition.Filter.ClearBinding = [&] { Bound.push_back("clear"); };
    F.Composition.Filter.Bind = [&](TComposedCtrl *View, const TFilterPageBinding *B) {
      Bound.push_back(View ? B->VerticalGrid : "none");
    };
    F.Composition.Filter.UpdateFilterText = [&] { Bound.push_back("text"); };
    F.Composition.BuildMainWindow();
    QCOMPARE(FilterCtrl.Commands().GetAction(1), F.Window.Command("ActionTaskListFilter_Apply"));
    Bound.clear();
    F.Window.SetActivePage(pgCalendar);
    QCOMPARE(Bound, (std::vector<std::string>{"clear", "vgFiltersCalendar", "text"}));
    QCOMPARE(FilterCtrl.Commands().GetAction(1), F.Window.Command("ActionCalendar_FilterApply"));
    QCOMPARE(FilterCtrl.Commands().GetAction(9),
             F.Window.Command("ActionCalendarView_FilterActiveCheck"));
    QCOMPARE(FilterCtrl.ActivePageIndex(), 2);
    // A page without a task view unbinds the commands.
    Bound.clear();
    F.Window.SetActivePage(pgResource);
    QCOMPARE(Bound, std::vector<std::string>{"none"});
    QCOMPARE(FilterCtrl.Commands().GetAction(1), nullptr);
    QCOMPARE(FilterCtrl.ActivePageIndex(), -1);
  }

  void theNotificationCheckRidesInTheFirstBatch_data() {
    QTest::addColumn<bool>("row");
    QTest::newRow("no new notification") << false;
    QTest::newRow("a new notification") << true;
  }
  void theNotificationCheckRidesInTheFirstBatch() {
    QFETCH(bool, row);
    TFixture F;
    F.Login(5, false);
    F.Add(ReminderCtrlName, -1, false);
    F.Add(NotifyEventsCtrlName, -1, false);
    if (row)
      F.Script(CheckNotifyExistsName, testing::TRecordingConnection::Row({{"ID", int64_t(77)}}));
    F.Composition.BuildMainWindow();
    QCOMPARE(F.Composition.NotifyExisted(), row);
    // The first batch that carries the check; its query names the user.
    size_t First = F.Batches.size();
    for (size_t I = 0; I < F.Batches.size() && First == F.Batches.size(); ++I)
      for (const auto &Q : F.Batches[I])
        if (Q.Name == CheckNotifyExistsName) {
          First = I;
          QCOMPARE(Q.SQL, std::string("select first 1 id from events_resources where "
                                      "id_resource = 5 and is_new=1 and is_reading=0"));
        }
    QVERIFY(First < F.Batches.size());
    const auto Names = F.Names(First);
    QCOMPARE(Names.back(), std::string(RecalcTaskQueryName));
    QVERIFY(F.CallsWith("check on").size() == 2);
    // With a row, a second batch posts the list's check, without the
    // recalculation.
    if (row) {
      QVERIFY(First + 1 < F.Batches.size());
      QCOMPARE(F.Names(First + 1), std::vector<std::string>{"PostCheck"});
    } else {
      for (size_t I = First + 1; I < F.Batches.size(); ++I)
        for (const auto &N : F.Names(I))
          QVERIFY(N != "PostCheck");
    }
    QVERIFY(!F.Module.dbc.PacketBuilder().InPacket());
  }

  void theBuiltWindowIsGrabbed() {
    TFixture F;
    F.Login(5, true);
    F.Composition.BuildMainWindow();
    F.Window.show();
    QVERIFY(!testing::GrabToPng(F.Window, "FrmMain_composed").isEmpty());
  }
};

QTEST_MAIN(TMainCompositionTest)
#include "MainCompositionQtTest.moc"
