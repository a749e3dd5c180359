// TBrnOutlookImporter: the reading half of the mail-items import. It reads
// contacts from vCard files (".vcf") and tasks, appointments and journal
// entries from iCalendar files (".ics") found in its sources, and logs
// every step to "OVOutlookImport.log" in the user's data folder.
//
// In the log each source stands for a top-level folder ("Proccess MAPI
// folder #i") and each file and item kind in it for a sub-folder
// ("Proccess sub folder #i.j; ...").
//
// Main thread only. Nothing here reaches the network.
#pragma once

#include "client/manage/ICalReader.h"
#include "client/manage/MailItems.h"

#include <string>
#include <vector>

namespace zel::client {

inline constexpr const char *MailItemsLogFileName = "OVOutlookImport.log";

class TBrnOutlookImporter {
public:
  // LogFolder: where the log goes (made when missing), with a trailing "/".
  // MaxAttachmentSize: larger attachments are logged and skipped (bytes).
  TBrnOutlookImporter(std::string LogFolder, int64_t MaxAttachmentSize);
  // Reset, then the private attachment folder is removed.
  ~TBrnOutlookImporter();
  TBrnOutlookImporter(const TBrnOutlookImporter &) = delete;
  TBrnOutlookImporter &operator=(const TBrnOutlookImporter &) = delete;

  // Each a folder (its ".vcf" and ".ics" files, by name) or one such file.
  std::vector<std::string> Sources;

  // One read pass over the sources. A source that fails is logged and
  // skipped; an item that fails is logged and skipped. Throws what else
  // fails (a log that cannot be written included), after logging it.
  void ReadOutlook();
  // Clears the four lists (attachment copies are deleted).
  void Reset();

  TBrnOutlookContacts &Contacts() { return FContacts; }
  TBrnOutlookTasks &TaskItems() { return FTaskItems; }
  TBrnOutlookTasks &Appointments() { return FAppointments; }
  TBrnOutlookTasks &JournalItems() { return FJournalItems; }

  // The first contact with that e-mail address (any letter case); nullptr
  // when none.
  TBrnOutlookContact *ContactByEmail(const std::string &Address) const;

  // Appends Text and CR LF to the log; platform::Exception when it cannot.
  void WriteLog(const std::string &Text);
  std::string LogFileName() const { return FLogFolder + MailItemsLogFileName; }

private:
  struct TSubFolder;
  void ReadSource(unsigned Index, const std::string &Source);
  void AddContacts(const TSubFolder &Folder);
  void AddTasks(const TSubFolder &Folder, TMailItemKind Kind);
  const std::string &AttachmentFolder();

  std::string FLogFolder;
  int64_t FMaxAttachmentSize;
  std::string FAttachmentFolder;
  TBrnOutlookContacts FContacts;
  TBrnOutlookTasks FTaskItems, FAppointments, FJournalItems;
};

} // namespace zel::client
