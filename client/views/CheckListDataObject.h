// The check list's value objects: an ordered list of named entries, each
// checked or not, with its place in the order (Follow). The calendar's
// resource order is one. No widgets; main thread only, like its dialog.
#pragma once

#include "client/filters/FilterDataObjects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

struct TBaseCheckListDataObjectItem {
  int32_t ID = 0;
  std::string Text;
  bool Checked = false;
  int32_t Follow = 0;
};

class TBaseCheckListDataObject : public IOVDataObjectToString {
public:
  // An empty item, appended; owned here.
  TBaseCheckListDataObjectItem &Add();
  // Nothing outside the list.
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // nullptr outside the list.
  TBaseCheckListDataObjectItem *Items(int Index) const;
  // Every item in ascending Follow (equal Follow keeps list order); not
  // owning.
  void SortedItems(std::vector<TBaseCheckListDataObjectItem *> &List) const;
  // The checked items' texts in ascending Follow, joined by ", ".
  std::string ToString() const override;

private:
  std::vector<std::unique_ptr<TBaseCheckListDataObjectItem>> FItems;
};

// The calendar's resources: "All" when every entry is checked (also for
// none), else the checked ones.
class TResourceOrderCheckListDataObject : public TBaseCheckListDataObject {
public:
  std::string ToString() const override;
};

} // namespace zel::client
