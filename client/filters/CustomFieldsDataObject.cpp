#include "client/filters/CustomFieldsDataObject.h"

#include "client/filters/CalcField.h"
#include "client/filters/CustomField.h"
#include "client/filters/ExprTypes.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <exception>

namespace zel::client {

namespace {

bool SameText(const std::string &A, const std::string &B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

long long IntegerOf(const std::string &Text) {
  long long V = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  return Error == std::errc() && End == Text.data() + Text.size() ? V : 0;
}

} // namespace

void TCustomFieldsDataObjectItem::Assign(const TCustomFieldsDataObjectItem &S) {
  ID = S.ID;
  Title = S.Title;
  Kind = S.Kind;
  Requared = S.Requared;
  Filtering = S.Filtering;
  Grouping = S.Grouping;
  Active = S.Active;
  DefaultValue = S.DefaultValue;
  Follow = S.Follow;
  Formula = S.Formula;
  Mask = S.Mask;
  Items = S.Items;
}

void TCustomFieldsDataObjectItem::SwapItems(int A, int B) {
  const int N = static_cast<int>(Items.size());
  if (A < 0 || B < 0 || A >= N || B >= N || A == B)
    return;
  std::swap(Items[static_cast<size_t>(A)], Items[static_cast<size_t>(B)]);
}

void TCustomFieldsDataObjectItem::SortItemsByTitle() {
  std::stable_sort(Items.begin(), Items.end(), [](const auto &X, const auto &Y) {
    return QString::fromStdString(X.Title).compare(QString::fromStdString(Y.Title),
                                                   Qt::CaseInsensitive) < 0;
  });
}

std::string TCustomFieldsDataObjectItem::NextItemValue() const {
  long long Max = 0;
  for (const auto &I : Items)
    Max = std::max(Max, IntegerOf(I.Value));
  return std::to_string(Max + 1);
}

bool TCustomFieldsDataObjectItem::HasItemValue(const std::string &Value, int Except) const {
  for (size_t I = 0; I < Items.size(); ++I)
    if (static_cast<int>(I) != Except && SameText(Items[I].Value, Value))
      return true;
  return false;
}

TCustomFieldsDataObjectItem &TCustomFieldsDataObject::Add() {
  FItems.push_back(std::make_unique<TCustomFieldsDataObjectItem>());
  return *FItems.back();
}

void TCustomFieldsDataObject::Delete(int Index) {
  if (Index >= 0 && Index < Count())
    FItems.erase(FItems.begin() + Index);
}

TCustomFieldsDataObjectItem *TCustomFieldsDataObject::Item(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

TCustomFieldsDataObjectItem *TCustomFieldsDataObject::FindByCode(const std::string &Code) const {
  for (const auto &I : FItems)
    if (SameText(I->MCode, Code))
      return I.get();
  return nullptr;
}

bool TCustomFieldsDataObject::HasID(const std::string &ID) const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const auto &I) { return !I->ID.empty() && SameText(I->ID, ID); });
}

int TCustomFieldsDataObject::NextFollow() const {
  int Max = 0;
  for (const auto &I : FItems)
    Max = std::max(Max, I->Follow);
  return FItems.empty() ? 1 : Max + 1;
}

void TCustomFieldsDataObject::SwapFollow(int A, int B) {
  if (!Item(A) || !Item(B) || A == B)
    return;
  std::swap(Item(A)->Follow, Item(B)->Follow);
}

void TCustomFieldsDataObject::FillCalculation(TCFCalculationManager &Calc,
                                              const std::string &OldCode,
                                              const std::string &NewCode, TCFFieldKind Kind,
                                              const std::string &Formula) const {
  Calc.Clear();
  Calc.AddGeneralFields();
  for (const auto &I : FItems)
    if (!I->MCode.empty() && !SameText(I->MCode, OldCode))
      Calc.AddField(I->MCode, CFExprType(I->Kind), I->Formula);
  if (!NewCode.empty())
    Calc.AddField(NewCode, CFExprType(Kind), Formula);
}

bool TCustomFieldsDataObject::CompileCheck(std::string &Message) const {
  try {
    TCFCalculationManager Calc;
    FillCalculation(Calc);
    Calc.Compile();
  } catch (const std::exception &E) {
    Message = E.what();
    return false;
  }
  return true;
}

bool TCustomFieldsDataObject::IsReferenced(const std::string &Code, std::string &Message) const {
  try {
    TCFCalculationManager Calc;
    FillCalculation(Calc);
    Calc.Compile();
    return Calc.IsReferenced(Code);
  } catch (const std::exception &E) {
    Message = E.what();
    return true;
  }
}

std::unique_ptr<TCustomFieldsDataObject> TCustomFieldsDataObject::FromManager(const TCFManager &M) {
  auto D = std::make_unique<TCustomFieldsDataObject>();
  for (int I = 0; I < M.GetFieldCount(); ++I) {
    const TCFField &F = *M.GetField(I);
    TCustomFieldsDataObjectItem &Item = D->Add();
    Item.ID = F.ID();
    Item.Title = F.Title();
    Item.Kind = F.Kind();
    Item.Requared = F.Requared();
    Item.Filtering = F.Filtering();
    Item.Grouping = F.Grouping();
    Item.Active = F.Active();
    Item.DefaultValue = F.DefaultValue();
    Item.Follow = F.Follow();
    Item.Formula = F.Formula();
    Item.MCode = F.GetMCode();
    Item.Mask = F.Mask();
    for (int J = 0; J < F.ItemCount(); ++J)
      Item.Items.push_back({F.Item(J)->Value(), F.Item(J)->Title(), F.Item(J)->Image()});
  }
  return D;
}

void TCustomFieldsDataObject::ApplyTo(TCFManager &M) const {
  M.BeginUpdate();
  try {
    for (int I = M.GetFieldCount() - 1; I >= 0; --I)
      if (!HasID(M.GetField(I)->ID()))
        M.DeleteField(I);
    const int New = static_cast<int>(
        std::count_if(FItems.begin(), FItems.end(), [](const auto &I) { return I->ID.empty(); }));
    M.ReserveIDs(New);
    std::vector<std::pair<TCFField *, const TCustomFieldsDataObjectItem *>> Pairs;
    for (const auto &I : FItems) {
      TCFField *F = I->ID.empty() ? &M.AddField(I->Kind) : M.FindField(I->ID);
      if (F && F->Kind() == I->Kind)
        Pairs.emplace_back(F, I.get());
    }
    // Codes are unique: a field taking another's code would be refused
    // while that one still holds it, so every renamed field first takes a
    // temporary code of its own.
    int Temporary = 0;
    for (auto &[F, I] : Pairs)
      if (!I->MCode.empty() && !SameText(F->GetMCode(), I->MCode)) {
        std::string Code;
        do
          Code = "zz_tmp_code_" + std::to_string(++Temporary);
        while (M.FindFieldByMCode(Code));
        F->SetMCode(Code);
      }
    for (auto &[F, I] : Pairs) {
      F->SetTitle(I->Title);
      F->SetFollow(I->Follow);
      F->SetRequared(I->Requared);
      F->SetFiltering(I->Filtering);
      F->SetGrouping(I->Grouping);
      F->SetActive(I->Active);
      F->SetDefaultValue(I->DefaultValue);
      F->SetFormula(I->Formula);
      if (!I->MCode.empty())
        F->SetMCode(I->MCode);
      F->SetMask(I->Mask);
      F->ClearItems();
      for (const auto &A : I->Items) {
        TCFFieldArrayItem &Item = F->AddItem(A.Value, A.Title);
        Item.SetImage(A.Image);
      }
    }
  } catch (...) {
    try {
      M.EndUpdate();
    } catch (...) {
    }
    throw;
  }
  M.EndUpdate();
}

} // namespace zel::client
