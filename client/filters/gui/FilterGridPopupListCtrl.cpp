#include "client/filters/gui/FilterGridPopupListCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterManager.h"
#include "widgets/DataSetTableModel.h"

#include <algorithm>

namespace zel::client {

using widgets::TFilterValue;
using widgets::TGridDataController;

QString TOVFilterGridPopupListItem::FieldName() const {
  if (!Grid || !Grid->Model() || Column < 0 || Column >= Grid->Model()->ColumnCount())
    return {};
  return Grid->Model()->Column(Column).FieldName;
}

TOVFilterGridPopupListCtrl::~TOVFilterGridPopupListCtrl() {
  while (!FItems.empty())
    RemoveItem(GetItemCount() - 1);
}

TOVFilterGridPopupListItem *
TOVFilterGridPopupListCtrl::AddColumn(const std::string &ConditionName,
                                      const std::string &ConditionClassName,
                                      TGridDataController *Grid, int Column) {
  auto Item = std::make_unique<TOVFilterGridPopupListItem>();
  Item->ConditionName = ConditionName;
  Item->ConditionClassName = ConditionClassName;
  Item->Owner = this;
  Item->Grid = Grid;
  Item->Column = Column;
  if (Grid) {
    Hook(Grid);
    if (Grid->Model() && Column >= 0 && Column < Grid->Model()->ColumnCount())
      Grid->Model()->Column(Column).Filtering = true;
  }
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

TOVFilterGridPopupListItem *TOVFilterGridPopupListCtrl::GetItem(int Index) const {
  return Index >= 0 && Index < GetItemCount() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TOVFilterGridPopupListCtrl::RemoveItem(int Index) {
  TOVFilterGridPopupListItem *Item = GetItem(Index);
  if (!Item)
    return;
  QPointer<TGridDataController> Grid = Item->Grid;
  FItems.erase(FItems.begin() + Index);
  // The grid's hooks go when no other item uses that grid.
  if (Grid &&
      !std::any_of(FItems.begin(), FItems.end(), [&](const auto &I) { return I->Grid == Grid; })) {
    Grid->SetFilterValuesHook({});
    Grid->SetUserFilteringHook({});
    disconnect(Grid, nullptr, this, nullptr);
  }
}

void TOVFilterGridPopupListCtrl::Hook(TGridDataController *Grid) {
  if (std::any_of(FItems.begin(), FItems.end(), [&](const auto &I) { return I->Grid == Grid; }))
    return;
  QPointer<TGridDataController> Guard(Grid);
  Grid->SetFilterValuesHook([this, Guard](int Column, std::vector<TFilterValue> &Values) {
    if (TOVFilterGridPopupListItem *Item = Find(Guard, Column))
      RunGuarded([&] { GetFilterValues(*Item, Values); });
  });
  Grid->SetUserFilteringHook([this, Guard](int Column, const TFilterValue &Value, bool &Handled) {
    TOVFilterGridPopupListItem *Item = Find(Guard, Column);
    if (!Item)
      return;
    // The pick edits the filter; the grid does not filter its rows itself.
    Handled = true;
    RunGuarded([&] { UserFiltering(*Item, Value); });
  });
  connect(Grid, &QObject::destroyed, this, [this](QObject *G) { GridFreed(G); });
}

TOVFilterGridPopupListItem *TOVFilterGridPopupListCtrl::Find(const TGridDataController *Grid,
                                                             int Column) const {
  for (const auto &I : FItems)
    if (I->Grid == Grid && I->Column == Column)
      return I.get();
  return nullptr;
}

void TOVFilterGridPopupListCtrl::GridFreed(QObject *Grid) {
  std::erase_if(FItems, [&](const auto &I) {
    return I->Grid.isNull() || static_cast<QObject *>(I->Grid.data()) == Grid;
  });
}

void TOVFilterGridPopupListCtrl::GetFilterValues(const TOVFilterGridPopupListItem &Item,
                                                 std::vector<TFilterValue> &Values) {
  Values.clear();
  Values.push_back({protocol::TFieldValue(), tr("(All)")});
  if (OnGetValues)
    OnGetValues(Item.ConditionName, Values);
}

namespace {
std::string ValueText(const protocol::TFieldValue &V) {
  if (const auto *S = std::get_if<std::string>(&V))
    return *S;
  if (const auto *I = std::get_if<int64_t>(&V))
    return std::to_string(*I);
  return {};
}
} // namespace

void TOVFilterGridPopupListCtrl::UserFiltering(const TOVFilterGridPopupListItem &Item,
                                               const TFilterValue &Value) {
  TOVFilterManager *M = GetFilterManager();
  if (!M)
    return;
  {
    TOVFilterUpdate Update(M);
    TOVFilterItem *Current = M->GetCurrentItem();
    TOVFilterCondition *C = Current ? Current->FindCondition(Item.ConditionName) : nullptr;
    if (!C && Current)
      C = Current->AddCondition(Item.ConditionName, Item.ConditionClassName);
    if (C) {
      const std::string V = ValueText(Value.Value);
      if (!V.empty())
        ApplyValue(*C, V, Item, Value.Text);
      else
        C->ClearValue();
    }
  }
  // A pick applies at once, whatever the real-time switch says.
  if (!M->IsUpdating() && M->GetModified())
    M->Apply();
}

void TOVFilterGridPopupListCtrl::ApplyValue(TOVFilterCondition &Condition, const std::string &Value,
                                            const TOVFilterGridPopupListItem &Item,
                                            const QString &Text) {
  TOVFilterUpdate Update(GetFilterManager());
  bool Handled = false;
  if (OnUserFiltering)
    OnUserFiltering(Condition, Value, Handled, Item, Text);
  if (Handled)
    return;
  if (auto *List = dynamic_cast<TOVFilterCondition_Array *>(&Condition)) {
    List->ClearValue();
    List->AddValue(Value, Text.toStdString());
    List->SetShowNull(false);
  } else if (auto *Date = dynamic_cast<TOVFilterCondition_Date *>(&Condition)) {
    try {
      const int Kind = std::stoi(Value);
      // A period outside the twelve relative ones is no pick of this list.
      if (Kind >= drkLastYear && Kind <= drkTomorrow) {
        Date->SetDateRangeKind(static_cast<uint8_t>(Kind));
        Date->SetShowTasksWithoutDates(false);
      }
    } catch (const std::exception &) {
    }
  }
}

} // namespace zel::client
