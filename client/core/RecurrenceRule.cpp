#include "client/core/RecurrenceRule.h"

#include "client/core/RecurrenceManager.h"
#include "client/core/RecurrenceStore.h"
#include "platform/DateTime.h"

#include <QLocale>

#include <numeric>
#include <optional>

namespace zel::client {

using platform::TDay;

namespace {

// The longest window any rule may ask for: the whole span of valid days.
constexpr int64_t kMaxLookAhead = platform::MaxDay - platform::MinDay;

int64_t MonthIndex(TDay Day) {
  const platform::TCivil c = platform::CivilFromDay(Day);
  return static_cast<int64_t>(c.Year) * 12 + c.Month;
}

// Only whether it divides by N is used, so the sign does not matter.
int64_t MonthsBetween(TDay A, TDay B) { return MonthIndex(A) - MonthIndex(B); }

TDay MondayOf(TDay Day) { return Day - (platform::IsoWeekday(Day) - 1); }

bool PrefixInRange(TROrderPrefixKind Prefix) { return Prefix >= troFirst && Prefix <= troLast; }
bool SufixInRange(TRSufixKind Sufix) { return Sufix >= trsDay && Sufix <= trsW7; }

// The day of the month of Day that the prefix and sufix name; none when the
// month has no such day.
std::optional<TDay> NthDayOfMonth(TROrderPrefixKind Prefix, TRSufixKind Sufix,
                                  TRWeekDaysSet Weekend, TDay Day) {
  if (!PrefixInRange(Prefix) || !SufixInRange(Sufix))
    return std::nullopt;
  const platform::TCivil c = platform::CivilFromDay(Day);
  const TDay firstDay = Day - (c.Day - 1);
  const TDay lastDay = firstDay + platform::DaysInMonth(c.Year, c.Month) - 1;
  if (Sufix == trsDay)
    return Prefix == troLast ? lastDay : firstDay + Prefix;

  TRWeekDaysSet days;
  if (Sufix == trsWeekDay) {
    for (TRWeekDays d = 1; d <= 7; ++d)
      if (!Weekend.Contains(d))
        days.Include(d);
  } else if (Sufix == trsWeekendDay) {
    days = Weekend;
  } else {
    days.Include(Sufix - trsW1 + 1);
  }
  if (Prefix == troLast) {
    for (TDay d = lastDay; d >= firstDay; --d)
      if (days.Contains(platform::IsoWeekday(d)))
        return d;
    return std::nullopt;
  }
  int seen = 0;
  for (TDay d = firstDay; d <= lastDay; ++d)
    if (days.Contains(platform::IsoWeekday(d)) && seen++ == Prefix)
      return d;
  return std::nullopt;
}

// A rule on the Nth day of a kind can only work when that kind of day exists.
bool NthDayKindExists(TRSufixKind Sufix, TRWeekDaysSet Weekend) {
  if (Sufix == trsWeekDay)
    return Weekend != TRWeekDaysSet::AllDays();
  if (Sufix == trsWeekendDay)
    return !Weekend.Empty();
  return true;
}

// Month lengths repeat every 48 months, weekdays of month starts every 28
// years (336 months); a window of a whole cycle of the steps, plus one step,
// holds every gap that a monthly rule produces.
int64_t MonthlyLookAhead(int32_t EveryNMonth, int64_t CycleMonths) {
  const int64_t n = EveryNMonth > 0 ? EveryNMonth : 1;
  const int64_t months = std::lcm(n, CycleMonths) + n;
  return months > kMaxLookAhead / 31 ? kMaxLookAhead : months * 31 + 1;
}

std::string DayName(TRWeekDays Day) {
  if (Day < 1 || Day > 7)
    return {};
  return QLocale().dayName(Day, QLocale::LongFormat).toStdString();
}

std::string MonthName(TRMonthKind Month) {
  if (Month < 1 || Month > 12)
    return {};
  return QLocale().monthName(Month, QLocale::LongFormat).toStdString();
}

std::string PrefixWord(TROrderPrefixKind Prefix) {
  static const char *const kWords[] = {"first", "second", "third", "fourth", "last"};
  return PrefixInRange(Prefix) ? kWords[Prefix] : "";
}

std::string SufixWord(TRSufixKind Sufix) {
  switch (Sufix) {
  case trsDay: return "day";
  case trsWeekDay: return "weekday";
  case trsWeekendDay: return "weekend day";
  default: return SufixInRange(Sufix) ? DayName(Sufix - trsW1 + 1) : "";
  }
}

std::string EveryMonths(int32_t EveryNMonth) {
  return EveryNMonth < 2 ? "month" : std::to_string(EveryNMonth) + " months";
}

// Finds the first matching day from a range start; none past 9999-12-31.
std::optional<TDay> FindFirstDay(const TRecurrenceBaseRule &Rule) {
  if (!Rule.IsValid())
    return std::nullopt;
  const std::optional<TDay> start = platform::DayOf(Rule.Manager()->Range().Start());
  if (!start)
    return std::nullopt;
  for (TDay d = *start; d <= platform::MaxDay; ++d)
    if (Rule.IsMatchDay(d, d))
      return d;
  return std::nullopt;
}

} // namespace

// --- iterator

bool TRecurrenceIterator::Eof() const {
  if (Rule == nullptr || Exhausted || !Rule->IsValid())
    return true;
  const TRecurrenceRangeOptions &range = Rule->Manager()->Range();
  switch (range.Kind()) {
  case trrNoEndDate: return false;
  case trrEndAfterNOccurrences: return Count >= range.Count();
  case trrEndByDate: return Current > range.EndDate();
  }
  return true; // a range kind outside the enumeration admits nothing
}

bool TRecurrenceIterator::Next() {
  if (Rule == nullptr || Eof())
    return false;
  ++Count;
  const std::optional<TDay> first = platform::DayOf(First);
  const std::optional<TDay> current = platform::DayOf(Current);
  if (!first || !current) { // fields set by hand to no day at all
    Exhausted = true;
    return false;
  }
  TDay day = *current;
  do {
    if (++day > platform::MaxDay) {
      Exhausted = true;
      return false;
    }
    Current = static_cast<double>(day);
  } while (!Eof() && !Rule->IsMatchDay(day, *first));
  return !Eof();
}

// --- base rule

bool TRecurrenceBaseRule::Active() const { return FManager->ActiveRuleKind() == GetKind(); }

void TRecurrenceBaseRule::SetActive(bool Value) {
  if (Value)
    FManager->SetActiveRuleKind(GetKind());
}

double TRecurrenceBaseRule::FindFirst() const {
  const std::optional<TDay> first = FindFirstDay(*this);
  return first ? static_cast<double>(*first) : 0;
}

bool TRecurrenceBaseRule::IsMatch(double Date, double First) const {
  const std::optional<TDay> date = platform::DayOf(Date);
  const std::optional<TDay> first = platform::DayOf(First);
  return date && first && IsMatchDay(*date, *first);
}

void TRecurrenceBaseRule::InitIterator(TRecurrenceIterator &Iterator) const {
  Iterator.Rule = this;
  Iterator.Count = 0;
  const std::optional<TDay> first = FindFirstDay(*this);
  Iterator.Exhausted = !first;
  Iterator.First = first ? static_cast<double>(*first) : 0;
  Iterator.Current = Iterator.First;
}

double TRecurrenceBaseRule::GetFirstOccurrence() const {
  TRecurrenceIterator it;
  InitIterator(it);
  return it.Eof() ? 0 : it.Current;
}

double TRecurrenceBaseRule::GetLastOccurrence() const {
  if (FManager->Range().Kind() == trrNoEndDate)
    return 0;
  TRecurrenceIterator it;
  InitIterator(it);
  double last = 0;
  while (!it.Eof()) {
    if (it.Current > last)
      last = it.Current;
    it.Next();
  }
  return last;
}

int32_t TRecurrenceBaseRule::GetMinInterval() const {
  TRecurrenceIterator it;
  InitIterator(it);
  if (it.Eof())
    return 0;
  double prev = it.Current;
  const double limit = prev + static_cast<double>(std::min(LookAheadDays(), kMaxLookAhead));
  it.Next();
  int32_t result = 0;
  while (!it.Eof() && it.Current <= limit) {
    const auto gap = static_cast<int32_t>(it.Current - prev);
    if (result == 0 || result > gap)
      result = gap;
    prev = it.Current;
    it.Next();
  }
  return result;
}

// --- the seven rules

void TRecurrenceRuleDayly1::AssignRule(const TRecurrenceBaseRule &Source) {
  if (auto *s = dynamic_cast<const TRecurrenceRuleDayly1 *>(&Source))
    FEveryNDay = s->FEveryNDay;
}

std::string TRecurrenceRuleDayly1::GetText() const {
  return FEveryNDay < 2 ? "Occurs every day"
                        : "Occurs every " + std::to_string(FEveryNDay) + " days";
}

bool TRecurrenceRuleDayly1::IsMatchDay(int64_t Day, int64_t First) const {
  return FEveryNDay > 0 && (Day - First) % FEveryNDay == 0;
}

bool TRecurrenceRuleDayly2::IsValid() const {
  return Manager()->WeekendDays() != TRWeekDaysSet::AllDays();
}

std::string TRecurrenceRuleDayly2::GetText() const { return "Occurs every weekday"; }

bool TRecurrenceRuleDayly2::IsMatchDay(int64_t Day, int64_t) const {
  return !Manager()->WeekendDays().Contains(platform::IsoWeekday(Day));
}

void TRecurrenceRuleWeekly::AssignRule(const TRecurrenceBaseRule &Source) {
  if (auto *s = dynamic_cast<const TRecurrenceRuleWeekly *>(&Source)) {
    FEveryNWeek = s->FEveryNWeek;
    FWeekDays = s->FWeekDays;
  }
}

std::string TRecurrenceRuleWeekly::GetText() const {
  std::string text = "Occurs every ";
  if (FEveryNWeek > 1)
    text += std::to_string(FEveryNWeek) + " weeks on ";
  std::string list;
  size_t lastComma = std::string::npos;
  for (TRWeekDays d = 1; d <= 7; ++d) {
    if (!FWeekDays.Contains(d))
      continue;
    if (!list.empty()) {
      lastComma = list.size();
      list += ",";
    }
    list += DayName(d);
  }
  if (lastComma != std::string::npos)
    list.replace(lastComma, 1, " and ");
  return text + list;
}

bool TRecurrenceRuleWeekly::IsMatchDay(int64_t Day, int64_t First) const {
  if (FEveryNWeek <= 0 || !FWeekDays.Contains(platform::IsoWeekday(Day)))
    return false;
  return (MondayOf(Day) - MondayOf(First)) / 7 % FEveryNWeek == 0;
}

void TRecurrenceRuleMonthly1::AssignRule(const TRecurrenceBaseRule &Source) {
  if (auto *s = dynamic_cast<const TRecurrenceRuleMonthly1 *>(&Source)) {
    FEveryNMonth = s->FEveryNMonth;
    FAtDay = s->FAtDay;
  }
}

bool TRecurrenceRuleMonthly1::IsValid() const {
  return FEveryNMonth > 0 && FAtDay >= 1 && FAtDay <= 31;
}

int64_t TRecurrenceRuleMonthly1::LookAheadDays() const {
  return MonthlyLookAhead(FEveryNMonth, 48);
}

std::string TRecurrenceRuleMonthly1::GetText() const {
  return "Occurs day " + std::to_string(FAtDay) + " of every " + EveryMonths(FEveryNMonth);
}

bool TRecurrenceRuleMonthly1::IsMatchDay(int64_t Day, int64_t First) const {
  if (FEveryNMonth <= 0)
    return false;
  const platform::TCivil c = platform::CivilFromDay(Day);
  const int last = platform::DaysInMonth(c.Year, c.Month);
  if (c.Day != FAtDay && !(c.Day == last && last < FAtDay))
    return false;
  return MonthsBetween(Day, First) % FEveryNMonth == 0;
}

void TRecurrenceNthDayRule::AssignNthDay(const TRecurrenceNthDayRule &Source) {
  FPrefix = Source.FPrefix;
  FSufix = Source.FSufix;
}

bool TRecurrenceNthDayRule::IsNthDayValid() const {
  return PrefixInRange(FPrefix) && SufixInRange(FSufix) &&
         NthDayKindExists(FSufix, Manager()->WeekendDays());
}

bool TRecurrenceNthDayRule::IsNthDay(int64_t Day) const {
  const std::optional<TDay> nth = NthDayOfMonth(FPrefix, FSufix, Manager()->WeekendDays(), Day);
  return nth && *nth == Day;
}

std::string TRecurrenceNthDayRule::NthDayText() const {
  return PrefixWord(FPrefix) + " " + SufixWord(FSufix);
}

void TRecurrenceRuleMonthly2::AssignRule(const TRecurrenceBaseRule &Source) {
  if (auto *s = dynamic_cast<const TRecurrenceRuleMonthly2 *>(&Source)) {
    FEveryNMonth = s->FEveryNMonth;
    AssignNthDay(*s);
  }
}

bool TRecurrenceRuleMonthly2::IsValid() const { return FEveryNMonth > 0 && IsNthDayValid(); }

int64_t TRecurrenceRuleMonthly2::LookAheadDays() const {
  return MonthlyLookAhead(FEveryNMonth, Sufix() == trsDay ? 48 : 336);
}

std::string TRecurrenceRuleMonthly2::GetText() const {
  return "Occurs the " + NthDayText() + " of every " + EveryMonths(FEveryNMonth);
}

bool TRecurrenceRuleMonthly2::IsMatchDay(int64_t Day, int64_t First) const {
  return FEveryNMonth > 0 && MonthsBetween(Day, First) % FEveryNMonth == 0 && IsNthDay(Day);
}

void TRecurrenceRuleYearly1::AssignRule(const TRecurrenceBaseRule &Source) {
  if (auto *s = dynamic_cast<const TRecurrenceRuleYearly1 *>(&Source)) {
    FDay = s->FDay;
    FMonth = s->FMonth;
  }
}

bool TRecurrenceRuleYearly1::IsValid() const {
  return FDay >= 1 && FDay <= platform::DaysInMonth(2000, FMonth);
}

std::string TRecurrenceRuleYearly1::GetText() const {
  return "Occurs every " + MonthName(FMonth) + " " + std::to_string(FDay);
}

bool TRecurrenceRuleYearly1::IsMatchDay(int64_t Day, int64_t) const {
  const platform::TCivil c = platform::CivilFromDay(Day);
  if (c.Month != FMonth)
    return false;
  const int last = platform::DaysInMonth(c.Year, c.Month);
  return c.Day == FDay || (last < FDay && c.Day == last);
}

void TRecurrenceRuleYearly2::AssignRule(const TRecurrenceBaseRule &Source) {
  if (auto *s = dynamic_cast<const TRecurrenceRuleYearly2 *>(&Source)) {
    FMonth = s->FMonth;
    AssignNthDay(*s);
  }
}

bool TRecurrenceRuleYearly2::IsValid() const {
  return FMonth >= 1 && FMonth <= 12 && IsNthDayValid();
}

// Weekdays of a date repeat every 28 years; 29 years hold every yearly gap.
int64_t TRecurrenceRuleYearly2::LookAheadDays() const { return Sufix() == trsDay ? 731 : 29 * 366; }

std::string TRecurrenceRuleYearly2::GetText() const {
  return "Occurs the " + NthDayText() + " of every " + MonthName(FMonth);
}

bool TRecurrenceRuleYearly2::IsMatchDay(int64_t Day, int64_t) const {
  return platform::CivilFromDay(Day).Month == FMonth && IsNthDay(Day);
}

} // namespace zel::client

// --- stored fields

namespace zel::client {

using recurstore::ReadInt32;

void TRecurrenceBaseRule::SaveToNode(TXmlNode Element) const {
  if (!Element)
    return;
  TArchXML writer(Element);
  writer.WriteInteger("Kind", GetKind());
  SaveFields(writer);
}

void TRecurrenceBaseRule::LoadFromNode(TXmlNode Element) {
  if (!Element)
    return;
  LoadFields(TArchXML(Element));
}

void TRecurrenceRuleDayly1::SaveFields(TArchXML &Writer) const {
  Writer.WriteInteger("EveryNDay", FEveryNDay);
}
void TRecurrenceRuleDayly1::LoadFields(const TArchXML &Reader) {
  FEveryNDay = ReadInt32(Reader, "EveryNDay");
}

void TRecurrenceRuleWeekly::SaveFields(TArchXML &Writer) const {
  Writer.WriteInteger("EveryNWeek", FEveryNWeek);
  Writer.WriteString("WeekDays", recurstore::WeekDaysToText(FWeekDays));
}
void TRecurrenceRuleWeekly::LoadFields(const TArchXML &Reader) {
  FEveryNWeek = ReadInt32(Reader, "EveryNWeek");
  FWeekDays = recurstore::TextToWeekDays(Reader.ReadString("WeekDays"));
}

void TRecurrenceRuleMonthly1::SaveFields(TArchXML &Writer) const {
  Writer.WriteInteger("EveryNMonth", FEveryNMonth);
  Writer.WriteInteger("atDay", FAtDay);
}
void TRecurrenceRuleMonthly1::LoadFields(const TArchXML &Reader) {
  FEveryNMonth = ReadInt32(Reader, "EveryNMonth");
  FAtDay = ReadInt32(Reader, "atDay");
}

void TRecurrenceNthDayRule::SaveNthDay(TArchXML &Writer) const {
  Writer.WriteInteger("Prefix", FPrefix);
  Writer.WriteInteger("Sufix", FSufix);
}
void TRecurrenceNthDayRule::LoadNthDay(const TArchXML &Reader) {
  FPrefix = static_cast<TROrderPrefixKind>(ReadInt32(Reader, "Prefix"));
  FSufix = static_cast<TRSufixKind>(ReadInt32(Reader, "Sufix"));
}

void TRecurrenceRuleMonthly2::SaveFields(TArchXML &Writer) const {
  Writer.WriteInteger("EveryNMonth", FEveryNMonth);
  SaveNthDay(Writer);
}
void TRecurrenceRuleMonthly2::LoadFields(const TArchXML &Reader) {
  FEveryNMonth = ReadInt32(Reader, "EveryNMonth");
  LoadNthDay(Reader);
}

void TRecurrenceRuleYearly1::SaveFields(TArchXML &Writer) const {
  Writer.WriteInteger("Day", FDay);
  Writer.WriteInteger("Month", FMonth);
}
void TRecurrenceRuleYearly1::LoadFields(const TArchXML &Reader) {
  FDay = ReadInt32(Reader, "Day");
  FMonth = ReadInt32(Reader, "Month");
}

void TRecurrenceRuleYearly2::SaveFields(TArchXML &Writer) const {
  Writer.WriteInteger("Month", FMonth);
  SaveNthDay(Writer);
}
void TRecurrenceRuleYearly2::LoadFields(const TArchXML &Reader) {
  FMonth = ReadInt32(Reader, "Month");
  LoadNthDay(Reader);
}

} // namespace zel::client
