// Builds the single-table "update", "insert" and "delete" statements that the
// dialogs and views send, from field/value pairs whose values are already SQL
// literals (or parameter references), and the small conversion helpers that
// go with them. Every text value is quoted with its single quotes doubled, so
// a value can never change what a statement does; table and field names and
// the Where text come from the program, never from the user.
#pragma once

#include "client/core/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::client {

// Field/value pairs and the statements built from them. Field names are
// compared exactly; a field added again keeps its position and takes the new
// value. A plain value object; one owner.
class TSQLBuilder {
public:
  const std::string &TableName() const { return FTableName; }
  void SetTableName(std::string Value) { FTableName = std::move(Value); }
  // The condition without the word "where"; empty for none.
  const std::string &Where() const { return FWhere; }
  void SetWhere(std::string Value) { FWhere = std::move(Value); }

  // Empties the fields, the table name and the condition.
  void Clear();
  // Empties the fields only.
  void ClearFields();
  // Position of Field, -1 when absent.
  int IndexOfField(const std::string &Field) const;
  int FieldCount() const { return static_cast<int>(FFields.size()); }

  // ":" + Param, or ":" + Field when Param is empty.
  void AddParam(const std::string &Field, const std::string &Param = {});
  // The text quoted, its quotes doubled; when the statement is built its
  // lines are joined with CR LF and blanks and control characters at both
  // ends are removed.
  void AddString(const std::string &Field, const std::string &Text);
  void AddInteger(const std::string &Field, std::int32_t Value);
  // Without IsDateTime: the number, "." as decimal separator. With it, Kind
  // picks the literal: 0 date, 1 time, 2 date and time, 3 by the value: a
  // quoted "yyyy-mm-dd hh:nn:ss", or "hh:nn:ss" when the value rounds (half
  // to even) to 0 or 1 and Kind is 1 or 3, or "yyyy-mm-dd" when the value is
  // whole and Kind is 0 or 3. Throws EConvertError for a date outside 1..9999.
  void AddFloat(const std::string &Field, bool IsDateTime, std::uint8_t Kind, double Value);
  // Up to 4 decimals, "." as decimal separator.
  void AddCurrency(const std::string &Field, double Value);
  // By the value's type: text as AddString, date as AddFloat(true, 3), float
  // and currency as AddFloat(false), integer in decimal, boolean as 1 or 0,
  // null as NULL; an empty value adds nothing.
  void AddValue(const std::string &Field, const TVariant &Value);
  void AddVariant(const std::string &Field, const TVariant &Value) { AddValue(Field, Value); }

  // "update T set a=1 ,b='x'  where W" (each pair followed by a blank, the
  // pairs after the first preceded by ","; " where W" only with a condition).
  std::string GetUpdateSQL() const;
  // "insert into T (a,b) values (1,'x')".
  std::string GetInsertSQL() const;
  // "delete from T", then " where W" with a condition.
  std::string GetDeleteSQL() const;

private:
  struct TValue {
    std::string Text;
    bool IsString = false; // Text holds the doubled text, rendered on build
  };
  void SetField(const std::string &Field, TValue Value);
  static std::string Render(const TValue &Value);

  std::vector<std::string> FFields;
  std::vector<TValue> FValues; // parallel to FFields
  std::string FTableName;
  std::string FWhere;
};

// Text with every occurrence of the user's decimal separator (the C library's
// locale, which the Qt application sets from the user's) replaced by ".".
std::string FloatTextWithPoint(const std::string &Text);
inline int IfThenInt(bool Condition, int A, int B) { return Condition ? A : B; }
inline std::string IfThenStr(bool Condition, const std::string &A, const std::string &B) {
  return Condition ? A : B;
}
// A when B >= A, else B.
inline double MinFloat(double A, double B) { return B >= A ? A : B; }
// Numbers typed by the user (the user's decimal separator, or "."); 0 when
// the text is not one. StrToCurrDef0 rounds to 4 decimals.
long long StrToIntDef0(const std::string &Text);
double StrToFloatDef0(const std::string &Text);
double StrToCurrDef0(const std::string &Text);

} // namespace zel::client
