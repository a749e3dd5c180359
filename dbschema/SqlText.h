// Lexical helpers over Firebird SQL text: named parameters and the scanning
// rules (quoted literals, quoted identifiers, comments) they share with the
// script runner.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zel::db {

// A statement whose ":name" parameters became "?" placeholders.
struct TFBParsedSQL {
  std::string SQL;                // the text handed to the engine
  std::vector<std::string> Names; // one per "?", in order, upper-cased
};

// Rewrites every ":name" (a letter or "_" then letters, digits, "_" or "$")
// outside quoted literals, quoted identifiers and comments into "?". Inside
// PSQL bodies the ":name" are the body's own variables and stay: nothing is
// rewritten in CREATE/ALTER/RECREATE of a procedure, trigger, function or
// package, and only the header before AS of an EXECUTE BLOCK is rewritten.
TFBParsedSQL ParseNamedParams(const std::string &SQL);

// Length of the literal, quoted identifier or comment that starts at Pos
// ('...', "...", q'{...}', -- to line end, /* ... */), 0 when none starts
// there. An unterminated one runs to the end of the text.
size_t SkipLexeme(const std::string &Text, size_t Pos);

// The text with comments removed and blanks collapsed to single spaces,
// upper-cased outside quoted literals unless KeepCase; for recognising
// statement kinds.
std::string NormalizedHead(const std::string &Text, size_t MaxLength = 200, bool KeepCase = false);

} // namespace zel::db
