// The failure of a Firebird call, as the database processor sees it before
// the error mapping: the engine's status codes and its status lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ProtocolTypes.h"

namespace zel::db {

// A database-server error. what() is the status lines, each beginning with a
// capital letter and ending with ".", joined by CR LF. Thread rule: a value.
class EFBEngineError : public protocol::Exception {
public:
  EFBEngineError(std::vector<intptr_t> Codes, std::vector<std::string> Strings, int SqlCode,
                 int Errno, std::vector<std::string> Lines, std::string UserText = {});

  const char *ClassName() const override { return "EFBEngineError"; }

  // First engine error code of the status (for example 335544344), 0 if none.
  intptr_t ErrorCode() const { return FCodes.empty() ? 0 : FCodes.front(); }
  // Every engine error code of the status, in order.
  const std::vector<intptr_t> &Codes() const { return FCodes; }
  bool HasCode(intptr_t Code) const;
  // The string arguments of the status, in order.
  const std::vector<std::string> &Strings() const { return FStrings; }
  int SqlCode() const { return FSqlCode; }
  // The operating-system error number the status carries, 0 if none.
  int Errno() const { return FErrno; }
  // The status lines as the engine words them (no capitals or "." added).
  const std::vector<std::string> &Lines() const { return FLines; }
  // The message of a user exception (EXCEPTION ERR 'text'): the text, or
  // empty when this is no user exception.
  std::string UserExceptionText() const { return FUserText; }

private:
  std::vector<intptr_t> FCodes;
  std::vector<std::string> FStrings;
  int FSqlCode;
  int FErrno;
  std::vector<std::string> FLines;
  std::string FUserText;
};

// Firebird error codes that the processor treats specially.
inline constexpr intptr_t fbIOError = 335544344;       // file cannot be opened
inline constexpr intptr_t fbUserException = 335544517; // EXCEPTION raised
inline constexpr intptr_t fbDeadlock = 335544336;
inline constexpr intptr_t fbUpdateConflict = 335544451;
inline constexpr intptr_t fbLockConflict = 335544345;

} // namespace zel::db
