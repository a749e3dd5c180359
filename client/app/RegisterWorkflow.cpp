// The change log every task editor writes through, and the workflow
// controllers behind the "Edit Workflow" window: after that window closes
// the status lists and the new-task menu show the statuses as they are now.
#include "client/app/OvdeskProgram.h"
#include "client/app/SessionParts.h"

#include "client/connection/RunGuarded.h"
#include "client/ui/DmService.h"
#include "client/ui/StatusFillers.h"

namespace zel::client {

TSessionParts::TSessionParts(TOvdeskProgram &P, QObject *Parent)
    : QObject(Parent), NotifyLog(P.Module()), StatusGroups(P.Module(), P.Controllers(), P.UI()),
      Workflow(P.Module(), P.Controllers(), P.UI()) {
  setObjectName(SessionPartsName);
}

TSessionParts::~TSessionParts() = default;

void FillStatusLists(TOVStatusManager &Statuses, QMenu &NewTaskMenu) {
  if (Tdm_service *S = dm_service())
    S->FillStatusEditors(Statuses);
  FillGroupMenu(Statuses, NewTaskMenu, true);
}

void RegisterWorkflow(TOvdeskProgram &P, TMainComposition &C) {
  TFrmMain &W = *P.Window();
  auto *Parts = new TSessionParts(P, &W);
  Parts->NotifyLog.SetStatusManager(&C.StatusManager());
  // 6. The workflow list and the change log.
  C.AddStep(6, [&P, Parts] {
    // Both lists refresh only while their window is open.
    Parts->StatusGroups.SetRefreshLocked(true);
    P.Session().AttachViewCtrl(Parts->StatusGroups);
  });
  // 8. The statuses, the status model they reload, and the window both
  // lists show.
  C.AddStep(8, [&P, Parts, &C] {
    Parts->Workflow.SetRefreshLocked(true);
    P.Session().AttachViewCtrl(Parts->Workflow);
    Parts->Workflow.SetStatusManager(&C.StatusManager());
    Parts->Workflow.SetGroupsCtrl(&Parts->StatusGroups);
    Parts->StatusGroups.SetViewForm(Parts->Workflow.ViewForm());
  });
  W.Hooks.EditWorkflow = [Parts, &C, &W] {
    const std::string Error = GuardedError([Parts] { Parts->Workflow.ShowWorkflowEditor(); });
    // Whatever the window changed before an error is shown as well.
    FillStatusLists(C.StatusManager(), *W.PopupMenu_WorkflowNewTask);
    if (!Error.empty())
      ShowGuardedError(Error);
  };
}

} // namespace zel::client
