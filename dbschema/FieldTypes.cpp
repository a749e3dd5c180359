#include "dbschema/FieldTypes.h"

#include <ibase.h>

namespace zel::db {

using namespace protocol;

namespace {

enum TScaleRule : uint8_t { srAny, srZero, srNegative };
enum TSubTypeRule : uint8_t { stAny, stText, stNotText };

struct TTypeMapping {
  unsigned SqlType;
  TScaleRule Scale;
  TSubTypeRule SubType;
  TFieldType Field;
  bool Sized; // size = the column's length in characters
};

// The first matching row wins.
constexpr TTypeMapping kTypeMap[] = {
    {SQL_SHORT, srZero, stAny, ftSmallint, false},
    {SQL_LONG, srZero, stAny, ftInteger, false},
    {SQL_INT64, srZero, stAny, ftLargeint, false},
    {SQL_SHORT, srNegative, stAny, ftFloat, false}, // NUMERIC, DECIMAL
    {SQL_LONG, srNegative, stAny, ftFloat, false},
    {SQL_INT64, srNegative, stAny, ftFloat, false},
    {SQL_FLOAT, srAny, stAny, ftFloat, false},
    {SQL_D_FLOAT, srAny, stAny, ftFloat, false},
    {SQL_DOUBLE, srAny, stAny, ftFloat, false},
    {SQL_TYPE_DATE, srAny, stAny, ftDate, false},
    {SQL_TYPE_TIME, srAny, stAny, ftTime, false},
    {SQL_TIMESTAMP, srAny, stAny, ftDateTime, false},
    {SQL_TEXT, srAny, stAny, ftString, true},
    {SQL_VARYING, srAny, stAny, ftString, true},
    {SQL_BLOB, srAny, stText, ftMemo, false},
    {SQL_BLOB, srAny, stNotText, ftBlob, false},
    {SQL_BOOLEAN, srAny, stAny, ftBoolean, false},
};

} // namespace

TFBFieldDef FieldDefOf(const TFBColumn &C) {
  for (const TTypeMapping &M : kTypeMap) {
    if (M.SqlType != C.SqlType)
      continue;
    if ((M.Scale == srZero && C.Scale != 0) || (M.Scale == srNegative && C.Scale >= 0))
      continue;
    if ((M.SubType == stText && C.SubType != 1) || (M.SubType == stNotText && C.SubType == 1))
      continue;
    return {M.Field, M.Sized ? static_cast<int>(C.CharLength > 0 ? C.CharLength : 1) : 0};
  }
  // a bare NULL column and the types no dataset field holds (arrays)
  return {ftString, 1};
}

TFieldValue ToVariant(const TDbValue &V) {
  switch (V.Kind()) {
  case dvNull: return TFieldValue();
  case dvInteger: return TFieldValue(V.AsInteger());
  case dvFloat:
  case dvDateTime: return TFieldValue(V.AsFloat());
  case dvBoolean: return TFieldValue(V.AsBoolean());
  case dvString:
  case dvBlob: return TFieldValue(V.Bytes());
  }
  return TFieldValue();
}

} // namespace zel::db
