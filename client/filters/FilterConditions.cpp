#include "client/filters/FilterConditions.h"

#include "client/core/AppConst.h"
#include "client/core/ArchXML.h"
#include "client/core/Convert.h"
#include "client/core/SQLBuilder.h"
#include "client/filters/FilterFormats.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "protocol/Param.h"
#include "protocol/qt/QtDateTime.h"

#include <cmath>
#include <limits>

namespace zel::client {

namespace {

double DayNumber(const QDate &Date) {
  return static_cast<double>(protocol::QDateToDay(Date).value_or(0));
}
QDate DateOfDay(double Day) {
  return protocol::DayToQDate(static_cast<platform::TDay>(std::floor(Day)));
}

// The calendar day of a date-time, rounded to the millisecond first.
using platform::WholeDay;

const double KLastMillisecond = platform::TimeFraction(23, 59, 59, 999);
const double KLastSecond = platform::TimeFraction(23, 59, 59);
const double KOneSecond = platform::TimeFraction(0, 0, 1);

// Dates the fixed text forms can hold: the years 1 to 9999.
double ClampDate(double Value) {
  static const double Min = EncodeDate(1, 1, 1);
  static const double Max = EncodeDate(9999, 12, 31) + KLastSecond;
  if (!(Value >= Min))
    return Min;
  return Value > Max ? Max : Value;
}

std::string FieldOf(const TOVFieldNames &Names, int32_t Index) {
  auto It = Names.find(Index);
  return It == Names.end() ? std::string() : It->second;
}

std::string ChildText(TXmlNode Node, const char *Name) { return Node.FirstChild(Name).Text(); }

// A decimal integer child; 0 when absent or not one (or out of Min..Max).
long long ChildInt(TXmlNode Node, const char *Name, long long Min, long long Max) {
  long long Value = 0;
  if (!TryTextToInt(ChildText(Node, Name), Value) || Value < Min || Value > Max)
    return 0;
  return Value;
}

// A fixed-form number child; 0 when absent, unreadable or not finite (one
// bad value loses only itself).
double ChildFloat(TXmlNode Node, const char *Name) {
  double Value = 0;
  if (!TryTextToFloat(ChildText(Node, Name), Value) || !std::isfinite(Value))
    return 0;
  return Value;
}

// A stored day ("yyyy-mm-dd hh:nn:ss"), cut to the whole day; today when
// the text is not a date.
double ChildDay(TXmlNode Node, const char *Name) {
  try {
    return std::floor(ClampDate(TextToDateTime(ChildText(Node, Name))));
  } catch (const EConvertError &) {
    return FilterToday();
  }
}

} // namespace

std::string DateRangeKindName(int Kind) {
  const std::vector<std::string> &Names = Vocabularies().RelativePeriodsA;
  if (Kind < 1 || Kind > static_cast<int>(Names.size()))
    return {};
  return Names[static_cast<size_t>(Kind) - 1];
}

bool GetDateRangePeriod(int Kind, double Today, double &Begin, double &End) {
  const QDate Day = DateOfDay(Today);
  const QDate YearStart(Day.year(), 1, 1);
  const QDate MonthStart(Day.year(), Day.month(), 1);
  auto Monday = [](const QDate &D) { return D.addDays(1 - D.dayOfWeek()); };
  QDate First, Last;
  switch (Kind) {
  case drkLastYear:
    First = YearStart.addYears(-1);
    Last = YearStart.addDays(-1);
    break;
  case drkLastMonth:
    First = MonthStart.addMonths(-1);
    Last = MonthStart.addDays(-1);
    break;
  case drkLastWeek:
    First = Monday(Day.addDays(-7));
    Last = First.addDays(6);
    break;
  case drkYesterday: First = Last = Day.addDays(-1); break;
  case drkThisYear:
    First = YearStart;
    Last = YearStart.addYears(1).addDays(-1);
    break;
  case drkThisMonth:
    First = MonthStart;
    Last = MonthStart.addMonths(1).addDays(-1);
    break;
  case drkThisWeek:
    First = Monday(Day);
    Last = First.addDays(6);
    break;
  case drkToday: First = Last = Day; break;
  case drkNextYear:
    First = YearStart.addYears(1);
    Last = YearStart.addYears(2).addDays(-1);
    break;
  case drkNextMonth:
    First = MonthStart.addMonths(1);
    Last = MonthStart.addMonths(2).addDays(-1);
    break;
  case drkNextWeek:
    First = Monday(Day.addDays(7));
    Last = First.addDays(6);
    break;
  case drkTomorrow: First = Last = Day.addDays(1); break;
  default: return false;
  }
  Begin = DayNumber(First);
  End = DayNumber(Last) + KLastMillisecond;
  return true;
}

// ---- Integer ----------------------------------------------------------------

void TOVFilterCondition_Integer::SetIntValue(int32_t Value) {
  if (Value == FIntValue && !FNull)
    return;
  BeginUpdate();
  FIntValue = Value;
  FNull = false;
  Changed();
  EndUpdate();
}

void TOVFilterCondition_Integer::SetNull(bool Value) { SetValueField(FNull, Value); }

std::string TOVFilterCondition_Integer::GetValueText() const {
  return FNull ? std::string() : "= " + IntToText(FIntValue);
}

std::string TOVFilterCondition_Integer::GetValueSQL(const TOVFieldNames &Names) const {
  const std::string F = FieldOf(Names, 0);
  return F.empty() ? std::string() : F + "=" + IntToText(FIntValue);
}

bool TOVFilterCondition_Integer::ValueEquals(const TOVFilterCondition &Other) const {
  auto *O = dynamic_cast<const TOVFilterCondition_Integer *>(&Other);
  if (!O)
    return false;
  return (FNull && O->FNull) || (!FNull && !O->FNull && FIntValue == O->FIntValue);
}

void TOVFilterCondition_Integer::DoClear() {
  FIntValue = 0;
  FNull = true;
}

void TOVFilterCondition_Integer::AssignValue(const TOVFilterCondition &Other) {
  if (auto *O = dynamic_cast<const TOVFilterCondition_Integer *>(&Other)) {
    FIntValue = O->FIntValue;
    FNull = O->FNull;
  }
}

void TOVFilterCondition_Integer::SaveValue(TXmlNode Condition) const {
  TArchXML Arch(Condition);
  Arch.WriteInteger("IntValue", FIntValue);
  Arch.WriteBool("Null", FNull);
}

void TOVFilterCondition_Integer::LoadValue(TXmlNode Condition) {
  FIntValue =
      static_cast<int32_t>(ChildInt(Condition, "IntValue", std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max()));
  FNull = TArchXML(Condition).ReadBool("Null");
}

// ---- String -----------------------------------------------------------------

void TOVFilterCondition_String::SetStrValue(const std::string &Value) {
  SetValueField(FStrValue, Value);
}

std::string TOVFilterCondition_String::GetValueText() const {
  return FormatFilterText(FilterTr("contain '%s'"), {FStrValue});
}

std::string TOVFilterCondition_String::GetValueSQL(const TOVFieldNames &Names) const {
  const std::string F = FieldOf(Names, 0);
  if (F.empty())
    return {};
  return "Upper(" + F + ") CONTAINING " + platform::Quoted(platform::UpperAscii(FStrValue)) + " ";
}

bool TOVFilterCondition_String::ValueEquals(const TOVFilterCondition &Other) const {
  auto *O = dynamic_cast<const TOVFilterCondition_String *>(&Other);
  return O && platform::SameTextAscii(FStrValue, O->FStrValue);
}

void TOVFilterCondition_String::AssignValue(const TOVFilterCondition &Other) {
  if (auto *O = dynamic_cast<const TOVFilterCondition_String *>(&Other))
    FStrValue = O->FStrValue;
}

void TOVFilterCondition_String::SaveValue(TXmlNode Condition) const {
  Condition.AddTextElement("StrValue", FStrValue);
}

void TOVFilterCondition_String::LoadValue(TXmlNode Condition) {
  FStrValue = ChildText(Condition, "StrValue");
}

// ---- Array ------------------------------------------------------------------

void TOVFilterCondition_Array::AddValue(const std::string &Value, const std::string &Description) {
  if (HasValue(Value))
    return;
  BeginUpdate();
  FValues.push_back(Value);
  FDescriptions.push_back(Description);
  Changed();
  EndUpdate();
}

void TOVFilterCondition_Array::RemoveValue(const std::string &Value) {
  for (size_t I = 0; I < FValues.size(); ++I)
    if (platform::SameTextAscii(FValues[I], Value)) {
      DeleteValue(static_cast<int>(I));
      return;
    }
}

void TOVFilterCondition_Array::DeleteValue(int Index) {
  if (Index < 0 || Index >= GetValueCount())
    return;
  BeginUpdate();
  FValues.erase(FValues.begin() + Index);
  FDescriptions.erase(FDescriptions.begin() + Index);
  Changed();
  EndUpdate();
}

std::string TOVFilterCondition_Array::GetValue(int Index) const {
  return Index < 0 || Index >= GetValueCount() ? std::string()
                                               : FValues[static_cast<size_t>(Index)];
}

std::string TOVFilterCondition_Array::GetDescription(int Index) const {
  return Index < 0 || Index >= GetValueCount() ? std::string()
                                               : FDescriptions[static_cast<size_t>(Index)];
}

bool TOVFilterCondition_Array::HasValue(const std::string &Value) const {
  for (const std::string &V : FValues)
    if (V == Value)
      return true;
  return false;
}

void TOVFilterCondition_Array::SetShowNull(bool Value) { SetValueField(FShowNull, Value); }
void TOVFilterCondition_Array::SetQuoteValues(bool Value) { SetValueField(FQuoteValues, Value); }
void TOVFilterCondition_Array::SetReplaseSQLChar(bool Value) {
  SetValueField(FReplaseSQLChar, Value);
}

std::string TOVFilterCondition_Array::GetValueText() const {
  if (FValues.empty() && !FShowNull)
    return FilterTr("is not empty");
  std::string List;
  for (size_t I = 0; I < FDescriptions.size(); ++I)
    List += (I ? "," : "") + FDescriptions[I];
  return " (" + List + ")";
}

std::string TOVFilterCondition_Array::GetValueSQL(const TOVFieldNames &Names) const {
  const std::string F = FieldOf(Names, 0);
  if (F.empty())
    return {};
  if (FValues.empty()) {
    if (FShowNull)
      return {};
    return FQuoteValues ? "(" + F + " <> '')" : "(" + F + " is not null)";
  }
  // Texts are always quoted with doubled quotes, whatever ReplaseSQLChar
  // says; unquoted values go in only as the integers they parse to.
  std::string List;
  for (const std::string &Value : FValues) {
    std::string Literal;
    if (FQuoteValues) {
      Literal = platform::Quoted(Value);
    } else {
      long long Number = 0;
      if (!TryTextToInt(Value, Number))
        continue;
      Literal = IntToText(Number);
    }
    List += (List.empty() ? "" : ",") + Literal;
  }
  std::string S = List.empty() ? "1=0" : F + " in (" + List + ")";
  if (FShowNull) {
    S = "(" + S + ") or (" + F + " is null)";
    if (FQuoteValues)
      S = S + " or (" + F + " = '')";
  }
  return S;
}

bool TOVFilterCondition_Array::ValueEquals(const TOVFilterCondition &Other) const {
  auto *O = dynamic_cast<const TOVFilterCondition_Array *>(&Other);
  if (!O || FValues.size() != O->FValues.size() || FShowNull != O->FShowNull)
    return false;
  for (const std::string &Value : FValues)
    if (!O->HasValue(Value))
      return false;
  return true;
}

void TOVFilterCondition_Array::DoClear() {
  FShowNull = true;
  FValues.clear();
  FDescriptions.clear();
}

void TOVFilterCondition_Array::AssignValue(const TOVFilterCondition &Other) {
  if (auto *O = dynamic_cast<const TOVFilterCondition_Array *>(&Other)) {
    FShowNull = O->FShowNull;
    FReplaseSQLChar = O->FReplaseSQLChar;
    FQuoteValues = O->FQuoteValues;
    FValues = O->FValues;
    FDescriptions = O->FDescriptions;
  }
}

void TOVFilterCondition_Array::SaveValue(TXmlNode Condition) const {
  TArchXML Arch(Condition);
  Arch.WriteBool("ShowNull", FShowNull);
  Arch.WriteBool("ReplaseSQLChar", FReplaseSQLChar);
  Arch.WriteBool("QuoteValues", FQuoteValues);
  TXmlNode Values = Condition.AddElement("Values");
  for (size_t I = 0; I < FValues.size(); ++I) {
    TXmlNode Item = Values.AddElement("Item");
    Item.AddTextElement("Value", FValues[I]);
    Item.AddTextElement("Description", FDescriptions[I]);
  }
}

void TOVFilterCondition_Array::LoadValue(TXmlNode Condition) {
  TArchXML Arch(Condition);
  SetShowNull(Arch.ReadBool("ShowNull"));
  SetReplaseSQLChar(Arch.ReadBool("ReplaseSQLChar"));
  SetQuoteValues(Arch.ReadBool("QuoteValues"));
  if (TXmlNode Values = Condition.FirstChild("Values")) {
    BeginUpdate();
    if (!FValues.empty()) {
      FValues.clear();
      FDescriptions.clear();
      Changed();
    }
    for (TXmlNode Item : Values.Elements("Item"))
      AddValue(ChildText(Item, "Value"), ChildText(Item, "Description"));
    EndUpdate();
  }
}

// ---- Date -------------------------------------------------------------------

TOVFilterCondition_Date::TOVFilterCondition_Date()
    : FCustomDateEnd(FilterToday()), FCustomDateBegin(FCustomDateEnd),
      FCustomDateOne(FCustomDateEnd) {}

void TOVFilterCondition_Date::SetShowTasksWithoutDates(bool Value) {
  SetValueField(FShowTasksWithoutDates, Value);
}

void TOVFilterCondition_Date::SetDate(double &Field, double Value) {
  if (std::isfinite(Value))
    SetValueField(Field, Value);
}

void TOVFilterCondition_Date::SetCustomDateEnd(double Value) { SetDate(FCustomDateEnd, Value); }
void TOVFilterCondition_Date::SetCustomDateBegin(double Value) { SetDate(FCustomDateBegin, Value); }
void TOVFilterCondition_Date::SetCustomDateOne(double Value) { SetDate(FCustomDateOne, Value); }

void TOVFilterCondition_Date::SetDateRangeKind(uint8_t Value) {
  if (Value <= drkGreaterOrEqual)
    SetValueField(FDateRangeKind, Value);
}

std::string TOVFilterCondition_Date::DateToSQL(double Value) const {
  return DateTimeToFixedText(ClampDate(Value), ' ');
}

std::string TOVFilterCondition_DateOnly::DateToSQL(double Value) const {
  return DateToText(ClampDate(Value));
}

bool TOVFilterCondition_Date::GetPeriod(double &Begin, double &End) const {
  if (FDateRangeKind == drkBetween) {
    Begin = FCustomDateBegin;
    End = FCustomDateEnd + KLastSecond;
    return true;
  }
  return GetDateRangePeriod(FDateRangeKind, FilterToday(), Begin, End);
}

std::string TOVFilterCondition_Date::DatePredicate(const std::string &F) const {
  if (F.empty())
    return {};
  const double D = WholeDay(FCustomDateOne);
  const std::string Day = platform::Quoted(DateToSQL(D));
  const std::string NextDay = platform::Quoted(DateToSQL(D + 1));
  std::string S;
  switch (FDateRangeKind) {
  case drkEqual: S = F + ">=" + Day + " and " + F + "<" + NextDay; break;
  case drkNotEqual: S = "not (" + F + ">=" + Day + " and " + F + "<" + NextDay + ")"; break;
  case drkLess: S = F + "<" + Day; break;
  case drkLessOrEqual: S = F + "<" + NextDay; break;
  case drkGreater: S = F + ">=" + NextDay; break;
  case drkGreaterOrEqual: S = F + ">=" + Day; break;
  default: {
    double Begin = 0, End = 0;
    if (!GetPeriod(Begin, End))
      return {};
    S = F + " between " + platform::Quoted(DateToSQL(Begin)) + " and " +
        platform::Quoted(DateToSQL(End));
  }
  }
  if (FShowTasksWithoutDates)
    S = "(" + S + ") or (" + F + " is null)";
  return S;
}

std::string TOVFilterCondition_Date::GetValueSQL(const TOVFieldNames &Names) const {
  return DatePredicate(FieldOf(Names, 0));
}

std::string TOVFilterCondition_Date::GetValueText() const {
  static const char *const Compare[] = {"= '", "<> '", "< '", "<= '", "> '", ">= '"};
  std::string Text;
  if (FDateRangeKind >= drkLastYear && FDateRangeKind <= drkTomorrow)
    Text = "is " + DateRangeKindName(FDateRangeKind);
  else if (FDateRangeKind >= drkEqual && FDateRangeKind <= drkGreaterOrEqual)
    Text = Compare[FDateRangeKind - drkEqual] + ShortDateText(FCustomDateOne) + "'";
  else if (FDateRangeKind == drkBetween)
    Text = FormatFilterText(FilterTr("between '%s' and '%s'"),
                            {ShortDateText(FCustomDateBegin), ShortDateText(FCustomDateEnd)});
  if (FShowTasksWithoutDates)
    Text = FormatFilterText(FilterTr("%s or is empty"), {Text});
  return Text;
}

bool TOVFilterCondition_Date::ValueEquals(const TOVFilterCondition &Other) const {
  auto *O = dynamic_cast<const TOVFilterCondition_Date *>(&Other);
  if (!O || FDateRangeKind != O->FDateRangeKind)
    return false;
  if (FDateRangeKind == drkNone)
    return true;
  if (FShowTasksWithoutDates != O->FShowTasksWithoutDates)
    return false;
  if (FDateRangeKind >= drkEqual)
    return WholeDay(FCustomDateOne) == WholeDay(O->FCustomDateOne);
  if (FDateRangeKind == drkBetween)
    return WholeDay(FCustomDateBegin) == WholeDay(O->FCustomDateBegin) &&
           WholeDay(FCustomDateEnd) == WholeDay(O->FCustomDateEnd);
  return true;
}

void TOVFilterCondition_Date::AssignValue(const TOVFilterCondition &Other) {
  if (auto *O = dynamic_cast<const TOVFilterCondition_Date *>(&Other)) {
    FShowTasksWithoutDates = O->FShowTasksWithoutDates;
    FCustomDateEnd = O->FCustomDateEnd;
    FCustomDateBegin = O->FCustomDateBegin;
    FDateRangeKind = O->FDateRangeKind;
    FCustomDateOne = O->FCustomDateOne;
  }
}

void TOVFilterCondition_Date::SaveValue(TXmlNode Condition) const {
  TArchXML Arch(Condition);
  Arch.WriteBool("ShowTasksWithoutDates", FShowTasksWithoutDates);
  Condition.AddTextElement("CustomDateBegin",
                           DateTimeToFixedText(ClampDate(FCustomDateBegin), ' '));
  Condition.AddTextElement("CustomDateEnd", DateTimeToFixedText(ClampDate(FCustomDateEnd), ' '));
  Condition.AddTextElement("CustomDateOne", DateTimeToFixedText(ClampDate(FCustomDateOne), ' '));
  Arch.WriteInteger("DateRangeKind", FDateRangeKind);
}

void TOVFilterCondition_Date::LoadValue(TXmlNode Condition) {
  SetShowTasksWithoutDates(TArchXML(Condition).ReadBool("ShowTasksWithoutDates"));
  SetCustomDateBegin(ChildDay(Condition, "CustomDateBegin"));
  SetCustomDateEnd(ChildDay(Condition, "CustomDateEnd"));
  SetCustomDateOne(ChildDay(Condition, "CustomDateOne"));
  // A kind this version does not know leaves the condition empty.
  SetDateRangeKind(
      static_cast<uint8_t>(ChildInt(Condition, "DateRangeKind", 0, drkGreaterOrEqual)));
}

// ---- Date3 ------------------------------------------------------------------

void TOVFilterCondition_Date3::SetFilterDateApplyScope(uint8_t Value) {
  if (Value <= 2)
    SetValueField(FFilterDateApplyScope, Value);
}

std::string TOVFilterCondition_Date3::GetValueText() const {
  static const char *const Scopes[] = {"(Task Range or Due Date)", "Due Date", "Task Range"};
  return FilterTr(Scopes[FFilterDateApplyScope <= 2 ? FFilterDateApplyScope : 0]) + " " +
         TOVFilterCondition_Date::GetValueText();
}

std::string TOVFilterCondition_Date3::GetValueSQL(const TOVFieldNames &Names) const {
  const std::string S = DatePredicate(FieldOf(Names, 0));
  const std::string Start = FieldOf(Names, 1), Finish = FieldOf(Names, 2);
  if (S.empty() || Start.empty() || Finish.empty())
    return S;
  const uint8_t Kind = GetDateRangeKind();
  const char *Template = nullptr;
  switch (Kind) {
  case drkEqual:
    Template = "(%start>=%one and %start<=%oneplus1) or (%finish>=%one and %finish<=%oneplus1) "
               "or (%start<=%one and %finish>=%oneplus1)";
    break;
  case drkNotEqual:
    Template = "not ((%start>=%one and %start<=%oneplus1) or (%finish>=%one and "
               "%finish<=%oneplus1) or (%start<=%one and %finish>=%oneplus1))";
    break;
  case drkLess: Template = "(%start<%one and %finish<%one)"; break;
  case drkLessOrEqual: Template = "(%start<%oneplus1 and %finish<%oneplus1)"; break;
  case drkGreater: Template = "(%start>=%oneplus1 and %finish>=%oneplus1)"; break;
  case drkGreaterOrEqual: Template = "(%start>=%one and %finish>=%one)"; break;
  default:
    Template = "(%start between %begin and %end) or (%finish between %begin and %end)  "
               "or (%start<=%begin and %finish>=%end)";
  }
  std::string BeginText, EndText;
  if (Kind <= drkBetween) {
    double Begin = 0, End = 0;
    GetPeriod(Begin, End);
    BeginText = platform::Quoted(DateToSQL(Begin));
    EndText = platform::Quoted(DateToSQL(End));
  }
  // Both bounds from the calendar day, as the due-date predicate takes
  // them: a time of day on CustomDateOne must not move the end of the day.
  const double Day = WholeDay(GetCustomDateOne());
  const std::string One = platform::Quoted(DateToSQL(Day));
  const std::string OnePlus1 = platform::Quoted(DateToSQL(Day + 1 - KOneSecond));
  // One pass over the template: the texts put in are never scanned again.
  // "%oneplus1" is tried before its prefix "%one".
  const std::pair<const char *, const std::string *> Markers[] = {
      {"%start", &Start}, {"%finish", &Finish},     {"%begin", &BeginText},
      {"%end", &EndText}, {"%oneplus1", &OnePlus1}, {"%one", &One}};
  std::string R;
  const std::string T = Template;
  for (size_t I = 0; I < T.size();) {
    bool Replaced = false;
    if (T[I] == '%')
      for (const auto &[Marker, Text] : Markers) {
        const size_t Len = std::char_traits<char>::length(Marker);
        if (T.compare(I, Len, Marker) == 0) {
          R += *Text;
          I += Len;
          Replaced = true;
          break;
        }
      }
    if (!Replaced)
      R += T[I++];
  }
  if (GetShowTasksWithoutDates())
    R = "(" + R + ") or (" + Start + " is null or " + Finish + " is null)";
  switch (FFilterDateApplyScope) {
  case 1: return S;
  case 2: return R;
  default: return "(" + S + ") or (" + R + ")";
  }
}

bool TOVFilterCondition_Date3::ValueEquals(const TOVFilterCondition &Other) const {
  auto *O = dynamic_cast<const TOVFilterCondition_Date3 *>(&Other);
  const uint8_t OtherScope = O ? O->FFilterDateApplyScope : 0;
  return TOVFilterCondition_Date::ValueEquals(Other) && FFilterDateApplyScope == OtherScope;
}

void TOVFilterCondition_Date3::DoClear() {
  TOVFilterCondition_Date::DoClear();
  FFilterDateApplyScope = 0;
}

void TOVFilterCondition_Date3::AssignValue(const TOVFilterCondition &Other) {
  TOVFilterCondition_Date::AssignValue(Other);
  if (auto *O = dynamic_cast<const TOVFilterCondition_Date3 *>(&Other))
    FFilterDateApplyScope = O->FFilterDateApplyScope;
}

void TOVFilterCondition_Date3::SaveValue(TXmlNode Condition) const {
  TOVFilterCondition_Date::SaveValue(Condition);
  TArchXML(Condition).WriteInteger("FilterDateApplyScope", FFilterDateApplyScope);
}

void TOVFilterCondition_Date3::LoadValue(TXmlNode Condition) {
  TOVFilterCondition_Date::LoadValue(Condition);
  SetFilterDateApplyScope(static_cast<uint8_t>(ChildInt(Condition, "FilterDateApplyScope", 0, 2)));
}

// ---- Float family -------------------------------------------------------------

void TOVFilterCondition_Float::SetFloatValue(double Value) {
  if (std::isfinite(Value))
    SetValueField(FFloatValue, Value);
}

void TOVFilterCondition_Float::SetFloatValue2(double Value) {
  if (std::isfinite(Value))
    SetValueField(FFloatValue2, Value);
}

void TOVFilterCondition_Float::SetKind(uint8_t Value) {
  if (Value <= nfkIsNotEmpty)
    SetValueField(FKind, Value);
}

std::string TOVFilterCondition_Float::ValueDisplayText(double Value) const {
  return FixedNumberText(Value, 2);
}

std::string TOVFilterCondition_Currency::ValueDisplayText(double Value) const {
  return CurrencyDisplayText(Value);
}

std::string TOVFilterCondition_Duration::ValueDisplayText(double Value) const {
  return DurationDisplayText(Value);
}

std::string TOVFilterCondition_Integer2::ValueDisplayText(double Value) const {
  return FixedNumberText(Value, 0);
}

std::string TOVFilterCondition_Float::GetValueText() const {
  static const char *const Ops[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
  switch (FKind) {
  case nfkBetween:
    return " " +
           FormatFilterText(FilterTr("between %s and %s"),
                            {ValueDisplayText(FFloatValue), ValueDisplayText(FFloatValue2)}) +
           " ";
  case nfkIsEmpty: return FilterTr("is empty");
  case nfkIsNotEmpty: return FilterTr("is not empty");
  default:
    if (FKind >= nfkEqual && FKind <= nfkGreaterOrEqual)
      return Ops[FKind - nfkEqual] + ValueDisplayText(FFloatValue);
    return {};
  }
}

std::string TOVFilterCondition_Float::GetValueSQL(const TOVFieldNames &Names) const {
  const std::string F = FieldOf(Names, 0);
  if (F.empty())
    return {};
  const std::string V = FloatToText(FFloatValue);
  switch (FKind) {
  case nfkEqual: return F + "=" + V;
  case nfkNotEqual: return "(" + F + "<>" + V + " or " + F + " is null" + ")";
  case nfkLess: return F + "<" + V;
  case nfkLessOrEqual: return F + "<=" + V;
  case nfkGreater: return F + ">" + V;
  case nfkGreaterOrEqual: return F + ">=" + V;
  case nfkBetween: return F + " between " + V + " and " + FloatToText(FFloatValue2);
  case nfkIsEmpty: return F + " is null ";
  case nfkIsNotEmpty: return F + " is not null ";
  default: return {};
  }
}

bool TOVFilterCondition_Float::ValueEquals(const TOVFilterCondition &Other) const {
  auto *O = dynamic_cast<const TOVFilterCondition_Float *>(&Other);
  if (!O || FKind != O->FKind || FFloatValue != O->FFloatValue)
    return false;
  return FKind != nfkBetween || FFloatValue2 == O->FFloatValue2;
}

void TOVFilterCondition_Float::AssignValue(const TOVFilterCondition &Other) {
  if (auto *O = dynamic_cast<const TOVFilterCondition_Float *>(&Other)) {
    FFloatValue = O->FFloatValue;
    FFloatValue2 = O->FFloatValue2;
    FKind = O->FKind;
  }
}

void TOVFilterCondition_Float::SaveValue(TXmlNode Condition) const {
  TArchXML Arch(Condition);
  Arch.WriteFloat("FloatValue", FFloatValue);
  Arch.WriteFloat("FloatValue2", FFloatValue2);
  Arch.WriteInteger("Kind", FKind);
}

void TOVFilterCondition_Float::LoadValue(TXmlNode Condition) {
  SetFloatValue(ChildFloat(Condition, "FloatValue"));
  SetFloatValue2(ChildFloat(Condition, "FloatValue2"));
  SetKind(static_cast<uint8_t>(ChildInt(Condition, "Kind", 0, nfkIsNotEmpty)));
}

// ---- Factory ------------------------------------------------------------------

namespace {
template <class T> std::unique_ptr<TOVFilterCondition> Make() { return std::make_unique<T>(); }
} // namespace

std::unique_ptr<TOVFilterCondition>
TOVFilterConditionFactory_Concrete::CreateConditionByClassName(const std::string &Name) const {
  using TMake = std::unique_ptr<TOVFilterCondition> (*)();
  static const std::pair<const char *, TMake> Classes[] = {
      {"TOVFilterCondition_Integer", Make<TOVFilterCondition_Integer>},
      {"TOVFilterCondition_String", Make<TOVFilterCondition_String>},
      {"TOVFilterCondition_Float", Make<TOVFilterCondition_Float>},
      {"TOVFilterCondition_Integer2", Make<TOVFilterCondition_Integer2>},
      {"TOVFilterCondition_Duration", Make<TOVFilterCondition_Duration>},
      {"TOVFilterCondition_Currency", Make<TOVFilterCondition_Currency>},
      {"TOVFilterCondition_Array", Make<TOVFilterCondition_Array>},
      {"TOVFilterCondition_Date", Make<TOVFilterCondition_Date>},
      {"TOVFilterCondition_DateOnly", Make<TOVFilterCondition_DateOnly>},
      {"TOVFilterCondition_Date3", Make<TOVFilterCondition_Date3>},
  };
  for (const auto &[ClassName, Create] : Classes)
    if (platform::SameTextAscii(Name, ClassName))
      return Create();
  return nullptr;
}

} // namespace zel::client
