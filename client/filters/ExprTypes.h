// Value types and errors of the formula language of calculated custom fields.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/Exception.h"

namespace zel::client {

// The type of a formula value. The names are the texts error messages show.
enum class TExprType : std::uint8_t {
  etNone = 0, // no type could be determined
  etInteger = 1,
  etString = 2,
  etDate = 3,
  etTime = 4,
  etDateTime = 5,
  etFloat = 6,
};

// "Integer", "String", "Date", "Time", "DateTime", "Float"; "" for etNone.
const char *ExprTypeName(TExprType Type);
// The SQL type the cast functions convert to: "integer", "varchar(255)",
// "date", "time", "timestamp", "double precision"; "" for etNone.
const char *ExprSQLTypeName(TExprType Type);

// Field name (the code after "$", compared case-sensitively) to its type.
using TExprTypeMap = std::map<std::string, TExprType>;

// The one error of the formula language: syntax errors, type errors and the
// errors of the calculated-field compiler. When both Line and Column are
// greater than 0, what() is the message followed by CR, "Line: ", the line,
// ", Column: " and the column; otherwise the message as given.
class ESyntaxError : public platform::Exception {
public:
  ESyntaxError(const std::string &Message, int Column, int Line);

  // The message without the position.
  const std::string &Message() const { return FMessage; }
  int Line() const { return FLine; }
  int Column() const { return FColumn; }

private:
  std::string FMessage;
  int FColumn;
  int FLine;
};

// An index outside a list's range; what() is "Range check error".
class ERangeError : public platform::Exception {
public:
  ERangeError() : platform::Exception("Range check error") {}
};

} // namespace zel::client
