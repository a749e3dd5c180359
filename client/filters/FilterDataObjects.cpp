#include "client/filters/FilterDataObjects.h"

#include "client/core/AppConst.h"

#include "client/filters/FilterConditions.h"
#include "client/filters/FilterFormats.h"
#include "client/filters/FilterManager.h"

namespace zel::client {

namespace {

// The date kind of each relative period in the dialog's order ("Yesterday",
// "Today", "Tomorrow", "Last Week", ...).
const uint8_t KRelativeKinds[12] = {drkYesterday, drkToday,    drkTomorrow,  drkLastWeek,
                                    drkLastMonth, drkLastYear, drkThisWeek,  drkThisMonth,
                                    drkThisYear,  drkNextWeek, drkNextMonth, drkNextYear};
std::string Entry(const std::vector<std::string> &List, int32_t Index) {
  return Index < 0 || Index >= static_cast<int32_t>(List.size()) ? std::string()
                                                                 : List[static_cast<size_t>(Index)];
}

} // namespace

// ---- List ----------------------------------------------------------------------

TOVArrayFilterDataObjectItem *TOVArrayFilterDataObject::AddItem(const std::string &Key,
                                                                const std::string &Text,
                                                                bool Checked, int32_t ImageIndex) {
  auto Item = std::make_unique<TOVArrayFilterDataObjectItem>();
  Item->Key = Key;
  Item->Text = Text;
  Item->Checked = Checked;
  Item->ImageIndex = ImageIndex;
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

TOVArrayFilterDataObjectItem *TOVArrayFilterDataObject::GetItem(int Index) const {
  return Index < 0 || Index >= ItemCount() ? nullptr : FItems[static_cast<size_t>(Index)].get();
}

void TOVArrayFilterDataObject::SetCheckedByKey(const std::string &Key, bool Checked) {
  for (auto &Item : FItems)
    if (Item->Key == Key) {
      Item->Checked = Checked;
      return;
    }
}

bool TOVArrayFilterDataObject::HasKey(const std::string &Key) const {
  for (const auto &Item : FItems)
    if (Item->Key == Key)
      return true;
  return false;
}

void TOVArrayFilterDataObject::UncheckAll() {
  for (auto &Item : FItems)
    Item->Checked = false;
}

std::string TOVArrayFilterDataObject::ToString() const {
  std::string Text;
  for (const auto &Item : FItems)
    if (Item->Checked)
      Text += (Text.empty() ? "" : ",") + Item->Text;
  if (!FShowEmptyOption)
    return Text;
  if (FEmptyMode == 0) {
    if (!Text.empty())
      Text += " + " + FilterTr("Show empty");
  } else if (FEmptyMode == 1) {
    Text = Text.empty() ? FilterTr("Doesn't show empty")
                        : Text + " + " + FilterTr("Doesn't show empty");
  }
  return Text;
}

std::string TOVArrayStatusFilterDataObject::ToString() const {
  std::string Text;
  bool First = true;
  for (const auto &[Id, Name] : Statuses) {
    Text += (First ? "" : ",") + Name;
    First = false;
  }
  return Text;
}

// ---- Dates ----------------------------------------------------------------------

TOVDateFilterDataObject::TOVDateFilterDataObject()
    : OneDate(FilterToday()), BeginDate(OneDate), EndDate(OneDate) {}

std::string TOVDateFilterDataObject::ToString() const {
  std::string Text;
  switch (Kind) {
  case 1: Text = Entry(Vocabularies().RelativePeriodsB, RelativeIndex); break;
  case 2:
    Text = Entry(Vocabularies().Comparisons, CompareIndex) + " " + ShortDateText(OneDate);
    break;
  case 3: Text = ShortDateText(BeginDate) + " - " + ShortDateText(EndDate); break;
  default: return {};
  }
  if (ShowEmpty && AllowEmpty)
    Text += "+" + FilterTr("Empty date");
  return Text;
}

std::string TOVDateFilterDataObject_Date3::ToString() const {
  std::string Text = TOVDateFilterDataObject::ToString();
  if (Text.empty())
    return Text;
  if (Scope == 1)
    Text += " (" + FilterTr("Apply to due date only") + ")";
  else if (Scope == 2)
    Text += " (" + FilterTr("Apply to task range only") + ")";
  return Text;
}

// ---- Numbers ----------------------------------------------------------------------

std::string TOVNumFilterDataObject::ToString() const {
  static const char *const Formats[] = {"equal %s",         "not equal %s", "less %s",
                                        "less or equal %s", "greater %s",   "greater or equal %s"};
  switch (Kind) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6: return " " + FormatFilterText(FilterTr(Formats[Kind - 1]), {ValueToText(Value1)});
  case 7:
    return " " + FormatFilterText(FilterTr("between %s and %s"),
                                  {ValueToText(Value1), ValueToText(Value2)});
  case 8: return " " + FilterTr("is empty");
  case 9: return " " + FilterTr("is not empty");
  default: return {};
  }
}

std::string TOVFloatFilterDataObject::ValueToText(double Value) const {
  return FixedNumberText(Value, 2);
}
std::string TOVCurrencyFilterDataObject::ValueToText(double Value) const {
  return CurrencyDisplayText(Value);
}
std::string TOVDurationFilterDataObject::ValueToText(double Value) const {
  return DurationDisplayText(Value);
}
std::string TOVInteger2FilterDataObject::ValueToText(double Value) const {
  return FixedNumberText(Value, 0);
}

// ---- Conditions and objects ----------------------------------------------------------

void DateConditionToDataObject(const TOVFilterCondition_Date *Condition,
                               TOVDateFilterDataObject &Object) {
  auto *Date3Object = dynamic_cast<TOVDateFilterDataObject_Date3 *>(&Object);
  auto *Date3 = dynamic_cast<const TOVFilterCondition_Date3 *>(Condition);
  if (Date3Object)
    Date3Object->Scope = Date3 ? Date3->GetFilterDateApplyScope() : 0;
  if (!Condition || Condition->IsEmpty()) {
    Object.Kind = 0;
    Object.ShowEmpty = true;
    return;
  }
  const uint8_t Kind = Condition->GetDateRangeKind();
  if (Kind >= drkLastYear && Kind <= drkTomorrow) {
    Object.Kind = 1;
    for (int32_t I = 0; I < 12; ++I)
      if (KRelativeKinds[I] == Kind)
        Object.RelativeIndex = I;
  } else if (Kind >= drkEqual && Kind <= drkGreaterOrEqual) {
    Object.Kind = 2;
    Object.CompareIndex = Kind - drkEqual;
  } else {
    Object.Kind = 3;
  }
  Object.BeginDate = Condition->GetCustomDateBegin();
  Object.EndDate = Condition->GetCustomDateEnd();
  Object.OneDate = Condition->GetCustomDateOne();
  Object.ShowEmpty = Condition->GetShowTasksWithoutDates();
}

void DataObjectToDateCondition(const TOVDateFilterDataObject &Object,
                               TOVFilterCondition_Date &Condition) {
  TOVFilterUpdate Update(Condition.GetManager());
  uint8_t Kind = drkNone;
  if (Object.Kind == 1 && Object.RelativeIndex >= 0 && Object.RelativeIndex < 12)
    Kind = KRelativeKinds[Object.RelativeIndex];
  else if (Object.Kind == 2 && Object.CompareIndex >= 0 && Object.CompareIndex < 6)
    Kind = static_cast<uint8_t>(drkEqual + Object.CompareIndex);
  else if (Object.Kind == 3)
    Kind = drkBetween;
  Condition.SetDateRangeKind(Kind);
  Condition.SetCustomDateOne(Object.OneDate);
  Condition.SetCustomDateBegin(Object.BeginDate);
  Condition.SetCustomDateEnd(Object.EndDate);
  Condition.SetShowTasksWithoutDates(Object.ShowEmpty);
  auto *Date3Object = dynamic_cast<const TOVDateFilterDataObject_Date3 *>(&Object);
  auto *Date3 = dynamic_cast<TOVFilterCondition_Date3 *>(&Condition);
  if (Date3Object && Date3 && Date3Object->Scope >= 0 && Date3Object->Scope <= 2)
    Date3->SetFilterDateApplyScope(static_cast<uint8_t>(Date3Object->Scope));
}

void ArrayConditionToDataObject(const TOVFilterCondition_Array *Condition,
                                TOVArrayFilterDataObject &Object) {
  Object.UncheckAll();
  if (!Condition || Condition->IsEmpty()) {
    Object.SetEmptyMode(0);
    return;
  }
  for (int I = 0; I < Condition->GetValueCount(); ++I) {
    const std::string Value = Condition->GetValue(I);
    if (Object.HasKey(Value))
      Object.SetCheckedByKey(Value, true);
    else
      Object.AddItem(Value, Condition->GetDescription(I), true, -1);
  }
  Object.SetEmptyMode(Condition->GetShowNull() ? 0 : 1);
}

void DataObjectToArrayCondition(const TOVArrayFilterDataObject &Object,
                                TOVFilterCondition_Array &Condition) {
  TOVFilterUpdate Update(Condition.GetManager());
  Condition.ClearValue();
  for (int I = 0; I < Object.ItemCount(); ++I) {
    const TOVArrayFilterDataObjectItem *Item = Object.GetItem(I);
    if (Item->Checked)
      Condition.AddValue(Item->Key, Item->Text);
  }
  Condition.SetShowNull(Object.GetEmptyMode() == 0);
}

} // namespace zel::client
