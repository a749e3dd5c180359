// The main window shell: its pages, panels and actions by name, the
// placement with its layout version, the action gate while a request
// waits, the root rename's visibility, archive mode's batch and the one
// batch of a shown tab container.
#include "client/app/ActionNames.h"
#include "client/app/FrmMain.h"
#include "client/connection/RunGuarded.h"
#include "client/connection/Session.h"
#include "client/core/Settings.h"
#include "platform/IniFile.h"
#include "testing/TempDir.h"
#include "testing/client/BatchRecorder.h"
#include "testing/client/ModuleFixture.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestLinkService.h"
#include "widgets/VerticalGrid.h"

#include <QAbstractButton>
#include <QMenuBar>
#include <QTabBar>
#include <QtTest>

#include <algorithm>

using namespace zel;
using namespace zel::client;
using zel::testing::TBatchRecorder;

namespace {

// A panel's controller that adds one named query when it refreshes.
class TPanelProbe : public TBaseSimpleViewCtrl {
public:
  TPanelProbe(Tdm_bridge_client &M, TBaseSimpleViewCtrlManager &L, std::string Name)
      : TBaseSimpleViewCtrl(M, L), FName(std::move(Name)) {}
  int Refreshes = 0;
  // Like a real view: only what is on screen refreshes, once.
  void DoPendingRefresh() override {
    if (!IsShowing() || Added)
      return;
    ++Refreshes;
    if (InPacket()) {
      Added = true;
      CurrentCommand().AddSQL("select 1 from rdb$database", nullptr, FName);
    }
  }
  bool Added = false;

private:
  std::string FName;
};

Qt::DockWidgetArea AreaOf(QDockWidget *D) {
  auto *Owner = qobject_cast<QMainWindow *>(D->parentWidget());
  return Owner ? Owner->dockWidgetArea(D) : Qt::NoDockWidgetArea;
}

// A procedure that keeps the service busy for a while, so that a request
// waits long enough to look at the window meanwhile.
const char *SlowScript = "SET TERM ^ ;\n"
                         "create procedure slow_rows returns (n integer) as\n"
                         "declare i integer = 0;\n"
                         "begin\n"
                         "  while (i < 3000000) do i = i + 1;\n"
                         "  n = i;\n"
                         "  suspend;\n"
                         "end^\n"
                         "SET TERM ; ^\n"
                         "commit;\n";

} // namespace

class TFrmMainTest : public QObject {
  Q_OBJECT

private slots:
  void init() { TFrmMain::ResetRestoredOnce(); }

  void thePagesPanelsAndActionsExistByName_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("area");
    const int L = Qt::LeftDockWidgetArea, B = Qt::BottomDockWidgetArea;
    QTest::newRow("1") << "dpTaskPhase"
                       << "Task List - Groups"
                       << "pageGrid" << L;
    QTest::newRow("2") << "dpTaskListFilters"
                       << "Task List - Filters"
                       << "pageGrid" << L;
    QTest::newRow("3") << "dpTaskTreeFilters"
                       << "Task Tree - Filters"
                       << "pageTreeView" << L;
    QTest::newRow("4") << "dpDate"
                       << "Calendar - Date Navigator"
                       << "pageCalendar" << L;
    QTest::newRow("5") << "dpCalendarView_TaskGroups"
                       << "Calendar - Groups"
                       << "pageCalendar" << L;
    QTest::newRow("6") << "dpCalendarFilters"
                       << "Calendar - Filters"
                       << "pageCalendar" << L;
    QTest::newRow("7") << "dpRoles"
                       << "Roles"
                       << "pageResource" << L;
    QTest::newRow("8") << "dpNotifyEvents"
                       << "Notifications"
                       << "FrmMain" << B;
    QTest::newRow("9") << "dpChart"
                       << "Charts"
                       << "FrmMain" << B;
    QTest::newRow("10") << "dpNotes"
                        << "Notes"
                        << "FrmMain" << B;
    QTest::newRow("11") << "dpComments"
                        << "Comments"
                        << "FrmMain" << B;
    QTest::newRow("12") << "dpTaskHistory"
                        << "Task history"
                        << "FrmMain" << B;
    QTest::newRow("13") << "dp_Attachment"
                        << "Attachments"
                        << "FrmMain" << B;
    QTest::newRow("14") << "DPTaskGrants"
                        << "Permissions"
                        << "FrmMain" << B;
    QTest::newRow("15") << "dpRA"
                        << "Resource Assignment"
                        << "FrmMain" << B;
  }
  void thePagesPanelsAndActionsExistByName() {
    QFETCH(QString, panel);
    QFETCH(QString, caption);
    QFETCH(QString, owner);
    QFETCH(int, area);
    testing::TRecordingConnection C;
    TBaseSimpleViewCtrlManager L;
    TFrmMain W(C.Module, C.Props, L, nullptr);
    QCOMPARE(W.Panels().size(), size_t(15));
    QDockWidget *D = W.findChild<QDockWidget *>(panel);
    QVERIFY(D);
    QCOMPARE(D, W.Panel(panel.toStdString()));
    QCOMPARE(D->windowTitle(), caption);
    QCOMPARE(D->parentWidget()->objectName(), owner);
    QCOMPARE(int(AreaOf(D)), area);
    // The bottom tab container holds the six panels from Notes on.
    if (panel == "dpComments" || panel == "dpRA")
      QVERIFY(W.tabifiedDockWidgets(D).contains(W.dpNotes));

    if (QTest::currentDataTag() != QString("1"))
      return;
    const QStringList Pages{"Task List", "Task Tree", "Calendar", "Resource List"};
    QCOMPARE(W.pcViews->count(), 4);
    for (int I = 0; I < 4; ++I) {
      QCOMPARE(W.pcViews->tabText(I), Pages[I]);
      QCOMPARE(W.pcViews->widget(I), W.Page(I));
    }
    QCOMPARE(W.pageCalendar->objectName(), QString("pageCalendar"));
    QCOMPARE(W.Page(4), nullptr);
    // Every action by name, mirrored by a command of the same name.
    QCOMPARE(MainActionNames().size(), size_t(251));
    for (const std::string &Name : MainActionNames()) {
      QAction *A = W.Action(Name);
      QVERIFY2(A, Name.c_str());
      QCOMPARE(A->objectName().toStdString(), Name);
      QCOMPARE(W.Command(Name)->Name(), Name);
      QVERIFY2(!A->text().isEmpty(), Name.c_str());
    }
    QCOMPARE(W.Action("nope"), nullptr);
    QCOMPARE(W.Action("ActionEditNameOfRootTask")->text(), QString("Edit name of root task group"));
    QCOMPARE(W.Action("ActionTaskList_NewTask")->text(), QString("New Task"));
    QCOMPARE(W.Action("ActionCalendar_TimeScale15")->text(), QString("Time Scale 15"));
    for (const char *T : {"&File", "Task", "Resources", "&View", "&Tools", "&Help", "&Panels"})
      QVERIFY2(W.MainMenu(T), T);
    for (const char *T : {"Task List", "Task Tree", "Resource List", "Calendar", "dpNotes bar"})
      QVERIFY2(W.ToolBar(T), T);
    QVERIFY(W.findChild<widgets::TVerticalGrid *>("vgFiltersCalendar"));
    // Whatever a user can reach has a name a screen reader says.
    W.show();
    for (QWidget *X : W.findChildren<QWidget *>()) {
      const bool Reachable = qobject_cast<QAbstractButton *>(X) || qobject_cast<QTabBar *>(X) ||
                             qobject_cast<QDockWidget *>(X) || qobject_cast<QToolBar *>(X);
      if (Reachable && X->isVisibleTo(&W))
        QVERIFY2(!X->accessibleName().isEmpty(),
                 qPrintable(X->objectName() + " " + X->metaObject()->className()));
    }
    QVERIFY(!testing::GrabToPng(W, "FrmMain_shell").isEmpty());
  }

  void anOlderLayoutKeepsTheDesignAndTheNextStartRestoresTheMovedPanels() {
    testing::TRecordingConnection C;
    TBaseSimpleViewCtrlManager L;
    {
      platform::TIniFile V(C.Props.DskVersionFile());
      V.WriteInteger("General", "Version", 45);
      V.UpdateFile();
      // A panels file of an older layout, which must not be applied.
      platform::TIniFile P(C.Props.PanelsFile());
      P.WriteString("Panels", "FrmMain", "bm90IGEgbGF5b3V0");
      P.UpdateFile();
    }
    const std::string Dsk = C.Props.DskFolder() + "FrmMain.dsk";
    {
      TFrmMain W(C.Module, C.Props, L, nullptr);
      W.SetPlacementFile(Dsk);
      W.show();
      W.RestorePlacement();
      QCOMPARE(C.Props.ReadDskVersion(), 46);
      QCOMPARE(int(AreaOf(W.dpChart)), int(Qt::BottomDockWidgetArea));
      // The user moves two panels and a page, then ends the program.
      W.addDockWidget(Qt::RightDockWidgetArea, W.dpChart);
      W.dpRoles->hide();
      W.vgFilterTaskList->AddCategory("Status");
      W.vgFilterTaskList->RowsOf(nullptr).front()->SetExpanded(false);
      W.vgFilterTaskList->SetRowHeaderWidth(140);
      W.pcViews->setCurrentIndex(2);
      // A second restore in the same run does nothing.
      W.RestorePlacement();
      QCOMPARE(int(AreaOf(W.dpChart)), int(Qt::RightDockWidgetArea));
    }
    QCOMPARE(TSettings(Dsk).ReadInteger("General", "ActivePageIndex", -1), 2LL);
    TFrmMain::ResetRestoredOnce();
    TFrmMain W(C.Module, C.Props, L, nullptr);
    W.SetPlacementFile(Dsk);
    W.vgFilterTaskList->AddCategory("Status");
    W.show();
    QCOMPARE(int(AreaOf(W.dpChart)), int(Qt::BottomDockWidgetArea));
    W.RestorePlacement();
    QCOMPARE(int(AreaOf(W.dpChart)), int(Qt::RightDockWidgetArea));
    QVERIFY(W.dpRoles->isHidden());
    QVERIFY(!W.vgFilterTaskList->RowsOf(nullptr).front()->Expanded());
    QCOMPARE(W.vgFilterTaskList->RowHeaderWidth(), 140);
  }

  void thePanelsThatComeOnScreenRefreshInOneBatch() {
    testing::TRecordingConnection C;
    TBaseSimpleViewCtrlManager L;
    BindViewCtrlManager(C.Module, L);
    TFrmMain W(C.Module, C.Props, L, nullptr);
    W.SetBuilding(false);
    std::map<std::string, std::unique_ptr<TPanelProbe>> Probes;
    for (QDockWidget *D : {W.dpNotes, W.dpComments, W.dpNotifyEvents, W.dpTaskPhase,
                           W.dpTaskListFilters, W.dpRoles}) {
      const std::string Name = D->objectName().toStdString();
      Probes[Name] = std::make_unique<TPanelProbe>(C.Module, L, Name);
      Probes[Name]->SetDockPanel(D);
    }
    // Showing the window reveals the bottom tab containers and the left
    // site of the Task List page at once: one exchange for all of them.
    W.show();
    QVERIFY(testing::SpinUntil([&] { return !C.Batches.empty() && W.ShownPanelCtrls().empty(); }));
    QCoreApplication::processEvents();
    QCOMPARE(C.Batches.size(), size_t(1));
    std::vector<std::string> Names;
    for (const std::string &N : C.Names(0))
      if (N != RecalcTaskQueryName)
        Names.push_back(N);
    std::sort(Names.begin(), Names.end());
    QCOMPARE(Names, (std::vector<std::string>{"dpNotes", "dpNotifyEvents", "dpTaskListFilters",
                                              "dpTaskPhase"}));
    QVERIFY(!C.Module.dbc.PacketBuilder().InPacket());

    // Another tab of the container: that panel alone.
    C.Batches.clear();
    W.dpComments->raise();
    QVERIFY(testing::SpinUntil([&] { return !C.Batches.empty() && W.ShownPanelCtrls().empty(); }));
    QCoreApplication::processEvents();
    QCOMPARE(C.Batches.size(), size_t(1));
    QCOMPARE(C.Names(0).front(), std::string("dpComments"));
    QCOMPARE(Probes["dpRoles"]->Refreshes, 0); // its page is not shown
  }

  void theStatusBarShowsTheConnectionStateAndNoTransferInternals() {
    testing::TRecordingConnection C;
    TBaseSimpleViewCtrlManager L;
    TFrmMain W(C.Module, C.Props, L, nullptr);
    // Each module text in turn, and what the bar shows after it.
    const std::vector<std::pair<std::string, QString>> Steps{
        {"Connect - 127.0.0.1:21700", "Connected to 127.0.0.1:21700"},
        {"Compress Start", "Connected to 127.0.0.1:21700"},
        {"Send End", "Connected to 127.0.0.1:21700"},
        {"Decompress End", "Connected to 127.0.0.1:21700"},
        {"Size: 4096", "Connected to 127.0.0.1:21700"},
        {"LoadTasks", "Connected to 127.0.0.1:21700"},
        {"Waiting for result", "Connected to 127.0.0.1:21700"},
        {"", "Connected to 127.0.0.1:21700"},
        {"Lost connection", "Connection lost"},
        {"Try restore connection. Attempt 2 of 5", "Reconnecting (attempt 2 of 5)..."},
        {"Restore connection", "Connection restored"},
        {"Receive ", "Connection restored"},
        {"Restore connection abortive", "The connection could not be restored"},
        {"Disconnect", "Disconnected"},
    };
    for (const auto &[Text, Shown] : Steps) {
      C.Module.OnStatusText(Text);
      QVERIFY2(W.sbStatusText->text() == Shown, Text.c_str());
    }
  }
};

// With a real service: the gate while a request waits, the root rename's
// visibility and archive mode's batch.
class TFrmMainServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::TTestLinkService> FService;

  struct TFixture : testing::TModuleFixture {
    TBaseSimpleViewCtrlManager Controllers;
    Tdm_prop Session{Props, Module, UI, Controllers};
    explicit TFixture(testing::TTestLinkService &S) {
      Props.SetServerHost("127.0.0.1");
      Props.SetServerPort(S.Port());
      Props.SetDatabaseID(S.DatabaseID());
      Props.SetRemember(true);
      Props.SetReconnectTimes(0);
      BindViewCtrlManager(Module, Controllers);
    }
  };

private slots:
  void initTestCase() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    O.Script = std::string(SlowScript) +
               "insert into RESOURCES (ID, NAME, EMAIL, IS_USER, IS_RESOURCE, PSWD, IS_ADMIN, "
               "IS_DELETE) values (7, 'Anna', '', 1, 1, '', 1, 0);\ncommit;\n";
    FService = std::make_unique<testing::TTestLinkService>(O);
  }
  void cleanupTestCase() { FService.reset(); }
  void init() { TFrmMain::ResetRestoredOnce(); }

  void everyActionIsDisabledWhileARequestWaits() {
    TFixture F(*FService);
    F.Props.SetLastUserID(2);
    QVERIFY(F.Session.StartSession({}));
    TFrmMain W(F.Module, F.Props, F.Controllers, &F.Session);
    W.show();
    W.UpdateActions();
    QVERIFY(W.Action("aExit")->isEnabled());
    QVERIFY(W.Action("ActionOptions")->isEnabled());
    QVERIFY2(!W.Action("ActionComments_ExportViewToExcel")->isEnabled(), "no handler");
    int Looked = 0, EnabledMeanwhile = 0;
    QTimer Probe;
    Probe.setInterval(60);
    QObject::connect(&Probe, &QTimer::timeout, [&] {
      if (!F.Module.dbc.IsPacketProcessing())
        return;
      ++Looked;
      // The window's own pass and a menu about to show both gate.
      W.UpdateActions();
      emit W.MainMenu("&File")->aboutToShow();
      for (const std::string &Name : MainActionNames())
        EnabledMeanwhile += W.Action(Name)->isEnabled();
    });
    Probe.start();
    F.Module.BeginPacket();
    F.Module.GetCurrentCommand().AddSQL("select n from slow_rows", nullptr, "Slow");
    F.Module.ExecutePacket();
    F.Module.EndPacket();
    Probe.stop();
    QVERIFY(Looked > 0);
    QCOMPARE(EnabledMeanwhile, 0);
    W.UpdateActions();
    QVERIFY(W.Action("aExit")->isEnabled());
  }

  void theRootRenameIsOnlyForTheBuiltInAdministrator_data() {
    QTest::addColumn<int>("user");
    QTest::addColumn<bool>("visible");
    QTest::newRow("Administrator (2)") << 2 << true;
    QTest::newRow("another administrator") << 7 << false;
  }
  void theRootRenameIsOnlyForTheBuiltInAdministrator() {
    QFETCH(int, user);
    QFETCH(bool, visible);
    TFixture F(*FService);
    F.Props.SetLastUserID(user);
    QVERIFY(F.Session.StartSession({}));
    QVERIFY(F.Module.GetRootTaskID() > 0);
    TFrmMain W(F.Module, F.Props, F.Controllers, &F.Session);
    W.UpdateActions();
    QCOMPARE(W.Action("ActionEditNameOfRootTask")->isVisible(), visible);
    QCOMPARE(W.Action("ActionEditNameOfRootTask")->isEnabled(), visible);
  }

  void archiveModeSendsOneBatchWithoutTheRecalculation() {
    TFixture F(*FService);
    F.Props.SetLastUserID(2);
    QVERIFY(F.Session.StartSession({}));
    TFrmMain W(F.Module, F.Props, F.Controllers, &F.Session);
    // The views answer the change of options with their refreshes.
    F.Props.OnChange = [&](TOVAppPropertiesMng &) {
      if (F.Module.dbc.PacketBuilder().InPacket())
        F.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "ViewRefresh");
    };
    std::vector<bool> Bracketed;
    W.Hooks.ArchiveFilterBracket = [&](const std::function<void()> &Inside) {
      Bracketed.push_back(F.Props.ArchiveMode());
      Inside();
    };
    TBatchRecorder R(F.Module.dbc.PacketBuilder());
    const bool Before = F.Props.ArchiveMode();
    W.Action("ActionArchiveMode")->trigger();
    QCOMPARE(F.Props.ArchiveMode(), !Before);
    QCOMPARE(Bracketed, std::vector<bool>{Before});
    QCOMPARE(R.Batches.size(), size_t(1));
    QCOMPARE(R.Names(0), std::vector<std::string>{"ViewRefresh"});
    for (const auto &Q : R.Batches[0])
      QVERIFY(Q.SQL.find("sp_recalc_task_by_tr") == std::string::npos);
    QVERIFY(F.Module.RecalcTaskEnabled());
    QVERIFY(!F.Module.dbc.PacketBuilder().InPacket());
    QVERIFY(W.Action("ActionArchiveMode")->isChecked() == F.Props.ArchiveMode());

    // A failed batch restores the mode and the recalculation, and closes
    // the batch.
    F.Props.OnChange = [&](TOVAppPropertiesMng &) {
      F.Module.GetCurrentCommand().AddSQL("select * from no_such_table", nullptr, "Bad");
    };
    const bool Prior = F.Props.ArchiveMode();
    QVERIFY(!GuardedError([&] { W.ActionArchiveModeExecute(); }).empty());
    QCOMPARE(F.Props.ArchiveMode(), Prior);
    QVERIFY(F.Module.RecalcTaskEnabled());
    QVERIFY(!F.Module.dbc.PacketBuilder().InPacket());
  }
};

int main(int Argc, char **Argv) {
  QApplication App(Argc, Argv);
  int Failures = 0;
  {
    TFrmMainTest T;
    Failures += QTest::qExec(&T, Argc, Argv);
  }
  {
    TFrmMainServiceTest T;
    Failures += QTest::qExec(&T, Argc, Argv);
  }
  return Failures;
}

#include "FrmMainQtTest.moc"
