// What the whole session shares beyond the views: the change log every task
// editor writes through and the workflow controllers of the "Edit Workflow"
// window. Kept by the main window. Main thread only.
#pragma once

#include "client/manage/WorkflowEditor.h"
#include "client/views/LayoutManager.h"
#include "client/views/NotifyLogCtrl.h"

#include <QMenu>
#include <QObject>

namespace zel::client {

class TFrmMain;
class TMainComposition;
class TOvdeskProgram;
class TOVBaseTaskViewCtrl;
class TOVStatusManager;

inline constexpr const char *SessionPartsName = "SessionParts";

class TSessionParts : public QObject {
public:
  TSessionParts(TOvdeskProgram &P, QObject *Parent);
  ~TSessionParts() override;
  TNotifyLogCtrl NotifyLog;
  TOVStatusGroupsCtrl StatusGroups;
  TOVWorkFlowCtrl Workflow;
};

inline constexpr const char *LayoutPartsName = "LayoutParts";

// The layout manager of the task list (kind 1) and the task tree (kind 2)
// and the previews their layouts choose.
class TLayoutParts : public QObject {
public:
  explicit TLayoutParts(QObject *Parent);
  ~TLayoutParts() override;
  TOVLayoutManager Manager;
  // Stores Mode in the current layout of Kind and shows it.
  void SetLayoutPreview(TMainComposition &C, uint8_t Kind, uint8_t Mode);
  // The current layout's preview under the rows; every row is loaded once
  // more (in the open batch or in one of its own).
  void ApplyGridPreview(TMainComposition &C);
  void ApplyTreePreview(TMainComposition &C);
};

// Gives a task view the layout manager, its preview menu's handler and the
// layout combo and menus on its page's bar (the task list's when Grid).
void AddLayoutControls(TFrmMain &W, TOVBaseTaskViewCtrl &V, TMainComposition &C, bool Grid);

// The status editors of the shared resources (all statuses, the active
// ones) and the new-task menu (the active workflows), from Statuses.
void FillStatusLists(TOVStatusManager &Statuses, QMenu &NewTaskMenu);

} // namespace zel::client
