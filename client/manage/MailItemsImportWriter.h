// TOvnOutlookImport: the writing half of the mail-items import. It reads
// the sources through TBrnOutlookImporter and stores contacts as resources
// and tasks, journal entries and appointments as tasks, with their
// assignments and attachments, one batch per kind; the stored procedures
// remember each item's entry id so that a later import can skip it. Then
// the views are told to refresh.
//
// Main thread only; each batch waits with the event loop running.
#pragma once

#include "client/connection/BridgeClientModule.h"
#include "client/core/EventManager.h"
#include "client/core/StatusManager.h"
#include "client/manage/MailItemsImporter.h"

#include <map>
#include <memory>
#include <string>

namespace zel::client {

inline constexpr const char *MailResourceSQL =
    "select * from sp_outlook_resource(:force_import, :name, :email, :address, :department, "
    ":jobtitle, :phone, :entryid, :is_std)";
inline constexpr const char *MailTaskSQL =
    "select * from sp_outlook_task(:force_import, :id_owner, :entryid, :id_parent_root, "
    ":sub_parent_name, :name, :begin_date, :end_date, :is_all_day_task, :due_date, :note, "
    ":note_plain, :recurrence, :id_status, :complete, :reminder_at, :priority, "
    ":ce_actual_finish, :ce_actual_start, :ce_options, :ce_recurrence_info, :ce_id_ressources)";
inline constexpr const char *MailAssignmentSQL =
    "execute procedure sp_outlook_assignment(:resource_entryid, :task_entryid)";
inline constexpr const char *MailAttachmentSQL =
    "execute procedure sp_outlook_attachment(:task_entryid, :filename, :data, :icon, :userid)";

// The user's choices (the options dialog fills them).
struct TOutlookImportOptions {
  bool ImportTasks = true;
  bool ImportJournals = true;
  bool ImportAppointments = true;
  bool ImportContacts = true;
  // Each kind into a sub-group named after it ("Tasks", "Journals",
  // "Appointments").
  bool DifferentGroups = true;
  // Also completed items.
  bool ImportCompleted = false;
  int32_t TaskGroupId = -1;
  bool SkipAttachments = false;
  bool SkipImportedTasks = true;
  bool SkipImportedContacts = true;
  // The folder or files to read; several separated by ";".
  std::string Source;
};

// What the import needs of the session; everything must outlive the import.
struct TMailItemsImportSession {
  Tdm_bridge_client *Module = nullptr;
  TConnectionUI *UI = nullptr;
  TOVEventManager *EventManager = nullptr;
  // The client's status model; none or empty: tasks get no status.
  const TOVStatusManager *Statuses = nullptr;
  int32_t CurrentUserID = -1;
  // Where the log goes, with a trailing "/": the user's data folder.
  std::string LogFolder;
  // Attachments above this size are logged and skipped (bytes): the
  // [Attachment] MaxFileSize setting.
  int64_t MaxAttachmentSize = 0;
  // The small icon of a file as image bytes; none gives no icon.
  std::function<std::string(const std::string &Path)> FileIcon;
};

// The session of a running client: the module's UI hooks and file icons,
// the user's data folder and the attachment size limit of Props.
TMailItemsImportSession MailItemsImportSession(Tdm_bridge_client &Module, TConnectionUI &UI,
                                               TOVEventManager &EventManager,
                                               const TOVStatusManager *Statuses,
                                               int32_t CurrentUserID,
                                               const TOVAppPropertiesMng &Props);

using TEntryIDMap = std::map<std::string, int64_t>;

class TOvnOutlookImport {
public:
  // Options are not owned and must outlive the import.
  TOvnOutlookImport(const TOutlookImportOptions &Options, TMailItemsImportSession Session);
  ~TOvnOutlookImport();

  // Reads the sources, then writes what the options choose. Throws what
  // reading or a batch throws; batches sent before stay committed; the
  // pop-up is closed and the reader reset in every case.
  void Execute();

  TBrnOutlookImporter &Reader() { return *FReader; }

private:
  void ImportContacts();
  void ImportTasks(TBrnOutlookTasks &List, const std::string &KindName);
  void AddTaskParams(protocol::TFBSQLQuery &Query, TBrnOutlookTask &Item,
                     const std::string &SubGroup);
  std::vector<TBrnOutlookTask *> GetImportedTasks() const;
  void ImportAssignments();
  void ImportAttachments();
  void ReadResultMap(const std::string &Name, TEntryIDMap &Map, bool OnlyImported);

  const TOutlookImportOptions &FOptions;
  TMailItemsImportSession FSession;
  std::unique_ptr<TBrnOutlookImporter> FReader;
  TEntryIDMap FContactIds, FTaskIds;
  TXmlDoc FRecurrenceDoc;
};

// Text cut to Limit characters (UTF-8 sequences are never split). With
// KeepExtension a file name keeps its extension (from the last ".") when
// that is not longer than the smaller of 255 and half the limit.
std::string TruncateText(const std::string &Text, size_t Limit, bool KeepExtension = false);
// The RTF form of a plain text: each line a paragraph; "\", "{" and "}"
// escaped; characters beyond ASCII as "\uN?".
std::string TextToRtf(const std::string &Text);
// True, and the mapped identifier, when EntryID is a key of Map; else false
// and -1.
bool FindEntryID(const TEntryIDMap &Map, const std::string &EntryID, int64_t &ID);

} // namespace zel::client
