// The condition kinds of a filter (a number, a text, a list of chosen values,
// a date period, a date period over a task's dates, a number comparison)
// and the factory that creates them by class name. Each kind clears,
// compares, copies, shows and stores its value and writes it as an SQL
// predicate over its column names. Values reach the SQL only as literals
// this code writes: texts quoted with doubled quotes, numbers and dates in
// their fixed forms, unquoted list values only as parsed 64-bit integers.
#pragma once

#include "client/filters/FilterCondition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::client {

// The date kinds of a date condition.
enum TOVDateRangeKind : uint8_t {
  drkNone = 0,
  drkLastYear = 1,
  drkLastMonth = 2,
  drkLastWeek = 3,
  drkYesterday = 4,
  drkThisYear = 5,
  drkThisMonth = 6,
  drkThisWeek = 7,
  drkToday = 8,
  drkNextYear = 9,
  drkNextMonth = 10,
  drkNextWeek = 11,
  drkTomorrow = 12,
  drkBetween = 13, // CustomDateBegin .. CustomDateEnd
  drkEqual = 14,   // 14 to 19 compare with CustomDateOne
  drkNotEqual = 15,
  drkLess = 16,
  drkLessOrEqual = 17,
  drkGreater = 18,
  drkGreaterOrEqual = 19,
};

// The comparisons of a number condition.
enum TOVNumFilterKind : uint8_t {
  nfkNone = 0,
  nfkEqual = 1,
  nfkNotEqual = 2,
  nfkLess = 3,
  nfkLessOrEqual = 4,
  nfkGreater = 5,
  nfkGreaterOrEqual = 6,
  nfkBetween = 7, // FloatValue .. FloatValue2
  nfkIsEmpty = 8,
  nfkIsNotEmpty = 9,
};

// The translated name of a relative period kind (1 "Last Year" .. 12
// "Tomorrow"); "" for any other kind.
std::string DateRangeKindName(int Kind);
// The period of a relative kind (1 to 12) around Today: Begin is 00:00:00 of
// its first day, End 23:59:59.999 of its last; weeks run Monday to Sunday.
// False (and nothing set) for any other kind.
bool GetDateRangePeriod(int Kind, double Today, double &Begin, double &End);

// IntValue compared for equality; empty while Null.
class TOVFilterCondition_Integer : public TOVFilterCondition {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_Integer"; }
  int32_t GetIntValue() const { return FIntValue; }
  void SetIntValue(int32_t Value); // also makes the condition non-null
  bool GetNull() const { return FNull; }
  void SetNull(bool Value);

  std::string GetValueText() const override;
  std::string GetValueSQL(const TOVFieldNames &Names) const override;
  bool ValueEquals(const TOVFilterCondition &Other) const override;

protected:
  void DoClear() override;
  void AssignValue(const TOVFilterCondition &Other) override;
  bool CheckEmpty() const override { return FNull; }
  void SaveValue(TXmlNode Condition) const override;
  void LoadValue(TXmlNode Condition) override;

private:
  int32_t FIntValue = 0;
  bool FNull = true;
};

// The column contains StrValue (without regard to case); empty while "".
class TOVFilterCondition_String : public TOVFilterCondition {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_String"; }
  const std::string &GetStrValue() const { return FStrValue; }
  void SetStrValue(const std::string &Value);

  std::string GetValueText() const override;
  std::string GetValueSQL(const TOVFieldNames &Names) const override;
  bool ValueEquals(const TOVFilterCondition &Other) const override;

protected:
  void DoClear() override { FStrValue.clear(); }
  void AssignValue(const TOVFilterCondition &Other) override;
  bool CheckEmpty() const override { return FStrValue.empty(); }
  void SaveValue(TXmlNode Condition) const override;
  void LoadValue(TXmlNode Condition) override;

private:
  std::string FStrValue;
};

// The column is one of the chosen values (and, with ShowNull, may be
// empty). With QuoteValues the values are texts, always written as quoted
// literals with doubled quotes (ReplaseSQLChar is kept and stored but no
// longer needed for that); without it they are numbers: a value that is
// not a 64-bit integer can match nothing and is left out of the SQL.
class TOVFilterCondition_Array : public TOVFilterCondition {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_Array"; }

  // Appends Value with its display text unless HasValue(Value).
  void AddValue(const std::string &Value, const std::string &Description);
  int GetValueCount() const { return static_cast<int>(FValues.size()); }
  // Removes the first value equal to Value without regard to case.
  void RemoveValue(const std::string &Value);
  // Nothing outside 0..count-1.
  void DeleteValue(int Index);
  // "" outside 0..count-1.
  std::string GetValue(int Index) const;
  std::string GetDescription(int Index) const;
  // Compared exactly.
  bool HasValue(const std::string &Value) const;

  bool GetShowNull() const { return FShowNull; }
  void SetShowNull(bool Value);
  bool GetQuoteValues() const { return FQuoteValues; }
  void SetQuoteValues(bool Value);
  bool GetReplaseSQLChar() const { return FReplaseSQLChar; }
  void SetReplaseSQLChar(bool Value);

  std::string GetValueText() const override;
  std::string GetValueSQL(const TOVFieldNames &Names) const override;
  bool ValueEquals(const TOVFilterCondition &Other) const override;

protected:
  void DoClear() override;
  void AssignValue(const TOVFilterCondition &Other) override;
  bool CheckEmpty() const override { return FValues.empty() && FShowNull; }
  void SaveValue(TXmlNode Condition) const override;
  void LoadValue(TXmlNode Condition) override;

private:
  std::vector<std::string> FValues;
  std::vector<std::string> FDescriptions;
  bool FReplaseSQLChar = false;
  bool FQuoteValues = false;
  bool FShowNull = true;
};

// The column lies in a period (relative to today, between two days, or
// compared with one day); with ShowTasksWithoutDates rows without a date
// pass as well. Empty while DateRangeKind is 0.
class TOVFilterCondition_Date : public TOVFilterCondition {
public:
  TOVFilterCondition_Date();
  std::string ConditionClassName() const override { return "TOVFilterCondition_Date"; }

  bool GetShowTasksWithoutDates() const { return FShowTasksWithoutDates; }
  void SetShowTasksWithoutDates(bool Value);
  double GetCustomDateEnd() const { return FCustomDateEnd; }
  void SetCustomDateEnd(double Value);
  double GetCustomDateBegin() const { return FCustomDateBegin; }
  void SetCustomDateBegin(double Value);
  // A kind outside 0..19 is ignored.
  uint8_t GetDateRangeKind() const { return FDateRangeKind; }
  void SetDateRangeKind(uint8_t Value);
  double GetCustomDateOne() const { return FCustomDateOne; }
  void SetCustomDateOne(double Value);

  // "yyyy-mm-dd hh:nn:ss" (dates outside the years 1..9999 are clamped).
  virtual std::string DateToSQL(double Value) const;

  std::string GetValueText() const override;
  std::string GetValueSQL(const TOVFieldNames &Names) const override;
  bool ValueEquals(const TOVFilterCondition &Other) const override;

protected:
  void DoClear() override { FDateRangeKind = drkNone; }
  void AssignValue(const TOVFilterCondition &Other) override;
  bool CheckEmpty() const override { return FDateRangeKind == drkNone; }
  void SaveValue(TXmlNode Condition) const override;
  void LoadValue(TXmlNode Condition) override;

  // The predicate over Column; "" when Column is "".
  std::string DatePredicate(const std::string &Column) const;
  // The bounds of the kinds 1 to 13; false for the other kinds.
  bool GetPeriod(double &Begin, double &End) const;
  // Sets a date field with the update bracket and a change.
  void SetDate(double &Field, double Value);

private:
  bool FShowTasksWithoutDates = true;
  double FCustomDateEnd;
  double FCustomDateBegin;
  uint8_t FDateRangeKind = drkNone;
  double FCustomDateOne;
};

// A date condition over a column of the date type: "yyyy-mm-dd" literals.
class TOVFilterCondition_DateOnly : public TOVFilterCondition_Date {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_DateOnly"; }
  std::string DateToSQL(double Value) const override;
};

// A date period over a task's due date (FieldNames 0) and its start-finish
// range (FieldNames 1 and 2); FilterDateApplyScope 0 either, 1 the due date
// only, 2 the range only.
class TOVFilterCondition_Date3 : public TOVFilterCondition_Date {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_Date3"; }
  uint8_t GetFilterDateApplyScope() const { return FFilterDateApplyScope; }
  void SetFilterDateApplyScope(uint8_t Value);

  std::string GetValueText() const override;
  std::string GetValueSQL(const TOVFieldNames &Names) const override;
  bool ValueEquals(const TOVFilterCondition &Other) const override;

protected:
  void DoClear() override;
  void AssignValue(const TOVFilterCondition &Other) override;
  void SaveValue(TXmlNode Condition) const override;
  void LoadValue(TXmlNode Condition) override;

private:
  uint8_t FFilterDateApplyScope = 0;
};

// A number comparison (TOVNumFilterKind); empty while Kind is 0. The
// derived classes differ only in how values are shown.
class TOVFilterCondition_Float : public TOVFilterCondition {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_Float"; }
  // Values that are not finite are ignored.
  double GetFloatValue() const { return FFloatValue; }
  void SetFloatValue(double Value);
  double GetFloatValue2() const { return FFloatValue2; }
  void SetFloatValue2(double Value);
  // A kind outside 0..9 is ignored.
  uint8_t GetKind() const { return FKind; }
  void SetKind(uint8_t Value);

  // A value as the class shows it: "#0.00".
  virtual std::string ValueDisplayText(double Value) const;

  std::string GetValueText() const override;
  std::string GetValueSQL(const TOVFieldNames &Names) const override;
  bool ValueEquals(const TOVFilterCondition &Other) const override;

protected:
  void DoClear() override { FKind = nfkNone; }
  void AssignValue(const TOVFilterCondition &Other) override;
  bool CheckEmpty() const override { return FKind == nfkNone; }
  void SaveValue(TXmlNode Condition) const override;
  void LoadValue(TXmlNode Condition) override;

private:
  double FFloatValue2 = 0;
  uint8_t FKind = nfkNone;
  double FFloatValue = 0;
};

// Amounts: shown as currency (4 decimals at most).
class TOVFilterCondition_Currency : public TOVFilterCondition_Float {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_Currency"; }
  std::string ValueDisplayText(double Value) const override;
};

// Durations in days: shown in the user's duration style.
class TOVFilterCondition_Duration : public TOVFilterCondition_Float {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_Duration"; }
  std::string ValueDisplayText(double Value) const override;
};

// Whole numbers: shown as "#0".
class TOVFilterCondition_Integer2 : public TOVFilterCondition_Float {
public:
  std::string ConditionClassName() const override { return "TOVFilterCondition_Integer2"; }
  std::string ValueDisplayText(double Value) const override;
};

// Creates the ten kinds above by their class names (without regard to case).
class TOVFilterConditionFactory_Concrete : public TOVFilterConditionFactory {
public:
  std::unique_ptr<TOVFilterCondition>
  CreateConditionByClassName(const std::string &ClassName) const override;
};

} // namespace zel::client
