// The value objects that the filter grid's editors and the value dialogs
// exchange: plain values with a display text, holding no database state;
// and the copies between list and date conditions and their objects.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TOVFilterCondition_Array;
class TOVFilterCondition_Date;

// The GUI's list of item pictures; the value objects only carry a reference.
class TOVImageList;

// Base of every dialog value object: its display text.
class IOVDataObjectToString {
public:
  virtual ~IOVDataObjectToString() = default;
  virtual std::string ToString() const = 0;
};

// One choice of a list: display text, value (compared exactly), checked,
// picture (-1 none).
struct TOVArrayFilterDataObjectItem {
  std::string Text;
  std::string Key;
  bool Checked = false;
  int32_t ImageIndex = -1;
};

// A list of values to choose from, with an optional show-empty mode
// (EmptyMode 0 rows with an empty field are shown as well, 1 they are not).
// Main thread only, like its dialog.
class TOVArrayFilterDataObject : public IOVDataObjectToString {
public:
  // Appends a new item and returns it (owned here).
  TOVArrayFilterDataObjectItem *AddItem(const std::string &Key, const std::string &Text,
                                        bool Checked, int32_t ImageIndex);
  void Clear() { FItems.clear(); }
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  // None outside 0..count-1.
  TOVArrayFilterDataObjectItem *GetItem(int Index) const;
  // Checks or unchecks the first item of Key; nothing when none has it.
  void SetCheckedByKey(const std::string &Key, bool Checked);
  bool HasKey(const std::string &Key) const;
  void UncheckAll();

  const TOVImageList *GetImages() const { return FImages; }
  void SetImages(const TOVImageList *Images) { FImages = Images; }
  bool GetShowEmptyOption() const { return FShowEmptyOption; }
  void SetShowEmptyOption(bool Value) { FShowEmptyOption = Value; }
  uint8_t GetEmptyMode() const { return FEmptyMode; }
  void SetEmptyMode(uint8_t Value) { FEmptyMode = Value; }

  // The checked texts joined by ","; with ShowEmptyOption, " + Show empty"
  // (EmptyMode 0, only after a text) or " + Doesn't show empty" (EmptyMode 1,
  // alone when nothing is checked).
  std::string ToString() const override;

private:
  std::vector<std::unique_ptr<TOVArrayFilterDataObjectItem>> FItems;
  const TOVImageList *FImages = nullptr;
  bool FShowEmptyOption = false;
  uint8_t FEmptyMode = 0;
};

// A set of statuses: id to name, in ascending id order.
class TOVArrayStatusFilterDataObject : public IOVDataObjectToString {
public:
  std::map<int32_t, std::string> Statuses;
  // The names in ascending id order joined by ",".
  std::string ToString() const override;
};

// A date condition as the date dialog edits it. Kind 0 none, 1 a relative
// period (RelativeIndex into "Yesterday", "Today", "Tomorrow", "Last Week",
// "Last Month", "Last Year", "This Week", "This Month", "This Year", "Next
// Week", "Next Month", "Next Year"), 2 one date compared (CompareIndex into
// "equal", "doesn't equal", "less", "less or equal", "greater", "greater or
// equal"), 3 a range. RelativeMask bit i offers relative period i.
class TOVDateFilterDataObject : public IOVDataObjectToString {
public:
  TOVDateFilterDataObject();
  uint8_t Kind = 0;
  int32_t RelativeIndex = 1;
  int32_t CompareIndex = 0;
  double OneDate;
  double BeginDate;
  double EndDate;
  bool ShowEmpty = false;
  bool AllowEmpty = true;
  uint16_t RelativeMask = 4095;

  // "" for Kind 0; the period name; the comparison, a blank and the date;
  // or "begin - end" (short dates); then "+Empty date" when ShowEmpty and
  // AllowEmpty are on.
  std::string ToString() const override;
};

// The same with the scope of a task-date condition: 0 the task range and
// the due date, 1 the due date only, 2 the task range only.
class TOVDateFilterDataObject_Date3 : public TOVDateFilterDataObject {
public:
  int32_t Scope = 0;
  // The date text, then " (Apply to due date only)" or " (Apply to task
  // range only)" by Scope when the text is not empty.
  std::string ToString() const override;
};

// A numeric comparison: Kind 0 none, 1 equal, 2 not equal, 3 less, 4 less
// or equal, 5 greater, 6 greater or equal, 7 between Value1 and Value2, 8 is
// empty, 9 is not empty. The derived classes show the values.
class TOVNumFilterDataObject : public IOVDataObjectToString {
public:
  int32_t Kind = 0;
  double Value1 = 0;
  double Value2 = 0;
  // A blank and the kind's text with the values; "" for Kind 0 (and any
  // kind outside 0..9).
  std::string ToString() const override;
  virtual std::string ValueToText(double Value) const = 0;
};

// "#0.00" in the user's notation.
class TOVFloatFilterDataObject : public TOVNumFilterDataObject {
public:
  std::string ValueToText(double Value) const override;
};
// An amount with up to four decimals, no currency sign.
class TOVCurrencyFilterDataObject : public TOVNumFilterDataObject {
public:
  std::string ValueToText(double Value) const override;
};
// Days in the user's duration style.
class TOVDurationFilterDataObject : public TOVNumFilterDataObject {
public:
  std::string ValueToText(double Value) const override;
};
// "#0" (rounded to a whole number).
class TOVInteger2FilterDataObject : public TOVNumFilterDataObject {
public:
  std::string ValueToText(double Value) const override;
};

// Copies a date condition (none or empty: Kind 0 and ShowEmpty on) into
// Object, and the scope too when both are of the task-date kind.
void DateConditionToDataObject(const TOVFilterCondition_Date *Condition,
                               TOVDateFilterDataObject &Object);
// The reverse: the condition's kind, dates, show-empty flag (and scope).
// Inside one update of the condition's manager.
void DataObjectToDateCondition(const TOVDateFilterDataObject &Object,
                               TOVFilterCondition_Date &Condition);
// Unchecks Object, then checks (or appends, checked) every value of the
// condition; EmptyMode 0 with ShowNull, else 1. None or empty: all
// unchecked, EmptyMode 0.
void ArrayConditionToDataObject(const TOVFilterCondition_Array *Condition,
                                TOVArrayFilterDataObject &Object);
// The reverse: the condition's values := the checked items (key, text) in
// list order; ShowNull := EmptyMode is 0. Inside one update.
void DataObjectToArrayCondition(const TOVArrayFilterDataObject &Object,
                                TOVFilterCondition_Array &Condition);

} // namespace zel::client
