#include "client/filters/ExprTypes.h"

namespace zel::client {

const char *ExprTypeName(TExprType Type) {
  switch (Type) {
  case TExprType::etInteger: return "Integer";
  case TExprType::etString: return "String";
  case TExprType::etDate: return "Date";
  case TExprType::etTime: return "Time";
  case TExprType::etDateTime: return "DateTime";
  case TExprType::etFloat: return "Float";
  case TExprType::etNone: break;
  }
  return "";
}

const char *ExprSQLTypeName(TExprType Type) {
  switch (Type) {
  case TExprType::etInteger: return "integer";
  case TExprType::etString: return "varchar(255)";
  case TExprType::etDate: return "date";
  case TExprType::etTime: return "time";
  case TExprType::etDateTime: return "timestamp";
  case TExprType::etFloat: return "double precision";
  case TExprType::etNone: break;
  }
  return "";
}

static std::string WithPosition(const std::string &Message, int Column, int Line) {
  if (Line > 0 && Column > 0)
    return Message + "\rLine: " + std::to_string(Line) + ", Column: " + std::to_string(Column);
  return Message;
}

ESyntaxError::ESyntaxError(const std::string &Message, int Column, int Line)
    : platform::Exception(WithPosition(Message, Column, Line)), FMessage(Message), FColumn(Column),
      FLine(Line) {}

} // namespace zel::client
