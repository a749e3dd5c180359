// Task editing and collaboration: start here.
//
//   AttachmentMemData.h      a task's attachments while its editor is open
//   EditAttachment.h         the attachment dialogs, in memory and on the
//                            server
//   AttachmentDrop.h         files dropped on a task's attachments
//   TaskHistoryFilterHelper.h the change-log grid's filter, caption and sort
//   EditResourceCheckList.h  the resource picker
//   EditItemData.h           the task editor's values and rules, without
//                            widgets: validation, is_active, the main
//                            statement, assignments, custom-field values
//   EditItemBatch.h          the task editor's parts of its load and save
//                            batches, the group-change batch, the record's
//                            values, the pending event key of a save
//   EditRecurrence.h         the recurrence dialog
//   EditTaskForm.h           the task and task-group editor forms, and
//                            MakeTaskEditor: the editor the task views'
//                            factory (SetTaskEditorFactory) hands out
//   AttachmentsViewCtrl.h    the attachments panel of the focused task
//   TaskHistoryCtrl.h        the change-log panel of the focused task
//   CommentsViewCtrl.h       the comments panel of the focused task
//   NoteViewCtrl.h           the note panel of the focused task
//   RAViewCtrl.h             the resource assignments of the focused task
//   NotifyEventsCtrl.h       the user's notification list and its alert
//   ReminderCtrl.h           the reminder window and its controller
//   AlertSound.h             the alerts' sounds
//
// Not for: the view controllers' framework (client/views), nor code off the
// GUI thread.
#pragma once

#include "client/tasks/AlertSound.h"
#include "client/tasks/AttachmentDrop.h"
#include "client/tasks/AttachmentMemData.h"
#include "client/tasks/AttachmentsViewCtrl.h"
#include "client/tasks/CommentsViewCtrl.h"
#include "client/tasks/EditAttachment.h"
#include "client/tasks/EditItemBatch.h"
#include "client/tasks/EditItemData.h"
#include "client/tasks/EditRecurrence.h"
#include "client/tasks/EditResourceCheckList.h"
#include "client/tasks/EditTaskForm.h"
#include "client/tasks/NoteViewCtrl.h"
#include "client/tasks/NotifyEventsCtrl.h"
#include "client/tasks/RAViewCtrl.h"
#include "client/tasks/ReminderCtrl.h"
#include "client/tasks/TaskHistoryCtrl.h"
#include "client/tasks/TaskHistoryFilterHelper.h"
