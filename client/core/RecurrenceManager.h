// The recurrence model: on which days a recurring task falls, the English
// sentence that describes it, and its stored form (the "Recurrence" XML
// document, compressed with zlib, kept in TASKS.RECURRENCE).
// Plain data and whole-day arithmetic: no window, no database, no thread.
// The calendar, dialogs and editors ask this model for dates and compute none
// themselves. Not for times of day: every date here is a whole day.
#pragma once

#include "client/core/RecurrenceRule.h"
#include "client/core/XmlDoc.h"
#include "protocol/MemoryStream.h"

#include <array>
#include <iosfwd>
#include <memory>
#include <string>

namespace zel::client {

// When a series starts and how it ends. Dates are days since 1899-12-30;
// the setters keep the date part. Owned by its manager.
class TRecurrenceRangeOptions {
public:
  // Start and EndDate today, no end, Count 1.
  TRecurrenceRangeOptions();

  double Start() const { return FStart; }
  void SetStart(double Value);
  TRecurrenceRangeKind Kind() const { return FKind; }
  void SetKind(TRecurrenceRangeKind Value) { FKind = Value; }
  int32_t Count() const { return FCount; }
  // 0 or below becomes 1.
  void SetCount(int32_t Value) { FCount = Value <= 0 ? 1 : Value; }
  double EndDate() const { return FEndDate; }
  void SetEndDate(double Value);

  // Copies Kind, Count, Start and EndDate.
  void Assign(const TRecurrenceRangeOptions &Source);

private:
  friend class TRecurrenceManager;
  double FStart;
  TRecurrenceRangeKind FKind = trrNoEndDate;
  int32_t FCount = 1;
  double FEndDate;
};

// Largest inflated size of a stored recurrence document; a real one is a
// few kilobytes.
constexpr int64_t kMaxRecurrenceDocumentSize = int64_t(1) << 20;

// The recurrence of one task: the range, the weekend days, seven rules of
// which one is active. Main thread only; not copyable (use Assign).
class TRecurrenceManager {
public:
  TRecurrenceManager();
  ~TRecurrenceManager();
  TRecurrenceManager(const TRecurrenceManager &) = delete;
  TRecurrenceManager &operator=(const TRecurrenceManager &) = delete;

  // Default {6,7}. Setting all seven days stores {2..7}, so Monday stays a
  // working day and a working day always exists.
  TRWeekDaysSet WeekendDays() const { return FWeekendDays; }
  void SetWeekendDays(TRWeekDaysSet Value);

  // Default trkDayly1; a value outside the enumeration is ignored.
  TRecurrenceRuleKind ActiveRuleKind() const { return FActiveRuleKind; }
  void SetActiveRuleKind(TRecurrenceRuleKind Value);

  TRecurrenceRangeOptions &Range() { return FRange; }
  const TRecurrenceRangeOptions &Range() const { return FRange; }

  // The rule of a kind; nullptr for a kind outside 0..6. Owned by the manager.
  TRecurrenceBaseRule *GetRule(TRecurrenceRuleKind Kind) const;
  // The rule of ActiveRuleKind.
  TRecurrenceBaseRule *ActiveRule() const { return GetRule(FActiveRuleKind); }
  TRecurrenceRuleDayly1 &RuleDayly1() const;
  TRecurrenceRuleDayly2 &RuleDayly2() const;
  TRecurrenceRuleWeekly &RuleWeekly() const;
  TRecurrenceRuleMonthly1 &RuleMonthly1() const;
  TRecurrenceRuleMonthly2 &RuleMonthly2() const;
  TRecurrenceRuleYearly1 &RuleYearly1() const;
  TRecurrenceRuleYearly2 &RuleYearly2() const;

  // Copies the weekend days, the active kind, the range and every rule.
  void Assign(const TRecurrenceManager &Source);

  // The document through which the manager stores itself; not owned. It
  // must outlive the manager or be set back to nullptr before it goes.
  TXmlDoc *XMLDoc() const { return FXMLDoc; }
  void SetXMLDoc(TXmlDoc *Value) { FXMLDoc = Value; }

  // Builds the "Recurrence" document (all seven rules, not only the active
  // one) in XMLDoc and writes its text, compressed with zlib at the default
  // level, at Stream's position; the caller rewinds the stream. False, with
  // nothing written, without a stream or XMLDoc. Throws EConvertError for a
  // range date outside the years 1..9999.
  bool SaveToStream(protocol::TMemoryStream *Stream) const;
  // Reads a stored document from Stream's position to its end through
  // XMLDoc. True once the rules were read. False, with the manager
  // unchanged, without a stream or XMLDoc, for an empty stream, and for a
  // document that is not a "Recurrence" frame or lacks
  // Body/RecurrenceManager or its Rules. Throws, with the manager unchanged:
  // protocol::EZLibError for damaged data or an inflated size above
  // kMaxRecurrenceDocumentSize, EXmlError for text that is not well-formed,
  // EConvertError for a missing or malformed value or an active kind outside
  // 0..6. Rule elements without Kind, or with a Kind outside 0..6, are skipped;
  // a later Rule of a kind overrides an earlier one.
  bool LoadFromStream(protocol::TMemoryStream *Stream);

  // The active rule's sentence, " effective " and the first occurrence (the
  // range's Start when there is none) in the user's short date format; for a
  // range with an end, " until " and the last occurrence (when there is none,
  // the end date of a range ending by date, else the start). English words;
  // day and month names and the date format of QLocale(), the user's locale.
  std::string Text() const;

private:
  TRWeekDaysSet FWeekendDays{6, 7};
  TRecurrenceRuleKind FActiveRuleKind = trkDayly1;
  TRecurrenceRangeOptions FRange;
  std::array<std::unique_ptr<TRecurrenceBaseRule>, kRecurrenceRuleKindCount> FRules;
  TXmlDoc *FXMLDoc = nullptr;
};

} // namespace zel::client
