// The task editor's parts of its load and save batches, without widgets:
// what the editor adds to the batch the record dialog opens (the checks,
// the reserved ids, the custom fields, resources, default assignments and
// workflow, attachments, history and comments on load; the server checks,
// assignments, watchers, reminders, custom fields, attachments, note,
// calendar event, recurrence, change log and comment on save). The form's
// hooks call these with its value object. Main thread only; every call
// needs an open batch on Module (EFBException code 6 otherwise).
#pragma once

#include "client/tasks/EditItemData.h"
#include "client/views/NotifyLogCtrl.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zel::protocol {
class TMemData;
}

namespace zel::client {

class TRecurrenceManager;
class Tdm_bridge_client;

// A custom field of the client's custom-field manager, in its order.
struct TEditItemCustomField {
  std::string ID;
  TCFFieldKind Kind = TCFFieldKind::cfkInteger;
};

// What the load fills besides the named results.
struct TEditItemLoadTargets {
  protocol::TMemData *ResourceData = nullptr; // sp_taskdlg_resource_data
  protocol::TMemData *TaskLog = nullptr;      // mv_task_log
  protocol::TMemData *Comments = nullptr;     // mv_task_comments
  // The rows of "DEF_ASSIGNMENTS" and "DEF_WORKFLOW", kept past the batch.
  protocol::TMemData *DefAssignments = nullptr;
  protocol::TMemData *DefWorkflow = nullptr;
  // The stored attachments (id, name, kind, icon, note), kept past the batch.
  protocol::TMemData *Attachments = nullptr;
  // Where "CF_EDIT_LIST" and each "CF_<id>" stay past the batch (unset:
  // only in its results).
  protocol::TMemData *EditableCF = nullptr;
  std::function<protocol::TMemData *(const std::string &FieldID)> CFValue;
  // Adds the task-group picker's tree refresh when its tree is empty.
  std::function<void()> AddGroupTreeRefresh;
};

// The editor's load queries, after the dialog's own exists check and row.
void AddEditItemLoadCommands(Tdm_bridge_client &Module, const TEditItemData &Data,
                             int64_t DefaultParentID,
                             const std::vector<TEditItemCustomField> &Fields,
                             const TEditItemLoadTargets &Targets);

// The values of the custom-field results "CF_<id>" of a load (null when the
// result or its value is missing), by field id.
std::map<std::string, TVariant>
ReadCustomFieldValues(Tdm_bridge_client &Module, const std::vector<TEditItemCustomField> &Fields);
// The same from the rows kept past the batch (Rows gives none: null).
std::map<std::string, TVariant>
ReadCustomFieldValues(const std::vector<TEditItemCustomField> &Fields,
                      const std::function<protocol::TMemData *(const std::string &)> &Rows);

// "CF_EDIT_LIST" of the group picked in the picker, and for a new task its
// default workflow and (resources not touched) its default assignments.
// The targets keep the rows of "DEF_ASSIGNMENTS", "DEF_WORKFLOW" and
// "CF_EDIT_LIST" past the batch (nullptr: only in its results).
void AddTaskGroupChangedCommands(Tdm_bridge_client &Module, const TEditItemData &Data,
                                 int64_t PickedGroupID,
                                 protocol::TMemData *DefAssignments = nullptr,
                                 protocol::TMemData *DefWorkflow = nullptr,
                                 protocol::TMemData *EditableCF = nullptr);

// The server checks before the main statement; in edit mode the change
// log's snapshot last (EventKey, reserved by the load).
void AddEditItemBeforeSave(Tdm_bridge_client &Module, const TEditItemData &Data,
                           double ModifiedStamp, TNotifyLogCtrl *NotifyLog, int32_t EventKey);

// What the save adds after the main statement.
struct TEditItemSaveInput {
  std::optional<int32_t> ReminderActive = 0;    // see ReminderIsActive
  std::map<std::string, TVariant> CustomValues; // as read from the editors
  std::vector<TEditItemCustomField> Fields;
  std::string NoteRich, NotePlain;       // both empty: no note
  std::string CommentRich, CommentPlain; // empty plain: no comment
  TRecurrenceManager *Recurrence = nullptr;
  int64_t CalendarEventID = -1;
  TLogItemValues LoadedValues; // the item as loaded, for the change log
  TLogItemValues CurrentValues;
  std::map<std::string, TVariant> LoadedCustomValues;
  const TCFManager *CFManager = nullptr;
  int32_t TaskLogID = -1; // -1: take the next reserved id (and report it)
};

// Adds the statements after the main one, in their order, and returns the
// task-log id used (kept by the caller for a retry).
int32_t AddEditItemAfterSave(Tdm_bridge_client &Module, const TEditItemData &Data,
                             TEditItemSaveInput &Input, TNotifyLogCtrl *NotifyLog);

// The archive of event 54 (a saved task group): the 32-bit record id, the
// 32-bit group id and the name as a length-prefixed 8-bit string.
std::string TaskGroupSavedArchive(int32_t RecordID, int32_t GroupID, const std::string &Name);

} // namespace zel::client

namespace zel::client {

// The default parent of a new item: the opener's value when above 0, else
// the placement file's "id_parent" when above 0, else the root group.
int64_t DefaultParentID(std::optional<int64_t> FromOpener, std::optional<int64_t> FromPlacement,
                        int64_t RootID);

// Moves the record read from "mv_tasks" (its current row) into Data: name,
// group, times, priority, status, complete, due date, period (an all-day
// finish shows its last day), owner, privacy, reminder, default
// assignments. Recurring and the calendar event id come back through their
// out-parameters; the stored recurrence bytes go to Recurrence when given.
void LoadEditItemFromRecord(TEditItemData &Data, protocol::TMemData &Record,
                            int64_t &CalendarEventID, TRecurrenceManager *Recurrence);

// The values the change log compares, as Data holds them.
TLogItemValues EditItemLogValues(const TEditItemData &Data, const std::string &ParentText,
                                 const std::string &NotePlain);

} // namespace zel::client

namespace zel::client {

// Held around one save: when it ends the change log has no pending event
// key, also when building or sending the batch failed after the snapshot
// was asked for (the next save then asks for its own).
class TEventKeyScope {
public:
  explicit TEventKeyScope(TNotifyLogCtrl *Log) : FLog(Log) {}
  ~TEventKeyScope() {
    if (FLog)
      FLog->ClearEventKey();
  }
  TEventKeyScope(const TEventKeyScope &) = delete;
  TEventKeyScope &operator=(const TEventKeyScope &) = delete;

private:
  TNotifyLogCtrl *FLog;
};

} // namespace zel::client
