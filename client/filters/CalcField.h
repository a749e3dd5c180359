// Calculated custom fields: the names formulas may use, their compilation in
// dependency order with the cycle check, and the text of the stored
// procedure SP_RECALC_TASK_CF that computes them on the server.
// Main thread only.
#pragma once

#include "client/filters/CustomField.h"
#include "client/filters/CustomFieldKind.h"
#include "client/filters/Expr.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TCFCalculationManager;

// One name usable in formulas: a general task field or a custom field.
class TCFCalcItem {
public:
  // Throws std::invalid_argument "AManager = nil" without a manager and
  // "AFieldName = ''" with an empty code.
  TCFCalcItem(TCFCalculationManager *Manager, std::string Code, TExprType Type,
              std::string Expression);

  const std::string &Code() const { return FCode; }
  TExprType Type() const { return FType; }
  const std::string &Expression() const { return FExpression; }
  // The compiled tree (the formula wrapped in the cast to Type), or nullptr.
  const TYLNode *Tree() const { return FTree.get(); }
  // The distinct codes the tree refers to, upper-cased, in order of first use.
  const std::vector<std::string> &References() const { return FReferences; }

  // Parses, wraps in the cast to the item's type, type-checks against the
  // manager's names and collects the references. Throws ESyntaxError (the
  // language's errors, or "Cycle reference." for a formula that uses its own
  // field), ERangeError or the scanner's std::runtime_error.
  void Compile();
  // "\"code\" = <SQL>;", or "" without a tree.
  std::string GetSQL() const;

private:
  TCFCalculationManager *FManager;
  std::string FCode;
  TExprType FType;
  std::string FExpression;
  std::unique_ptr<TYLNode> FTree;
  std::vector<std::string> FReferences;
};

// A general task field that formulas may use.
struct TCFGeneralField {
  const char *Code;
  TExprType Type;
  const char *VariableType; // SQL type of its procedure variable
};

// The 26 general fields, in registration order.
const std::vector<TCFGeneralField> &CFGeneralFields();

// The ordered names of one compilation. Codes are unique ignoring case.
class TCFCalculationManager {
public:
  void Clear();
  // Registers the 26 general fields, without expressions.
  void AddGeneralFields();
  // Appends an item. Throws std::runtime_error "Field '%s' already exist."
  // when the code is registered already (ignoring case), and what
  // TCFCalcItem's constructor throws.
  TCFCalcItem &AddField(const std::string &Code, TExprType Type, const std::string &Expression);
  // The item of the code ignoring case, or nullptr.
  TCFCalcItem *FindItem(const std::string &Code) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  // Item I; throws ERangeError outside 0..count-1.
  TCFCalcItem &Item(int I) const;

  // Checks every code (it becomes a variable of the procedure), compiles
  // every item in list order, then looks for cycles in list order.
  // Throws ESyntaxError at the first problem: a code that is not a name of
  // letters, digits and "_" (beginning with a letter or "_"), that is longer
  // than 31 bytes or that is the procedure's parameter or one of its own
  // variables (id_task, task_type, is_delete, is_enable, edit_kind); the
  // compile errors of TCFCalcItem::Compile; "Cycle references." for fields
  // that refer to each other in a ring.
  void Compile();
  // Every code, each after the codes it refers to; calculated fields that do
  // not depend on each other keep their list order. Valid after Compile.
  std::vector<std::string> GetCalculationOrder() const;
  // True when some item refers to Code (ignoring case). Valid after Compile.
  bool IsReferenced(const std::string &Code) const;
  // Every code (as registered) to its type.
  TExprTypeMap TypeMap() const;

private:
  void CheckCycles(const TCFCalcItem &Root) const;

  std::vector<std::unique_ptr<TCFCalcItem>> FItems;
};

// One custom field as the procedure needs it.
struct TCFProcedureField {
  std::string ID;   // must be a whole number: it goes into the SQL text
  std::string Code; // the field's formula code
  TCFFieldKind Kind = TCFFieldKind::cfkInteger;
  std::string Formula;
  bool Active = true;
};

// The text of "ALTER PROCEDURE SP_RECALC_TASK_CF (..." for the fields, in
// their list order, lines separated by CR LF. Refills Calc (general fields,
// then every field) and compiles it; its errors propagate (ESyntaxError, the
// duplicate-code std::runtime_error). Throws std::invalid_argument
// "Invalid custom field ID '%s'." for an ID that is not a whole number.
std::string BuildCalcProcedure(TCFCalculationManager &Calc,
                               const std::vector<TCFProcedureField> &Fields);
// The same for the definitions of Definitions, in their list order.
std::string BuildCalcProcedure(TCFCalculationManager &Calc, const TCFManager &Definitions);

} // namespace zel::client
