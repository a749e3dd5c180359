// The kinds of custom fields and what each kind means to the formulas and
// the database.
#pragma once

#include "client/filters/ExprTypes.h"

#include <cstdint>

namespace zel::client {

// The kind of a custom field; the "Kind" element of its document holds the number.
enum class TCFFieldKind : std::uint8_t {
  cfkInteger = 0,
  cfkString = 1,
  cfkDate = 2,
  cfkTime = 3,
  cfkDateTime = 4,
  cfkList = 5,
  cfkCurrency = 6,
  cfkFloat = 7,
  cfkDuration = 8,
};

constexpr int CFFieldKindCount = 9;

// True for 0..8.
inline bool IsCFFieldKind(long long Value) { return Value >= 0 && Value < CFFieldKindCount; }
// "Integer", "String", "Date", "Time", "Date&Time", "List", "Currency", "Float", "Duration".
const char *CFFieldKindName(TCFFieldKind Kind);
// The value table: "CF_INTEGER", "CF_STRING", "CF_DATE", "CF_TIME",
// "CF_DATETIME", "CF_ARRAY", and "CF_CURRENCY" for currency, float and duration.
const char *CFValueTable(TCFFieldKind Kind);
// The formula type of a field of the kind (a list is an Integer; currency,
// float and duration are Float).
TExprType CFExprType(TCFFieldKind Kind);
// The SQL type of the field's variable in the recalculation procedure.
const char *CFVariableType(TCFFieldKind Kind);

} // namespace zel::client
