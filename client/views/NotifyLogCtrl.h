// TNotifyLogCtrl: the task change log. Turns the changes of one save of a
// task or task group into readable entries, writes them as one task_log row
// with a task_log_s row per entry, and asks the server to raise the
// notification events for them. Before an existing item changes it asks the
// server for the snapshot those events are computed against. Every
// statement joins the batch that is open when it is called, so the log
// commits or rolls back with the change it describes.
//
// One instance serves the whole client; main thread only. A save's
// collection, preparation and write happen inside that save (a batch is
// built and sent in one call), so no other save comes in between.
#pragma once

#include "client/core/SQLBuilder.h"
#include "client/core/Variant.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zel::client {

class TCFManager;
class TOVStatusManager;
class Tdm_bridge_client;

// Resources by id (the name lists of "assigned" and "unassigned" follow the
// ids' order).
using TLogResourceList = std::map<int64_t, std::string>;

// One side of an editor save as the change log compares it: the record read
// when the editor opened, or the editor's controls.
struct TLogItemValues {
  std::string Name;
  int32_t Priority = 0;
  int64_t ParentID = 0;
  std::string ParentText;
  int32_t StatusID = 0;
  double Complete = 0;
  std::optional<double> EstimatedTime, ActualTime; // days; nullopt: null
  bool HasDateTime = false;
  bool AllDay = false;
  double Start = 0, Finish = 0; // an all-day finish is midnight after its last day
  bool HasDueDate = false;
  double DueDate = 0;
  std::string NotePlain;
  std::map<std::string, TVariant> CustomValues; // by custom-field id
};

// What an editor save hands to CollectChanges.
struct TLogItemSave {
  bool IsNew = false;
  // Which parts the editor shows (an item kind may lack some).
  bool UsePriority = true, UseParent = true, UseStatus = true, UseComplete = true;
  bool UseEstimatedTime = true, UseActualTime = true, UseDateTime = true, UseNote = true;
  TLogItemValues Old, New;
  bool AttachmentsChanged = false; // any attachment added, changed or removed
  const TCFManager *CFManager = nullptr;
  std::vector<std::string> EditableFieldIDs; // custom fields, in the editor's order
  TLogResourceList Assigned, Unassigned;
  std::string NewComment; // the new-comment editor's plain text
};

class TNotifyLogCtrl {
public:
  // Module must outlive the controller. Starts with no entries and no
  // pending event key.
  explicit TNotifyLogCtrl(Tdm_bridge_client &Module);
  TNotifyLogCtrl(const TNotifyLogCtrl &) = delete;
  TNotifyLogCtrl &operator=(const TNotifyLogCtrl &) = delete;

  // Names the statuses of "id_status" entries; not owned (nullptr: ids as text).
  void SetStatusManager(const TOVStatusManager *Manager) { FStatusManager = Manager; }
  // The module's current user; -1 without one.
  int64_t CurrentUserID() const;

  // The entries by key, in ascending text order of the keys.
  const std::map<std::string, std::string> &Changes() const { return FChanges; }
  // The snapshot key of the save under way; 0 when none is pending.
  int32_t EventKey() const { return FEventKey; }

  void ClearChanges() { FChanges.clear(); }
  // Stores (or replaces) the entry when both texts are non-empty.
  void AddChange(const std::string &Key, const std::string &Description);
  // Nothing when the values are equal (Out empty, false). Otherwise a
  // missing text is its value as text and "Caption: old -> new" is stored,
  // returned in Out, and true returned.
  bool AddValueChange(const std::string &Key, const std::string &Caption, std::string &Out,
                      const std::optional<std::string> &NewText,
                      const std::optional<std::string> &OldText, const TVariant &NewValue,
                      const TVariant &OldValue);
  // Dates as "-" without a date, else the short date and, unless date only,
  // the short time; compared as texts (two missing dates are equal).
  bool AddDateChange(const std::string &Key, const std::string &Caption, std::string &Out,
                     bool NewDateOnly, bool OldDateOnly, bool NewHasDate, bool OldHasDate,
                     double NewValue, double OldValue);
  bool AddStartTimeChange(bool OldHasDate, bool NewHasDate, std::string &Out, bool NewDateOnly,
                          bool OldDateOnly, double NewValue, double OldValue);
  bool AddFinishTimeChange(bool OldHasDate, bool NewHasDate, std::string &Out, bool NewDateOnly,
                           bool OldDateOnly, double NewValue, double OldValue);
  void AddDueDateChange(bool OldHasDate, bool NewHasDate, double NewValue, double OldValue);

  void AddNameChange(const std::string &Old, const std::string &New);
  // Each side the priority's name, or its number for a value of no name.
  void AddPriorityChange(int32_t Old, int32_t New);
  // Compared by id; the texts are the groups' names.
  void AddParentChange(int64_t OldID, int64_t NewID, const std::string &NewText,
                       const std::string &OldText);
  // Each side "(workflow)status" when the status manager knows the id.
  void AddStatusChange(int32_t OldID, int32_t NewID);
  // Each side with two decimals and " %".
  void AddCompleteChange(double Old, double New);
  // Durations in days (nullopt: null) compared in whole minutes, shown in
  // the client's duration style.
  void AddDurationChange(const std::optional<double> &Old, const std::optional<double> &New,
                         const std::string &Caption, const std::string &Key);
  void AddEstimatedTimeChange(const std::optional<double> &Old, const std::optional<double> &New);
  void AddActualTimeChange(const std::optional<double> &Old, const std::optional<double> &New);
  // "Note has been changed" when the texts differ byte for byte.
  void AddNoteChange(const std::string &Old, const std::string &New);
  void AddAssignedChange(const TLogResourceList &Resources);
  void AddUnassignedChange(const TLogResourceList &Resources);
  void AddGlobalChange(const std::string &Text);
  void AddAttachmentChange();
  void AddCommentChange();
  // For every editable id, in list order, whose field is known, active and
  // not calculated: key "CF" + id, the field's title, its value texts.
  void AddCustomFieldChanges(const TCFManager &Manager,
                             const std::map<std::string, TVariant> &NewValues,
                             const std::vector<std::string> &EditableIDs,
                             const std::map<std::string, TVariant> &OldValues);

  // The entries of one editor save, after clearing the previous ones.
  void CollectChanges(const TLogItemSave &Save);

  // Adds "execute procedure SP_PREPARE_TASK_FOR_EVENTS(key, task, user)" to
  // the open batch unless a key is already pending; EventKey 0 takes the
  // next reserved identifier. Throws what the module throws (no batch:
  // EFBException code 6; no reserved id: "ReserveIDs list is empty!"),
  // leaving no key pending.
  void PrepareTaskForEvents(int64_t TaskID, int32_t EventKey = 0);
  // Adds the task_log row, its task_log_s rows (the fixed keys in their
  // order, then the custom fields in key order) and the events call to the
  // open batch; Out gets the entries, separated by CR. Without entries
  // nothing is added. Either way no key is pending afterwards. Throws what
  // the module throws (no batch: EFBException code 6).
  void WriteTaskLog(int64_t TaskID, int64_t TaskLogID, std::string &Out);
  // Drops a pending key without writing (a save whose batch was never sent).
  void ClearEventKey() { FEventKey = 0; }

  // The date text of an entry side.
  static std::string DateToLogText(bool HasDate, bool DateOnly, double Value);

private:
  Tdm_bridge_client &FModule;
  const TOVStatusManager *FStatusManager = nullptr;
  TSQLBuilder FBuilder;
  std::map<std::string, std::string> FChanges;
  int32_t FEventKey = 0;
};

} // namespace zel::client
