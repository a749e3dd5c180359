// TFrmMain: the client's only main window. A shell of four pages (each a
// nested main window with its own dock sites and tool bar), fifteen dock
// panels, menus, tool bars, the status bar with the transfer progress, the
// tray icon and about 250 actions, each a QAction mirroring a
// TCommandAction of the same name. The composition binds the views'
// commands to those actions; the window runs only its own actions, the
// update pass that gates every action while a request waits, the deferred
// work of the trees and panels, the task hand-over and the placement of
// the whole desktop. Main thread only.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/connection/BridgeClientModule.h"
#include "client/connection/Session.h"
#include "client/core/AppPropertiesMng.h"
#include "client/core/CommandAction.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zel::widgets {
class TVerticalGrid;
}

namespace zel::client {

class TDockPanelCtrl;

inline constexpr int UpdatePassMs = 100;
inline constexpr int BuiltInAdministratorID = 2;
inline constexpr const char *HomePageUrl = "https://www.orvane.example/";

enum TMainPage : int { pgGrid = 0, pgTreeView = 1, pgCalendar = 2, pgResource = 3 };

// What the window asks of the layers above it (filled by the composition
// and later by the controllers' issues; empty hooks do nothing).
struct TFrmMainHooks {
  // The files dropped on the window (the attachments panel adds them).
  std::function<void(const std::vector<std::string> &Files)> DropFiles;
  // A double click on, or tasks dropped on, a group tree (posted, so it
  // runs after the tree's own handling).
  std::function<void(QWidget *Tree)> TreeDblClick, TreeDropTasks;
  // The task view of the active page finds and shows the task.
  std::function<void(int64_t TaskID)> LocateTask;
  // Runs Inside within the task filter's update bracket, after a
  // non-empty "id_parent" condition was cleared (archive mode).
  std::function<void(const std::function<void()> &Inside)> ArchiveFilterBracket;
  // The workflow editor; the two imports.
  std::function<void()> EditWorkflow, ImportOutlook;
  std::function<void(const std::string &File)> ImportTLXML;
  // A data-bound controller queues the refresh an earlier state deferred.
  std::function<void(TBaseSimpleViewCtrl &Ctrl)> QueueDeferredRefresh;
  // The pending-edit mark of the note panel is cleared after a restore.
  std::function<void()> ClearNotePending;
  // Opens a URL or a file with the desktop (the connection UI's shell).
  std::function<bool(const std::string &Url)> ShellOpen;
};

// What the status bar shows for a text of the connection module: the
// connection's state in words; nullopt for its internal progress texts,
// which leave the bar as it was.
std::optional<QString> ConnectionStatusText(const std::string &Text);

class TFrmMain : public QMainWindow {
public:
  // Everything given must outlive the window; Session may be null (tests
  // of the shell alone).
  TFrmMain(Tdm_bridge_client &Module, TOVAppPropertiesMng &Props,
           TBaseSimpleViewCtrlManager &Controllers, Tdm_prop *Session, QWidget *Parent = nullptr);
  // DoneMainForm.
  ~TFrmMain() override;

  TFrmMainHooks Hooks;

  // --- pages ---
  QTabWidget *pcViews = nullptr;
  QMainWindow *pageGrid = nullptr, *pageTreeView = nullptr, *pageCalendar = nullptr,
              *pageResource = nullptr;
  QMainWindow *Page(int Index) const;
  // The index of the active page.
  int ActivePageIndex() const { return pcViews->currentIndex(); }
  // Runs before the active page changes to New (nullptr-free); the
  // composition's batch of the page change.
  std::function<void(QMainWindow *NewPage)> OnPageChanging;
  // Makes Index the active page, running OnPageChanging first.
  void SetActivePage(int Index);
  // Makes Index the active page without OnPageChanging (the build sends
  // the first page's batch itself).
  void ShowPage(int Index);

  // --- panels, tool bars, menus ---
  QDockWidget *dpTaskPhase, *dpTaskListFilters, *dpTaskTreeFilters, *dpDate,
      *dpCalendarView_TaskGroups, *dpCalendarFilters, *dpRoles, *dpNotifyEvents, *dpChart, *dpNotes,
      *dpComments, *dpTaskHistory, *dp_Attachment, *DPTaskGrants, *dpRA;
  // The fifteen panels in the order above.
  const std::vector<QDockWidget *> &Panels() const { return FPanels; }
  QDockWidget *Panel(const std::string &Name) const;
  widgets::TVerticalGrid *vgFilterTaskList, *vgTaskTreeFilters, *vgFiltersCalendar;
  QMenu *PopupMenu_WorkflowNewTask = nullptr;
  QMenu *PopupMenu_Tray = nullptr;
  QMenu *PanelsMenu = nullptr;
  // Tool bars by name ("Task List", ... and "<panel> bar" per panel).
  QToolBar *ToolBar(const std::string &Name) const;
  // The main-menu menu of a title ("&File" ...), nullptr when none.
  QMenu *MainMenu(const std::string &Title) const;

  // --- actions ---
  // By name; nullptr when there is none.
  QAction *Action(const std::string &Name) const;
  TCommandAction *Command(const std::string &Name) const;
  const std::vector<std::string> &ActionNames() const;

  // --- status bar ---
  QLabel *sbStatusText = nullptr, *sbRate = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QSystemTrayIcon *Tray = nullptr; // nullptr where the desktop has no tray
  // Shows Text once in the status bar (the notices of the start).
  void ShowNotice(const QString &Text);
  void DoBridgeStatusText(const std::string &Text);
  void DoBridgeProgressStart(const protocol::TFBWorkItem &Item);
  void DoBridgeProgress(const protocol::TFBWorkItem &Item);
  void DoBridgeProgressEnd(const protocol::TFBWorkItem &Item);

  // --- state ---
  bool Building() const { return FBuilding; }
  void SetBuilding(bool On) { FBuilding = On; }
  // The window's placement file (DskFolder + "FrmMain.dsk").
  const std::string &PlacementFile() const { return FPlacementFile; }
  void SetPlacementFile(const std::string &File) { FPlacementFile = File; }

  // --- update pass: every action refreshed; all disabled while a request
  // waits ---
  void UpdateActions();

  // --- deferred work ---
  void DoTreeDblClick(QWidget *Tree);
  void PostTreeDropTasks(QWidget *Tree);
  // A panel came on screen: the controllers of it and of the panels in
  // its tab group refresh in one batch, sent after the current handler.
  void DockSiteShowControl(QDockWidget *Shown);
  // The controllers waiting for that batch.
  const std::set<TBaseSimpleViewCtrl *> &ShownPanelCtrls() const { return FShownPanelCtrls; }
  void RefreshShownPanels();

  // --- task hand-over ---
  // 0: the number of this start's own task switch. Numbers of 0 or less
  // do nothing. From the Resource List page the Task List page comes
  // first; the window comes to the front.
  void OpenTaskByID(int64_t TaskID);
  void SetCommandLine(std::vector<std::string> Args) { FArgs = std::move(Args); }

  // --- placement ---
  // Restores once per process: below the current layout version it only
  // writes the version; otherwise the panels, tool bars, geometry, the
  // controllers' settings and the filter grids.
  void RestorePlacement();
  void SavePlacement();
  static void ResetRestoredOnce(); // tests
  void SaveFilterGridState(widgets::TVerticalGrid &Grid);
  void LoadFilterGridState(widgets::TVerticalGrid &Grid);

  // --- tray and window state ---
  bool IsMainFormHidden() const;

  // The own actions' handlers (public for tests and hot keys).
  void ActionMinimizeExecute();
  void ActionRestoreExecute();
  void ActionGeneralNewTaskExecute();
  void ActionArchiveModeExecute();
  void ActionEditNameOfRootTaskExecute();
  // The one-line input dialog of the root rename (tests replace it).
  std::function<bool(QString &Text, const QString &Caption, const QString &Prompt)> InputText;

protected:
  void closeEvent(QCloseEvent *Event) override;
  void dragEnterEvent(QDragEnterEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;
  void changeEvent(QEvent *Event) override;
  void showEvent(QShowEvent *Event) override;

private:
  void MakePages();
  void MakePanels();
  void MakeActions();
  void MakeMenus();
  void MakeToolBars();
  void MakeStatusBar();
  void MakeTray();
  void BindOwnActions();
  QDockWidget *MakePanel(const char *Name, const char *Caption, int Tag);
  QToolBar *MakeBar(QMainWindow *Owner, const std::string &Name, const QString &Title,
                    const std::vector<std::string> &Actions);
  void Own(const std::string &Name, std::function<void()> Execute,
           std::function<void(TCommandAction &)> Update);
  void MirrorAction(const std::string &Name);
  void DoneMainForm();
  bool Connected() const;
  bool LoggedIn() const;
  void PanelVisibility(QDockWidget *Panel, bool Visible);
  // The tab bars Qt makes for tabbed panels get a name a screen reader says.
  void NameDockTabBars();

  Tdm_bridge_client &FModule;
  TOVAppPropertiesMng &FProps;
  TBaseSimpleViewCtrlManager &FControllers;
  Tdm_prop *FSession;
  std::vector<QDockWidget *> FPanels;
  std::map<std::string, QToolBar *> FToolBars;
  std::map<std::string, QMenu *> FMenus;
  std::map<std::string, std::unique_ptr<TCommandAction>> FCommands;
  std::map<std::string, QAction *> FActions;
  std::vector<std::pair<QAction *, TCommandAction *>> FMirrors;
  std::vector<platform::TSubscription> FBridgeEvents;
  std::unique_ptr<TDockPanelCtrl> FDockPanelCtrl;
  QTimer FUpdateTimer;
  std::set<TBaseSimpleViewCtrl *> FShownPanelCtrls;
  bool FShownPanelsBatch = false;
  const void *FShownPanelsPacket = nullptr;
  std::string FPlacementFile;
  std::vector<std::string> FArgs;
  bool FBuilding = true;
  bool FDone = false;
  bool FNoticeShown = false;
  bool FShownOnce = false;
  int FChangeRan = -1; // the page whose change batch already ran
  bool FLayoutRestored = false;
};

} // namespace zel::client
