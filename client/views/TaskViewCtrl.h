// TOVBaseTaskViewCtrl: the controller under every view that shows tasks and
// task groups (task list, task trees, calendar, reminders). It builds the
// task select (the user's five access columns, the note by preview mode,
// archive, deletion and visibility conditions, one column per custom
// field), refreshes on the task event kinds, and offers the task commands:
// change status, parent, archive flag and priority, alphabetical order,
// roll-up of a recurring task, new task (also with a preset workflow),
// report, e-mail and custom-field options. Editors come through the
// task-editor factory; the dialogs of later folders through hooks that
// client/app sets; the change log through IOVTaskChangeLog.
//
// Main thread only. Each data command opens a batch of its own and closes
// it in every case.
#pragma once

#include "client/views/BaseTGViewCtrl.h"

#include <QMenu>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TCFManager;
class TOVAppPropertiesMng;
class TRecurrenceManager;
class TOVStatusManager;

inline constexpr int32_t cmdNewTask = 4, cmdFollowSort = 12, cmdPriorityUp = 14,
                         cmdPriorityDown = 15, cmdChangeStatus = 16, cmdRollUpRecurrence = 17,
                         cmdSetFollowByAnsi = 1145, cmdDuplicateTasks = 1146, cmdTasksReport = 1147,
                         cmdPreviewMode = 1148, cmdEditCFOptions = 1149,
                         cmdInsertDuplicateGroup = 1150, cmdRestoreFromArchive = 1151,
                         cmdMoveToArchive = 1152, cmdSorting = 1153, cmdSendTasks = 1154;

inline constexpr const char *ChangeStatusSQL =
    "select result,id_task_new from sp_change_status(:id_task, :id_user, :id_status, "
    ":begin_date, :end_date, :actual_start, :actual_finish, :recurrence_data, "
    ":recurrence_info,:IS_RECURRENCE,:modified_stamp)";
inline constexpr const char *ChangeParentSQL =
    "select id_task_out, result from sp_change_parent(:id_task, :id_user, :id_parent_new)";
inline constexpr const char *ChangeArchiveFlagSQL =
    "select id_task_out, result from SP_CHANGE_ARCHIVE_FLAG(:id_task, :id_user, :val, "
    ":is_check_grants, :is_process_subtasks)";
inline constexpr const char *ChangePrioritySQL =
    "select id_task_out, result from sp_change_priority(:id_task, :id_user, :pvalue, "
    ":disp_old, :disp_new, :modified_stamp)";
inline constexpr const char *FollowByAnsiSQL =
    "execute procedure sp_change_follow_by_ansi(:id_parent, :id_user)";
inline constexpr const char *CheckModifiedStampSQL =
    "execute procedure sp_check_task_modified_stamp_e(:id_task, :modified_stamp)";

// The task change log as the views hand it to the editors they open; the
// collaboration layer implements it (TNotifyLogCtrl), tests fake it.
class IOVTaskChangeLog {
public:
  virtual ~IOVTaskChangeLog() = default;
  // Records that the user opened Task in an editor.
  virtual void TaskOpened(int32_t TaskID) = 0;
};

// A task or group editor as the task views drive it: the record editor
// plus the hooks that preset a new item.
class TOVTaskEditor : public TOVRecordEditor {
public:
  std::function<int32_t()> OnGetNewParent;
  std::function<int32_t()> OnGetNewStatus;
  IOVTaskChangeLog *ChangeLog = nullptr;
};
// Makes the editor of a task type (1 group, 2 task); nullptr for none.
using TOVTaskEditorFactory =
    std::function<std::unique_ptr<TOVTaskEditor>(int TaskType, TOVBaseViewCtrl &View)>;

// What the task-group picker asks and answers.
struct TSelectTaskGroupValue {
  int32_t GroupID = 0;
  std::string GroupText;
  std::optional<double> Date; // days since 1899-12-30
  int DateKind = 1;           // 1 start, 2 finish
  bool CopyPermissions = false;
};
// Asks for a task group (and a new date, its kind and whether to copy
// permissions) under Caption; false when cancelled. client/app sets it to
// SelectTaskGroupDlg.
using TOVSelectTaskGroupFunc =
    std::function<bool(TSelectTaskGroupValue &Value, const std::string &Caption)>;

class TOVBaseTaskViewCtrl;
// Opens the report options on Tasks (nothing for none). client/app sets it.
using TOVTaskReportFunc = std::function<void(const std::vector<int32_t> &Tasks)>;
// Opens the e-mail options on Tasks; Resources holds each task's assigned
// resources as text, in the same order; View gives the tasks' display texts
// while the dialog runs. client/app sets it.
using TOVSendTasksFunc =
    std::function<void(const std::vector<int32_t> &Tasks, const std::vector<std::string> &Resources,
                       const TOVBaseTaskViewCtrl &View)>;
// Opens the custom-field options of a task group. client/app sets it.
using TOVEditCFOptionsFunc = std::function<void(int32_t GroupID, TOVBaseTaskViewCtrl &View)>;

// The six task priorities and their display names, lowest first.
struct TOVPriorityStep {
  int Value;
  const char *Name;
};
inline constexpr TOVPriorityStep PrioritySteps[] = {{100, "Lowest"},  {300, "Low"},
                                                    {500, "Normal"},  {700, "High"},
                                                    {900, "Highest"}, {1000, "Urgent"}};
// The priority one step up or down from Value and the display name of
// Value; false when there is no step in that direction. A value that is
// none of the six moves to the nearest standard one in that direction and
// is named by its number.
bool NextPriority(int Value, bool Up, int &NewValue, std::string &OldName, std::string &NewName);

class TOVBaseTaskViewCtrl : public TOVBaseTGViewCtrl {
public:
  TOVBaseTaskViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      TConnectionUI &UI, QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVBaseTaskViewCtrl"; }

  // --- collaborators (not owned; all must outlive the controller) ---
  void SetCFManager(TCFManager *Manager);
  TCFManager *CFManager() const { return FCFManager; }
  void SetChangeLog(IOVTaskChangeLog *Log) { FChangeLog = Log; }
  // Archive mode is read from these settings (off without).
  void SetAppProperties(TOVAppPropertiesMng *Props) { FProps = Props; }
  TOVAppPropertiesMng *AppProperties() const { return FProps; }
  void SetTaskEditorFactory(TOVTaskEditorFactory Factory) {
    FTaskEditorFactory = std::move(Factory);
  }
  void SetSelectTaskGroup(TOVSelectTaskGroupFunc Ask) { FSelectTaskGroup = std::move(Ask); }
  void SetTaskReport(TOVTaskReportFunc Show) { FTaskReport = std::move(Show); }
  void SetSendTasks(TOVSendTasksFunc Show) { FSendTasks = std::move(Show); }
  void SetEditCFOptions(TOVEditCFOptionsFunc Show) { FEditCFOptions = std::move(Show); }
  bool ArchiveMode() const;

  // --- task commands ---
  // Each sends one batch: the change, the refreshes the change events
  // cause, "RecalcTask"; then the first refused row's message. Nothing for
  // an empty list; the root group is never sent.
  // A recurring row (IS_RECURRENCE 1 and a stored recurrence) also carries
  // its next occurrence (is_recurrence 1, dates, recurrence data), or
  // is_recurrence 0 when the series has none; the server uses them when the
  // status completes the task. A damaged recurrence throws and sends nothing.
  virtual void ChangeStatus(int32_t StatusID, const std::vector<int32_t> &IDs);
  bool ChangeParent(int32_t NewParentID, std::vector<int32_t> IDs);
  bool ChangeArchiveFlag(std::vector<int32_t> IDs, bool Archive);
  void ChangePriority(std::vector<int32_t> IDs, bool Up);
  void SetFollowByAnsi();
  // Creates the next occurrence of the recurring task ID now, in a batch of
  // its own: the stamp check (the server refuses a task changed since it
  // was read), the edit check, "DuplicateTask", "RecalcTask", event 9.
  // Nothing for a row that is not recurring or has no stored recurrence;
  // no result is read.
  void RollUpRecurrence(int32_t ID);
  // The selection to the report options (command 1147).
  void TasksReport();
  // Outside archive mode: the selection with each task's RESOURCE_ID_LIST
  // text ("" for null) to the e-mail options (command 1154).
  void SendTasks();
  // Adds a group saved in the editor (event 54's text: group id, parent id
  // and name) to the tree's "Task Group" condition when the condition is
  // not empty, lacks the group and holds its parent or one of the parent's
  // ancestors, so that a group made inside a filtered group stays visible.
  // Only in tree views with a group filter.
  void AddSavedGroupToFilter(int32_t GroupID, int32_t ParentID, const std::string &Name);
  // The ID_PARENT chain above ID in the rows at hand, nearest first.
  std::vector<int32_t> GetAncestorIDs(int32_t ID) const;
  // Copies the items of IDs under Target in one batch ("DuplicateTasks");
  // the new items are focused and selected. Target 0 or below: the picker
  // asks for it (with a new date and the permissions choice); no ids: the
  // picker asks for the group to copy. A cancelled picker sends nothing.
  void DuplicateTasks(int32_t Target, std::vector<int32_t> IDs);
  // Shows the message of the first row of ResultName whose result is 0, 3
  // or 4 (information box); nothing for other results or without the result.
  void CheckTaskResult(const std::string &ResultName);
  // Leaves out every id whose group (at any depth, by ID_PARENT in the
  // dataset) is in the list too; the root group, which never moves, counts
  // as no such group.
  void RemoveNestedIDs(std::vector<int32_t> &IDs) const;
  void AddRecalcCommand();
  void NewTask(int TaskType);
  // Shows and opens the task of that number: in the rows at hand, else
  // filtered by the number, else in the other archive mode; else warns
  // "Task #<n> is not found." after putting the filter's current item and
  // the archive mode back as they were. Needs a filter manager and a
  // dataset.
  void FindTaskByNumber(int64_t Number);
  // Focuses the row of that task number and runs command 2 on it; false
  // when there is no such row or command 2 is unbound.
  bool LocateTaskNumber(int64_t Number);
  // --- menus, rebuilt each time they open ---
  // The statuses by workflow (one sub-menu per workflow when there are
  // several); a click changes the selection's status.
  void SetStatusMenu(QMenu *Menu, TOVStatusManager *Statuses);
  void StatusMenuPopup();
  // The four preview modes; the current layout's is checked, a click
  // stores the mode through OnSetLayoutPreview.
  void SetPreviewModeMenu(QMenu *Menu);
  void PreviewMenuPopup();
  std::function<void(uint8_t LayoutKind, uint8_t Mode)> OnSetLayoutPreview;
  // New tasks with a preset: the menu's actions carry an id in their data
  // (the main window fills it with the workflows); on opening, each action
  // gets this view's click, which creates a task with ChosenNewTaskStatus
  // set to that id for the editor and put back to -1 afterwards. The menu
  // is shared by the task views: the last view set on it answers.
  void SetNewTaskMenu(QMenu *Menu);
  void NewTaskMenuPopup();
  QMenu *NewTaskMenu() const { return FNewTaskMenu; }
  QMenu *StatusMenu() const { return FStatusMenu; }
  QMenu *PreviewModeMenu() const { return FPreviewMenu; }

  // Toggles the main window's archive mode (client/app sets it).
  std::function<void()> OnToggleArchiveMode;

  // --- reading the focused row ---
  int GetFocusedTaskType();
  int GetFocusedPriority();
  virtual bool IsFollowSorted() const { return false; }
  // Switches the manual order on and off; views without one have nothing to switch.
  virtual void ToggleFollowSort() {}
  virtual int32_t GetNewTaskParent();
  int32_t ChosenNewTaskStatus = -1;
  // ChosenNewTaskStatus when above 0, else -1.
  int32_t GetNewTaskStatus() const { return ChosenNewTaskStatus > 0 ? ChosenNewTaskStatus : -1; }

  // When Visible and loaded: the next refresh reloads every row (the note
  // is fetched only while a preview asks for it), queued now.
  void ResetToFullReload(bool Visible);
  bool Loaded() const { return FLoaded; }

  // --- events ---
  void TaskDataChanged(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text);

  // --- overrides ---
  TBusEventKind GetChangeEventKind() const override { return ekTaskDeleted; }
  void PrepareQuery() override;
  void BeginDataUpdate() override;
  void EndDataUpdate(protocol::TMemData *Result) override;
  void CheckDeleteResult(const std::string &ResultName) override { CheckTaskResult(ResultName); }
  void QueueDelete() override;
  void BeforeEditRecord(int32_t ID) override;
  void FocusedRecordChanged() override;
  std::string GetDeleteQuestion() const override;
  std::string GetFocusedName() override;
  std::unique_ptr<TOVRecordEditor> CreateEditForm() override;
  void PrepareEditForm(TOVRecordEditor &Editor) override;
  void ActionNewUpdate(TCommandAction &A) override;
  void ActionEditUpdate(TCommandAction &A) override;
  void ActionDeleteUpdate(TCommandAction &A) override;
  void ViewDblClick() override;
  // Command 45: a focused task is copied in the editor, a focused group is
  // duplicated as by command 1146; never in archive mode.
  void ActionCopyExecute(TCommandAction &A) override;
  void ActionCopyUpdate(TCommandAction &A) override;

protected:
  std::unique_ptr<TOVTaskEditor> CreateTaskEditor(int TaskType);
  // Kinds the view refreshes on (TaskDataChanged); every other kind from 0
  // to 54 gets no handler.
  void SubscribeTaskEvents(const std::vector<int> &Kinds);
  // The selection with the focused row.
  std::vector<int32_t> Selection();
  int RowIndex(int32_t ID) const;
  protocol::TFieldValue RowValue(int32_t ID, const char *Field) const;

private:
  void RegisterTaskCommands();
  void SetCustomFieldJoins();
  void HideInArchive(TCommandAction &A, bool EnabledOutside);
  // Event 9 for each id in one bracket, the focused row's last.
  void PostEdited(const std::vector<int32_t> &IDs);
  // The stored recurrence of a recurring row with the time of day of its
  // BEGIN_DATE and its length; nullptr when the row is not recurring.
  std::unique_ptr<TRecurrenceManager> LoadRecurrence(int32_t ID, double &Offset, double &Duration);

  TCFManager *FCFManager = nullptr;
  IOVTaskChangeLog *FChangeLog = nullptr;
  TOVAppPropertiesMng *FProps = nullptr;
  TOVTaskEditorFactory FTaskEditorFactory;
  TOVSelectTaskGroupFunc FSelectTaskGroup;
  TOVTaskReportFunc FTaskReport;
  TOVSendTasksFunc FSendTasks;
  TOVEditCFOptionsFunc FEditCFOptions;
  bool FPriorityChanging = false;
  bool FLoaded = false;
  QPointer<QMenu> FStatusMenu, FPreviewMenu, FNewTaskMenu;
  TOVStatusManager *FStatuses = nullptr;
};

} // namespace zel::client
