#include "client/filters/ExprFunctions.h"

#include "platform/Text.h"

#include <cctype>

namespace zel::client {

namespace {

using T = TExprType;

// Whether a value of type From may be cast to To.
bool CastAllowed(T To, T From) {
  switch (To) {
  case T::etInteger:
  case T::etFloat: return From == T::etInteger || From == T::etString || From == T::etFloat;
  case T::etString: return From != T::etNone;
  case T::etDate: return From == T::etString || From == T::etDate || From == T::etDateTime;
  case T::etTime: return From == T::etString || From == T::etTime || From == T::etDateTime;
  case T::etDateTime:
    return From == T::etString || From == T::etDate || From == T::etTime || From == T::etDateTime;
  case T::etNone: break;
  }
  return false;
}

void AddCast(TFunctionTable &Table, const TCastFunctionRecord &Cast) {
  const T Result = Cast.Result;
  const std::string SQLType = ExprSQLTypeName(Cast.SQLType);
  Table.Add(
      Cast.Name,
      [Result](const TYLNode &Call, const TExprTypeMap &Map) {
        const T From = Call.GetChild(0)->CheckType(Map);
        if (!CastAllowed(Result, From))
          RaiseInvalidCast(From, Result);
        return Result;
      },
      [SQLType](const TYLNode &Call, const TExprTypeMap &Map) {
        return "cast(" + Call.GetChild(0)->ToSQL(Map) + " as " + SQLType + ")";
      });
}

T IifType(const TYLNode &Call, const TExprTypeMap &Map) {
  Call.GetChild(0)->CheckType(Map);
  const T A = Call.GetChild(1)->CheckType(Map);
  const T B = Call.GetChild(2)->CheckType(Map);
  const bool Numeric =
      (A == T::etInteger || A == T::etFloat) && (B == T::etInteger || B == T::etFloat);
  if (A != B && !Numeric)
    RaiseTypeError(std::string("There are different type in 'iif' function('") + ExprTypeName(A) +
                   "' and '" + ExprTypeName(B) + "').");
  return A;
}

std::string IifSQL(const TYLNode &Call, const TExprTypeMap &Map) {
  return "case when ((" + Call.GetChild(0)->ToSQL(Map) + ")<>0) then (" +
         Call.GetChild(1)->ToSQL(Map) + ") else (" + Call.GetChild(2)->ToSQL(Map) + ") end";
}

} // namespace

const std::vector<TCastFunctionRecord> &CastFunctions() {
  static const std::vector<TCastFunctionRecord> Casts = {
      {"ToInteger", T::etInteger, T::etInteger},
      {"ToString", T::etString, T::etString},
      {"ToDate", T::etDate, T::etDate},
      {"ToTime", T::etTime, T::etTime},
      {"ToDateTime", T::etDateTime, T::etDateTime},
      {"ToFloat", T::etFloat, T::etFloat},
  };
  return Casts;
}

std::string CastFunctionName(TExprType Type) {
  for (const TCastFunctionRecord &Cast : CastFunctions())
    if (Cast.Result == Type)
      return Cast.Name;
  return {};
}

void TFunctionTable::RegisterFunctions() {
  for (const TCastFunctionRecord &Cast : CastFunctions())
    AddCast(*this, Cast);
  Add("iif", IifType, IifSQL);
}

void TFunctionTable::Add(std::string Name, decltype(TFunctionItem::CheckType) CheckType,
                         decltype(TFunctionItem::ToSQL) ToSQL) {
  FItems.push_back({std::move(Name), std::move(CheckType), std::move(ToSQL)});
}

const TFunctionItem *TFunctionTable::Find(const std::string &Name) const {
  for (const TFunctionItem &Item : FItems)
    if (platform::SameTextAscii(Item.Name, Name))
      return &Item;
  return nullptr;
}

const TFunctionItem &TFunctionTable::Item(int I) const {
  if (I < 0 || I >= Count())
    throw ERangeError();
  return FItems[static_cast<size_t>(I)];
}

TFunctionTable &FunctionTable() {
  static TFunctionTable Table = [] {
    TFunctionTable Created;
    Created.RegisterFunctions();
    return Created;
  }();
  return Table;
}

} // namespace zel::client
