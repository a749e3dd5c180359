// TMainComposition: the half of the session hub that puts the main window
// together. BuildMainWindow runs once after the window is made: its fixed
// steps (title and wait pop-up, status model, placement file and page
// change, rights, active page, hot keys, options, the current-user action,
// placement, the first batch, the notification check, the task of the
// start switch) and, between them, the steps and the controller rows that
// each view's issue registers. SwitchPage and BindFilterToView rebind the
// shared actions and the filter panel whenever the page changes.
//
// A registered controller is described by a TViewCtrlRow: how to make and
// bind it, its page, and its commands by id and action name. What the page
// switch asks of a controller beyond TBaseSimpleViewCtrl (hold and queue
// its refresh, the grid actions, the task-view actions) comes back from
// the row's Create as a TComposedCtrl of hooks, so that this layer needs
// none of the view classes. Main thread only.
#pragma once

#include "client/app/FrmMain.h"
#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/connection/BridgeClientModule.h"
#include "client/connection/Session.h"
#include "client/core/StatusManager.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TGlobalHotKeys;

// Names of the controllers the composition treats by role.
inline constexpr const char *TaskGridCtrlName = "TaskGridCtrl";
inline constexpr const char *TreeViewCtrlName = "TreeViewCtrl";
inline constexpr const char *CalendarCtrlName = "CalendarCtrl";
inline constexpr const char *ResourceListCtrlName = "ResourceListCtrl";
inline constexpr const char *AssignmentsCtrlName = "RACtrl";
inline constexpr const char *ReminderCtrlName = "ReminderCtrl";
inline constexpr const char *WorkflowCtrlName = "WorkflowCtrl";
inline constexpr const char *StatusGroupCtrlName = "StatusGroupCtrl";
inline constexpr const char *NotifyEventsCtrlName = "NotifyEventsCtrl";
inline constexpr const char *CheckNotifyExistsName = "CheckNotifyExists";
inline constexpr const char *LoadingDataText = "Loading data...";
inline constexpr const char *HotKeysOffText =
    "Global hot keys are off: this desktop offers no X11 display to grab them on.";

// One controller as the composition drives it; empty hooks do nothing.
struct TComposedCtrl {
  TBaseSimpleViewCtrl *Ctrl = nullptr; // not owned
  // A SQL-backed view controller: its refresh is held while pages change.
  bool SqlBacked = false;
  // A grid or tree view: it takes the print, export and record-view
  // actions of the page.
  bool TGView = false;
  // A task view (task list, task tree, calendar).
  bool TaskView = false;
  std::function<void(bool Hold)> SetRefreshHold;
  std::function<void()> QueueRefresh;
  std::function<void(TCommandAction *AutoWidth)> SetAutoWidthAction;
  std::function<void(QMenu *Menu)> SetNewTaskMenu;
  // Posts the focus events of the focused record.
  std::function<void()> FocusedRecordChanged;
  // The grid, tree or scheduler whose tasks can be dragged.
  std::function<QWidget *()> ViewControl;
  // The assignments: where dragged tasks come from (nullptr forgets it
  // and its selected-tasks callback).
  std::function<void(QWidget *Source)> SetTaskDragSource;
  // The reminder's and the notification list's checks.
  std::function<void(bool On)> SetCheckEnabled;
  std::function<void()> PostCheck;
};

// A registration: each view's issue adds its rows in the order of the
// window's table.
struct TViewCtrlRow {
  std::string Name;
  int32_t PageIndex = -1;
  // Command id and the name of the window's action bound to it.
  std::vector<std::pair<int32_t, std::string>> Commands;
  // Queue the controller's first refresh after binding.
  bool FirstRefresh = true;
  // Makes the controller and binds its visual parts; the returned Ctrl is
  // owned by whoever made it and must outlive the composition's use.
  std::function<TComposedCtrl(TFrmMain &Window)> Create;
};

// What the filter panel binds to on each task page.
struct TFilterPageBinding {
  std::vector<std::pair<int32_t, std::string>> Commands; // ids 1, 7, 2, 3, 4, 5
  std::string PresetsItem, PresetsCombo, VerticalGrid, GroupTreeCtrl;
  std::string ActiveCheck, ClearForce; // commands 9 and 8
  std::string Label, SummaryPanel;
};
// The bindings of the task list, task tree and calendar pages (0 to 2);
// nullptr for any other page.
const TFilterPageBinding *FilterPageBinding(int Page);

// The filter panel controller as the composition binds it (filled by the
// filter panel's issue).
struct TFilterPort {
  TBaseSimpleViewCtrl *Ctrl = nullptr;
  // Clears commands 9 and 8, the label, the summary panel and the group
  // filter managers of both group trees.
  std::function<void()> ClearBinding;
  // The task view and its page's binding; both nullptr when the page has
  // no task view.
  std::function<void(TComposedCtrl *TaskView, const TFilterPageBinding *Binding)> Bind;
  std::function<void()> UpdateFilterText;
};

class TMainComposition {
public:
  // Everything given must outlive the composition. Sets the session's
  // title hook to the window and binds the window's page change.
  TMainComposition(Tdm_prop &Session, Tdm_bridge_client &Module, TConnectionUI &UI,
                   TBaseSimpleViewCtrlManager &Controllers, TFrmMain &Window);
  ~TMainComposition();
  TMainComposition(const TMainComposition &) = delete;
  TMainComposition &operator=(const TMainComposition &) = delete;

  // --- registration ---
  void AddViewCtrl(TViewCtrlRow Row) { FRows.push_back(std::move(Row)); }
  // A step of BuildMainWindow with its number (4 to 12, 23, 24; steps of
  // one number run in the order they were added, step 9's controller rows
  // after the steps numbered 9).
  void AddStep(int Number, std::function<void()> Step);
  TFilterPort Filter;
  // The current user's own record (ActionEditCurrentUser).
  std::function<void()> EditCurrentUser;

  // --- the build ---
  // Runs the steps in order; the wait pop-up level is closed whatever
  // happens; an exception goes on to the caller (the program swallows it).
  void BuildMainWindow();
  // The composed controller of a name; nullptr when none was made.
  TComposedCtrl *Find(const std::string &Name);
  // The controller of page Index (0 to 3); nullptr for other pages or when
  // that controller was not made.
  TComposedCtrl *GetPageViewCtrl(int Index);
  // See the header comment; nothing for a nullptr page.
  void SwitchPage(QMainWindow *Page);
  void BindFilterToView(TComposedCtrl *Ctrl);
  // The page-changing handler: SwitchPage inside a batch of its own, sent.
  void PageChanging(QMainWindow *NewPage);

  TOVStatusManager &StatusManager() { return FStatusManager; }
  TGlobalHotKeys *HotKeys() const { return FHotKeys.get(); }
  // Whether step 20's batch found a new notification.
  bool NotifyExisted() const { return FNotifyExists; }

private:
  void RunSteps(int Number);
  void CreateControllers();
  void FirstBatch();
  int PageIndexOf(QMainWindow *Page) const;

  Tdm_prop &FSession;
  Tdm_bridge_client &FModule;
  TConnectionUI &FUI;
  TBaseSimpleViewCtrlManager &FControllers;
  TFrmMain &FWindow;
  std::vector<TViewCtrlRow> FRows;
  std::multimap<int, std::function<void()>> FSteps;
  std::vector<std::pair<std::string, TComposedCtrl>> FComposed;
  TOVStatusManager FStatusManager;
  std::unique_ptr<TGlobalHotKeys> FHotKeys;
  bool FNotifyExists = false;
};

} // namespace zel::client
