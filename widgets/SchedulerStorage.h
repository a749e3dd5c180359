// TSchedulerStorage: the scheduler's events and resources read from
// in-memory datasets through a field mapping, kept current by the datasets'
// change observers, and the one place where a move or resize reaches the
// dataset.
#pragma once

#include "platform/DateTime.h"
#include "protocol/MemData.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zel::widgets {

// Options bit of an all-day event.
inline constexpr int soAllDay = 1;

// The built-in resource of events without one.
inline constexpr int64_t UnassignedResourceID = 1;

// One event as the views show it: a stored event, or one occurrence of a
// recurring one (Row of its pattern, Occurrence set). Times are half-open
// date-times: an all-day event of one day runs from 0:00 to 0:00 the next day.
struct TSchedulerEvent {
  int64_t ID = 0;
  int64_t ParentID = 0;
  int EventType = 0; // 0 a plain event; anything else recurs
  double Start = 0;
  double Finish = 0;
  double ActualStart = 0;
  double ActualFinish = 0;
  int Options = 0;
  QString Caption;
  int RecurrenceIndex = -1;
  QString RecurrenceInfo;
  std::vector<int64_t> ResourceIDs; // never empty: Unassigned when none
  QString Location;
  QString Message;
  double ReminderDate = 0;
  int ReminderMinutes = 0;
  int State = 0;
  int LabelColor = 0;
  // Custom fields by their names as registered.
  std::map<std::string, protocol::TFieldValue> Custom;
  // The dataset row it was read from; the pattern's row for an occurrence.
  int Row = -1;
  bool Occurrence = false;

  bool AllDay() const { return (Options & soAllDay) != 0; }
  bool HasResource(int64_t Resource) const;
  protocol::TFieldValue CustomValue(const std::string &Name) const;
};

// Who an event is, across refreshes: its id, and for an occurrence its
// index in the series.
struct TSchedulerEventKey {
  int64_t ID = 0;
  int Occurrence = -1;
  auto operator<=>(const TSchedulerEventKey &) const = default;
};
TSchedulerEventKey KeyOf(const TSchedulerEvent &Event);

struct TSchedulerResource {
  int64_t ID = 0;
  QString Name;
};

// Dataset columns of the event fields; an empty name leaves a field unread
// and unwritten.
struct TSchedulerFieldNames {
  std::string ID = "ID", ParentID = "ParentID", EventType = "EventType", Start = "Start",
              Finish = "Finish", ActualStart = "ActualStart", ActualFinish = "ActualFinish",
              Options = "Options", Caption = "Caption", RecurrenceIndex = "RecurrenceIndex",
              RecurrenceInfo = "RecurrenceInfo", ResourceID = "ResourceID", Location = "Location",
              Message = "Message", ReminderDate = "ReminderDate",
              ReminderMinutesBeforeStart = "ReminderMinutesBeforeStart", State = "State",
              LabelColor = "LabelColor";
};

// The resource-id text of a list: "5" for one id, "2,5,7" for several, "1"
// (Unassigned) for none.
std::string ResourceIDsToText(const std::vector<int64_t> &IDs);
// The ids of such a text (spaces around ids allowed); none when the text is
// no id list. An empty text gives an empty list.
std::optional<std::vector<int64_t>> ParseResourceIDs(const std::string &Text);

// Main thread only. The datasets must outlive the storage or be unset first.
class TSchedulerStorage {
public:
  // One occurrence of a series: its times.
  struct TOccurrence {
    double Start = 0;
    double Finish = 0;
  };
  // Appends the occurrences of the recurring Pattern that overlap
  // [From, To). Asked only for the range a view shows.
  using TOccurrenceHook = std::function<void(const TSchedulerEvent &Pattern, double From, double To,
                                             std::vector<TOccurrence> &Out)>;
  // The resources of the event at Row whose resource-id value is no id list;
  // none falls back to Unassigned.
  using TResourceFallbackHook = std::function<std::optional<std::vector<int64_t>>(int Row)>;
  // Called before a changed event is written; setting Handled keeps the
  // dataset as it is (the owner stores the change its own way).
  using TModifiedHook = std::function<void(const TSchedulerEvent &Event, bool &Handled)>;
  using TBracketHook = std::function<void()>;
  using TChangeListener = std::function<void()>;

  TSchedulerStorage();
  ~TSchedulerStorage();
  TSchedulerStorage(const TSchedulerStorage &) = delete;
  TSchedulerStorage &operator=(const TSchedulerStorage &) = delete;

  // --- sources ---
  TSchedulerFieldNames FieldNames;
  void SetEventData(protocol::TMemData *Data);
  protocol::TMemData *EventData() const { return FEvents; }
  void SetResourceData(protocol::TMemData *Data, std::string IDField = "ID",
                       std::string NameField = "NAME");
  // Columns carried along in each event's Custom.
  void AddCustomField(const std::string &Name);
  const std::vector<std::string> &CustomFields() const { return FCustomFields; }
  // Reads both datasets again (also after FieldNames changed).
  void Refresh();

  // --- hooks ---
  void SetOccurrenceHook(TOccurrenceHook Hook) { FOnOccurrences = std::move(Hook); }
  void SetResourceFallbackHook(TResourceFallbackHook Hook) {
    FOnResourceFallback = std::move(Hook);
  }
  TModifiedHook OnEventModified;
  TBracketHook OnModifyBegin;
  TBracketHook OnModifyEnd;
  // Hears every change of events, resources or selection. Returns an id for
  // RemoveChangeListener.
  int AddChangeListener(TChangeListener Listener);
  void RemoveChangeListener(int Id);

  // --- content ---
  // The stored events in dataset order (recurring ones as their patterns).
  const std::vector<TSchedulerEvent> &Events() const { return FEventList; }
  const std::vector<TSchedulerResource> &Resources() const { return FResources; }
  // The events to show in [From, To): plain events that overlap it and the
  // occurrences of the series in it, sorted by start. Changes made in memory
  // to occurrences are applied.
  std::vector<TSchedulerEvent> EventsInRange(double From, double To) const;
  // The stored event of an id; nullptr when there is none.
  const TSchedulerEvent *FindEvent(int64_t ID) const;
  QString ResourceName(int64_t ID) const;

  // --- selection, kept by key across refreshes ---
  void Select(const TSchedulerEventKey &Key, bool Add);
  void Unselect(const TSchedulerEventKey &Key);
  void ClearSelection();
  bool IsSelected(const TSchedulerEventKey &Key) const { return FSelected.contains(Key); }
  const std::set<TSchedulerEventKey> &Selection() const { return FSelected; }

  // --- changes ---
  // Brackets several modifications; OnModifyBegin and OnModifyEnd run at the
  // outermost pair only.
  void BeginModify();
  void EndModify();
  // Takes Changed (times, options, resources) into memory, asks
  // OnEventModified, and unless handled writes Start, Finish, Options and
  // ResourceID into the event's row. False when the event is not stored.
  bool ModifyEvent(const TSchedulerEvent &Changed);

private:
  void ReadEvents();
  void ReadResources();
  void Changed();
  TSchedulerEvent ReadRow(int Row) const;
  void WriteRow(const TSchedulerEvent &Event);

  protocol::TMemData *FEvents = nullptr;
  protocol::TMemData *FResourceData = nullptr;
  std::string FResourceIDField, FResourceNameField;
  int FEventObserver = 0, FResourceObserver = 0;
  std::vector<std::string> FCustomFields;
  std::vector<TSchedulerEvent> FEventList;
  std::vector<TSchedulerResource> FResources;
  // Occurrences moved in memory, until the next read of the dataset.
  std::map<TSchedulerEventKey, TSchedulerEvent> FChangedOccurrences;
  std::set<TSchedulerEventKey> FSelected;
  TOccurrenceHook FOnOccurrences;
  TResourceFallbackHook FOnResourceFallback;
  int FModifyDepth = 0;
  bool FWriting = false;
  int FNextListener = 1;
  std::vector<std::pair<int, TChangeListener>> FListeners;
};

} // namespace zel::widgets
