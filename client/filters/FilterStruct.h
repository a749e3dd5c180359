// The catalogue of filterable fields of a filter manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

// One filterable field: the condition name, its condition class, the filter
// grid row's Tag, the grid editor class and the caption.
struct TOVFilterStructItem {
  std::string Name;
  std::string ConditionClass;
  int32_t ID = -1;
  std::string EditorClass;
  std::string Title;
};

// The ordered fields, owned. Names are found without regard to case. Main
// thread only.
class TOVFilterStructManager {
public:
  // A new field appended and returned (owned here); none when a field Name
  // with a non-empty condition class exists.
  TOVFilterStructItem *AddField(const std::string &Name, const std::string &Title, int32_t ID,
                                const std::string &EditorClass, const std::string &ConditionClass);
  int GetCount() const { return static_cast<int>(FFields.size()); }
  // None outside 0..count-1.
  TOVFilterStructItem *GetField(int Index) const;
  // Frees field Index; nothing outside the range.
  void Delete(int Index);
  void Clear() { FFields.clear(); }
  // The first field Name; none when absent.
  TOVFilterStructItem *FindField(const std::string &Name) const;
  // Its condition class; "" when absent.
  std::string GetConditionClass(const std::string &Name) const;
  // The name of the first field with ID; "" when none.
  std::string GetNameByID(int32_t ID) const;

private:
  std::vector<std::unique_ptr<TOVFilterStructItem>> FFields;
};

} // namespace zel::client
