// Administration dialogs of the desktop client:
//   EditStatusGroup.h  the workflow record dialog
//   EditStatus.h       the status record dialog, its colours and pictures
//   Workflow.h         the Move up / Move down statements of both lists
//   WorkflowEditor.h   the "Edit Workflow" window and its two lists. The main
//                      window's "Edit Workflow" command (administrators
//                      only) calls TOVWorkFlowCtrl::ShowWorkflowEditor, after
//                      the session hub made both controllers and bound them
//                      with SetGroupsCtrl and TOVStatusGroupsCtrl::SetViewForm
//                      (ViewForm of the status controller). A failed batch
//                      propagates its exception after the other views were
//                      unlocked.
//   EditRole.h         the role name dialogs and EditRoleName
//   RoleViewCtrl.h     the "Roles" panel: roles and the focused
//                      resource's memberships
//   GrantViewCtrl.h    the "Permissions" panel: every role's rights on the
//                      focused task or task group
//   EditResource.h     the resource editor and the factory its lists use
#pragma once

#include "client/manage/EditResource.h"
#include "client/manage/EditRole.h"
#include "client/manage/EditStatus.h"
#include "client/manage/EditStatusGroup.h"
#include "client/manage/GrantViewCtrl.h"
#include "client/manage/RoleViewCtrl.h"
#include "client/manage/Workflow.h"
#include "client/manage/WorkflowEditor.h"
