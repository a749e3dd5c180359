// The expression tree of a formula: its type check and its translation into
// a Firebird SQL expression. Main thread only.
#pragma once

#include "client/filters/ExprTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zel::client {

enum class TYLNodeKind : std::uint8_t {
  nkAdd = 1,           // a + b
  nkSubtract = 2,      // a - b
  nkMultiply = 3,      // a * b
  nkDivide = 4,        // a / b
  nkNumber = 5,        // number literal (a double)
  nkParens = 6,        // ( a )
  nkNegate = 7,        // - a
  nkField = 8,         // $name
  nkString = 9,        // "text"
  nkFunction = 10,     // name(arguments...)
  nkGreater = 11,      // a > b
  nkLess = 12,         // a < b
  nkEqual = 13,        // a = b
  nkNotEqual = 14,     // a <> b
  nkGreaterEqual = 15, // a >= b
  nkLessEqual = 16,    // a <= b
  nkAnd = 17,          // a and b
  nkOr = 18,           // a or b
  nkNot = 19,          // not a
  nkPower = 20,        // a ^ b
};

// Unassigned for operators; the double of a number; the name of a field or
// function; the text of a string literal.
using TYLValue = std::variant<std::monostate, double, std::string>;

// One node of an expression tree. A node owns its children: destroying it
// destroys them. A node destroyed while it has a parent removes itself from
// the parent's list. Not copyable. Main thread only.
class TYLNode {
public:
  explicit TYLNode(TYLNodeKind Kind, TYLValue Value = {});
  virtual ~TYLNode();
  TYLNode(const TYLNode &) = delete;
  TYLNode &operator=(const TYLNode &) = delete;

  TYLNodeKind Kind() const { return FKind; }
  const TYLValue &Value() const { return FValue; }
  // The number of a number literal (0 for other kinds).
  double Number() const;
  // The name or text of a field, function or string node ("" otherwise).
  const std::string &Text() const;

  TYLNode *Parent() const { return FParent; }
  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // Child I; throws ERangeError ("Range check error") outside 0..count-1.
  TYLNode *GetChild(int I) const;
  // Appends Node (taking ownership) and sets its parent; returns it.
  TYLNode *AddChild(std::unique_ptr<TYLNode> Node);

  // The type of the subtree under Map. Throws ESyntaxError ("Syntax error."
  // CR and the particular text, no position) on a type error, ERangeError for
  // a function called with too few arguments.
  TExprType CheckType(const TExprTypeMap &Map) const;
  // The SQL text of the subtree. Run CheckType on the tree first: the
  // translation relies on it and checks nothing more.
  std::string ToSQL(const TExprTypeMap &Map) const;

private:
  TYLNodeKind FKind;
  TYLValue FValue;
  TYLNode *FParent = nullptr;
  std::vector<TYLNode *> FChildren; // owned
};

// A type-check error: ESyntaxError with "Syntax error." CR Text, no position.
[[noreturn]] void RaiseTypeError(const std::string &Text);
// "Invalid type cast %s to %s" with the two type names, as a type-check error.
[[noreturn]] void RaiseInvalidCast(TExprType From, TExprType To);

} // namespace zel::client
