// Scanner and parser of the formula language. The parser keeps its state in
// a local object, so parses may run on any thread; the trees they return are
// used on the main thread.
#pragma once

#include "client/filters/ExprNode.h"

#include <memory>
#include <string>

namespace zel::client {

// Parses Text. A formula is one expression on one line: lines end at CR, LF
// or CR LF; an empty line (or one of blanks only) ends the parse, and the
// expression of the last line read is the result.
// Returns the tree (owned by the caller), or nullptr when Text holds no
// expression. Does no type check.
// Throws ESyntaxError "syntax error" with the line (1-based) and the column
// (one more than the characters of that line consumed, line break included)
// at the first token no rule accepts, and "yyparse stack overflow" when the
// formula nests more than 1024 parser states deep. Throws std::runtime_error
// "LexLib: input buffer overflow" for a line over 2047 characters and
// "LexLib: yytext overflow" for a token over 255 characters.
// Nothing created by a failed parse survives it.
std::unique_ptr<TYLNode> ParseExpression(const std::string &Text);

} // namespace zel::client
