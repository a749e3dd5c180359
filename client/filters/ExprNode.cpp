#include "client/filters/ExprNode.h"

#include "client/core/Convert.h"
#include "client/filters/ExprFunctions.h"
#include "platform/Text.h"

#include <algorithm>

namespace zel::client {

namespace {

using T = TExprType;
constexpr T xx = T::etNone;
constexpr T I = T::etInteger, S = T::etString, D = T::etDate, Ti = T::etTime, DT = T::etDateTime,
            F = T::etFloat;

// Rows: left operand, columns: right operand, in the order I S D T DT F.
constexpr T AddTable[6][6] = {
    {I, xx, D, Ti, DT, F},    {xx, S, xx, xx, xx, xx},  {D, xx, xx, DT, xx, D},
    {Ti, xx, DT, Ti, DT, Ti}, {DT, xx, xx, DT, xx, DT}, {F, xx, D, Ti, DT, F},
};
constexpr T SubtractTable[6][6] = {
    {I, xx, xx, xx, xx, F},  {xx, xx, xx, xx, xx, xx}, {D, xx, I, xx, xx, D},
    {Ti, xx, xx, F, xx, Ti}, {DT, xx, xx, xx, F, DT},  {F, xx, xx, xx, xx, F},
};

bool Known(T Type) { return Type >= T::etInteger && Type <= T::etFloat; }
int Index(T Type) { return static_cast<int>(Type) - 1; }
bool IsNumeric(T Type) { return Type == I || Type == F; }

T LookUp(const T (&Table)[6][6], T Left, T Right) {
  if (!Known(Left) || !Known(Right))
    return xx;
  return Table[Index(Left)][Index(Right)];
}

T MultiplyType(T Left, T Right) {
  if (!IsNumeric(Left) || !IsNumeric(Right))
    return xx;
  return Left == I && Right == I ? I : F;
}

T DivideType(T Left, T Right) { return IsNumeric(Left) && IsNumeric(Right) ? F : xx; }

bool Comparable(T Left, T Right) {
  if (IsNumeric(Left) && IsNumeric(Right))
    return true;
  if (Left == S || Right == S)
    return Left == Right;
  if (Left == DT)
    return Right == D || Right == Ti || Right == DT;
  if (Left == D)
    return Right == D || Right == DT;
  if (Left == Ti)
    return Right == Ti || Right == DT;
  return false;
}

bool IsComparison(TYLNodeKind Kind) {
  return Kind >= TYLNodeKind::nkGreater && Kind <= TYLNodeKind::nkLessEqual;
}

const char *ComparisonOperator(TYLNodeKind Kind) {
  switch (Kind) {
  case TYLNodeKind::nkGreater: return ">";
  case TYLNodeKind::nkLess: return "<";
  case TYLNodeKind::nkEqual: return "=";
  case TYLNodeKind::nkNotEqual: return "<>";
  case TYLNodeKind::nkGreaterEqual: return ">=";
  default: return "<=";
  }
}

const std::string EmptyText;

} // namespace

[[noreturn]] void RaiseTypeError(const std::string &Text) {
  throw ESyntaxError("Syntax error.\r" + Text, -1, -1);
}

[[noreturn]] void RaiseInvalidCast(TExprType From, TExprType To) {
  RaiseTypeError(std::string("Invalid type cast ") + ExprTypeName(From) + " to " +
                 ExprTypeName(To));
}

TYLNode::TYLNode(TYLNodeKind Kind, TYLValue Value) : FKind(Kind), FValue(std::move(Value)) {}

TYLNode::~TYLNode() {
  for (TYLNode *Child : FChildren) {
    Child->FParent = nullptr; // so it does not search this list while it goes
    delete Child;
  }
  if (FParent) {
    auto &Siblings = FParent->FChildren;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
}

double TYLNode::Number() const {
  const double *D = std::get_if<double>(&FValue);
  return D ? *D : 0;
}

const std::string &TYLNode::Text() const {
  const std::string *S = std::get_if<std::string>(&FValue);
  return S ? *S : EmptyText;
}

TYLNode *TYLNode::GetChild(int I) const {
  if (I < 0 || I >= ChildCount())
    throw ERangeError();
  return FChildren[static_cast<size_t>(I)];
}

TYLNode *TYLNode::AddChild(std::unique_ptr<TYLNode> Node) {
  TYLNode *Raw = Node.get();
  FChildren.push_back(Raw);
  Node.release();
  Raw->FParent = this;
  return Raw;
}

TExprType TYLNode::CheckType(const TExprTypeMap &Map) const {
  switch (FKind) {
  case TYLNodeKind::nkNumber: return F;
  case TYLNodeKind::nkString: return S;
  case TYLNodeKind::nkParens: return GetChild(0)->CheckType(Map);
  case TYLNodeKind::nkField: {
    auto It = Map.find(Text());
    if (It == Map.end())
      RaiseTypeError("Undefined field name '" + Text() + "'");
    return It->second;
  }
  case TYLNodeKind::nkFunction: {
    const TFunctionItem *Item = FunctionTable().Find(Text());
    if (!Item)
      RaiseTypeError("Undefined function name '" + Text() + "'");
    return Item->CheckType(*this, Map);
  }
  case TYLNodeKind::nkNegate: {
    const T Operand = GetChild(0)->CheckType(Map);
    if (!IsNumeric(Operand))
      RaiseTypeError("Invalid type of expession for '-' operand.");
    return Operand;
  }
  case TYLNodeKind::nkNot: {
    const T Operand = GetChild(0)->CheckType(Map);
    if (Operand != I)
      RaiseInvalidCast(I, Operand);
    return I;
  }
  case TYLNodeKind::nkPower: {
    const T Left = GetChild(0)->CheckType(Map);
    const T Right = GetChild(1)->CheckType(Map);
    if (!IsNumeric(Left) || !IsNumeric(Right))
      RaiseTypeError("Invalid type of expession for '^' operand.");
    return Left == F || Right == F ? F : I;
  }
  default: break;
  }

  // The binary operators: a pair that is not allowed names the right
  // operand's type first.
  const T Left = GetChild(0)->CheckType(Map);
  const T Right = GetChild(1)->CheckType(Map);
  T Result = xx;
  switch (FKind) {
  case TYLNodeKind::nkAdd: Result = LookUp(AddTable, Left, Right); break;
  case TYLNodeKind::nkSubtract: Result = LookUp(SubtractTable, Left, Right); break;
  case TYLNodeKind::nkMultiply: Result = MultiplyType(Left, Right); break;
  case TYLNodeKind::nkDivide: Result = DivideType(Left, Right); break;
  case TYLNodeKind::nkAnd:
  case TYLNodeKind::nkOr: Result = Left == I && Right == I ? I : xx; break;
  default: Result = IsComparison(FKind) && Comparable(Left, Right) ? I : xx; break;
  }
  if (Result == xx)
    RaiseInvalidCast(Right, Left);
  return Result;
}

std::string TYLNode::ToSQL(const TExprTypeMap &Map) const {
  auto Sql = [&](int I) { return GetChild(I)->ToSQL(Map); };
  switch (FKind) {
  case TYLNodeKind::nkAdd: {
    const bool Concat = GetChild(0)->CheckType(Map) == S || GetChild(1)->CheckType(Map) == S;
    return Sql(0) + (Concat ? " || " : " + ") + Sql(1);
  }
  case TYLNodeKind::nkSubtract: return Sql(0) + " - " + Sql(1);
  case TYLNodeKind::nkMultiply: return Sql(0) + " * " + Sql(1);
  // The type says Float: without the cast Firebird would divide integers
  // as integers.
  case TYLNodeKind::nkDivide: return "cast(" + Sql(0) + " as double precision) / " + Sql(1);
  case TYLNodeKind::nkNumber: return FloatToText(Number());
  case TYLNodeKind::nkParens: return "( " + Sql(0) + " )";
  case TYLNodeKind::nkNegate: return "(-1)*( " + Sql(0) + " )";
  case TYLNodeKind::nkField: return "\"" + Text() + "\"";
  case TYLNodeKind::nkString: return platform::Quoted(Text());
  case TYLNodeKind::nkFunction: {
    const TFunctionItem *Item = FunctionTable().Find(Text());
    return Item ? Item->ToSQL(*this, Map) : std::string();
  }
  case TYLNodeKind::nkAnd:
    return "case when ((" + Sql(0) + "<>0) and (" + Sql(1) + "<>0)) then 1 else 0 end";
  case TYLNodeKind::nkOr:
    return "case when ((" + Sql(0) + "<>0) or (" + Sql(1) + "<>0)) then 1 else 0 end";
  case TYLNodeKind::nkNot: return "case when (not (" + Sql(0) + "<>0)) then 1 else 0 end";
  case TYLNodeKind::nkPower: return "dpower( " + Sql(0) + ", " + Sql(1) + " )";
  default: break;
  }
  return "case when (" + Sql(0) + " " + ComparisonOperator(FKind) + " " + Sql(1) +
         ") then 1 else 0 end";
}

} // namespace zel::client
