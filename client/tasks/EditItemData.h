// TEditItemData: what the task and task-group editor holds, without its
// widgets: the values of its controls, the tags that say which controls a
// form uses, and the rules that work on them (the period as entered, the 15
// validation rules, the reminder's is_active value, the fields of the main
// statement, the assignments from the load, the custom-field statements).
// The forms move values between their widgets and this object. A plain
// value object; main thread only (its texts go through Qt's translation).
#pragma once

#include "client/core/SQLBuilder.h"
#include "client/core/Variant.h"
#include "client/filters/CustomFieldKind.h"
#include "client/tasks/AttachmentMemData.h"
#include "client/tasks/EditResourceCheckList.h"
#include "protocol/TableCheckData.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel::protocol {
class TFBCommand;
class TMemData;
} // namespace zel::protocol

namespace zel::client {

// The editor's data controls; their tags say whether a form uses them.
enum TEditItemControl : int {
  ecName,
  ecPriority,
  ecParent,
  ecEstimatedTime,
  ecActualTime,
  ecWorkflow,
  ecStatus,
  ecComplete,
  ecIsHaveDueDate,
  ecDueDate,
  ecIsHaveTime,
  ecStartDate,
  ecStartTime,
  ecFinishDate,
  ecFinishTime,
  ecIsAllDay,
  ecIsReminder,
  ecReminderAtDate,
  ecReminderAtTime,
  ecReminderBeforeValue,
  ecReminderBeforeType,
  ecRemindeResources,
  ecReminderMsg,
  ecResourceGrid,
  ecIsHaveDefAssignments,
  ecCurrentDefAssignments,
  ecAttachmentsGrid,
  ecNote,
  ecComments,
  ecGridComments,
  ecGridWatch,
  ecGridTaskLog,
  ecCustomFields,
  ecPrivate,
  ecControlCount
};

// The editor's pages, in their order.
enum TEditItemPage : int {
  epGeneral,
  epReminder,
  epResources,
  epAttachments,
  epNote,
  epComments,
  epWatchList,
  epHistory,
  epCustomFields,
  epPageCount
};

// A failed validation: the message, the page to show, the control to focus
// (ecControlCount: none), and for a custom field the field's id.
struct TEditItemError {
  QString Message;
  TEditItemPage Page = epGeneral;
  TEditItemControl Focus = ecControlCount;
  std::string FieldID;
};

// The custom-field editors' required-value check (filled by the editors of
// the custom-field page): true when every required field has a value, else
// false with its message and the field's id.
using TCheckRequiredCF = std::function<bool(const std::vector<std::string> &FieldIDs,
                                            QString &Message, std::string &FieldID)>;

struct TEditItemData {
  // Tag per control: 0 used and checked, 1 used, 2 not used.
  std::array<uint8_t, ecControlCount> Tags{};
  bool IsFieldUsed(TEditItemControl Control) const { return Tags[Control] <= 1; }
  bool IsFieldChecked(TEditItemControl Control) const { return Tags[Control] == 0; }

  int TaskType = 2; // 1 task group, 2 task
  bool IsNew = true;
  int64_t RecordID = 0;
  int64_t CurrentUserID = -1;
  int64_t OwnerID = -1;
  bool ArchiveMode = false;

  std::string Name;
  std::optional<int32_t> Priority = 500;
  int64_t ParentID = 0;                     // the picked group; 0 none
  int64_t LoadedParentID = -1;              // id_parent as loaded
  double EstimatedTime = 0, ActualTime = 0; // days
  int64_t WorkflowID = 0;                   // 0 none selected
  int32_t StatusID = 0;
  int32_t Complete = 0;

  bool IsHaveDueDate = false;
  std::optional<double> DueDate; // whole day
  bool IsHaveTime = false;
  std::optional<double> StartDate, FinishDate; // whole days
  std::optional<double> StartTime, FinishTime; // fractions of a day
  bool IsAllDay = false;
  bool Recurring = false;

  bool IsReminder = false;
  bool ReminderAt = true; // "At"; false: "Before"
  std::optional<double> ReminderAtDate;
  double ReminderAtTime = 0;
  double ReminderBeforeValue = 5.0 / 1440; // days
  int32_t ReminderBeforeType = 1;          // 1 start, 2 finish, 3 due date
  std::string ReminderMsg;
  bool ReminderChanged = false;
  TEditResourceCheckListDataObject ReminderResources;

  // Cells: 0 check, 1 name, 2 resource id, 3 id of the existing row.
  protocol::TTableCheckData RAData, WData;
  bool IsHaveDefAssignments = false;
  bool IsPrivate = false;
  bool ResourcesTouched = false;

  TAttachmentList Attachments;
  std::vector<std::string> EditableFieldIDs;
  TCheckRequiredCF CheckRequiredCF;

  // The period as entered: 0 without a date or time; an all-day finish is
  // midnight after its last day.
  double GetStartDateTime() const;
  double GetFinishDateTime() const;
  double GetDuration() const { return GetFinishDateTime() - GetStartDateTime(); }
  // 0 without a reminder or for an unknown before type.
  double GetReminderTime() const;
};

// The first rule that fails, in the editor's order; nothing when the input
// may be saved.
std::optional<TEditItemError> ValidateEditItem(const TEditItemData &Data);

// The is_active value sent with every reminder resource: nothing (NULL: the
// server keeps each stored flag) for an edit below 100 % whose reminder is
// on and unchanged; for a changed one AskUpdate decides (Yes 1, No 0); 0 at
// 100 % or without a reminder; 1 for a new item with a reminder; else 0.
std::optional<int32_t> ReminderIsActive(const TEditItemData &Data,
                                        const std::function<bool()> &AskUpdate);

// Adds the fields of the main statement to Builder in their order.
void StoreEditItemFields(const TEditItemData &Data, TSQLBuilder &Builder);

// Fills RAData from the rows of "sp_taskdlg_resource_data" (id, name,
// id_assigne, is_resource) and the "DEF_ASSIGNMENTS" rows (nullptr: not
// returned); DefaultResource -1 for none.
void FillAssignments(TEditItemData &Data, protocol::TMemData &ResourceData,
                     protocol::TMemData *DefAssignments, int64_t DefaultResource,
                     bool AssigneToOwner);
// Fills WData from the same rows, one per row in their order: checked, with
// the task_watch row's id in cell 3, for a stored item whose row has an
// id_watch.
void FillWatchers(TEditItemData &Data, protocol::TMemData &ResourceData);
// Brings the reminder resources in line with RAData (owner and current user
// included); for a stored item then checks every resource whose row has an
// id_reminder.
void SyncReminderResources(TEditItemData &Data);
void LoadReminderResources(TEditItemData &Data, protocol::TMemData &ResourceData);
// Fills the attachment list from the stored rows (id, name, kind 2 a file,
// icon, note), each unchanged.
void LoadAttachments(TEditItemData &Data, protocol::TMemData &Rows);
// "Default by parent: 'Ann','Bob'"; empty without rows or without the result.
QString DefaultAssignmentsText(protocol::TMemData *DefAssignments);

// The custom-field id as a whole number; nothing when it is not one.
std::optional<int64_t> CustomFieldID(const std::string &FieldID);
// Adds the statement that stores one custom-field value of a task: an empty
// or null value clears the stored one, any other is bound as a typed
// parameter ("execute procedure CF_STRING_IU(:id_task,:id_cf,:val)"; texts
// at most 255 characters). False, with nothing added, for an id that is no
// whole number.
bool AddCustomFieldValueQuery(protocol::TFBCommand &Command, TCFFieldKind Kind, int64_t TaskID,
                              const std::string &FieldID, const TVariant &Value);

} // namespace zel::client

namespace zel::client {

// The hint of a recurring task's recurrence button: the recurrence's
// sentence, " from " and the start time, then " for " and the duration
// when the occurrence lasts a day or more and its finish time of day is not
// before its start time of day, else " to " and the finish time (times in
// the user's short format).
QString RecurrenceHint(const QString &RecurrenceText, double Start, double Finish);

// A start date moved past the finish date drags the finish date along; a
// finish date moved before the start date drags the start date back.
void DragPeriodDates(TEditItemData &Data, bool StartChanged);

// The reminder options as the period allows them: without Date&Time the
// task does not recur; "At" is offered unless
// the task recurs with Date&Time on; with neither option chosen "At" is
// chosen; a recurring task reminds relative to its period ("Before"); and
// then "Due Date" is no before type (the type becomes "Start Time").
// Returns the before types offered, in their order.
std::vector<int32_t> ApplyReminderOptionRules(TEditItemData &Data, bool &AtEnabled);

} // namespace zel::client

namespace zel::client {

class TOVStatusManager;

// Status coupling: a chosen completion-related status with a valid range
// brings the complete value into its range. True when it changed.
bool ApplyStatusToComplete(TEditItemData &Data, const TOVStatusManager &Statuses);
// Complete coupling: the status of the chosen status's workflow that fits
// the complete value becomes the chosen one, then the status coupling runs.
// True when the status changed.
bool ApplyCompleteToStatus(TEditItemData &Data, const TOVStatusManager &Statuses);

} // namespace zel::client
