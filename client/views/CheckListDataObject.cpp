#include "client/views/CheckListDataObject.h"

#include <QCoreApplication>

#include <algorithm>

namespace zel::client {

TBaseCheckListDataObjectItem &TBaseCheckListDataObject::Add() {
  FItems.push_back(std::make_unique<TBaseCheckListDataObjectItem>());
  return *FItems.back();
}

void TBaseCheckListDataObject::Delete(int Index) {
  if (Index >= 0 && Index < Count())
    FItems.erase(FItems.begin() + Index);
}

TBaseCheckListDataObjectItem *TBaseCheckListDataObject::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
}

void TBaseCheckListDataObject::SortedItems(
    std::vector<TBaseCheckListDataObjectItem *> &List) const {
  List.clear();
  for (const auto &I : FItems)
    List.push_back(I.get());
  std::stable_sort(List.begin(), List.end(),
                   [](const auto *A, const auto *B) { return A->Follow < B->Follow; });
}

std::string TBaseCheckListDataObject::ToString() const {
  std::vector<TBaseCheckListDataObjectItem *> Sorted;
  SortedItems(Sorted);
  std::string Out;
  for (const auto *I : Sorted)
    if (I->Checked)
      Out += (Out.empty() ? "" : ", ") + I->Text;
  return Out;
}

std::string TResourceOrderCheckListDataObject::ToString() const {
  for (int I = 0; I < Count(); ++I)
    if (!Items(I)->Checked)
      return TBaseCheckListDataObject::ToString();
  return QCoreApplication::translate("TResourceOrderCheckListDataObject", "All").toStdString();
}

} // namespace zel::client
