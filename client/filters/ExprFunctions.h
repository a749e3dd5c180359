// The built-in functions of the formula language: the six casts and iif.
// Main thread only.
#pragma once

#include "client/filters/ExprNode.h"

#include <functional>
#include <string>
#include <vector>

namespace zel::client {

// One function: its name and its type-check and SQL operations on a call
// node. The type check throws like TYLNode::CheckType.
struct TFunctionItem {
  std::string Name;
  std::function<TExprType(const TYLNode &Call, const TExprTypeMap &Map)> CheckType;
  std::function<std::string(const TYLNode &Call, const TExprTypeMap &Map)> ToSQL;
};

// An ordered list of functions, looked up by name ignoring ASCII case.
class TFunctionTable {
public:
  // Appends the casts ToInteger, ToString, ToDate, ToTime, ToDateTime,
  // ToFloat, then iif.
  void RegisterFunctions();
  void Add(std::string Name, decltype(TFunctionItem::CheckType) CheckType,
           decltype(TFunctionItem::ToSQL) ToSQL);
  // The first item whose name equals Name ignoring case, or nullptr.
  const TFunctionItem *Find(const std::string &Name) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  // Item I; throws ERangeError outside 0..count-1.
  const TFunctionItem &Item(int I) const;

private:
  std::vector<TFunctionItem> FItems;
};

// The program's one function table, filled by RegisterFunctions on first use
// and kept until the program ends.
TFunctionTable &FunctionTable();

// A row of the cast-function table.
struct TCastFunctionRecord {
  const char *Name;
  TExprType SQLType; // its SQL type is ExprSQLTypeName(SQLType)
  TExprType Result;
};

// The six cast functions, in table order (ToInteger first).
const std::vector<TCastFunctionRecord> &CastFunctions();
// The name of the cast to Type ("ToInteger" ...); "" for etNone.
std::string CastFunctionName(TExprType Type);

} // namespace zel::client
