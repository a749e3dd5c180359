#include "client/filters/CustomFieldKind.h"

namespace zel::client {

namespace {

struct TKindRow {
  const char *Name;
  const char *Table;
  TExprType Type;
  const char *Variable;
};

const TKindRow KindRows[CFFieldKindCount] = {
    {"Integer", "CF_INTEGER", TExprType::etInteger, "integer"},
    {"String", "CF_STRING", TExprType::etString, "varchar(255)"},
    {"Date", "CF_DATE", TExprType::etDate, "date"},
    {"Time", "CF_TIME", TExprType::etTime, "time"},
    {"Date&Time", "CF_DATETIME", TExprType::etDateTime, "timestamp"},
    {"List", "CF_ARRAY", TExprType::etInteger, "integer"},
    {"Currency", "CF_CURRENCY", TExprType::etFloat, "double precision"},
    {"Float", "CF_CURRENCY", TExprType::etFloat, "double precision"},
    {"Duration", "CF_CURRENCY", TExprType::etFloat, "double precision"},
};

const TKindRow &Row(TCFFieldKind Kind) {
  const int Index = static_cast<int>(Kind);
  return KindRows[IsCFFieldKind(Index) ? Index : 0];
}

} // namespace

const char *CFFieldKindName(TCFFieldKind Kind) { return Row(Kind).Name; }
const char *CFValueTable(TCFFieldKind Kind) { return Row(Kind).Table; }
TExprType CFExprType(TCFFieldKind Kind) { return Row(Kind).Type; }
const char *CFVariableType(TCFFieldKind Kind) { return Row(Kind).Variable; }

} // namespace zel::client
