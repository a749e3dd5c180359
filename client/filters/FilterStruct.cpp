#include "client/filters/FilterStruct.h"

#include "client/filters/FilterFormats.h"
#include "platform/Text.h"
#include "protocol/Param.h"

namespace zel::client {

TOVFilterStructItem *TOVFilterStructManager::AddField(const std::string &Name,
                                                      const std::string &Title, int32_t ID,
                                                      const std::string &EditorClass,
                                                      const std::string &ConditionClass) {
  if (!GetConditionClass(Name).empty())
    return nullptr;
  auto Field = std::make_unique<TOVFilterStructItem>();
  Field->Name = Name;
  Field->Title = Title;
  Field->ID = ID;
  Field->EditorClass = EditorClass;
  Field->ConditionClass = ConditionClass;
  FFields.push_back(std::move(Field));
  return FFields.back().get();
}

TOVFilterStructItem *TOVFilterStructManager::GetField(int Index) const {
  if (Index < 0 || Index >= GetCount())
    return nullptr;
  return FFields[static_cast<size_t>(Index)].get();
}

void TOVFilterStructManager::Delete(int Index) {
  if (Index < 0 || Index >= GetCount())
    return;
  FFields.erase(FFields.begin() + Index);
}

TOVFilterStructItem *TOVFilterStructManager::FindField(const std::string &Name) const {
  for (const auto &Field : FFields)
    if (platform::SameTextAscii(Field->Name, Name))
      return Field.get();
  return nullptr;
}

std::string TOVFilterStructManager::GetConditionClass(const std::string &Name) const {
  // A field without a class does not hide a later one of the same name.
  for (const auto &Field : FFields)
    if (platform::SameTextAscii(Field->Name, Name) && !Field->ConditionClass.empty())
      return Field->ConditionClass;
  return {};
}

std::string TOVFilterStructManager::GetNameByID(int32_t ID) const {
  for (const auto &Field : FFields)
    if (Field->ID == ID)
      return Field->Name;
  return {};
}

} // namespace zel::client
