#include "client/core/RecurrenceManager.h"

#include "client/core/ArchXML.h"
#include "client/core/Convert.h"
#include "client/core/RecurrenceStore.h"
#include "platform/DateTime.h"
#include "protocol/Compression.h"
#include "protocol/qt/QtDateTime.h"

#include <QLocale>

#include <cmath>

namespace zel::client {

namespace {

double Today() { return static_cast<double>(*protocol::QDateToDay(QDate::currentDate())); }

std::string ShortDateText(double Date) {
  const QDate d = protocol::DayToQDate(static_cast<platform::TDay>(std::trunc(Date)));
  return QLocale().toString(d, QLocale::ShortFormat).toStdString();
}

template <class TRule> TRule &RuleOf(const TRecurrenceManager &Manager, TRecurrenceRuleKind Kind) {
  return static_cast<TRule &>(*Manager.GetRule(Kind));
}

} // namespace

// --- range

TRecurrenceRangeOptions::TRecurrenceRangeOptions() : FStart(Today()), FEndDate(FStart) {}

void TRecurrenceRangeOptions::SetStart(double Value) {
  const double day = std::trunc(Value);
  if (day != FStart)
    FStart = day;
}

void TRecurrenceRangeOptions::SetEndDate(double Value) {
  const double day = std::trunc(Value);
  if (day != FEndDate)
    FEndDate = day;
}

void TRecurrenceRangeOptions::Assign(const TRecurrenceRangeOptions &Source) {
  FKind = Source.FKind;
  FCount = Source.FCount;
  FStart = Source.FStart;
  FEndDate = Source.FEndDate;
}

// --- manager

TRecurrenceManager::TRecurrenceManager() {
  FRules[trkDayly1] = std::make_unique<TRecurrenceRuleDayly1>(this);
  FRules[trkDayly2] = std::make_unique<TRecurrenceRuleDayly2>(this);
  FRules[trkWeekly] = std::make_unique<TRecurrenceRuleWeekly>(this);
  FRules[trkMonthly1] = std::make_unique<TRecurrenceRuleMonthly1>(this);
  FRules[trkMonthly2] = std::make_unique<TRecurrenceRuleMonthly2>(this);
  FRules[trkYearly1] = std::make_unique<TRecurrenceRuleYearly1>(this);
  FRules[trkYearly2] = std::make_unique<TRecurrenceRuleYearly2>(this);
}

TRecurrenceManager::~TRecurrenceManager() = default;

void TRecurrenceManager::SetWeekendDays(TRWeekDaysSet Value) {
  if (Value == FWeekendDays)
    return;
  FWeekendDays = Value == TRWeekDaysSet::AllDays() ? TRWeekDaysSet{2, 3, 4, 5, 6, 7} : Value;
}

void TRecurrenceManager::SetActiveRuleKind(TRecurrenceRuleKind Value) {
  if (Value >= 0 && Value < kRecurrenceRuleKindCount)
    FActiveRuleKind = Value;
}

TRecurrenceBaseRule *TRecurrenceManager::GetRule(TRecurrenceRuleKind Kind) const {
  if (Kind < 0 || Kind >= kRecurrenceRuleKindCount)
    return nullptr;
  return FRules[Kind].get();
}

TRecurrenceRuleDayly1 &TRecurrenceManager::RuleDayly1() const {
  return RuleOf<TRecurrenceRuleDayly1>(*this, trkDayly1);
}
TRecurrenceRuleDayly2 &TRecurrenceManager::RuleDayly2() const {
  return RuleOf<TRecurrenceRuleDayly2>(*this, trkDayly2);
}
TRecurrenceRuleWeekly &TRecurrenceManager::RuleWeekly() const {
  return RuleOf<TRecurrenceRuleWeekly>(*this, trkWeekly);
}
TRecurrenceRuleMonthly1 &TRecurrenceManager::RuleMonthly1() const {
  return RuleOf<TRecurrenceRuleMonthly1>(*this, trkMonthly1);
}
TRecurrenceRuleMonthly2 &TRecurrenceManager::RuleMonthly2() const {
  return RuleOf<TRecurrenceRuleMonthly2>(*this, trkMonthly2);
}
TRecurrenceRuleYearly1 &TRecurrenceManager::RuleYearly1() const {
  return RuleOf<TRecurrenceRuleYearly1>(*this, trkYearly1);
}
TRecurrenceRuleYearly2 &TRecurrenceManager::RuleYearly2() const {
  return RuleOf<TRecurrenceRuleYearly2>(*this, trkYearly2);
}

void TRecurrenceManager::Assign(const TRecurrenceManager &Source) {
  if (&Source == this)
    return;
  FWeekendDays = Source.FWeekendDays;
  FActiveRuleKind = Source.FActiveRuleKind;
  FRange.Assign(Source.FRange);
  for (int k = 0; k < kRecurrenceRuleKindCount; ++k)
    FRules[k]->Assign(*Source.FRules[k]);
}

std::string TRecurrenceManager::Text() const {
  const TRecurrenceBaseRule &rule = *ActiveRule();
  const double first = rule.GetFirstOccurrence();
  std::string text =
      rule.GetText() + " effective " + ShortDateText(first != 0 ? first : FRange.Start());
  if (FRange.Kind() != trrNoEndDate) {
    // A range that admits no occurrence names its own end, not day 0.
    const double last = rule.GetLastOccurrence();
    const double shown = last != 0                       ? last
                         : FRange.Kind() == trrEndByDate ? FRange.EndDate()
                                                         : FRange.Start();
    text += " until " + ShortDateText(shown);
  }
  return text;
}

bool TRecurrenceManager::SaveToStream(protocol::TMemoryStream *Stream) const {
  if (Stream == nullptr || FXMLDoc == nullptr)
    return false;
  // A date the reader would refuse is never stored.
  for (double date : {FRange.FStart, FRange.FEndDate})
    if (!platform::DayOf(date))
      throw EConvertError("'" + FloatToText(date) + "' is not a valid date");
  TXmlNode body = CreateDocumentFrame(*FXMLDoc, "Recurrence");
  TXmlNode manager = body.AddElement("RecurrenceManager");
  TArchXML writer(manager);
  writer.WriteInteger("ActiveRuleKind", FActiveRuleKind);
  writer.WriteString("WeekendDays", recurstore::WeekDaysToText(FWeekendDays));
  TArchXML range(manager.AddElement("Range"));
  range.WriteInteger("Kind", FRange.FKind);
  range.WriteDate("EndDate", FRange.FEndDate);
  range.WriteInteger("Count", FRange.FCount);
  range.WriteDate("Start", FRange.FStart);
  TXmlNode rules = manager.AddElement("Rules");
  for (const auto &rule : FRules)
    rule->SaveToNode(rules.AddElement("Rule"));
  Stream->Write(protocol::ZCompress(FXMLDoc->SaveToString(true), protocol::zcDefault));
  return true;
}

bool TRecurrenceManager::LoadFromStream(protocol::TMemoryStream *Stream) {
  if (Stream == nullptr || FXMLDoc == nullptr || Stream->Remaining() == 0)
    return false;
  const std::string_view bytes = Stream->View().substr(static_cast<size_t>(Stream->Position()));
  Stream->SetPosition(Stream->Size());
  FXMLDoc->Clear();
  FXMLDoc->LoadFromString(protocol::ZDecompress(bytes, kMaxRecurrenceDocumentSize));
  const TXmlNode body = FindDocumentBody(*FXMLDoc, "Recurrence");
  const TXmlNode manager = body.FirstChild("RecurrenceManager");
  if (!manager)
    return false;

  // Read into a copy, so that a document failing half-way changes nothing.
  TRecurrenceManager loaded;
  loaded.Assign(*this);
  const TArchXML reader(manager);
  const int32_t active = recurstore::ReadInt32(reader, "ActiveRuleKind");
  if (active < 0 || active >= kRecurrenceRuleKindCount)
    throw EConvertError("Invalid recurrence rule kind " + std::to_string(active));
  loaded.FActiveRuleKind = static_cast<TRecurrenceRuleKind>(active);
  loaded.SetWeekendDays(recurstore::TextToWeekDays(reader.ReadString("WeekendDays")));
  if (const TXmlNode rangeNode = manager.FirstChild("Range")) {
    const TArchXML range(rangeNode);
    loaded.FRange.FKind = static_cast<TRecurrenceRangeKind>(recurstore::ReadInt32(range, "Kind"));
    loaded.FRange.FEndDate = range.ReadDate("EndDate");
    loaded.FRange.FCount = recurstore::ReadInt32(range, "Count");
    loaded.FRange.FStart = range.ReadDate("Start");
  }
  const TXmlNode rules = manager.FirstChild("Rules");
  if (!rules)
    return false;
  for (const TXmlNode &element : rules.Elements("Rule")) {
    if (!element.FirstChild("Kind"))
      continue;
    const int32_t kind = recurstore::ReadInt32(TArchXML(element), "Kind");
    if (TRecurrenceBaseRule *rule = loaded.GetRule(static_cast<TRecurrenceRuleKind>(kind)))
      rule->LoadFromNode(element);
  }
  Assign(loaded);
  return true;
}

} // namespace zel::client
