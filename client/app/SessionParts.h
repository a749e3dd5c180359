// What the whole session shares beyond the views: the change log every task
// editor writes through and the workflow controllers of the "Edit Workflow"
// window. Kept by the main window. Main thread only.
#pragma once

#include "client/manage/WorkflowEditor.h"
#include "client/views/NotifyLogCtrl.h"

#include <QMenu>
#include <QObject>

namespace zel::client {

class TOvdeskProgram;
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

// The status editors of the shared resources (all statuses, the active
// ones) and the new-task menu (the active workflows), from Statuses.
void FillStatusLists(TOVStatusManager &Statuses, QMenu &NewTaskMenu);

} // namespace zel::client
