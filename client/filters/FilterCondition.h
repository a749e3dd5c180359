// One condition of a filter: the abstract base that every condition kind
// derives from, and the factory that creates conditions by class name.
#pragma once

#include "client/core/XmlDoc.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zel::client {

class TOVFilterItem;
class TOVFilterManager;

// SQL column names of a condition by a small index (entry 0 the column; the
// task-date condition also uses 1 and 2), sorted by index.
using TOVFieldNames = std::map<int32_t, std::string>;

// A typed condition owned by its filter item. Setters of a condition of the
// current filter bracket themselves with the manager's update and record one
// change; a condition of a preset records a presets change. Main thread only.
class TOVFilterCondition {
public:
  TOVFilterCondition() = default;
  virtual ~TOVFilterCondition() = default;
  TOVFilterCondition(const TOVFilterCondition &) = delete;
  TOVFilterCondition &operator=(const TOVFilterCondition &) = delete;

  // The class's fixed name, also the key the factory understands.
  virtual std::string ConditionClassName() const = 0;
  // True when the condition holds no value (it then gives no SQL and no text).
  virtual bool IsEmpty() const { return CheckEmpty(); }

  TOVFilterItem *GetOwnerItem() const { return FOwner; }
  // The owner item's manager; none without an owner item.
  TOVFilterManager *GetManager() const;

  const std::string &GetName() const { return FName; }
  // Renames when Name differs and the owner item holds no condition of that
  // name (nothing without an owner item); records a change.
  void SetName(const std::string &Name);
  const std::string &GetTitle() const { return FTitle; }
  void SetTitle(const std::string &Title) { FTitle = Title; }
  bool GetHard() const { return FHard; }
  void SetHard(bool Value) { FHard = Value; }
  bool GetExclusive() const { return FExclusive; }
  void SetExclusive(bool Value) { FExclusive = Value; }
  bool GetActive() const { return FActive; }
  // Closes the update bracket without recording a change.
  void SetActive(bool Value);

  // The column names. Only the owner sets them (OnConditionCreated, or
  // SetFieldName): a stored document never supplies them.
  const TOVFieldNames &GetFieldNames() const { return FFieldNames; }
  // Entry Index; "" when absent.
  std::string GetFieldName(int32_t Index) const;
  void SetFieldName(int32_t Index, const std::string &Name);

  // Empties the value (DoClear) and records a change when it was not empty.
  void ClearValue();

  // The SQL predicate: "" when empty or inactive; else the value's predicate
  // over the column names, passed through the manager's OnGetConditionSQL.
  std::string GetSQL() const;
  // The value's predicate over Column in place of FieldNames entry 0 (the
  // other entries kept): "" when empty, inactive or Column is "". What an
  // owner's OnGetConditionSQL calls to put the condition inside an
  // expression of its own; the value is never substituted into SQL text.
  std::string GetSQLWithColumn(const std::string &Column) const;
  // The display text: "" when empty; else Title, a blank and the value's
  // text, or the value's text alone without a Title.
  std::string GetText() const;

  // Copies Active, Name, Exclusive, Hard, FieldNames and the value of Source
  // (not the Title); nothing when Source is none, this has no owner item or
  // the owner item holds another condition named like Source.
  void Assign(const TOVFilterCondition *Source);
  // Same Hard, Name and class (without regard to case) and equal values.
  bool Equals(const TOVFilterCondition &Other) const;

  // Appends a "Condition" element to Conditions with this condition.
  void SaveToXML(TXmlNode Conditions) const;
  // Reads Hard, Active, Exclusive and the value from a "Condition" element.
  void LoadFromXML(TXmlNode Condition);

  // The value's display text (no Title), and its predicate over Names.
  virtual std::string GetValueText() const = 0;
  virtual std::string GetValueSQL(const TOVFieldNames &Names) const = 0;
  // True when Other (of this class or a derived one) holds an equal value.
  virtual bool ValueEquals(const TOVFilterCondition &Other) const = 0;

protected:
  virtual void DoClear() = 0;
  // Copies the value of Other when it is of this class or a derived one.
  virtual void AssignValue(const TOVFilterCondition &Other) = 0;
  virtual bool CheckEmpty() const = 0;
  virtual void SaveValue(TXmlNode Condition) const = 0;
  virtual void LoadValue(TXmlNode Condition) = 0;

  // The manager's bracket, only while the owner item is the current item.
  void BeginUpdate();
  void EndUpdate();
  // The owner item's change notification.
  void Changed();
  // Field := Value with the bracket and one change; nothing when equal.
  template <class T> void SetValueField(T &Field, const T &Value) {
    if (Field == Value)
      return;
    BeginUpdate();
    Field = Value;
    Changed();
    EndUpdate();
  }

private:
  friend class TOVFilterItem;

  TOVFieldNames FFieldNames;
  bool FActive = true;
  TOVFilterItem *FOwner = nullptr;
  std::string FName;
  bool FHard = false;
  std::string FTitle;
  bool FExclusive = false;
};

// Creates conditions by class name. Plain object owned by whoever creates it;
// main thread only.
class TOVFilterConditionFactory {
public:
  virtual ~TOVFilterConditionFactory() = default;
  // A new condition of the class ClassName; none for an unknown name.
  virtual std::unique_ptr<TOVFilterCondition>
  CreateConditionByClassName(const std::string &ClassName) const = 0;
  std::unique_ptr<TOVFilterCondition> CreateCondition(const std::string &ClassName) const {
    return CreateConditionByClassName(ClassName);
  }
};

} // namespace zel::client
