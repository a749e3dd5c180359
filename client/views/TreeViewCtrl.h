// TOVTreeViewCtrl: the "Task Tree" page: groups and tasks in one tree,
// groups first and in manual order, tasks by the sorted columns (the
// status by its workflow place). TOVTaskGroupCtrl: a tree of task groups
// only (the group panels of the task list and calendar pages, the
// picker's tree): choosing a group (double click, Space) and dropping rows
// of the page's main view on a group. Main thread only.
#pragma once

#include "client/views/TaskTreeViewCtrl.h"

#include <functional>

namespace zel::client {

inline constexpr const char *SubTasksName = "SubTasks";

class TOVTreeViewCtrl : public TOVBaseTaskTreeViewCtrl {
public:
  TOVTreeViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                  QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVTreeViewCtrl"; }

  // The final order of two dataset rows for one sort key of the tree.
  std::optional<int> TreeCompare(int Row1, int Row2, int Column, bool Descending) const;
  // Reads from the server, in a batch of its own ("SubTasks"), the items
  // below IDs that the user may see (with IDs themselves when
  // IncludeListed; groups only when GroupsOnly), as id and name. False and
  // nothing sent for no ids.
  bool CollectGroupsFromServer(const std::vector<int32_t> &IDs, bool IncludeListed, bool GroupsOnly,
                               std::vector<std::pair<int32_t, std::string>> &List);
  void ViewAttached() override;
  // Inherited, then outside archive mode a negative time left in red and,
  // with HighlightTaskGroup, groups on the TaskGroupColor.
  void TreeCustomDrawCell(widgets::TTreeDrawCell &Cell) override;
  // The page's own filter hides groups: nothing to repaint for it.
  void GroupFilterChanged() override {}
  // The tree's part of a layout: auto width, footer and the shown columns
  // (name, visibility, place, width, sorting).
  void StoreLayout(TOVLayout &Layout) override;
  void ApplyLayout(TOVLayoutControlHelper &Helper, TOVLayout &Layout) override;

private:
  std::vector<QMetaObject::Connection> FHeaderConnections;
};

class TOVTaskGroupCtrl : public TOVBaseTaskTreeViewCtrl {
public:
  TOVTaskGroupCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                   TConnectionUI &UI, QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVTaskGroupCtrl"; }

  // Raised when a group is chosen and command 101 is not bound.
  std::function<void(TOVTaskGroupCtrl &Sender)> OnGroupSelected;
  // Asked first for every key pressed in the tree; may clear Key.
  std::function<void(TOVTaskGroupCtrl &Sender, int &Key, Qt::KeyboardModifiers Shift)>
      OnTreeKeyDown;
  // The view whose dragged rows this tree accepts (the page's main view).
  TOVBaseTaskViewCtrl *AcceptedDragSource = nullptr;

  // Rows of the accepted source dropped on Group: the group is focused here
  // and the source moves them there in one batch. False when refused.
  bool DropRowsOn(int64_t Group, const TOVBaseTGViewDragObject &Drag);
  void ViewDblClick() override;
  void ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) override;
  void ViewAttached() override;

private:
  void ChooseGroup();
  std::vector<QMetaObject::Connection> FGroupConnections;
};

} // namespace zel::client
