// TOVBaseTaskTreeViewCtrl: the base of the task views shown in a tree list
// (the task tree page, the task-group trees, the picker's tree). Over the
// task view controller it adds the archive view of the tree and the group
// counters of the select, drops of tasks and groups onto a group (moved,
// with Ctrl copied, with Shift or Alt nothing), the manual order among
// siblings and the expanded groups kept in the view settings file.
//
// Nodes show a state image (collapsed group, expanded group, task, group
// in the group filter) and the groups of the filter are drawn bold.
//
// Main thread only. A drop is carried out by PerformDrop as a queued call,
// after the drag's own event handling has returned, with the modifiers the
// drop event carried.
#pragma once

#include "client/views/TaskViewCtrl.h"

namespace zel::client {

inline constexpr int32_t cmdNewGroup = 7, cmdSetGroupFilter = 101, cmdClearGroupFilter = 102;

class TOVFilterCondition_Array;
class TOVNFilterCtrl;
class TOVStatusManager;

// The state images of the tree's nodes.
inline constexpr int niCollapsedGroup = 0, niExpandedGroup = 1, niTask = 2, niFilteredGroup = 3;

class TOVBaseTaskTreeViewCtrl : public TOVBaseTaskViewCtrl {
public:
  TOVBaseTaskTreeViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                          TConnectionUI &UI, QObject *Owner = nullptr);
  ~TOVBaseTaskTreeViewCtrl() override;
  std::string ClassName() const override { return "TOVBaseTaskTreeViewCtrl"; }

  // Commands 2 and 7 do nothing and are disabled (the picker's tree).
  void SetEditDisabled(bool On) { FEditDisabled = On; }
  bool EditDisabled() const { return FEditDisabled; }
  // The settings section the expanded groups go to (the per-user key).
  std::string UserSettingsKey = "User";

  // --- drops ---
  // Whether a drop may land on Target: a group not among the selection.
  bool CanDropOn(int64_t Target) const;
  // Remembers the drop and queues PerformDrop; false when refused.
  bool DropOn(int64_t Target, const std::vector<int32_t> &IDs, Qt::KeyboardModifiers Modifiers);
  // No modifier: ChangeParent; Ctrl (alone or with others): DuplicateTasks;
  // Shift or Alt without Ctrl: nothing. Then forgets the drop.
  void PerformDrop();
  int32_t DropTarget() const { return FDropTarget; }

  // --- group filter: the "Task Group" condition of a task filter ---
  // Not owned; set on every page switch.
  // A new manager repaints the tree (GroupFilterChanged).
  void SetGroupFilterManager(TOVFilterManager *Manager);
  TOVFilterManager *GroupFilterManager() const { return FGroupFilter; }
  // The current item's "id_parent" condition, made (Hard) when missing;
  // nullptr without a manager or a current item.
  TOVFilterCondition_Array *GroupFilterCondition();
  // The listed groups (with IncludeListed) and every group below them in
  // the loaded rows, as id and name; depth first.
  void CollectGroupNames(const std::vector<int32_t> &IDs, bool IncludeListed,
                         std::vector<std::pair<int32_t, std::string>> &List) const;
  // Without Replace the groups of IDs are added to the condition or, when
  // the last one is in it, removed; with Replace the condition holds only
  // them, or nothing when the last one was in it. In a batch of its own.
  void ChangeGroupFilter(const std::vector<int32_t> &IDs, bool WithDescendants, bool Replace);
  void SetGroupFilterExecute();

  // Whether the group filter's "id_parent" condition holds ID; never makes
  // the condition.
  bool IsInGroupFilter(int64_t ID) const;
  // Repaints the tree so that images and bold groups follow the filter.
  virtual void GroupFilterChanged();

  // --- appearance ---
  // The status model whose colours nodes take; not owned, may be none.
  void SetStatusManager(const TOVStatusManager *Statuses) { FStatuses = Statuses; }
  const TOVStatusManager *StatusManager() const { return FStatuses; }
  // The state image of a dataset row's node (ni...), -1 for none.
  int GetNodeImageIndex(int Row) const;
  // Colours and weight of a content cell, after the tree's own.
  virtual void TreeCustomDrawCell(widgets::TTreeDrawCell &Cell);

  // The session's filter panel, whose "Task Group" condition loses the
  // groups deleted here; not owned, may be none.
  void SetTaskFilterCtrl(TOVNFilterCtrl *Ctrl) { FTaskFilterCtrl = Ctrl; }
  TOVNFilterCtrl *TaskFilterCtrl() const { return FTaskFilterCtrl; }
  // Inside the delete's batch: the deleted groups and every group below
  // them leave that condition, the filter change riding in the same batch.
  void AfterQueueDelete() override;

  // --- expanded groups ---
  std::vector<int32_t> ExpandedGroups() const;
  void RestoreExpandedNodes(const std::vector<int32_t> &IDs);

  int GetNodeTaskType(const QModelIndex &Node) const;
  bool IsFollowSorted() const override;
  void ToggleFollowSort() override;
  // The sibling before (-1) or after (1) the focused node when it may swap
  // with it (same TASK_TYPE), else -1.
  int64_t SwapSibling(int Direction) const;

  // --- overrides ---
  void PrepareQuery() override;
  void ViewAttached() override;
  void EndDataUpdate(protocol::TMemData *Result) override;
  void UpdateSelectedIDs(bool IncludeFocused) override;
  void SaveSettings(const std::string &FileName) override;
  void LoadSettings(const std::string &FileName) override;
  void ActionEditExecute(TCommandAction &A) override;
  void ActionEditUpdate(TCommandAction &A) override;

  // Swaps the stored order of the focused node and that sibling, in a
  // batch of its own; nothing when SwapSibling gives none.
  void MoveAmongSiblings(int Direction);

private:
  void MoveUpdate(TCommandAction &A, int Direction);
  int FollowColumn() const;

  protocol::TFieldValue RowValue(int Row, const char *Field) const;

  bool FEditDisabled = false;
  const TOVStatusManager *FStatuses = nullptr;
  TOVNFilterCtrl *FTaskFilterCtrl = nullptr;
  TOVFilterManager *FGroupFilter = nullptr;
  int32_t FDropTarget = -1;
  std::vector<int32_t> FDroppedIDs;
  Qt::KeyboardModifiers FDropModifiers;
  std::vector<int32_t> FWaitingExpanded;
  std::vector<std::pair<int, widgets::TSortOrder>> FRememberedSort;
  std::vector<QMetaObject::Connection> FTreeConnections;
};

} // namespace zel::client
