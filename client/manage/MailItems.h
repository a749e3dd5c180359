// The items the mail-items import reads from vCard and iCalendar files:
// contacts, and task-like items (tasks, appointments, journal entries) with
// dates, recurrence, reminder, importance, attachments and recipients. The
// reader (MailItemsImporter.h) makes and owns them; the writer
// (MailItemsImportWriter.h) stores them. Plain data; main thread only.
#pragma once

#include "client/core/RecurrenceManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TBrnOutlookContact {
public:
  // UID, else a SHA-256 of the card.
  std::string EntryID;
  std::string FullName;
  // The preferred address (the first one without a preference).
  std::string Email;
  // Every address of the card, for matching recipients.
  std::vector<std::string> Emails;
  // The home address, the unit of the organisation, the title and the home
  // telephone.
  std::string Address, Department, JobTitle, Phone;
};

// A file attached by value. Its copy is made on first use, under its base
// name behind a counter, in the reader's private folder (mode 0700), and
// deleted with the attachment.
class TBrnOutlookAttachment {
public:
  // Folder: the private folder, with a trailing "/".
  TBrnOutlookAttachment(std::string DisplayName, std::string FileName, std::string Data,
                        std::string Folder);
  ~TBrnOutlookAttachment();
  TBrnOutlookAttachment(const TBrnOutlookAttachment &) = delete;
  TBrnOutlookAttachment &operator=(const TBrnOutlookAttachment &) = delete;

  const std::string &DisplayName() const { return FDisplayName; }
  // A base name: never a path.
  const std::string &FileName() const { return FFileName; }
  // The bytes of the copy; platform::Exception when it cannot be written.
  const std::string &GetStream();
  // The icon of the copy as IconOf makes it (empty when none).
  std::string GetIcon(const std::function<std::string(const std::string &Path)> &IconOf);
  // The copy's path; empty before first use.
  const std::string &CopyPath() const { return FCopyPath; }

private:
  void MakeCopy();
  std::string FDisplayName, FFileName, FData, FFolder, FCopyPath;
  bool FIconMade = false;
  std::string FIcon;
};

// The base of the three task-like kinds, which differ only in how they are
// read. Dates are days since 1899-12-30 in local time; a date counts only
// when its flag is set.
class TBrnOutlookTask {
public:
  TBrnOutlookTask();
  virtual ~TBrnOutlookTask();
  TBrnOutlookTask(const TBrnOutlookTask &) = delete;
  TBrnOutlookTask &operator=(const TBrnOutlookTask &) = delete;

  std::vector<std::unique_ptr<TBrnOutlookAttachment>> Attachments;
  // Contacts of the reader (not owned), matched by e-mail address.
  std::vector<TBrnOutlookContact *> Recipients;
  // The attendees' addresses, lower case, as read.
  std::vector<std::string> RecipientEmails;
  std::string EntryID, Subject, Body;
  double StartDate;
  bool StartSet = false;
  double EndDate;
  bool EndSet = false;
  bool AllDay = true;
  double DueDate;
  bool DueSet = false;
  double Duration = 0; // minutes
  bool IsRecurring = false;
  std::unique_ptr<TRecurrenceManager> Recurrence;
  bool Complete = false;
  int32_t PercentComplete = 0;
  double ReminderTime = 0;
  bool ReminderSet = false;
  uint8_t Importance = 1; // 0 low, 1 normal, 2 high

  // A recurring item without a start takes the series' start; an end
  // missing next to a start comes from the series' end, the duration or
  // the due date; an item still without start or end does not recur.
  void NormalizeDates();
};

class TBrnOutlookTaskItem final : public TBrnOutlookTask {};
class TBrnOutlookAppointmentItem final : public TBrnOutlookTask {};
class TBrnOutlookJournalItem final : public TBrnOutlookTask {};

using TBrnOutlookContacts = std::vector<std::unique_ptr<TBrnOutlookContact>>;
using TBrnOutlookTasks = std::vector<std::unique_ptr<TBrnOutlookTask>>;

} // namespace zel::client
