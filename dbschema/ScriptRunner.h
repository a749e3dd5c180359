// Our own SQL script runner: runs a whole schema script (many statements,
// terminator changes, commits) against one database.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbschema/FBComponents.h"
#include "protocol/ProtocolTypes.h"

namespace zel::db {

// A failing statement ended the run. what() is the engine's message, a
// carriage return, and the statement text in single quotes.
class EIBEScriptError : public protocol::Exception {
public:
  EIBEScriptError(const std::string &Statement, const std::string &ErrMessage);
  const char *ClassName() const override { return "Exception"; }
  const std::string &Statement() const { return FStatement; }
  const std::string &ErrMessage() const { return FErrMessage; }

private:
  std::string FStatement;
  std::string FErrMessage;
};

// The script runner. It understands, in any letter case: SET TERM with any
// terminator, SET SQL DIALECT, SET NAMES (before the first statement that
// uses the database), SET AUTODDL [ON|OFF] (default on: each DDL statement
// is committed at once, with the work before it), COMMIT [WORK] and
// ROLLBACK [WORK]; comments and quoted literals never end a statement.
// Shell, input and output commands (SHELL, INPUT, OUTPUT, EDIT, BLOBDUMP,
// BLOBVIEW) are refused. Every other statement goes to the engine. The run
// stops at the first failing statement: work since the last commit is
// rolled back, what was committed stays. The end of the script commits.
// Thread rule: one run at a time per runner; runners never share state, so
// separate runners may run at once on any threads.
class TIBEScript : public TFBComponent {
public:
  // After each statement: its text, the number of statements that succeeded
  // so far, whether this one succeeded, and a flag to clear to stop the run
  // (work since the last commit is then rolled back).
  using TIBEEventAfterExec = std::function<void(TIBEScript &Sender, const std::string &AStmtText,
                                                int ANumber, bool ASuccess, bool &AContinue)>;
  // A statement failed (the run stops after the handler returns).
  using TIBEEventError = std::function<void(TIBEScript &Sender, const std::string &AStmtText,
                                            const std::string &AErrMessage)>;

  using TFBComponent::TFBComponent;

  // The script, as text or as lines (joined by line ends).
  void SetSQLs(const std::vector<std::string> &Lines);
  void SetText(const std::string &Text) { FText = Text; }
  const std::string &Text() const { return FText; }

  // The database the run connects to; the credentials go to the engine in
  // the connection's parameter block.
  void SetConnection(const std::string &Host, const std::string &Path, const std::string &User,
                     const std::string &Password);

  // Runs the script; an empty script does nothing. A failing statement
  // raises EIBEScriptError; a failed connect raises EFBEngineError.
  void Execute();
  int SucceededCount() const { return FSucceeded; }

  TIBEEventAfterExec OnAfterExec;
  TIBEEventError OnError;

private:
  std::string FText;
  std::string FHost, FPath, FUser, FPassword;
  int FSucceeded = 0;
};

// One statement of a script as the runner splits it (for tests and tools).
struct TScriptStatement {
  std::string Text;       // without its terminator, blanks trimmed
  std::string Terminator; // the terminator in force for it
};

// Splits a script the way the runner does, following SET TERM; the SET TERM
// statements themselves are not in the result.
std::vector<TScriptStatement> SplitScript(const std::string &Script);

} // namespace zel::db
