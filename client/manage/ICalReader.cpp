#include "client/manage/ICalReader.h"

#include "client/core/Convert.h"
#include "client/core/Utils.h"
#include "client/manage/VCardReader.h"
#include "platform/Exception.h"
#include "platform/Text.h"

#include <libical/ical.h>

#include <cmath>
#include <time.h>

namespace zel::client {

namespace {

constexpr int MaxOccurrencesCounted = 100000;

double LocalDays(const icaltimetype &T) {
  if (T.is_date)
    return EncodeDate(T.year, T.month, T.day);
  if (T.zone) {
    const time_t Utc = icaltime_as_timet_with_zone(T, T.zone);
    struct tm L {};
    localtime_r(&Utc, &L);
    return EncodeDate(L.tm_year + 1900, L.tm_mon + 1, L.tm_mday) +
           EncodeTime(L.tm_hour, L.tm_min, L.tm_sec);
  }
  // A floating time is already the local one.
  return EncodeDate(T.year, T.month, T.day) + EncodeTime(T.hour, T.minute, T.second);
}

bool IsSet(const icaltimetype &T) { return !icaltime_is_null_time(T) && icaltime_is_valid_time(T); }

bool Present(short Value) { return Value != ICAL_RECURRENCE_ARRAY_MAX; }

// ISO weekday (Monday 1 .. Sunday 7) of libical's (Sunday 1 .. Saturday 7).
int IsoDay(icalrecurrencetype_weekday Day) { return Day == ICAL_SUNDAY_WEEKDAY ? 7 : Day - 1; }

int IsoDayOf(const icaltimetype &T) {
  return IsoDay(static_cast<icalrecurrencetype_weekday>(icaltime_day_of_week(T)));
}

// The weekday mask (bit 0 Sunday .. bit 6 Saturday) to the kind of day.
bool SufixOfMask(int Mask, TRSufixKind &Sufix) {
  switch (Mask) {
  case 127: Sufix = trsDay; return true;
  case 62: Sufix = trsWeekDay; return true;
  case 65: Sufix = trsWeekendDay; return true;
  case 2: Sufix = trsW1; return true;
  case 4: Sufix = trsW2; return true;
  case 8: Sufix = trsW3; return true;
  case 16: Sufix = trsW4; return true;
  case 32: Sufix = trsW5; return true;
  case 64: Sufix = trsW6; return true;
  case 1: Sufix = trsW7; return true;
  default: return false;
  }
}

bool PrefixOf(int Position, TROrderPrefixKind &Prefix) {
  if (Position >= 1 && Position <= 4) {
    Prefix = static_cast<TROrderPrefixKind>(Position - 1);
    return true;
  }
  if (Position == -1) {
    Prefix = troLast;
    return true;
  }
  return false;
}

struct TByDay {
  int Mask = 0;       // the days named
  int Position = 0;   // the one position given (0: none)
  bool Mixed = false; // positions differ or accompany several days
  int Count = 0;
};

TByDay ByDayOf(const icalrecurrencetype &R) {
  TByDay Out;
  for (int I = 0; I < ICAL_BY_DAY_SIZE && Present(R.by_day[I]); ++I) {
    const auto Day = icalrecurrencetype_day_day_of_week(R.by_day[I]);
    const int Pos = icalrecurrencetype_day_position(R.by_day[I]);
    Out.Mask |= 1 << (Day - 1);
    if (Out.Count > 0 && Pos != Out.Position)
      Out.Mixed = true;
    Out.Position = Pos;
    ++Out.Count;
  }
  if (Out.Count > 1 && Out.Position != 0)
    Out.Mixed = true;
  return Out;
}

TRWeekDaysSet WeekDaysOf(int Mask) {
  TRWeekDaysSet Days;
  for (int Bit = 0; Bit < 7; ++Bit)
    if (Mask >> Bit & 1)
      Days.Include(Bit == 0 ? 7 : Bit);
  return Days;
}

// The "nth day of a kind" of a monthly or yearly rule: BYDAY=-1SU, or
// BYDAY=MO,TU,WE,TH,FR with BYSETPOS=n.
bool NthDayOf(const icalrecurrencetype &R, const TByDay &ByDay, TROrderPrefixKind &Prefix,
              TRSufixKind &Sufix, std::string &Reason) {
  if (ByDay.Mixed) {
    Reason = "BYDAY positions";
    return false;
  }
  int Position = ByDay.Position;
  if (Position == 0) {
    if (!Present(R.by_set_pos[0]) || Present(R.by_set_pos[1])) {
      Reason = "BYDAY without a position";
      return false;
    }
    Position = R.by_set_pos[0];
  } else if (Present(R.by_set_pos[0])) {
    Reason = "BYSETPOS with a BYDAY position";
    return false;
  }
  if (!PrefixOf(Position, Prefix)) {
    Reason = "position " + std::to_string(Position);
    return false;
  }
  if (!SufixOfMask(ByDay.Mask, Sufix)) {
    Reason = "BYDAY days";
    return false;
  }
  return true;
}

int SingleMonthDay(const icalrecurrencetype &R, int Default) {
  if (!Present(R.by_month_day[0]))
    return Default;
  if (Present(R.by_month_day[1]) || R.by_month_day[0] < 1)
    return 0;
  return R.by_month_day[0];
}

bool RuleKindOf(const icalrecurrencetype &R, const icaltimetype &Start, TRecurrenceManager &M,
                std::string &Reason) {
  const int Interval = R.interval > 0 ? R.interval : 1;
  const TByDay ByDay = ByDayOf(R);
  switch (R.freq) {
  case ICAL_DAILY_RECURRENCE:
    if (ByDay.Count == 0) {
      M.SetActiveRuleKind(trkDayly1);
      M.RuleDayly1().SetEveryNDay(Interval);
      return true;
    }
    if (ByDay.Mask == 62 && !ByDay.Mixed && ByDay.Position == 0 && Interval == 1) {
      M.SetActiveRuleKind(trkDayly2);
      return true;
    }
    Reason = "DAILY with BYDAY";
    return false;
  case ICAL_WEEKLY_RECURRENCE:
    if (ByDay.Position != 0 || ByDay.Mixed) {
      Reason = "BYDAY positions";
      return false;
    }
    if (ByDay.Mask == 62 && Interval == 1) {
      M.SetActiveRuleKind(trkDayly2);
      return true;
    }
    M.SetActiveRuleKind(trkWeekly);
    M.RuleWeekly().SetEveryNWeek(Interval);
    M.RuleWeekly().SetWeekDays(ByDay.Count ? WeekDaysOf(ByDay.Mask)
                                           : TRWeekDaysSet{IsoDayOf(Start)});
    return true;
  case ICAL_MONTHLY_RECURRENCE: {
    if (ByDay.Count > 0) {
      TROrderPrefixKind Prefix{};
      TRSufixKind Sufix{};
      if (Present(R.by_month_day[0])) {
        Reason = "BYDAY with BYMONTHDAY";
        return false;
      }
      if (!NthDayOf(R, ByDay, Prefix, Sufix, Reason))
        return false;
      M.SetActiveRuleKind(trkMonthly2);
      M.RuleMonthly2().SetEveryNMonth(Interval);
      M.RuleMonthly2().SetPrefix(Prefix);
      M.RuleMonthly2().SetSufix(Sufix);
      return true;
    }
    const int Day = SingleMonthDay(R, Start.day);
    if (Day == 0) {
      Reason = "BYMONTHDAY";
      return false;
    }
    M.SetActiveRuleKind(trkMonthly1);
    M.RuleMonthly1().SetEveryNMonth(Interval);
    M.RuleMonthly1().SetAtDay(Day);
    return true;
  }
  case ICAL_YEARLY_RECURRENCE: {
    if (Interval != 1) {
      Reason = "INTERVAL " + std::to_string(Interval);
      return false;
    }
    int Month = Start.month;
    if (Present(R.by_month[0])) {
      if (Present(R.by_month[1]) || R.by_month[0] < 1 || R.by_month[0] > 12) {
        Reason = "BYMONTH";
        return false;
      }
      Month = R.by_month[0];
    }
    if (ByDay.Count > 0) {
      TROrderPrefixKind Prefix{};
      TRSufixKind Sufix{};
      if (!NthDayOf(R, ByDay, Prefix, Sufix, Reason))
        return false;
      M.SetActiveRuleKind(trkYearly2);
      M.RuleYearly2().SetMonth(Month);
      M.RuleYearly2().SetPrefix(Prefix);
      M.RuleYearly2().SetSufix(Sufix);
      return true;
    }
    const int Day = SingleMonthDay(R, Start.day);
    if (Day == 0) {
      Reason = "BYMONTHDAY";
      return false;
    }
    M.SetActiveRuleKind(trkYearly1);
    M.RuleYearly1().SetMonth(Month);
    M.RuleYearly1().SetDay(Day);
    return true;
  }
  default: Reason = std::string("FREQ=") + icalrecur_freq_to_string(R.freq); return false;
  }
}

bool RecurrenceOf(const icalrecurrencetype &R, const icaltimetype &Start, TRecurrenceManager &M,
                  std::string &Reason) {
  if (!IsSet(Start)) {
    Reason = "no start";
    return false;
  }
  if (!RuleKindOf(R, Start, M, Reason))
    return false;
  M.Range().SetStart(std::floor(LocalDays(Start)));
  if (R.count <= 0 && icaltime_is_null_time(R.until)) {
    M.Range().SetKind(trrNoEndDate);
    return true;
  }
  // libical walks the series for the end that the rule does not name.
  icalrecur_iterator *It = icalrecur_iterator_new(R, Start);
  if (!It) {
    Reason = "the rule does not iterate";
    return false;
  }
  int Count = 0;
  icaltimetype Last = icaltime_null_time();
  for (icaltimetype T = icalrecur_iterator_next(It);
       !icaltime_is_null_time(T) && Count < MaxOccurrencesCounted;
       T = icalrecur_iterator_next(It)) {
    Last = T;
    ++Count;
  }
  icalrecur_iterator_free(It);
  if (Count == 0) {
    Reason = "no occurrence";
    return false;
  }
  if (Count >= MaxOccurrencesCounted) {
    Reason = "more than " + std::to_string(MaxOccurrencesCounted - 1) + " occurrences";
    return false;
  }
  M.Range().SetKind(trrEndAfterNOccurrences);
  M.Range().SetCount(Count);
  M.Range().SetEndDate(std::floor(LocalDays(Last)));
  return true;
}

std::string ParamValue(icalproperty *P, const std::string &Wanted) {
  for (icalparameter *Pa = icalproperty_get_first_parameter(P, ICAL_ANY_PARAMETER); Pa;
       Pa = icalproperty_get_next_parameter(P, ICAL_ANY_PARAMETER)) {
    const char *Text = icalparameter_as_ical_string(Pa);
    if (!Text)
      continue;
    const std::string Item = Text;
    const size_t Eq = Item.find('=');
    if (Eq == std::string::npos || platform::UpperAscii(Item.substr(0, Eq)) != Wanted)
      continue;
    std::string Value = Item.substr(Eq + 1);
    if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"')
      Value = Value.substr(1, Value.size() - 2);
    return Value;
  }
  return {};
}

// A file name from outside reduced to its base name.
std::string BaseName(const std::string &Name) {
  const size_t Slash = Name.find_last_of("/\\");
  std::string Base = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
  Base = platform::Trim(Base);
  if (Base.empty() || Base == "." || Base == "..")
    return "attachment";
  return Base;
}

std::string Text(const char *Value) { return Value ? std::string(Value) : std::string(); }

void ReadAttachments(icalcomponent *C, TBrnOutlookTask &Item, const TMailItemsReadContext &X) {
  for (icalproperty *P = icalcomponent_get_first_property(C, ICAL_ATTACH_PROPERTY); P;
       P = icalcomponent_get_next_property(C, ICAL_ATTACH_PROPERTY)) {
    icalattach *A = icalproperty_get_attach(P);
    if (!A || icalattach_get_is_url(A))
      continue; // a link, not a file
    std::string Name = ParamValue(P, "FILENAME");
    if (Name.empty())
      Name = ParamValue(P, "X-FILENAME");
    const std::string File = BaseName(Name);
    const std::string Encoded = Text(reinterpret_cast<const char *>(icalattach_get_data(A)));
    // The size shows in the text already: nothing too large is decoded.
    const bool TooLarge = static_cast<int64_t>(Encoded.size() / 4 * 3) > X.MaxAttachmentSize + 3;
    const std::string Data = TooLarge ? std::string() : DecodeBase64(Encoded);
    if (TooLarge || static_cast<int64_t>(Data.size()) > X.MaxAttachmentSize) {
      if (X.Log)
        X.Log("Attachment \"" + File + "\" is larger than the file size limit; skipped");
      continue;
    }
    Item.Attachments.push_back(std::make_unique<TBrnOutlookAttachment>(
        Name.empty() ? File : Name, File, Data, X.AttachmentFolder));
  }
}

void ReadRecipients(icalcomponent *C, TBrnOutlookTask &Item) {
  for (icalproperty *P = icalcomponent_get_first_property(C, ICAL_ATTENDEE_PROPERTY); P;
       P = icalcomponent_get_next_property(C, ICAL_ATTENDEE_PROPERTY)) {
    std::string Address = platform::LowerAscii(platform::Trim(Text(icalproperty_get_attendee(P))));
    if (Address.rfind("mailto:", 0) == 0)
      Address = Address.substr(7);
    if (!Address.empty())
      Item.RecipientEmails.push_back(Address);
  }
}

void ReadReminder(icalcomponent *C, TBrnOutlookTask &Item) {
  icalcomponent *Alarm = icalcomponent_get_first_component(C, ICAL_VALARM_COMPONENT);
  if (!Alarm)
    return;
  icalproperty *P = icalcomponent_get_first_property(Alarm, ICAL_TRIGGER_PROPERTY);
  if (!P)
    return;
  const icaltriggertype Trigger = icalproperty_get_trigger(P);
  if (IsSet(Trigger.time)) {
    Item.ReminderTime = LocalDays(Trigger.time);
    Item.ReminderSet = true;
    return;
  }
  const icalparameter *Related = icalproperty_get_first_parameter(P, ICAL_RELATED_PARAMETER);
  const bool FromEnd = Related && icalparameter_get_related(Related) == ICAL_RELATED_END;
  double Base = 0;
  bool Have = false;
  if (FromEnd && (Item.EndSet || Item.DueSet)) {
    Base = Item.EndSet ? Item.EndDate : Item.DueDate;
    Have = true;
  } else if (!FromEnd && (Item.StartSet || Item.DueSet)) {
    Base = Item.StartSet ? Item.StartDate : Item.DueDate;
    Have = true;
  }
  if (!Have)
    return;
  Item.ReminderTime = Base + icaldurationtype_as_int(Trigger.duration) / 86400.0;
  Item.ReminderSet = true;
}

uint8_t ImportanceOf(int Priority) {
  if (Priority >= 1 && Priority <= 4)
    return 2;
  if (Priority >= 6 && Priority <= 9)
    return 0;
  return 1;
}

std::unique_ptr<TBrnOutlookTask> MakeOfKind(TMailItemKind Kind) {
  switch (Kind) {
  case mikTask: return std::make_unique<TBrnOutlookTaskItem>();
  case mikAppointment: return std::make_unique<TBrnOutlookAppointmentItem>();
  default: return std::make_unique<TBrnOutlookJournalItem>();
  }
}

icalcomponent_kind ComponentKind(TMailItemKind Kind) {
  switch (Kind) {
  case mikTask: return ICAL_VTODO_COMPONENT;
  case mikAppointment: return ICAL_VEVENT_COMPONENT;
  default: return ICAL_VJOURNAL_COMPONENT;
  }
}

} // namespace

TICalDocument::TICalDocument(const std::string &Text) {
  icalcomponent *Root = icalparser_parse_string(Text.c_str());
  if (!Root)
    throw platform::Exception("Not an iCalendar file");
  if (icalcomponent_isa(Root) == ICAL_VCALENDAR_COMPONENT) {
    FRoots.push_back(Root);
  } else if (icalcomponent_isa(Root) == ICAL_XROOT_COMPONENT) {
    // Several calendars in one file come wrapped in an outer root.
    FRoots.push_back(Root);
  } else {
    icalcomponent_free(Root);
    throw platform::Exception("Not an iCalendar file");
  }
}

TICalDocument::~TICalDocument() {
  for (icalcomponent *Root : FRoots)
    icalcomponent_free(Root);
}

std::vector<icalcomponent_impl *> TICalDocument::Items(TMailItemKind Kind) const {
  std::vector<icalcomponent_impl *> Out;
  const icalcomponent_kind Wanted = ComponentKind(Kind);
  for (icalcomponent *Root : FRoots) {
    std::vector<icalcomponent *> Calendars;
    if (icalcomponent_isa(Root) == ICAL_VCALENDAR_COMPONENT)
      Calendars.push_back(Root);
    else
      for (icalcomponent *C = icalcomponent_get_first_component(Root, ICAL_VCALENDAR_COMPONENT); C;
           C = icalcomponent_get_next_component(Root, ICAL_VCALENDAR_COMPONENT))
        Calendars.push_back(C);
    for (icalcomponent *Cal : Calendars)
      for (icalcomponent *C = icalcomponent_get_first_component(Cal, Wanted); C;
           C = icalcomponent_get_next_component(Cal, Wanted))
        Out.push_back(C);
  }
  return Out;
}

bool IsRecurrenceOverride(icalcomponent_impl *Item) {
  return icalcomponent_get_first_property(Item, ICAL_RECURRENCEID_PROPERTY) != nullptr;
}

std::string ICalSummary(icalcomponent_impl *Item) { return Text(icalcomponent_get_summary(Item)); }

std::unique_ptr<TBrnOutlookTask> ReadICalItem(icalcomponent_impl *C, TMailItemKind Kind,
                                              const TMailItemsReadContext &X) {
  std::unique_ptr<TBrnOutlookTask> Item = MakeOfKind(Kind);
  Item->EntryID = Text(icalcomponent_get_uid(C));
  if (Item->EntryID.empty()) {
    char *Whole = icalcomponent_as_ical_string_r(C);
    Item->EntryID = Sha256Hex(Text(Whole));
    icalmemory_free_buffer(Whole);
  }
  Item->Subject = ICalSummary(C);
  Item->Body = Text(icalcomponent_get_description(C));

  const icaltimetype Start = icalcomponent_get_dtstart(C);
  if (IsSet(Start)) {
    Item->StartDate = LocalDays(Start);
    Item->StartSet = true;
    Item->AllDay = Start.is_date != 0;
  }
  if (Kind == mikTask) {
    if (icalcomponent_get_first_property(C, ICAL_DUE_PROPERTY) ||
        (IsSet(Start) && icalcomponent_get_first_property(C, ICAL_DURATION_PROPERTY))) {
      const icaltimetype Due = icalcomponent_get_due(C);
      if (IsSet(Due)) {
        Item->DueDate = LocalDays(Due);
        Item->DueSet = true;
      }
    }
  } else if (Kind == mikAppointment && IsSet(Start)) {
    const icaltimetype End = icalcomponent_get_dtend(C);
    if (IsSet(End)) {
      Item->EndDate = LocalDays(End);
      Item->EndSet = true;
      Item->Duration = (Item->EndDate - Item->StartDate) * 1440.0;
    }
  }

  icalproperty *Completed = icalcomponent_get_first_property(C, ICAL_COMPLETED_PROPERTY);
  Item->Complete = Completed || icalcomponent_get_status(C) == ICAL_STATUS_COMPLETED;
  if (icalproperty *P = icalcomponent_get_first_property(C, ICAL_PERCENTCOMPLETE_PROPERTY))
    Item->PercentComplete = std::clamp(icalproperty_get_percentcomplete(P), 0, 100);
  else if (Item->Complete)
    Item->PercentComplete = 100;
  if (icalproperty *P = icalcomponent_get_first_property(C, ICAL_PRIORITY_PROPERTY))
    Item->Importance = ImportanceOf(icalproperty_get_priority(P));

  if (Kind != mikJournal) {
    ReadAttachments(C, *Item, X);
    ReadRecipients(C, *Item);
  }
  if (icalproperty *P = icalcomponent_get_first_property(C, ICAL_RRULE_PROPERTY)) {
    auto Manager = std::make_unique<TRecurrenceManager>();
    std::string Reason;
    const icaltimetype SeriesStart = IsSet(Start) ? Start : icalcomponent_get_due(C);
    if (RecurrenceOf(icalproperty_get_rrule(P), SeriesStart, *Manager, Reason)) {
      Item->Recurrence = std::move(Manager);
      Item->IsRecurring = true;
    } else if (X.Log) {
      X.Log("Recurrence of \"" + Item->Subject + "\" not imported (" + Reason +
            "): " + Text(icalproperty_get_value_as_string(P)));
    }
  }
  Item->NormalizeDates();
  if (Kind != mikJournal)
    ReadReminder(C, *Item);
  return Item;
}

bool RecurrenceFromRRule(const std::string &RRule, const std::string &DtStart,
                         TRecurrenceManager &Manager, std::string &Reason) {
  const icalrecurrencetype R = icalrecurrencetype_from_string(RRule.c_str());
  if (R.freq == ICAL_NO_RECURRENCE) {
    Reason = "not a rule";
    return false;
  }
  return RecurrenceOf(R, icaltime_from_string(DtStart.c_str()), Manager, Reason);
}

} // namespace zel::client
