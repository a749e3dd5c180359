// The rules of the recurrence model: on which days a recurring task falls,
// and the iterator that walks those days. Part of TRecurrenceManager
// (client/core/RecurrenceManager.h is the header to start from).
// Main thread only, like the manager that owns the rules.
#pragma once

#include "client/core/XmlDoc.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zel::client {

class TArchXML;
class TRecurrenceManager;
class TRecurrenceBaseRule;

// Stored in the recurrence document as their integer values.
enum TRecurrenceRuleKind : int32_t {
  trkDayly1 = 0,   // every N days
  trkDayly2 = 1,   // every working day
  trkWeekly = 2,   // on some weekdays every N weeks
  trkMonthly1 = 3, // day D of every N months
  trkMonthly2 = 4, // the Nth day of a kind of every N months
  trkYearly1 = 5,  // a day of a month every year
  trkYearly2 = 6,  // the Nth day of a kind in a month every year
};
constexpr int kRecurrenceRuleKindCount = 7;

enum TRecurrenceRangeKind : int32_t {
  trrNoEndDate = 0,
  trrEndAfterNOccurrences = 1,
  trrEndByDate = 2,
};

enum TROrderPrefixKind : int32_t {
  troFirst = 0,
  troSecond = 1,
  troThird = 2,
  troFourth = 3,
  troLast = 4,
};

enum TRSufixKind : int32_t {
  trsDay = 0,
  trsWeekDay = 1, // a working day
  trsWeekendDay = 2,
  trsW1 = 3, // Monday
  trsW2 = 4,
  trsW3 = 5,
  trsW4 = 6,
  trsW5 = 7,
  trsW6 = 8,
  trsW7 = 9, // Sunday
};

// ISO weekday: Monday 1 ... Sunday 7.
using TRWeekDays = int32_t;
// 1..12.
using TRMonthKind = int32_t;

// A set of ISO weekdays held in one byte whose bit n stands for day n (bit 0
// is never set): {6,7} is 192, {1} is 2, all seven days are 254.
class TRWeekDaysSet {
public:
  constexpr TRWeekDaysSet() = default;
  constexpr explicit TRWeekDaysSet(uint8_t Bits) : FBits(static_cast<uint8_t>(Bits & 0xFE)) {}
  constexpr TRWeekDaysSet(std::initializer_list<TRWeekDays> Days) {
    for (TRWeekDays d : Days)
      Include(d);
  }
  static constexpr TRWeekDaysSet AllDays() { return TRWeekDaysSet(uint8_t{254}); }

  constexpr bool Contains(TRWeekDays Day) const {
    return Day >= 1 && Day <= 7 && (FBits >> Day & 1) != 0;
  }
  // Days outside 1..7 are ignored.
  constexpr void Include(TRWeekDays Day) {
    if (Day >= 1 && Day <= 7)
      FBits = static_cast<uint8_t>(FBits | 1u << Day);
  }
  constexpr void Exclude(TRWeekDays Day) {
    if (Day >= 1 && Day <= 7)
      FBits = static_cast<uint8_t>(FBits & ~(1u << Day));
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool operator==(const TRWeekDaysSet &) const = default;

private:
  uint8_t FBits = 0;
};

// Walks the occurrences of one rule: InitIterator puts it on the first one,
// Next moves to the following one. A plain record; the rule is not owned and
// must outlive the walk.
struct TRecurrenceIterator {
  const TRecurrenceBaseRule *Rule = nullptr;
  double Current = 0; // the occurrence reached
  int32_t Count = 0;  // occurrences passed so far
  double First = 0;   // the first occurrence, fixed for the walk
  // Set when the walk ran out of days (no first occurrence, or 9999-12-31 passed).
  bool Exhausted = false;

  // True without a rule, for a rule that is not valid, once the walk ran out
  // of days, and when the range of the rule's manager ends before Current.
  bool Eof() const;
  // True when a further occurrence was reached; False, with nothing changed,
  // at Eof or without a rule.
  bool Next();
};

// The base of the seven rules. A rule is created, owned and destroyed by its
// manager and reads the manager's weekend days and range.
class TRecurrenceBaseRule {
public:
  explicit TRecurrenceBaseRule(TRecurrenceManager *Manager) : FManager(Manager) {}
  virtual ~TRecurrenceBaseRule() = default;
  TRecurrenceBaseRule(const TRecurrenceBaseRule &) = delete;
  TRecurrenceBaseRule &operator=(const TRecurrenceBaseRule &) = delete;

  TRecurrenceManager *Manager() const { return FManager; }

  // Whether this rule's kind is the manager's active kind; setting True makes
  // it the active one, setting False does nothing.
  bool Active() const;
  void SetActive(bool Value);

  // Copies the rule's own fields from a rule of the same class; a rule of
  // another class changes nothing.
  void Assign(const TRecurrenceBaseRule &Source) { AssignRule(Source); }
  virtual void AssignRule(const TRecurrenceBaseRule &Source) = 0;

  // Whether the rule can produce occurrences at all.
  virtual bool IsValid() const { return true; }
  // The first day on or after the range's Start that has the rule's day
  // pattern; 0 when the rule is not valid or no such day lies before 10000-01-01.
  double FindFirst() const;
  virtual TRecurrenceRuleKind GetKind() const = 0;
  // Whether Date is an occurrence of a series whose first occurrence is First.
  bool IsMatch(double Date, double First) const;
  // The window in days after the first occurrence that GetMinInterval examines:
  // long enough to hold every gap that the rule's pattern produces.
  virtual int64_t LookAheadDays() const = 0;
  // The rule's English sentence ("Occurs every day").
  virtual std::string GetText() const = 0;

  // The first occurrence within the range, 0 when there is none.
  double GetFirstOccurrence() const;
  // 0 when the range has no end; else the last occurrence within the range
  // (0 when there is none).
  double GetLastOccurrence() const;
  // The smallest gap in whole days between consecutive occurrences, 0 when
  // fewer than two occurrences exist.
  int32_t GetMinInterval() const;
  void InitIterator(TRecurrenceIterator &Iterator) const;

  // IsMatch on whole day numbers (1899-12-30 is day 0).
  virtual bool IsMatchDay(int64_t Day, int64_t First) const = 0;

  // The rule's own fields as children of a Rule element, and back. Loading
  // takes the values as they stand, without the setters' limits (a value no
  // setter would give makes the rule not valid). Throw EConvertError for a
  // missing or malformed value.
  virtual void SaveFields(TArchXML &) const {}
  virtual void LoadFields(const TArchXML &) {}
  // Writes "Kind", then the fields, into Element; nothing for none.
  void SaveToNode(TXmlNode Element) const;
  // Reads the fields from Element; nothing for none.
  void LoadFromNode(TXmlNode Element);

private:
  TRecurrenceManager *FManager;
};

// Every N days.
class TRecurrenceRuleDayly1 final : public TRecurrenceBaseRule {
public:
  using TRecurrenceBaseRule::TRecurrenceBaseRule;
  int32_t EveryNDay() const { return FEveryNDay; }
  // 0 or below becomes 1.
  void SetEveryNDay(int32_t Value) { FEveryNDay = Value <= 0 ? 1 : Value; }

  void AssignRule(const TRecurrenceBaseRule &Source) override;
  bool IsValid() const override { return FEveryNDay > 0; }
  TRecurrenceRuleKind GetKind() const override { return trkDayly1; }
  int64_t LookAheadDays() const override { return FEveryNDay; }
  std::string GetText() const override;
  bool IsMatchDay(int64_t Day, int64_t First) const override;
  void SaveFields(TArchXML &Writer) const override;
  void LoadFields(const TArchXML &Reader) override;

private:
  friend class TRecurrenceManager;
  int32_t FEveryNDay = 1;
};

// Every working day: every day whose weekday is not a weekend day.
class TRecurrenceRuleDayly2 final : public TRecurrenceBaseRule {
public:
  using TRecurrenceBaseRule::TRecurrenceBaseRule;
  void AssignRule(const TRecurrenceBaseRule &) override {}
  bool IsValid() const override;
  TRecurrenceRuleKind GetKind() const override { return trkDayly2; }
  int64_t LookAheadDays() const override { return 14; }
  std::string GetText() const override;
  bool IsMatchDay(int64_t Day, int64_t First) const override;
};

// On the days of WeekDays every N weeks, weeks counted from Monday to Sunday.
class TRecurrenceRuleWeekly final : public TRecurrenceBaseRule {
public:
  using TRecurrenceBaseRule::TRecurrenceBaseRule;
  int32_t EveryNWeek() const { return FEveryNWeek; }
  void SetEveryNWeek(int32_t Value) { FEveryNWeek = Value <= 0 ? 1 : Value; }
  TRWeekDaysSet WeekDays() const { return FWeekDays; }
  void SetWeekDays(TRWeekDaysSet Value) { FWeekDays = Value; }

  void AssignRule(const TRecurrenceBaseRule &Source) override;
  bool IsValid() const override { return FEveryNWeek > 0 && !FWeekDays.Empty(); }
  TRecurrenceRuleKind GetKind() const override { return trkWeekly; }
  int64_t LookAheadDays() const override { return 7 * static_cast<int64_t>(FEveryNWeek) + 1; }
  std::string GetText() const override;
  bool IsMatchDay(int64_t Day, int64_t First) const override;
  void SaveFields(TArchXML &Writer) const override;
  void LoadFields(const TArchXML &Reader) override;

private:
  friend class TRecurrenceManager;
  int32_t FEveryNWeek = 1;
  TRWeekDaysSet FWeekDays{1};
};

// Day atDay of every N months; a month with fewer days falls on its last day.
class TRecurrenceRuleMonthly1 final : public TRecurrenceBaseRule {
public:
  using TRecurrenceBaseRule::TRecurrenceBaseRule;
  int32_t EveryNMonth() const { return FEveryNMonth; }
  void SetEveryNMonth(int32_t Value) { FEveryNMonth = Value <= 0 ? 1 : Value; }
  int32_t atDay() const { return FAtDay; }
  // Clamped to 1..31.
  void SetAtDay(int32_t Value) { FAtDay = Value < 1 ? 1 : Value > 31 ? 31 : Value; }

  void AssignRule(const TRecurrenceBaseRule &Source) override;
  bool IsValid() const override;
  TRecurrenceRuleKind GetKind() const override { return trkMonthly1; }
  int64_t LookAheadDays() const override;
  std::string GetText() const override;
  bool IsMatchDay(int64_t Day, int64_t First) const override;
  void SaveFields(TArchXML &Writer) const override;
  void LoadFields(const TArchXML &Reader) override;

private:
  friend class TRecurrenceManager;
  int32_t FEveryNMonth = 1;
  int32_t FAtDay = 1;
};

// The part of the monthly and yearly rules that names "the first .. fourth
// or last day of a kind" of a month.
class TRecurrenceNthDayRule : public TRecurrenceBaseRule {
public:
  using TRecurrenceBaseRule::TRecurrenceBaseRule;
  TROrderPrefixKind Prefix() const { return FPrefix; }
  void SetPrefix(TROrderPrefixKind Value) { FPrefix = Value; }
  TRSufixKind Sufix() const { return FSufix; }
  void SetSufix(TRSufixKind Value) { FSufix = Value; }

protected:
  void AssignNthDay(const TRecurrenceNthDayRule &Source);
  // Prefix and Sufix in their enumerations, and the kind of day exists
  // under the manager's weekend days.
  bool IsNthDayValid() const;
  // Whether Day is the named day of its month.
  bool IsNthDay(int64_t Day) const;
  // "first weekday", "last Friday" ...
  std::string NthDayText() const;
  void SaveNthDay(TArchXML &Writer) const;
  void LoadNthDay(const TArchXML &Reader);

private:
  friend class TRecurrenceManager;
  TROrderPrefixKind FPrefix = troFirst;
  TRSufixKind FSufix = trsDay;
};

// The first .. fourth or last day of a kind of every N months.
class TRecurrenceRuleMonthly2 final : public TRecurrenceNthDayRule {
public:
  using TRecurrenceNthDayRule::TRecurrenceNthDayRule;
  int32_t EveryNMonth() const { return FEveryNMonth; }
  void SetEveryNMonth(int32_t Value) { FEveryNMonth = Value <= 0 ? 1 : Value; }

  void AssignRule(const TRecurrenceBaseRule &Source) override;
  bool IsValid() const override;
  TRecurrenceRuleKind GetKind() const override { return trkMonthly2; }
  int64_t LookAheadDays() const override;
  std::string GetText() const override;
  bool IsMatchDay(int64_t Day, int64_t First) const override;
  void SaveFields(TArchXML &Writer) const override;
  void LoadFields(const TArchXML &Reader) override;

private:
  friend class TRecurrenceManager;
  int32_t FEveryNMonth = 1;
};

// Day Day of month Month every year; 29 February falls on 28 February in
// common years.
class TRecurrenceRuleYearly1 final : public TRecurrenceBaseRule {
public:
  using TRecurrenceBaseRule::TRecurrenceBaseRule;
  int32_t Day() const { return FDay; }
  // Clamped to 1..31.
  void SetDay(int32_t Value) { FDay = Value < 1 ? 1 : Value > 31 ? 31 : Value; }
  TRMonthKind Month() const { return FMonth; }
  void SetMonth(TRMonthKind Value) { FMonth = Value; }

  void AssignRule(const TRecurrenceBaseRule &Source) override;
  // Day is at most the length of Month in a leap year: 29 February is valid,
  // 30 February is not.
  bool IsValid() const override;
  TRecurrenceRuleKind GetKind() const override { return trkYearly1; }
  int64_t LookAheadDays() const override { return 731; }
  std::string GetText() const override;
  bool IsMatchDay(int64_t Day, int64_t First) const override;
  void SaveFields(TArchXML &Writer) const override;
  void LoadFields(const TArchXML &Reader) override;

private:
  friend class TRecurrenceManager;
  int32_t FDay = 1;
  TRMonthKind FMonth = 1;
};

// The first .. fourth or last day of a kind in month Month every year.
class TRecurrenceRuleYearly2 final : public TRecurrenceNthDayRule {
public:
  using TRecurrenceNthDayRule::TRecurrenceNthDayRule;
  TRMonthKind Month() const { return FMonth; }
  void SetMonth(TRMonthKind Value) { FMonth = Value; }

  void AssignRule(const TRecurrenceBaseRule &Source) override;
  bool IsValid() const override;
  TRecurrenceRuleKind GetKind() const override { return trkYearly2; }
  int64_t LookAheadDays() const override;
  std::string GetText() const override;
  bool IsMatchDay(int64_t Day, int64_t First) const override;
  void SaveFields(TArchXML &Writer) const override;
  void LoadFields(const TArchXML &Reader) override;

private:
  friend class TRecurrenceManager;
  TRMonthKind FMonth = 1;
};

} // namespace zel::client
