// Reads the task-like items of iCalendar files for the mail-items import,
// on libical: VTODO a task item, VEVENT an appointment, VJOURNAL a journal
// item. Times are turned into local time through their zone; RRULE becomes
// a recurrence of the recurrence model where it has one, else the item is
// not recurring and that is logged. Main thread only (the recurrence model).
#pragma once

#include "client/manage/MailItems.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct icalcomponent_impl;

namespace zel::client {

enum TMailItemKind { mikTask, mikAppointment, mikJournal };

struct TMailItemsReadContext {
  // The private folder of attachment copies, with a trailing "/".
  std::string AttachmentFolder;
  // Larger attachments are logged and skipped.
  int64_t MaxAttachmentSize = 0;
  // Receives one log line.
  std::function<void(const std::string &Line)> Log;
};

// One parsed iCalendar text; owns its components.
class TICalDocument {
public:
  // Throws platform::Exception "Not an iCalendar file" when Text holds no
  // VCALENDAR.
  explicit TICalDocument(const std::string &Text);
  ~TICalDocument();
  TICalDocument(const TICalDocument &) = delete;
  TICalDocument &operator=(const TICalDocument &) = delete;

  // The items of a kind in file order (owned by the document).
  std::vector<icalcomponent_impl *> Items(TMailItemKind Kind) const;

private:
  std::vector<icalcomponent_impl *> FRoots;
};

// Whether the item only overrides one occurrence of a series (RECURRENCE-ID).
bool IsRecurrenceOverride(icalcomponent_impl *Item);
// The item's SUMMARY; empty when none.
std::string ICalSummary(icalcomponent_impl *Item);
// The item as an object of its kind. Throws platform::Exception (or
// EConvertError) when a value cannot be read.
std::unique_ptr<TBrnOutlookTask> ReadICalItem(icalcomponent_impl *Item, TMailItemKind Kind,
                                              const TMailItemsReadContext &Context);

// Fills Manager from an RRULE value for a series starting at DtStart (an
// iCalendar date or date-time text). False, with Reason set, for a rule the
// recurrence model cannot hold.
bool RecurrenceFromRRule(const std::string &RRule, const std::string &DtStart,
                         TRecurrenceManager &Manager, std::string &Reason);

} // namespace zel::client
