// Tdm_bridge_client: the desktop client's only path to the service. It
// owns the bridge client `dbc`, the shared datasets and the XML document;
// offers the batch calls every caller uses; keeps the user's input away
// while a request waits and shows "Please wait..." when a wait is long;
// tells every view controller after every batch; connects, loads the
// initial data and updates the client; and offers the data services of
// the views and editors (DataServices.cpp).
//
// Main thread only: `dbc` delivers its events there. The module installs
// the input filter and the error sink of RunGuarded when made.
#pragma once

#include "client/connection/ConnectionUI.h"
#include "client/connection/InputFilter.h"
#include "client/connection/SharedDataSets.h"
#include "client/core/AppPropertiesMng.h"
#include "client/core/XmlDoc.h"
#include "platform/Event.h"
#include "protocol/BridgeClient.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TRecurrenceManager;

inline constexpr const char *RecalcTaskQueryName = "RecalcTask";
inline constexpr const char *RecalcTaskSQL = "execute procedure sp_recalc_task_by_tr";
inline constexpr const char *InvalidResultNameText = "Invalid result name. Table doesn't exist";
inline constexpr const char *PleaseWaitText = "Please wait...";
inline constexpr const char *ConnectionLostText =
    "Connection is lost. You need to restart the application.";
inline constexpr const char *ReminderCheckName = "pReminderCheck";
inline constexpr const char *NotificationsCheckName = "pNotificationsCheck";
inline constexpr int WaitPopupDelayMs = 1500;

// An identifier parameter: an integer when it fits 32 bits, else its
// decimal text (the database converts it to BIGINT).
void SetIDParam(protocol::TFBParam &Param, int64_t ID);

// Writes Bytes into a new file Path (never through a link, never over an
// existing file) with Mode; platform::Exception naming the file otherwise.
void WriteNewFile(const std::string &Path, const std::string &Bytes, unsigned Mode);

// What the module tells after every batch: the view controllers.
class TBatchListener {
public:
  virtual ~TBatchListener() = default;
  virtual void AfterReadResult() = 0;
  virtual void PacketExecuteError() = 0;
};

// The module's ties to the layers above, filled by the session.
struct TConnectionHooks {
  // The live view controllers in list order, and whether one is still
  // alive (a controller may be destroyed by an earlier one's call).
  std::function<std::vector<TBatchListener *>()> Controllers;
  std::function<bool(TBatchListener *)> IsLive;
  // The reminder controller's and the notification list's checks: each
  // adds its queries to the open batch.
  std::function<void()> ReminderCheck, NotificationCheck;
  // The main window's active page: 0 task list, 1 task tree, 2 calendar.
  std::function<int()> ActivePage;
  // Suspends (true) and resumes (false) the task tree's painting.
  std::function<void(bool Suspend)> SuspendTreePainting;
  // The small (16 x 16) icon of a file as image bytes; empty when none.
  std::function<std::string(const std::string &Path)> GetFileIcon;
  // The current user's id (-1 without a user).
  std::function<int64_t()> CurrentUserID;
  // The built-in status pictures, in order, as image bytes.
  std::function<std::vector<std::string>()> DefaultStatusImages;
};

// One layout row as the store hands it over.
struct TLayoutRow {
  int64_t ID = 0;
  std::string Name;
  std::string Data; // the layout's XML document bytes
  bool IsCurrent = false;
  int32_t Type = 0;
  bool Shared = false;
};
// The layout a save is about, and how its new id reaches it.
struct TLayoutToSave {
  int64_t ID = 0; // 0 or below: a new layout
  std::string Name;
  int32_t Type = 0;
  bool Shared = false;
  std::string Data;
};

// How the calendar's scheduler reads and writes its events: the events and
// resources datasets, the event field of each role, and the task fields
// the events carry along. Reminders are off.
struct TCalendarStorage {
  TSharedDataSet *Events = nullptr;
  TSharedDataSet *Resources = nullptr;
  std::string ResourceIDField = "ID";
  std::string ResourceNameField = "NAME";
  bool Reminders = false;
  // Role → field of Events.
  std::vector<std::pair<std::string, std::string>> FieldNames{
      {"ID", "ID"},
      {"ParentID", "ID_PATTERN"},
      {"EventType", "E_TYPE"},
      {"ActualStart", "ACTUAL_START"},
      {"ActualFinish", "ACTUAL_FINISH"},
      {"Start", "START"},
      {"Finish", "FINISH"},
      {"Options", "OPTIONS"},
      {"Caption", "CAPTION"},
      {"RecurrenceIndex", "RECURRENCE_INDEX"},
      {"RecurrenceInfo", "RECURRENCE_INFO"},
      {"ResourceID", "ID_RESSOURCE"},
      {"Location", "LOCATION"},
      {"Message", "E_MESSAGE"},
      {"ReminderDate", "REMINDER_DATE"},
      {"ReminderMinutesBeforeStart", "REMINDER_MINUTES"},
      {"State", "STATE"},
      {"LabelColor", "LABEL_COLOR"}};
  std::vector<std::string> CustomFields{
      "ID_TASK",       "PRIORITY",  "INFO_CODE",       "TASK_TYPE",
      "IS_RECURRENCE", "ID_STATUS", "is_overdue",      "CFVIEW_DATA",
      "BEGIN_DATE",    "END_DATE",  "IS_ALL_DAY_TASK", "before_overdue_color_kind"};
};

class Tdm_bridge_client : public QObject {
public:
  // Settings and UI must outlive the module. Creates the datasets and
  // `dbc` with its design settings, binds its events, installs the input
  // filter and the error sink.
  Tdm_bridge_client(protocol::TFBMainThread &MainThread, TOVAppPropertiesMng &Settings,
                    TConnectionUI &UI);
  // Sets the destroying flag first, then disconnects.
  ~Tdm_bridge_client() override;

  protocol::TFBBridgeClient dbc;
  TSharedDataSets DataSets;
  TXmlDoc xml;
  TCalendarStorage CalendarViewStorage{&DataSets.qCalendar, &DataSets.qCalendarResource};
  TConnectionHooks Hooks;

  // The status text and the transfer progress for the main window.
  platform::TEvent<const std::string &> OnStatusText;
  platform::TEvent<const protocol::TFBWorkItem &> OnWorkBegin, OnWork, OnWorkEnd;

  // --- batch calls ---
  void BeginPacket();
  // The current command of the open batch (EFBException code 6 without).
  protocol::TFBCommand &GetCurrentCommand();
  // Adds the recalculation query (forced) when the switch is on, then
  // sends the open batch and reads its results.
  void ExecutePacket();
  void EndPacket();
  // The dataset of the query of that name in the current batch's results;
  // platform::Exception "Invalid result name. Table doesn't exist" when none.
  protocol::TMemData &ResultByName(const std::string &Name);
  // Nothing without a batch, a command or a query in it; otherwise adds
  // "RecalcTask" last when Force or when the command has none.
  void AddRecalcTask(bool Force);
  void SetRecalcTaskEnabled(bool On) { FRecalcEnabled = On; }
  bool RecalcTaskEnabled() const { return FRecalcEnabled; }
  void PrepareIDs(int Count) { dbc.PrepareIDs(Count); }
  void ReserveIDs(int Count) { dbc.ReserveIDs(Count); }
  int32_t GetReservedID() { return dbc.GetReservedID(); }
  int64_t GetRootTaskID() const { return FRootTaskID; }
  int64_t GetAdminRoleID() const { return FAdminRoleID; }
  // Empty when inactive or without a current database.
  std::string GetDatabaseName() const;

  // --- connect, initial load, update ---
  bool ApplyConnectionSettings();
  // True when Params[Index] begins with Prefix (without regard to case);
  // Value is then the rest.
  static bool FindParamValue(const std::vector<std::string> &Params, size_t Index,
                             const std::string &Prefix, std::string &Value);
  // Params: the command line without the program. True when connected and
  // the initial load is done.
  bool Connect(const std::vector<std::string> &Params);
  bool LoadInitialData();
  void LoadResources(bool OwnBatch);
  void StoreDefaultStatusImages(const std::vector<int64_t> &StatusIDs);
  // A path for Name (its base name, "attachment" when empty) in a private
  // folder of the module's own (mode 0700, made on first use).
  std::string TempFilePath(const std::string &Name);
  bool InitialLoadDone() const { return FInitialLoadDone; }
  bool StatusesWithoutPictures() const { return FNoStatusPictures; }
  bool UpdateDownload() const { return FUpdateDownload; }
  bool WaitPopupShown() const { return FWaitShown; }

  // --- data services (DataServices.cpp) ---
  bool IsLoginUser(int64_t ID) const;
  bool GetUserInfo(int64_t ID, std::string &Name, int64_t &RoleID, bool &IsAdmin) const;
  void FillPopupTree(TSharedDataSet &Target);
  void AddCheckParentForTask(int64_t TaskID, int64_t GroupID);
  void AddCheckMove(int64_t NewGroupID, int64_t TaskID, int64_t ResourceID);
  // Only the five checks of (task, resource): SP_CHECK_CREATE_E,
  // SP_CHECK_EDITABLE_E, SP_CHECK_EDITGRANT_E, SP_CHECK_TASK_VISIBILITY_E and
  // SP_CHECK_DELETE_E (std::invalid_argument for any other name).
  void AddCheckProc(const std::string &Procedure, int64_t TaskID, int64_t ResourceID);
  void AddCheckCreate(int64_t TaskID, int64_t ResourceID);
  void AddCheckEditable(int64_t TaskID, int64_t ResourceID);
  void AddCheckEditGrant(int64_t TaskID, int64_t ResourceID);
  void AddCheckTaskVisibility(int64_t TaskID, int64_t ResourceID);
  // Kind 1 link, 2 file. A missing file or one above [Attachment]
  // MaxFileSize raises platform::Exception naming it; nothing is added then.
  void AddSaveAttachment(int64_t AttachmentID, int64_t TaskID, int Kind, const std::string &Path,
                         const std::string &Note, bool WriteLog);
  void OpenAttachment(int64_t AttachmentID);
  void SaveAttachmentAs(int64_t AttachmentID, const std::string &Folder);
  // RichText: the comment as rich text; PlainText decides whether it is
  // empty (no line, or one empty line).
  void AddSaveComment(const std::string &RichText, const std::string &PlainText, int64_t TaskID,
                      bool CreateLog);
  void AddDuplicateRecurrenceTask(int64_t TaskID, int64_t UserID, double Offset, double Duration,
                                  TRecurrenceManager *Manager);
  void SetDuplicateRecurrenceParams(int64_t UserID, int64_t TaskID, TRecurrenceManager &Manager,
                                    protocol::TFBSQLQuery &Query, double Offset, double Duration);
  void AddSaveCalendarEvent(int64_t EventID, int64_t TaskID, const std::string &Caption,
                            double Start, double Finish, bool AllDay,
                            const std::vector<int64_t> &ResourceIDs, TRecurrenceManager *Manager,
                            const std::string &Guide, const std::string &EntryID);
  // Rows reach OnRow in order when the rows arrive (with this batch when
  // one was open, else in an own batch).
  void LoadLayouts(std::function<void(const TLayoutRow &Row)> OnRow);
  // OnSaved gets the first returned row (the layout's new id and how to
  // find it).
  void SaveLayout(const TLayoutToSave &Layout, bool IsCurrent,
                  std::function<void(const TLayoutRow &Row)> OnSaved);
  void RemoveLayout(int64_t LayoutID);

  // Whether a link may be opened: http, https, mailto, ftp and "zelov:".
  static bool IsOpenableLink(const std::string &Link);

  // --- handlers of `dbc` (public for tests that drive them) ---
  void dbcPeriodicQuery(const std::string &Name);
  void dbcOldVersion();
  void dbcDisconnect();
  void dbcStatus(protocol::TFBStatusCode Code, const std::string &Text);

private:
  void FanOut(void (TBatchListener::*Call)());
  void WaitTimerTimeout();
  void WorkItem(int Phase, const protocol::TFBWorkItem &Item);
  int64_t CurrentUserID() const;
  bool RunUpdate(const std::string &Block, std::string &Reason);

  protocol::TFBMainThread &FMainThread;
  TOVAppPropertiesMng &FSettings;
  TConnectionUI &FUI;
  TInputFilter FInputFilter;
  QTimer FWaitTimer;
  int64_t FRootTaskID = 0;
  int64_t FAdminRoleID = 0;
  bool FInitialLoadDone = false;
  bool FDestroying = false;
  bool FWaitShown = false;
  bool FUpdateDownload = false;
  bool FNoStatusPictures = false;
  bool FRecalcEnabled = true;
  std::string FTempFolder;
  std::function<void(const std::string &)> FOldErrorSink;
  // The module's handlers of dbc's events.
  std::vector<platform::TSubscription> FSubscriptions;
};

} // namespace zel::client
