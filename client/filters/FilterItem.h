// One filter: a named, ordered list of conditions that gives a where text
// and a display text. The current filter and every preset are items.
#pragma once

#include "client/filters/FilterCondition.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::client {

// A filter owned by its manager (an item without a manager can be read but
// not changed). Condition names are unique without regard to case. Every
// change brackets itself with the manager's update and is reported as a
// change of the filter (current item) or of the presets. Main thread only.
class TOVFilterItem {
public:
  explicit TOVFilterItem(TOVFilterManager *Owner = nullptr) : FOwner(Owner) {}
  virtual ~TOVFilterItem();
  TOVFilterItem(const TOVFilterItem &) = delete;
  TOVFilterItem &operator=(const TOVFilterItem &) = delete;

  TOVFilterManager *GetOwner() const { return FOwner; }
  const std::string &GetName() const { return FName; }
  void SetName(const std::string &Name) { FName = Name; }

  // A new condition Name of ClassName ("" takes the catalogue's class of
  // Name), announced to the owner (OnConditionCreated); none without owner,
  // factory or class, for an unknown class or a taken name. Owned by the item.
  TOVFilterCondition *AddCondition(const std::string &Name, const std::string &ClassName);
  // As AddCondition without OnConditionCreated.
  TOVFilterCondition *CreateCondition(const std::string &Name, const std::string &ClassName);
  // Lookups without regard to case: none or -1 when absent.
  TOVFilterCondition *FindCondition(const std::string &Name) const;
  int IndexOfCondition(const std::string &Name) const;
  // None outside 0..count-1.
  TOVFilterCondition *GetCondition(int Index) const;
  int GetConditionCount() const { return static_cast<int>(FConditions.size()); }
  int HardCount() const;
  // Frees condition Index (needs an owner and a valid index).
  void DeleteCondition(int Index);
  // Deletes every condition, or every one that is not Hard.
  void DeleteConditions(bool WithHard);
  // Empties the values of every condition, or of every one that is not Hard.
  void ClearValues(bool WithHard);
  // True when every condition considered (all, or those not Hard) is empty.
  bool IsEmpty(bool WithHard) const;
  // Some active, non-empty condition that is (not) Exclusive.
  bool HasActiveExclusive() const;
  bool HasActiveNormal() const;

  // Enabled and holding at least one condition.
  bool GetEnabled() const;
  void SetEnabled(bool Value);

  // Same conditions (Hard ones only WithHard) with equal values.
  bool Equals(const TOVFilterItem &Other, bool WithHard) const;
  // Replaces the conditions (Hard ones too only WithHard) by copies of
  // Source's; a kept Hard condition's namesake is skipped. Needs an owner.
  virtual void Assign(const TOVFilterItem &Source, bool WithHard);
  // Empties the kind of condition that was set when the update began
  // (exclusive ones when HadExclusive) once the other kind was set too.
  void ClearConflicting(bool HadExclusive);

  // "(a)", "((a)) and (b)", ... over the active, non-empty conditions; ""
  // when the item is empty or disabled. Runs OnBeforeWhere and OnAfterWhere.
  std::string GetWhereText();
  // "(a) and (b)" of the active, non-empty conditions' texts, each cut to 97
  // characters and "..." when longer than 100; "" when the item is empty.
  std::string GetDisplayText() const;

  // Appends an "Item" element to Items.
  void SaveToXML(TXmlNode Items) const;
  // Reads Name and the conditions from an "Item" element.
  void LoadFromXML(TXmlNode Item);

  void BeginUpdate();
  void EndUpdate();
  bool IsCurrent() const;
  // A change of the filter (current item) or of the presets.
  void Changed();

private:
  friend class TOVFilterManager;

  std::vector<std::unique_ptr<TOVFilterCondition>> FConditions;
  std::string FName;
  TOVFilterManager *FOwner = nullptr;
  bool FEnabled = true;
  bool FClearingConflicts = false;
};

} // namespace zel::client
