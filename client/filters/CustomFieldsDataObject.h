// The editing copy of the custom-field definitions: the definition dialogs
// edit it, and only an accepted edit applies it back to the manager (in one
// update bracket, which saves and announces the changes). Widget-free;
// main thread only.
#pragma once

#include "client/core/Variant.h"
#include "client/filters/CustomFieldKind.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TCFManager;
class TCFCalculationManager;

// The longest formula code the recalculation procedure takes (a variable).
inline constexpr int CFCodeMaxLength = 31;

struct TCustomFieldsDataObjectArrayItem {
  std::string Value;
  std::string Title;
  std::string Image; // BMP file bytes; empty for none
};

class TCustomFieldsDataObject;

class TCustomFieldsDataObjectItem {
public:
  // Requared, Filtering, Grouping and Active set; Kind 0.
  std::string ID; // empty for a field created in this edit
  std::string Title;
  TCFFieldKind Kind = TCFFieldKind::cfkInteger;
  bool Requared = true, Filtering = true, Grouping = true, Active = true;
  TVariant DefaultValue;
  int Follow = 0;
  std::string Formula;
  std::string MCode;
  std::string Mask;
  std::vector<TCustomFieldsDataObjectArrayItem> Items;

  // Every value and a copy of the list items, not the code.
  void Assign(const TCustomFieldsDataObjectItem &Source);
  void SwapItems(int A, int B);
  void SortItemsByTitle();
  // The largest value that reads as an integer (others count 0), plus 1.
  std::string NextItemValue() const;
  // Whether a list item other than Except has Value (ignoring case).
  bool HasItemValue(const std::string &Value, int Except) const;
};

class TCustomFieldsDataObject {
public:
  TCustomFieldsDataObjectItem &Add();
  void Delete(int Index);
  int Count() const { return static_cast<int>(FItems.size()); }
  TCustomFieldsDataObjectItem *Item(int Index) const;
  void Clear() { FItems.clear(); }
  TCustomFieldsDataObjectItem *FindByCode(const std::string &Code) const;
  bool HasID(const std::string &ID) const;
  // The largest Follow plus 1; 1 for an empty list.
  int NextFollow() const;
  void SwapFollow(int A, int B);

  // Fills Calc: the general fields, every item with a code other than
  // OldCode, then (NewCode not empty) the edited field. A taken code throws
  // "Field '%s' already exist.".
  void FillCalculation(TCFCalculationManager &Calc, const std::string &OldCode = {},
                       const std::string &NewCode = {},
                       TCFFieldKind Kind = TCFFieldKind::cfkInteger,
                       const std::string &Formula = {}) const;
  // True when everything compiles; else false with the message.
  bool CompileCheck(std::string &Message) const;
  // Whether a formula refers to Code; a compile failure counts as referred
  // (Message then holds it).
  bool IsReferenced(const std::string &Code, std::string &Message) const;

  // The copy of every definition of Manager, in its order.
  static std::unique_ptr<TCustomFieldsDataObject> FromManager(const TCFManager &Manager);
  // Applies the copy in one update of Manager: removed fields deleted, new
  // ones created with reserved identifiers, every field updated (the kind
  // of an existing field stays). Codes are renamed in two steps, so that
  // two fields may swap their codes.
  void ApplyTo(TCFManager &Manager) const;

private:
  std::vector<std::unique_ptr<TCustomFieldsDataObjectItem>> FItems;
};

} // namespace zel::client
