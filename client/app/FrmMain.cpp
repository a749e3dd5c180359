#include "client/app/FrmMain.h"

#include "client/app/ActionNames.h"
#include "client/connection/RunGuarded.h"
#include "client/core/SQLBuilder.h"
#include "client/core/Settings.h"
#include "client/ui/DmService.h"
#include "client/ui/DockPanelCtrl.h"
#include "client/ui/FrmInputText.h"
#include "client/ui/FrmOptions.h"
#include "client/ui/SmallControls.h"
#include "platform/IniFile.h"
#include "widgets/VerticalGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>

#include <cstdio>
#include <filesystem>

namespace zel::client {

namespace {

// The placement is restored once per process.
bool RestoredOnce = false;

QString Tr(const char *Text) { return QApplication::translate("TFrmMain", Text); }

// The own actions and the shared ones shown in the menus, by title.
const std::vector<std::pair<const char *, std::vector<std::string>>> &MenuLayout() {
  static const std::vector<std::pair<const char *, std::vector<std::string>>> Menus{
      {"&File",
       {"ActionChangeUser", "ActionEditCurrentUser", "-", "ActionImportOutlook",
        "ActionImportTLXML", "-", "ActionPrint", "ActionPrintPreview", "ActionExportViewToExcel",
        "ActionExportViewToHTML", "-", "ActionMinimize", "aExit"}},
      {"Task",
       {"ActionGeneralNewTask", "ActionTask_PriorityUp", "ActionTask_PriorityDown", "-",
        "ActionArchiveMode", "ActionEditNameOfRootTask", "-", "ActionActivateNotesPanel",
        "ActionActivateCommentsPanel"}},
      {"Resources",
       {"ActionNewResource", "ActionEditResource", "ActionDeleteResource", "-",
        "ActionResourceList_Refresh"}},
      {"&View",
       {"ActionCommonRefresh", "-", "ActionAutoWidth", "ActionFooter", "ActionBestFit",
        "ActionRecordView"}},
      {"&Tools", {"ActionOptions", "ActionEditWorkflow", "ActionCutomFiledsEdit"}},
      {"&Help", {"ActionHelp", "ActionHomePage", "-", "ActionAbout"}},
  };
  return Menus;
}

struct TPanelDef {
  const char *Name, *Caption;
};
const TPanelDef PanelDefs[] = {
    {"dpTaskPhase", "Task List - Groups"},
    {"dpTaskListFilters", "Task List - Filters"},
    {"dpTaskTreeFilters", "Task Tree - Filters"},
    {"dpDate", "Calendar - Date Navigator"},
    {"dpCalendarView_TaskGroups", "Calendar - Groups"},
    {"dpCalendarFilters", "Calendar - Filters"},
    {"dpRoles", "Roles"},
    {"dpNotifyEvents", "Notifications"},
    {"dpChart", "Charts"},
    {"dpNotes", "Notes"},
    {"dpComments", "Comments"},
    {"dpTaskHistory", "Task history"},
    {"dp_Attachment", "Attachments"},
    {"DPTaskGrants", "Permissions"},
    {"dpRA", "Resource Assignment"},
};

QByteArray FromBase64(const std::string &Text) {
  return QByteArray::fromBase64(QByteArray::fromStdString(Text));
}
std::string ToBase64(const QByteArray &Bytes) { return Bytes.toBase64().toStdString(); }

QString RowKey(const widgets::TVerticalGridRow &Row) {
  return Row.Name().isEmpty() ? Row.Caption() : Row.Name();
}

} // namespace

TFrmMain::TFrmMain(Tdm_bridge_client &Module, TOVAppPropertiesMng &Props,
                   TBaseSimpleViewCtrlManager &Controllers, Tdm_prop *Session, QWidget *Parent)
    : QMainWindow(Parent), FModule(Module), FProps(Props), FControllers(Controllers),
      FSession(Session) {
  EnsureIconTheme();
  setObjectName("FrmMain");
  setAccessibleName(Tr("Orvane Professional"));
  setWindowTitle(QString::fromUtf8(ProductName));
  setDockOptions(AnimatedDocks | AllowTabbedDocks | AllowNestedDocks);
  MakePages();
  MakePanels();
  MakeActions();
  MakeMenus();
  MakeToolBars();
  MakeStatusBar();
  MakeTray();
  BindOwnActions();
  // InitMainForm: the connection module's status and progress.
  FBridgeEvents.push_back(
      Module.OnStatusText.Subscribe([this](const std::string &T) { DoBridgeStatusText(T); }));
  FBridgeEvents.push_back(Module.OnWorkBegin.Subscribe(
      [this](const protocol::TFBWorkItem &I) { DoBridgeProgressStart(I); }));
  FBridgeEvents.push_back(
      Module.OnWork.Subscribe([this](const protocol::TFBWorkItem &I) { DoBridgeProgress(I); }));
  FBridgeEvents.push_back(Module.OnWorkEnd.Subscribe(
      [this](const protocol::TFBWorkItem &I) { DoBridgeProgressEnd(I); }));
  setAcceptDrops(true);
  FUpdateTimer.setInterval(UpdatePassMs);
  QObject::connect(&FUpdateTimer, &QTimer::timeout, this,
                   [this] { RunGuarded([this] { UpdateActions(); }); });
  FUpdateTimer.start();
  resize(1100, 760);
}

TFrmMain::~TFrmMain() { DoneMainForm(); }

void TFrmMain::DoneMainForm() {
  if (FDone)
    return;
  FDone = true;
  FUpdateTimer.stop();
  FBridgeEvents.clear();
  RunGuarded([this] { SavePlacement(); });
}

// --- building ---

void TFrmMain::MakePages() {
  pcViews = new QTabWidget(this);
  pcViews->setObjectName("pcViews");
  pcViews->setAccessibleName(Tr("Views"));
  pcViews->setDocumentMode(true);
  pcViews->tabBar()->setAccessibleName(Tr("Pages"));
  const std::pair<const char *, const char *> Pages[] = {{"pageGrid", "Task List"},
                                                         {"pageTreeView", "Task Tree"},
                                                         {"pageCalendar", "Calendar"},
                                                         {"pageResource", "Resource List"}};
  QMainWindow **Slots[] = {&pageGrid, &pageTreeView, &pageCalendar, &pageResource};
  for (int I = 0; I < 4; ++I) {
    auto *P = new QMainWindow(pcViews);
    P->setObjectName(Pages[I].first);
    P->setWindowFlags(Qt::Widget);
    P->setDockOptions(AnimatedDocks | AllowTabbedDocks | AllowNestedDocks);
    P->setAccessibleName(Tr(Pages[I].second));
    // The view of the page goes here; until its controller puts it in,
    // the page says what it will show.
    auto *Central = new QLabel(Tr(Pages[I].second), P);
    Central->setObjectName(QString(Pages[I].first) + "_View");
    Central->setAccessibleName(Tr(Pages[I].second));
    Central->setAlignment(Qt::AlignCenter);
    Central->setEnabled(false);
    P->setCentralWidget(Central);
    pcViews->addTab(P, Tr(Pages[I].second));
    *Slots[I] = P;
  }
  // The composition batches the page change before the page changes: a
  // click on a tab runs it first, then Qt changes the page.
  QObject::connect(pcViews->tabBar(), &QTabBar::tabBarClicked, this, [this](int Index) {
    if (Index >= 0 && Index != pcViews->currentIndex() && pcViews->isTabEnabled(Index)) {
      FChangeRan = Index;
      RunGuarded([&] {
        if (OnPageChanging)
          OnPageChanging(Page(Index));
      });
    }
  });
  // A change by the keyboard comes without a click: its batch runs after.
  QObject::connect(pcViews, &QTabWidget::currentChanged, this, [this](int Index) {
    const bool Ran = FChangeRan == Index;
    FChangeRan = -1;
    if (!Ran && Index >= 0 && OnPageChanging)
      RunGuarded([&] { OnPageChanging(Page(Index)); });
  });
  setCentralWidget(pcViews);
}

QMainWindow *TFrmMain::Page(int Index) const {
  switch (Index) {
  case pgGrid: return pageGrid;
  case pgTreeView: return pageTreeView;
  case pgCalendar: return pageCalendar;
  case pgResource: return pageResource;
  default: return nullptr;
  }
}

void TFrmMain::SetActivePage(int Index) {
  QMainWindow *P = Page(Index);
  if (!P || !pcViews->isTabEnabled(Index))
    return;
  if (Index == pcViews->currentIndex())
    return;
  FChangeRan = Index;
  if (OnPageChanging)
    OnPageChanging(P);
  pcViews->setCurrentIndex(Index);
}

void TFrmMain::ShowPage(int Index) {
  if (!Page(Index) || Index == pcViews->currentIndex())
    return;
  FChangeRan = Index;
  pcViews->setCurrentIndex(Index);
}

QDockWidget *TFrmMain::MakePanel(const char *Name, const char *Caption, int Tag) {
  auto *D = new QDockWidget(Tr(Caption), this);
  D->setObjectName(Name);
  D->setAccessibleName(Tr(Caption));
  D->setProperty("tag", Tag);
  auto *Body = new QMainWindow(D);
  Body->setObjectName(QString(Name) + "_Body");
  Body->setWindowFlags(Qt::Widget);
  D->setWidget(Body);
  QObject::connect(D, &QDockWidget::visibilityChanged, this,
                   [this, D](bool Visible) { PanelVisibility(D, Visible); });
  FPanels.push_back(D);
  return D;
}

void TFrmMain::MakePanels() {
  QDockWidget **Slots[] = {&dpTaskPhase,
                           &dpTaskListFilters,
                           &dpTaskTreeFilters,
                           &dpDate,
                           &dpCalendarView_TaskGroups,
                           &dpCalendarFilters,
                           &dpRoles,
                           &dpNotifyEvents,
                           &dpChart,
                           &dpNotes,
                           &dpComments,
                           &dpTaskHistory,
                           &dp_Attachment,
                           &DPTaskGrants,
                           &dpRA};
  int Tag = 10;
  for (size_t I = 0; I < std::size(PanelDefs); ++I, Tag += (I == 7 ? 10 : 1))
    *Slots[I] = MakePanel(PanelDefs[I].Name, PanelDefs[I].Caption, Tag);

  // The left sites of the pages.
  pageGrid->addDockWidget(Qt::LeftDockWidgetArea, dpTaskPhase);
  pageGrid->addDockWidget(Qt::LeftDockWidgetArea, dpTaskListFilters);
  pageTreeView->addDockWidget(Qt::LeftDockWidgetArea, dpTaskTreeFilters);
  pageCalendar->addDockWidget(Qt::LeftDockWidgetArea, dpDate);
  pageCalendar->addDockWidget(Qt::LeftDockWidgetArea, dpCalendarView_TaskGroups);
  pageCalendar->tabifyDockWidget(dpDate, dpCalendarView_TaskGroups);
  pageCalendar->addDockWidget(Qt::LeftDockWidgetArea, dpCalendarFilters);
  pageResource->addDockWidget(Qt::LeftDockWidgetArea, dpRoles);
  dpDate->raise();
  // The bottom site of the window: two panels and the tab container.
  addDockWidget(Qt::BottomDockWidgetArea, dpNotifyEvents);
  splitDockWidget(dpNotifyEvents, dpNotes, Qt::Horizontal);
  tabifyDockWidget(dpNotifyEvents, dpChart);
  for (QDockWidget *D : {dpComments, dpTaskHistory, dp_Attachment, DPTaskGrants, dpRA})
    tabifyDockWidget(dpNotes, D);
  dpNotes->raise();
  dpNotifyEvents->raise();
  resizeDocks({dpNotifyEvents, dpNotes}, {300, 700}, Qt::Horizontal);
  resizeDocks({dpNotes}, {220}, Qt::Vertical);

  // The filter grids of the three filter panels.
  auto MakeGrid = [](QDockWidget *Panel, const char *Name, const QString &Caption) {
    auto *G = new widgets::TVerticalGrid(Panel);
    G->setObjectName(Name);
    G->setAccessibleName(Caption);
    static_cast<QMainWindow *>(Panel->widget())->setCentralWidget(G);
    return G;
  };
  vgFilterTaskList = MakeGrid(dpTaskListFilters, "vgFilterTaskList", Tr("Task List - Filters"));
  vgTaskTreeFilters = MakeGrid(dpTaskTreeFilters, "vgTaskTreeFilters", Tr("Task Tree - Filters"));
  vgFiltersCalendar = MakeGrid(dpCalendarFilters, "vgFiltersCalendar", Tr("Calendar - Filters"));
}

QDockWidget *TFrmMain::Panel(const std::string &Name) const {
  for (QDockWidget *D : FPanels)
    if (D->objectName().toStdString() == Name)
      return D;
  return nullptr;
}

void TFrmMain::MakeActions() {
  for (const std::string &Name : MainActionNames()) {
    auto Cmd = std::make_unique<TCommandAction>(Name);
    auto *A = new QAction(Tr(MainActionCaption(Name).c_str()), this);
    A->setObjectName(QString::fromStdString(Name));
    TCommandAction *C = Cmd.get();
    QObject::connect(A, &QAction::triggered, this, [this, C] {
      RunGuarded([&] {
        C->Update();
        if (C->OnExecute && C->Enabled)
          C->Execute();
      });
      UpdateActions();
    });
    FMirrors.emplace_back(A, C);
    FActions[Name] = A;
    FCommands[Name] = std::move(Cmd);
  }
  Action("ActionArchiveMode")->setCheckable(true);
  Action("aExit")->setShortcut(QKeySequence::Quit);
  Action("ActionGeneralNewTask")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  Action("ActionCommonRefresh")->setShortcut(QKeySequence::Refresh);
  const std::pair<const char *, const char *> Icons[] = {
      {"aExit", "application-exit"},
      {"ActionAbout", "help-about"},
      {"ActionHelp", "help-contents"},
      {"ActionHomePage", "go-home"},
      {"ActionOptions", "configure"},
      {"ActionChangeUser", "system-switch-user"},
      {"ActionGeneralNewTask", "document-new"},
      {"ActionCommonRefresh", "view-refresh"},
      {"ActionPrint", "document-print"},
      {"ActionPrintPreview", "document-print-preview"},
      {"ActionArchiveMode", "folder-tar"},
      {"ActionMinimize", "window-minimize"},
      {"ActionRestore", "window-restore"},
      {"ActionTaskList_NewTask", "document-new"},
      {"ActionTaskTree_NewTask", "document-new"},
      {"ActionCalendarView_NewTask", "document-new"},
      {"ActionTaskList_Edit", "document-edit"},
      {"ActionTaskTree_Edit", "document-edit"},
      {"ActionTaskList_Delete", "edit-delete"},
      {"ActionTaskTree_Delete", "edit-delete"},
      {"ActionNewResource", "list-add-user"},
      {"ActionEditResource", "document-edit"},
      {"ActionDeleteResource", "list-remove-user"},
      {"ActionCalendar_GotoToday", "go-jump-today"},
      {"ActionCalendarViewDay", "view-calendar-day"},
      {"ActionCalendarViewWeek", "view-calendar-week"},
      {"ActionCalendarViewWeeks", "view-calendar-month"},
      {"ActionCalendarViewYear", "view-calendar-year"},
      {"ActionTaskTree_NewFolder", "folder-new"},
      {"ActionExportViewToExcel", "x-office-spreadsheet"},
      {"ActionExportViewToHTML", "text-html"}};
  for (const auto &[Name, Icon] : Icons)
    if (QAction *A = Action(Name))
      A->setIcon(QIcon::fromTheme(Icon));
}

QAction *TFrmMain::Action(const std::string &Name) const {
  const auto It = FActions.find(Name);
  return It == FActions.end() ? nullptr : It->second;
}

TCommandAction *TFrmMain::Command(const std::string &Name) const {
  const auto It = FCommands.find(Name);
  return It == FCommands.end() ? nullptr : It->second.get();
}

const std::vector<std::string> &TFrmMain::ActionNames() const { return MainActionNames(); }

void TFrmMain::MakeMenus() {
  QMenuBar *Bar = menuBar();
  Bar->setObjectName("Menu");
  Bar->setAccessibleName(Tr("Menu"));
  auto Watch = [this](QMenu *M) {
    QObject::connect(M, &QMenu::aboutToShow, this,
                     [this] { RunGuarded([this] { UpdateActions(); }); });
  };
  for (const auto &[Title, Items] : MenuLayout()) {
    QMenu *M = Bar->addMenu(Tr(Title));
    M->setObjectName(QString("Menu_") + QString(Title).remove('&'));
    M->setAccessibleName(QString(Tr(Title)).remove('&'));
    for (const std::string &Item : Items) {
      if (Item == "-")
        M->addSeparator();
      else
        M->addAction(Action(Item));
    }
    Watch(M);
    FMenus[Title] = M;
    if (std::string(Title) == "&Tools") {
      // The panels menu stands before Help.
      PanelsMenu = Bar->addMenu(Tr("&Panels"));
      PanelsMenu->setObjectName("Menu_Panels");
      PanelsMenu->setAccessibleName(Tr("Panels"));
      FMenus["&Panels"] = PanelsMenu;
    }
  }
  FDockPanelCtrl = std::make_unique<TDockPanelCtrl>(this);
  FDockPanelCtrl->SetMenu(PanelsMenu);

  PopupMenu_WorkflowNewTask = new QMenu(Tr("New Task"), this);
  PopupMenu_WorkflowNewTask->setObjectName("PopupMenu_WorkflowNewTask");
  PopupMenu_WorkflowNewTask->setAccessibleName(Tr("New task in workflow"));
  Watch(PopupMenu_WorkflowNewTask);
}

QMenu *TFrmMain::MainMenu(const std::string &Title) const {
  const auto It = FMenus.find(Title);
  return It == FMenus.end() ? nullptr : It->second;
}

QToolBar *TFrmMain::MakeBar(QMainWindow *Owner, const std::string &Name, const QString &Title,
                            const std::vector<std::string> &Actions) {
  auto *T = new QToolBar(Title, Owner);
  T->setObjectName(QString::fromStdString(Name));
  T->setAccessibleName(Title);
  T->setIconSize(QSize(16, 16));
  T->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (const std::string &A : Actions) {
    if (A == "-") {
      T->addSeparator();
      continue;
    }
    QAction *Act = Action(A);
    T->addAction(Act);
    if (QWidget *W = T->widgetForAction(Act))
      W->setAccessibleName(Act->text().remove('&'));
  }
  for (QWidget *Ext : T->findChildren<QWidget *>("qt_toolbar_ext_button"))
    Ext->setAccessibleName(Tr("More"));
  Owner->addToolBar(Qt::TopToolBarArea, T);
  FToolBars[Name] = T;
  return T;
}

void TFrmMain::MakeToolBars() {
  QToolBar *Main = MakeBar(this, "MainBar", Tr("Main"),
                           {"ActionGeneralNewTask", "ActionCommonRefresh", "-", "ActionPrint",
                            "ActionPrintPreview", "-", "ActionArchiveMode"});
  Main->setToolButtonStyle(Qt::ToolButtonIconOnly);
  MakeBar(pageGrid, "Task List", Tr("Task List"),
          {"ActionTaskList_NewTask", "ActionTaskList_Edit", "ActionTaskList_Delete", "-",
           "ActionTaskList_MoveUp", "ActionTaskList_MoveDown", "-", "ActionTaskList_ChangeStatus"});
  MakeBar(pageTreeView, "Task Tree", Tr("Task Tree"),
          {"ActionTaskTree_NewTask", "ActionTaskTree_NewFolder", "ActionTaskTree_Edit",
           "ActionTaskTree_Delete", "-", "ActionTaskTree_ExpandAll", "ActionTaskTree_CollapseAll",
           "-", "ActionTaskTree_ChangeStatus"});
  MakeBar(pageCalendar, "Calendar", Tr("Calendar"),
          {"ActionCalendarView_NewTask", "ActionCalendar_GotoToday", "-", "ActionCalendarViewDay",
           "ActionCalendarViewWeek", "ActionCalendarViewWeeks", "ActionCalendarViewYear",
           "ActionCalendarViewTimeGrid"});
  MakeBar(pageResource, "Resource List", Tr("Resource List"),
          {"ActionNewResource", "ActionEditResource", "ActionDeleteResource", "-",
           "ActionResourceList_Refresh"});
  // One bar per panel, above its body.
  const std::map<std::string, std::vector<std::string>> PanelBars{
      {"dpTaskPhase",
       {"ActionTaskList_GroupNew", "ActionTaskList_GroupEdit", "ActionTaskList_GroupDelete"}},
      {"dpTaskListFilters", {"ActionTaskListFilter_Apply", "ActionTaskListFilter_Clear"}},
      {"dpTaskTreeFilters", {"ActionTaskTree_FilterApply", "ActionTaskTree_FilterClear"}},
      {"dpDate", {"ActionCalendar_GotoToday"}},
      {"dpCalendarView_TaskGroups",
       {"ActionCalendarView_GroupNew", "ActionCalendarView_GroupEdit",
        "ActionCalendarView_GroupDelete"}},
      {"dpCalendarFilters", {"ActionCalendar_FilterApply", "ActionCalendar_FilterClear"}},
      {"dpRoles",
       {"ActionResourceList_NewRole", "ActionResourceList_EditRole",
        "ActionResourceList_DeleteRole"}},
      {"dpNotifyEvents",
       {"ActionNotifications_MarkAsRead", "ActionNotifications_MarkAllAsRead",
        "ActionNotifications_CheckNow"}},
      {"dpChart", {"ActionChart_Print", "ActionChart_Preview"}},
      {"dpNotes", {"ActionNote_Apply", "ActionNote_Cancel", "-", "ActionNote_Print"}},
      {"dpComments", {"ActionComments_AddComment", "ActionComment_Cancel"}},
      {"dpTaskHistory", {"ActionTaskHistory_Print", "ActionTaskHistory_FilterClear"}},
      {"dp_Attachment",
       {"ActionAttachment_New", "ActionAttachment_Open", "ActionAttachment_Delete"}},
      {"DPTaskGrants", {"ActionGrants_ByParent", "ActionGrants_Grant", "ActionGrants_Revoke"}},
      {"dpRA", {"ActionRA_NewResource", "ActionRA_EditResource", "ActionRA_DeleteResource"}},
  };
  for (QDockWidget *D : FPanels) {
    const std::string Name = D->objectName().toStdString();
    const auto It = PanelBars.find(Name);
    QToolBar *T = MakeBar(static_cast<QMainWindow *>(D->widget()), Name + " bar", D->windowTitle(),
                          It == PanelBars.end() ? std::vector<std::string>{} : It->second);
    T->setMovable(false);
    T->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
}

QToolBar *TFrmMain::ToolBar(const std::string &Name) const {
  const auto It = FToolBars.find(Name);
  return It == FToolBars.end() ? nullptr : It->second;
}

void TFrmMain::MakeStatusBar() {
  auto *Sb = new TStatusBarWithSizeGrip(this);
  Sb->setObjectName("sb");
  Sb->setAccessibleName(Tr("Status"));
  sbStatusText = new QLabel(Sb);
  sbStatusText->setObjectName("sbStatusText");
  sbStatusText->setAccessibleName(Tr("Connection status"));
  sbRate = new QLabel(Sb);
  sbRate->setObjectName("sbRate");
  sbRate->setAccessibleName(Tr("Transfer rate"));
  ProgressBar = new QProgressBar(Sb);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setAccessibleName(Tr("Transfer progress"));
  ProgressBar->setMaximumWidth(160);
  ProgressBar->setTextVisible(false);
  ProgressBar->setValue(0);
  ProgressBar->hide(); // shown while a transfer runs
  Sb->addWidget(sbStatusText, 1);
  Sb->addPermanentWidget(ProgressBar);
  Sb->addPermanentWidget(sbRate);
  setStatusBar(Sb);
}

void TFrmMain::MakeTray() {
  PopupMenu_Tray = new QMenu(this);
  PopupMenu_Tray->setObjectName("PopupMenu_Tray");
  PopupMenu_Tray->setAccessibleName(Tr("Tray"));
  for (const char *Item :
       {"ActionAbout", "ActionHelp", "ActionHomePage", "-", "ActionGeneralNewTask", "-",
        "ActionMinimize", "ActionRestore", "-", "aExit"}) {
    if (std::string(Item) == "-")
      PopupMenu_Tray->addSeparator();
    else
      PopupMenu_Tray->addAction(Action(Item));
  }
  QObject::connect(PopupMenu_Tray, &QMenu::aboutToShow, this,
                   [this] { RunGuarded([this] { UpdateActions(); }); });
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    return;
  Tray = new QSystemTrayIcon(QIcon::fromTheme("view-calendar-tasks"), this);
  Tray->setObjectName("Tray");
  Tray->setContextMenu(PopupMenu_Tray);
  Tray->setToolTip(windowTitle());
  QObject::connect(Tray, &QSystemTrayIcon::activated, this,
                   [this](QSystemTrayIcon::ActivationReason Reason) {
                     RunGuarded([&] {
                       if (Reason == QSystemTrayIcon::DoubleClick)
                         ActionRestoreExecute();
                       else if (Reason == QSystemTrayIcon::Trigger)
                         IsMainFormHidden() ? ActionRestoreExecute() : ActionMinimizeExecute();
                     });
                   });
  QObject::connect(this, &QWidget::windowTitleChanged, Tray, &QSystemTrayIcon::setToolTip);
  Tray->show();
}

// --- own actions ---

bool TFrmMain::Connected() const { return FModule.dbc.State() == protocol::csConnected; }
bool TFrmMain::LoggedIn() const { return FSession && FSession->CurrentUserID() > 0; }

void TFrmMain::Own(const std::string &Name, std::function<void()> Execute,
                   std::function<void(TCommandAction &)> Update) {
  TCommandAction *C = Command(Name);
  C->OnExecute = [Execute](TCommandAction &) { Execute(); };
  C->OnUpdate = std::move(Update);
}

void TFrmMain::BindOwnActions() {
  auto Always = [](TCommandAction &A) { A.Enabled = true; };
  Own(
      "aExit", [this] { close(); }, Always);
  Own(
      "ActionAbout",
      [this] {
        TAbout Box(this);
        Box.exec();
      },
      Always);
  Own(
      "ActionHelp",
      [this] {
        if (Hooks.ShellOpen)
          Hooks.ShellOpen(QUrl::fromLocalFile(QString::fromStdString(FProps.HelpFile()))
                              .toString()
                              .toStdString());
      },
      Always);
  Own(
      "ActionHomePage",
      [this] {
        if (Hooks.ShellOpen)
          Hooks.ShellOpen(HomePageUrl);
      },
      Always);
  Own(
      "ActionOptions",
      [this] {
        if (!LoggedIn())
          return;
        TFrmOptions Dlg(this);
        Dlg.SetProperties(&FProps);
        Dlg.exec();
      },
      [this](TCommandAction &A) { A.Enabled = LoggedIn(); });
  Own(
      "ActionChangeUser",
      [this] {
        if (Connected() && FSession)
          FSession->Login();
      },
      [this](TCommandAction &A) { A.Enabled = Connected(); });
  Own(
      "ActionMinimize", [this] { ActionMinimizeExecute(); },
      [this](TCommandAction &A) { A.Enabled = !IsMainFormHidden(); });
  Own(
      "ActionRestore", [this] { ActionRestoreExecute(); },
      [this](TCommandAction &A) { A.Enabled = IsMainFormHidden(); });
  auto Admin = [this] { return LoggedIn() && FSession->CurrentUserIsAdmin(); };
  Own(
      "ActionEditWorkflow",
      [this, Admin] {
        if (Admin() && Hooks.EditWorkflow)
          Hooks.EditWorkflow();
      },
      [Admin](TCommandAction &A) { A.Enabled = Admin(); });
  Own(
      "ActionImportOutlook",
      [this] {
        if (Hooks.ImportOutlook)
          Hooks.ImportOutlook();
      },
      [this](TCommandAction &A) { A.Enabled = Connected() && bool(Hooks.ImportOutlook); });
  Own(
      "ActionImportTLXML",
      [this] {
        if (!Hooks.ImportTLXML || !dm_service())
          return;
        const QString Name = dm_service()->ExecuteOpenDialog(this, Tr("Import TLXML..."),
                                                             "Tallyo XML(*.tlxml)|*.tlxml");
        if (!Name.isEmpty())
          Hooks.ImportTLXML(Name.toStdString());
      },
      [this, Admin](TCommandAction &A) {
        A.Enabled = Connected() && Admin() && bool(Hooks.ImportTLXML);
      });
  Own(
      "ActionGeneralNewTask", [this] { ActionGeneralNewTaskExecute(); },
      [this](TCommandAction &A) { A.Enabled = LoggedIn(); });
  Own(
      "ActionArchiveMode", [this] { ActionArchiveModeExecute(); },
      [this](TCommandAction &A) {
        A.Enabled = Connected();
        A.Checked = FProps.ArchiveMode();
      });
  Own(
      "ActionEditNameOfRootTask", [this] { ActionEditNameOfRootTaskExecute(); },
      [this](TCommandAction &A) {
        A.Enabled = Connected() && FModule.GetRootTaskID() > 0 && FSession &&
                    FSession->CurrentUserID() == BuiltInAdministratorID;
        A.Visible = A.Enabled;
      });
  auto ActivatePanel = [this](QDockWidget *Panel) {
    for (TBaseSimpleViewCtrl *C : FControllers.Snapshot())
      if (C->DockPanel() == Panel && C->MasterID() > 0) {
        C->ShowDockPanel();
        if (QWidget *W = Panel->widget())
          if (QWidget *Body = static_cast<QMainWindow *>(W)->centralWidget())
            Body->setFocus();
        return;
      }
  };
  Own(
      "ActionActivateNotesPanel", [this, ActivatePanel] { ActivatePanel(dpNotes); }, Always);
  Own(
      "ActionActivateCommentsPanel", [this, ActivatePanel] { ActivatePanel(dpComments); }, Always);
  InputText = [this](QString &Text, const QString &Caption, const QString &Prompt) {
    return InputTextDialog(Text, Caption, Prompt, this);
  };
}

bool TFrmMain::IsMainFormHidden() const {
  if (FProps.MinimizeToTray())
    return !isVisible();
  return isMinimized();
}

void TFrmMain::ActionMinimizeExecute() {
  if (FProps.MinimizeToTray() && Tray) {
    if (isVisible())
      hide();
  } else if (!isMinimized()) {
    showMinimized();
  }
}

void TFrmMain::ActionRestoreExecute() {
  if (!isVisible())
    show();
  if (isMinimized())
    showNormal();
  raise();
  activateWindow();
}

void TFrmMain::ActionGeneralNewTaskExecute() {
  if (!LoggedIn())
    return;
  if (ActivePageIndex() == pgResource)
    SetActivePage(pgGrid);
  static const char *NewTask[] = {"ActionTaskList_NewTask", "ActionTaskTree_NewTask",
                                  "ActionCalendarView_NewTask"};
  const int P = ActivePageIndex();
  if (P >= 0 && P < 3)
    if (TCommandAction *C = Command(NewTask[P])) {
      C->Update();
      if (C->Enabled)
        C->Execute();
    }
  ActionRestoreExecute();
}

void TFrmMain::ActionArchiveModeExecute() {
  if (!Connected())
    return;
  setUpdatesEnabled(false);
  const bool Before = FProps.ArchiveMode();
  FModule.BeginPacket();
  FModule.SetRecalcTaskEnabled(false);
  std::string Error;
  Error = GuardedError([this] {
    auto Inside = [this] { FProps.SetArchiveMode(!FProps.ArchiveMode()); };
    if (Hooks.ArchiveFilterBracket)
      Hooks.ArchiveFilterBracket(Inside);
    else
      Inside();
    FModule.ExecutePacket();
  });
  FModule.SetRecalcTaskEnabled(true);
  FModule.EndPacket();
  // A mode whose batch failed was never shown: the setting goes back.
  if (!Error.empty() && FProps.ArchiveMode() != Before)
    GuardedError([&] { FProps.SetArchiveMode(Before); });
  UpdateActions();
  setUpdatesEnabled(true);
  if (!Error.empty())
    throw std::runtime_error(Error);
}

void TFrmMain::ActionEditNameOfRootTaskExecute() {
  if (!Connected())
    return;
  const int64_t Root = FModule.GetRootTaskID();
  std::string Name;
  {
    FModule.BeginPacket();
    std::string Error = GuardedError([&] {
      char SQL[64];
      std::snprintf(SQL, sizeof SQL, "select name from tasks where id=%lld",
                    static_cast<long long>(Root));
      FModule.GetCurrentCommand().AddSQL(SQL, nullptr, "RootID");
      FModule.ExecutePacket();
      protocol::TMemData &D = FModule.ResultByName("RootID");
      D.First();
      if (!D.Eof())
        Name = D.FieldByName("name").AsString();
    });
    FModule.EndPacket();
    if (!Error.empty())
      throw std::runtime_error(Error);
  }
  QString Text = QString::fromStdString(Name);
  if (!InputText || !InputText(Text, Tr("Enter the name of root task"), Tr("Name")))
    return;
  FModule.BeginPacket();
  std::string Error = GuardedError([&] {
    TSQLBuilder B;
    B.SetTableName("tasks");
    B.AddString("name", Text.toStdString());
    B.SetWhere("id=" + std::to_string(Root));
    FModule.GetCurrentCommand().AddSQL(B.GetUpdateSQL(), nullptr, "RenameRoot");
    if (FSession) {
      TOVEventManager &Bus = FSession->GetEventManager();
      Bus.BeginUpdate();
      std::string Inner =
          GuardedError([&] { Bus.PostEvent(ekTaskEdited, static_cast<int32_t>(Root)); });
      Bus.EndUpdate();
      if (!Inner.empty())
        throw std::runtime_error(Inner);
    }
    FModule.ExecutePacket();
  });
  FModule.EndPacket();
  if (!Error.empty())
    throw std::runtime_error(Error);
}

// --- update pass ---

void TFrmMain::UpdateActions() {
  const bool Waiting = FModule.dbc.IsPacketProcessing();
  for (auto &[A, C] : FMirrors) {
    if (Waiting) {
      // Nothing may start while a request waits; the actions' own update
      // handlers do not run meanwhile.
      A->setEnabled(false);
      continue;
    }
    C->Update();
    A->setEnabled(C->Enabled && bool(C->OnExecute));
    if (C->Checked && !A->isCheckable())
      A->setCheckable(true);
    if (A->isCheckable())
      A->setChecked(C->Checked);
    A->setVisible(C->Visible);
  }
}

// --- status and progress ---

void TFrmMain::ShowNotice(const QString &Text) {
  if (FNoticeShown)
    return;
  FNoticeShown = true;
  statusBar()->showMessage(Text, 15000);
}

std::optional<QString> ConnectionStatusText(const std::string &Text) {
  auto Starts = [&Text](const char *Prefix) { return Text.rfind(Prefix, 0) == 0; };
  if (Starts("Connect - "))
    return Tr("Connected to %1").arg(QString::fromStdString(Text.substr(10)));
  if (Text == "Disconnect")
    return Tr("Disconnected");
  if (Text == "Lost connection")
    return Tr("Connection lost");
  if (Starts("Try restore connection. Attempt ")) {
    // "... Attempt <n> of <m>"
    const std::string Rest = Text.substr(32);
    const size_t Of = Rest.find(" of ");
    if (Of == std::string::npos)
      return Tr("Reconnecting...");
    return Tr("Reconnecting (attempt %1 of %2)...")
        .arg(QString::fromStdString(Rest.substr(0, Of)),
             QString::fromStdString(Rest.substr(Of + 4)));
  }
  if (Text == "Restore connection")
    return Tr("Connection restored");
  if (Text == "Restore connection abortive")
    return Tr("The connection could not be restored");
  // Transfer phases, command names, sizes and waits mean nothing to a user.
  return std::nullopt;
}

void TFrmMain::DoBridgeStatusText(const std::string &Text) {
  if (const std::optional<QString> Shown = ConnectionStatusText(Text))
    sbStatusText->setText(*Shown);
}

void TFrmMain::DoBridgeProgressStart(const protocol::TFBWorkItem &Item) {
  ProgressBar->setMaximum(static_cast<int>(std::min<int64_t>(Item.Total, INT32_MAX)));
  ProgressBar->setValue(0);
  ProgressBar->show();
}

void TFrmMain::DoBridgeProgress(const protocol::TFBWorkItem &Item) {
  ProgressBar->setValue(static_cast<int>(std::min<int64_t>(Item.Position, ProgressBar->maximum())));
  sbRate->setText(QString::number(Item.Rate) + " kb/s");
}

void TFrmMain::DoBridgeProgressEnd(const protocol::TFBWorkItem &) {
  ProgressBar->setValue(0);
  ProgressBar->hide();
  sbRate->clear();
}

// --- deferred work ---

void TFrmMain::DoTreeDblClick(QWidget *Tree) {
  QPointer<QWidget> T = Tree;
  QMetaObject::invokeMethod(
      this,
      [this, T] {
        if (T && Hooks.TreeDblClick)
          RunGuarded([&] { Hooks.TreeDblClick(T); });
      },
      Qt::QueuedConnection);
}

void TFrmMain::PostTreeDropTasks(QWidget *Tree) {
  QPointer<QWidget> T = Tree;
  QMetaObject::invokeMethod(
      this,
      [this, T] {
        if (T && Hooks.TreeDropTasks)
          RunGuarded([&] { Hooks.TreeDropTasks(T); });
      },
      Qt::QueuedConnection);
}

void TFrmMain::PanelVisibility(QDockWidget *Panel, bool Visible) {
  if (Visible && !FBuilding)
    RunGuarded([&] { DockSiteShowControl(Panel); });
}

void TFrmMain::DockSiteShowControl(QDockWidget *Shown) {
  // The shown panel and the panels of its tab group.
  std::vector<QDockWidget *> Group{Shown};
  if (auto *Owner = qobject_cast<QMainWindow *>(Shown->parentWidget()))
    for (QDockWidget *D : Owner->tabifiedDockWidgets(Shown))
      Group.push_back(D);
  for (TBaseSimpleViewCtrl *C : FControllers.Snapshot())
    if (std::find(Group.begin(), Group.end(), C->DockPanel()) != Group.end())
      FShownPanelCtrls.insert(C);
  if (FShownPanelCtrls.empty() || FShownPanelsBatch)
    return;
  // Without a batch open, one is opened now so that the controllers that
  // hear the same signal join it; it is sent after the current handler.
  if (!FModule.dbc.PacketBuilder().InPacket()) {
    FModule.BeginPacket();
    FShownPanelsPacket = FModule.dbc.PacketBuilder().GetCurrentPacket();
  } else {
    FShownPanelsPacket = nullptr;
  }
  FShownPanelsBatch = true;
  QMetaObject::invokeMethod(
      this, [this] { RunGuarded([this] { RefreshShownPanels(); }); }, Qt::QueuedConnection);
}

void TFrmMain::RefreshShownPanels() {
  FShownPanelsBatch = false;
  const bool Own = FShownPanelsPacket != nullptr;
  if (Own && FModule.dbc.PacketBuilder().GetCurrentPacket() != FShownPanelsPacket) {
    // Another batch was opened above ours meanwhile (a wait ran this
    // early): try again after it.
    FShownPanelsBatch = true;
    QMetaObject::invokeMethod(
        this, [this] { RunGuarded([this] { RefreshShownPanels(); }); }, Qt::QueuedConnection);
    return;
  }
  FShownPanelsPacket = nullptr;
  if (!Own)
    FModule.BeginPacket();
  const std::string Error = GuardedError([this] {
    const uint64_t Generation = FControllers.Generation();
    for (TBaseSimpleViewCtrl *C :
         std::vector<TBaseSimpleViewCtrl *>(FShownPanelCtrls.begin(), FShownPanelCtrls.end())) {
      if (!FControllers.IsLiveSince(C, Generation))
        continue;
      C->DoPendingRefresh();
      if (C->IsDataBound() && Hooks.QueueDeferredRefresh)
        Hooks.QueueDeferredRefresh(*C);
    }
    FModule.ExecutePacket();
  });
  FShownPanelCtrls.clear();
  FModule.EndPacket();
  if (!Error.empty())
    throw std::runtime_error(Error);
}

// --- task hand-over ---

void TFrmMain::OpenTaskByID(int64_t TaskID) {
  if (TaskID == 0) {
    std::string V;
    for (size_t I = 1; I < FArgs.size() && V.empty(); ++I)
      Tdm_bridge_client::FindParamValue(FArgs, I, "/zelov:tid=", V);
    for (size_t I = 1; I < FArgs.size() && V.empty(); ++I)
      Tdm_bridge_client::FindParamValue(FArgs, I, "zelov:tid=", V);
    TaskID = 0;
    if (!V.empty() && V.size() <= 18 && V.find_first_not_of("0123456789") == std::string::npos)
      TaskID = std::stoll(V);
  }
  if (TaskID <= 0)
    return;
  if (ActivePageIndex() == pgResource)
    SetActivePage(pgGrid);
  ActionRestoreExecute();
  if (Hooks.LocateTask)
    Hooks.LocateTask(TaskID);
}

// --- placement ---

void TFrmMain::ResetRestoredOnce() { RestoredOnce = false; }

void TFrmMain::RestorePlacement() {
  if (RestoredOnce)
    return;
  RestoredOnce = true;
  if (FProps.ReadDskVersion() < TOVAppPropertiesMng::GetCurrentDskVersion()) {
    // An older layout would not fit this window: keep the designed one.
    FProps.WriteDskVersion();
    return;
  }
  namespace fs = std::filesystem;
  if (fs::exists(FProps.PanelsFile())) {
    FLayoutRestored = true;
    platform::TIniFile Ini(FProps.PanelsFile());
    if (const std::string G = Ini.ReadString("Window", "Geometry", ""); !G.empty())
      restoreGeometry(FromBase64(G));
    restoreState(FromBase64(Ini.ReadString("Panels", objectName().toStdString(), "")));
    for (int I = 0; I < 4; ++I)
      Page(I)->restoreState(
          FromBase64(Ini.ReadString("Panels", Page(I)->objectName().toStdString(), "")));
  }
  if (fs::exists(FProps.ToolbarsFile())) {
    platform::TIniFile Ini(FProps.ToolbarsFile());
    for (auto &[Name, Bar] : FToolBars)
      Bar->setVisible(Ini.ReadBool("Toolbars", Name, Bar->isVisibleTo(Bar->parentWidget())));
  }
  NameDockTabBars();
  if (Hooks.ClearNotePending)
    Hooks.ClearNotePending();
  const uint64_t Generation = FControllers.Generation();
  for (TBaseSimpleViewCtrl *C : FControllers.Snapshot())
    if (FControllers.IsLiveSince(C, Generation))
      C->LoadSettings(FPlacementFile);
  for (widgets::TVerticalGrid *G : {vgFilterTaskList, vgTaskTreeFilters, vgFiltersCalendar})
    LoadFilterGridState(*G);
}

void TFrmMain::SavePlacement() {
  {
    platform::TIniFile Ini(FProps.ToolbarsFile());
    for (auto &[Name, Bar] : FToolBars)
      Ini.WriteBool("Toolbars", Name, Bar->isVisibleTo(Bar->parentWidget()));
    Ini.UpdateFile();
  }
  {
    platform::TIniFile Ini(FProps.PanelsFile());
    Ini.WriteString("Window", "Geometry", ToBase64(saveGeometry()));
    Ini.WriteString("Panels", objectName().toStdString(), ToBase64(saveState()));
    for (int I = 0; I < 4; ++I)
      Ini.WriteString("Panels", Page(I)->objectName().toStdString(),
                      ToBase64(Page(I)->saveState()));
    Ini.UpdateFile();
  }
  const uint64_t Generation = FControllers.Generation();
  for (TBaseSimpleViewCtrl *C : FControllers.Snapshot())
    if (FControllers.IsLiveSince(C, Generation))
      C->SaveSettings(FPlacementFile);
  for (widgets::TVerticalGrid *G : {vgFilterTaskList, vgTaskTreeFilters, vgFiltersCalendar})
    SaveFilterGridState(*G);
  if (!FPlacementFile.empty()) {
    TSettings S(FPlacementFile);
    S.Write("General", "ActivePageIndex", TVariant(static_cast<long long>(ActivePageIndex())));
    S.UpdateFile();
  }
  FProps.Save();
}

void TFrmMain::SaveFilterGridState(widgets::TVerticalGrid &Grid) {
  if (FPlacementFile.empty())
    return;
  platform::TIniFile Ini(FPlacementFile);
  const std::string Section = Grid.objectName().toStdString();
  for (widgets::TVerticalGridRow *R : Grid.RowsOf(nullptr))
    if (R->Kind() == widgets::TVGRowKind::rkCategory)
      Ini.WriteString(Section, RowKey(*R).toStdString(), R->Expanded() ? "Y" : "N");
  Ini.WriteInteger(Section, "RowHeaderWidth", Grid.RowHeaderWidth());
  Ini.UpdateFile();
}

void TFrmMain::LoadFilterGridState(widgets::TVerticalGrid &Grid) {
  if (FPlacementFile.empty())
    return;
  platform::TIniFile Ini(FPlacementFile);
  const std::string Section = Grid.objectName().toStdString();
  for (widgets::TVerticalGridRow *R : Grid.RowsOf(nullptr))
    if (R->Kind() == widgets::TVGRowKind::rkCategory)
      R->SetExpanded(Ini.ReadString(Section, RowKey(*R).toStdString(), R->Expanded() ? "Y" : "N") ==
                     "Y");
  Grid.SetRowHeaderWidth(
      static_cast<int>(Ini.ReadInteger(Section, "RowHeaderWidth", Grid.RowHeaderWidth())));
}

// --- window events ---

void TFrmMain::closeEvent(QCloseEvent *Event) {
  // A close while a request waits ends the wait first (it fails with code
  // 30); the window is freed after the loop has ended.
  if (FModule.dbc.IsPacketProcessing())
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  QMainWindow::closeEvent(Event);
}

void TFrmMain::dragEnterEvent(QDragEnterEvent *Event) {
  if (Event->mimeData()->hasUrls())
    Event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent *Event) {
  std::vector<std::string> Files;
  for (const QUrl &U : Event->mimeData()->urls())
    if (U.isLocalFile())
      Files.push_back(U.toLocalFile().toStdString());
  if (!Files.empty() && Hooks.DropFiles)
    RunGuarded([&] { Hooks.DropFiles(Files); });
  Event->acceptProposedAction();
}

void TFrmMain::NameDockTabBars() {
  for (QTabBar *Bar : findChildren<QTabBar *>())
    if (Bar->accessibleName().isEmpty())
      Bar->setAccessibleName(Tr("Panels"));
}

void TFrmMain::showEvent(QShowEvent *Event) {
  QMainWindow::showEvent(Event);
  if (!FShownOnce && !FLayoutRestored) {
    // The designed first tabs (Qt raises the last one tabbed).
    for (QDockWidget *D : {dpDate, dpNotifyEvents, dpNotes})
      D->raise();
  }
  FShownOnce = true;
  NameDockTabBars();
}

void TFrmMain::changeEvent(QEvent *Event) {
  QMainWindow::changeEvent(Event);
  if (Event->type() == QEvent::WindowStateChange && isMinimized() && FProps.MinimizeToTray() &&
      Tray)
    QMetaObject::invokeMethod(
        this, [this] { hide(); }, Qt::QueuedConnection);
}

} // namespace zel::client
