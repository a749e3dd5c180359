#include "client/filters/FilterCondition.h"

#include "client/core/ArchXML.h"
#include "client/filters/FilterFormats.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "platform/Text.h"
#include "protocol/Param.h"

namespace zel::client {

TOVFilterManager *TOVFilterCondition::GetManager() const {
  return FOwner ? FOwner->GetOwner() : nullptr;
}

void TOVFilterCondition::BeginUpdate() {
  if (FOwner && FOwner->IsCurrent())
    FOwner->BeginUpdate();
}

void TOVFilterCondition::EndUpdate() {
  if (FOwner && FOwner->IsCurrent())
    FOwner->EndUpdate();
}

void TOVFilterCondition::Changed() {
  if (FOwner)
    FOwner->Changed();
}

void TOVFilterCondition::SetName(const std::string &Name) {
  if (Name == FName || !FOwner || FOwner->FindCondition(Name))
    return;
  BeginUpdate();
  FName = Name;
  Changed();
  EndUpdate();
}

void TOVFilterCondition::SetActive(bool Value) {
  if (Value == FActive)
    return;
  BeginUpdate();
  FActive = Value;
  EndUpdate();
}

std::string TOVFilterCondition::GetFieldName(int32_t Index) const {
  auto It = FFieldNames.find(Index);
  return It == FFieldNames.end() ? std::string() : It->second;
}

void TOVFilterCondition::SetFieldName(int32_t Index, const std::string &Name) {
  FFieldNames[Index] = Name;
}

void TOVFilterCondition::ClearValue() {
  BeginUpdate();
  if (!IsEmpty()) {
    DoClear();
    Changed();
  }
  EndUpdate();
}

std::string TOVFilterCondition::GetSQL() const {
  if (IsEmpty() || !FActive)
    return {};
  std::string SQL = GetValueSQL(FFieldNames);
  if (TOVFilterManager *Manager = GetManager())
    Manager->DoGetConditionSQL(*this, SQL);
  return SQL;
}

std::string TOVFilterCondition::GetSQLWithColumn(const std::string &Column) const {
  if (IsEmpty() || !FActive || Column.empty())
    return {};
  TOVFieldNames Names = FFieldNames;
  Names[0] = Column;
  return GetValueSQL(Names);
}

std::string TOVFilterCondition::GetText() const {
  if (IsEmpty())
    return {};
  std::string Text = GetValueText();
  if (!FTitle.empty())
    Text = FTitle + " " + Text;
  return Text;
}

void TOVFilterCondition::Assign(const TOVFilterCondition *Source) {
  if (!Source || !FOwner || !FOwner->GetOwner())
    return;
  if (TOVFilterCondition *Namesake = FOwner->FindCondition(Source->FName);
      Namesake && Namesake != this)
    return;
  BeginUpdate();
  FActive = Source->FActive;
  FName = Source->FName;
  FExclusive = Source->FExclusive;
  FHard = Source->FHard;
  FFieldNames = Source->FFieldNames;
  AssignValue(*Source);
  Changed();
  EndUpdate();
}

bool TOVFilterCondition::Equals(const TOVFilterCondition &Other) const {
  return FHard == Other.FHard && platform::SameTextAscii(FName, Other.FName) &&
         platform::SameTextAscii(ConditionClassName(), Other.ConditionClassName()) &&
         ValueEquals(Other);
}

void TOVFilterCondition::SaveToXML(TXmlNode Conditions) const {
  TXmlNode Node = Conditions.AddElement("Condition");
  if (!Node)
    return;
  Node.AddTextElement("Name", FName);
  Node.AddTextElement("Title", FTitle);
  Node.AddTextElement("ClassName", ConditionClassName());
  TArchXML Arch(Node);
  Arch.WriteBool("Hard", FHard);
  Arch.WriteBool("Active", FActive);
  Arch.WriteBool("Exclusive", FExclusive);
  TXmlNode Names = Node.AddElement("FieldNames");
  for (const auto &[Index, Name] : FFieldNames) {
    TXmlNode Entry = Names.AddElement("item");
    TArchXML(Entry).WriteInteger("id", Index);
    Entry.AddTextElement("name", Name);
  }
  SaveValue(Node);
}

void TOVFilterCondition::LoadFromXML(TXmlNode Condition) {
  TArchXML Arch(Condition);
  FHard = Arch.ReadBool("Hard");
  if (Condition.FirstChild("Active"))
    FActive = Arch.ReadBool("Active");
  if (Condition.FirstChild("Exclusive"))
    FExclusive = Arch.ReadBool("Exclusive");
  // The stored "FieldNames" are not read: column names come only from the
  // owner (OnConditionCreated), so a document cannot put its own SQL there.
  LoadValue(Condition);
}

} // namespace zel::client
