#include "client/filters/FilterItem.h"

#include "client/filters/FilterFormats.h"
#include "client/filters/FilterManager.h"
#include "platform/Text.h"
#include "protocol/Param.h"

namespace zel::client {

TOVFilterItem::~TOVFilterItem() = default;

void TOVFilterItem::BeginUpdate() {
  if (FOwner)
    FOwner->BeginUpdate();
}

void TOVFilterItem::EndUpdate() {
  if (FOwner)
    FOwner->EndUpdate();
}

bool TOVFilterItem::IsCurrent() const { return FOwner && FOwner->GetCurrentItem() == this; }

void TOVFilterItem::Changed() {
  if (!FOwner)
    return;
  TOVFilterUpdate Update(FOwner);
  if (IsCurrent())
    FOwner->DoChange();
  else
    FOwner->DoPresetsChanged();
}

TOVFilterCondition *TOVFilterItem::AddCondition(const std::string &Name,
                                                const std::string &ClassName) {
  if (!FOwner)
    return nullptr;
  std::string Class = ClassName;
  if (Class.empty()) {
    Class = FOwner->GetStructManager().GetConditionClass(Name);
    if (Class.empty())
      return nullptr;
  }
  TOVFilterUpdate Update(FOwner);
  TOVFilterCondition *Condition = CreateCondition(Name, Class);
  FOwner->DoConditionCreated(Condition);
  Changed();
  return Condition;
}

TOVFilterCondition *TOVFilterItem::CreateCondition(const std::string &Name,
                                                   const std::string &ClassName) {
  if (!FOwner || !FOwner->GetConditionFactory() || FindCondition(Name))
    return nullptr;
  TOVFilterUpdate Update(FOwner);
  std::unique_ptr<TOVFilterCondition> Condition =
      FOwner->GetConditionFactory()->CreateCondition(ClassName);
  if (!Condition)
    return nullptr;
  Condition->FOwner = this;
  Condition->SetName(Name);
  if (const TOVFilterStructItem *Field = FOwner->GetStructManager().FindField(Name))
    Condition->SetTitle(Field->Title);
  FConditions.push_back(std::move(Condition));
  Changed();
  return FConditions.back().get();
}

TOVFilterCondition *TOVFilterItem::FindCondition(const std::string &Name) const {
  int Index = IndexOfCondition(Name);
  return Index < 0 ? nullptr : FConditions[static_cast<size_t>(Index)].get();
}

int TOVFilterItem::IndexOfCondition(const std::string &Name) const {
  for (size_t I = 0; I < FConditions.size(); ++I)
    if (platform::SameTextAscii(FConditions[I]->GetName(), Name))
      return static_cast<int>(I);
  return -1;
}

TOVFilterCondition *TOVFilterItem::GetCondition(int Index) const {
  if (Index < 0 || Index >= GetConditionCount())
    return nullptr;
  return FConditions[static_cast<size_t>(Index)].get();
}

int TOVFilterItem::HardCount() const {
  int Count = 0;
  for (const auto &Condition : FConditions)
    if (Condition->GetHard())
      ++Count;
  return Count;
}

void TOVFilterItem::DeleteCondition(int Index) {
  if (!FOwner || Index < 0 || Index >= GetConditionCount())
    return;
  FConditions.erase(FConditions.begin() + Index);
  Changed();
}

void TOVFilterItem::DeleteConditions(bool WithHard) {
  if (!FOwner)
    return;
  for (int I = GetConditionCount() - 1; I >= 0; --I)
    if (WithHard || !FConditions[static_cast<size_t>(I)]->GetHard())
      DeleteCondition(I);
}

void TOVFilterItem::ClearValues(bool WithHard) {
  TOVFilterUpdate Update(FOwner);
  for (const auto &Condition : FConditions)
    if (WithHard || !Condition->GetHard())
      Condition->ClearValue();
}

bool TOVFilterItem::IsEmpty(bool WithHard) const {
  for (const auto &Condition : FConditions)
    if ((WithHard || !Condition->GetHard()) && !Condition->IsEmpty())
      return false;
  return true;
}

bool TOVFilterItem::HasActiveExclusive() const {
  for (const auto &Condition : FConditions)
    if (Condition->GetExclusive() && Condition->GetActive() && !Condition->IsEmpty())
      return true;
  return false;
}

bool TOVFilterItem::HasActiveNormal() const {
  for (const auto &Condition : FConditions)
    if (!Condition->GetExclusive() && Condition->GetActive() && !Condition->IsEmpty())
      return true;
  return false;
}

bool TOVFilterItem::GetEnabled() const { return FEnabled && !FConditions.empty(); }

void TOVFilterItem::SetEnabled(bool Value) {
  if (Value == FEnabled)
    return;
  TOVFilterUpdate Update(FOwner);
  FEnabled = Value;
  Changed();
}

bool TOVFilterItem::Equals(const TOVFilterItem &Other, bool WithHard) const {
  if (WithHard) {
    if (GetConditionCount() != Other.GetConditionCount())
      return false;
  } else if (GetConditionCount() - HardCount() != Other.GetConditionCount() - Other.HardCount()) {
    return false;
  }
  for (const auto &Condition : FConditions) {
    if (!WithHard && Condition->GetHard())
      continue;
    const TOVFilterCondition *Namesake = Other.FindCondition(Condition->GetName());
    if (!Namesake || !Condition->Equals(*Namesake))
      return false;
  }
  return true;
}

void TOVFilterItem::Assign(const TOVFilterItem &Source, bool WithHard) {
  if (!FOwner || &Source == this)
    return;
  TOVFilterUpdate Update(FOwner);
  DeleteConditions(WithHard);
  for (const auto &From : Source.FConditions) {
    if (!WithHard && From->GetHard())
      continue;
    if (TOVFilterCondition *Condition =
            CreateCondition(From->GetName(), From->ConditionClassName())) {
      Condition->Assign(From.get());
      Changed();
    }
  }
}

void TOVFilterItem::ClearConflicting(bool HadExclusive) {
  if (FClearingConflicts)
    return;
  FClearingConflicts = true;
  try {
    auto OfKind = [HadExclusive](const TOVFilterCondition &C) {
      return C.GetExclusive() == HadExclusive;
    };
    bool Set = false;
    for (const auto &Condition : FConditions)
      if (OfKind(*Condition) && Condition->GetActive() && !Condition->IsEmpty())
        Set = true;
    if (Set)
      for (const auto &Condition : FConditions)
        if (OfKind(*Condition))
          Condition->ClearValue();
  } catch (...) {
    FClearingConflicts = false;
    throw;
  }
  FClearingConflicts = false;
}

std::string TOVFilterItem::GetWhereText() {
  std::string Where;
  struct TBuildingWhere {
    TOVFilterManager *Manager;
    bool Was;
    explicit TBuildingWhere(TOVFilterManager *M) : Manager(M), Was(M && M->FBuildingWhere) {
      if (Manager)
        Manager->FBuildingWhere = true;
    }
    ~TBuildingWhere() {
      if (Manager)
        Manager->FBuildingWhere = Was;
    }
  } Building(FOwner);
  if (FOwner)
    FOwner->DoBeforeWhere();
  if (!IsEmpty(true) && GetEnabled()) {
    // By index: an owner's hook may change the list while it is walked.
    for (size_t I = 0; I < FConditions.size(); ++I) {
      std::string SQL = FConditions[I]->GetSQL();
      if (SQL.empty())
        continue;
      Where = Where.empty() ? "(" + SQL + ")" : "(" + Where + ") and (" + SQL + ")";
    }
    if (FOwner)
      FOwner->DoAfterWhere(Where);
  }
  return Where;
}

std::string TOVFilterItem::GetDisplayText() const {
  if (IsEmpty(true))
    return {};
  std::string Result;
  bool First = true;
  for (const auto &Condition : FConditions) {
    if (!Condition->GetActive() || Condition->IsEmpty())
      continue;
    std::string Text = Condition->GetText();
    if (Utf8Length(Text) > 100)
      Text = Utf8Left(Text, 97) + "...";
    Result = First ? "(" + Text + ")" : Result + " and (" + Text + ")";
    First = false;
  }
  return Result;
}

void TOVFilterItem::SaveToXML(TXmlNode Items) const {
  TXmlNode Node = Items.AddElement("Item");
  if (!Node)
    return;
  Node.AddCDataElement("Name", FName);
  TXmlNode Conditions = Node.AddElement("Conditions");
  for (const auto &Condition : FConditions)
    Condition->SaveToXML(Conditions);
}

void TOVFilterItem::LoadFromXML(TXmlNode Item) {
  TOVFilterUpdate Update(FOwner);
  FName = Item.FirstChild("Name").Text();
  if (TXmlNode Conditions = Item.FirstChild("Conditions")) {
    DeleteConditions(true);
    for (TXmlNode Node : Conditions.Elements("Condition")) {
      TOVFilterCondition *Condition =
          AddCondition(Node.FirstChild("Name").Text(), Node.FirstChild("ClassName").Text());
      if (Condition)
        Condition->LoadFromXML(Node);
    }
  }
  Changed();
}

} // namespace zel::client
