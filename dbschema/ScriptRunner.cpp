#include "dbschema/ScriptRunner.h"

#include <ibase.h>

#include <memory>

#include "dbschema/FbEngine.h"
#include "dbschema/SqlText.h"
#include "platform/Text.h"

namespace zel::db {

using namespace Firebird;

EIBEScriptError::EIBEScriptError(const std::string &Statement, const std::string &ErrMessage)
    : protocol::Exception(ErrMessage + "\r'" + Statement + "'"), FStatement(Statement),
      FErrMessage(ErrMessage) {}

void TIBEScript::SetSQLs(const std::vector<std::string> &Lines) {
  FText.clear();
  for (const std::string &L : Lines) {
    FText += L;
    FText += "\r\n";
  }
}

void TIBEScript::SetConnection(const std::string &Host, const std::string &Path,
                               const std::string &User, const std::string &Password) {
  FHost = Host;
  FPath = Path;
  FUser = User;
  FPassword = Password;
}

namespace {

// Reads statements one by one; SET TERM changes the terminator as it goes.
class TScriptReader {
public:
  explicit TScriptReader(const std::string &Text) : FText(Text) {}

  // The next statement (trimmed, without terminator); false at the end.
  bool Next(std::string &Statement) {
    const size_t N = FText.size();
    while (FPos < N) {
      size_t I = FPos;
      size_t End = std::string::npos;
      while (I < N) {
        if (const size_t L = SkipLexeme(FText, I)) {
          I += L;
          continue;
        }
        if (FText.compare(I, FTerm.size(), FTerm) == 0) {
          End = I;
          break;
        }
        ++I;
      }
      const size_t Stop = End == std::string::npos ? N : End;
      Statement = platform::Trim(FText.substr(FPos, Stop - FPos));
      FPos = End == std::string::npos ? N : End + FTerm.size();
      if (!NormalizedHead(Statement, 1).empty())
        return true; // not only comments
    }
    return false;
  }
  const std::string &Terminator() const { return FTerm; }
  void SetTerminator(const std::string &T) { FTerm = T; }

private:
  const std::string &FText;
  size_t FPos = 0;
  std::string FTerm = ";";
};

bool StartsWithWord(const std::string &Head, const char *Word) {
  const std::string W(Word);
  return Head.compare(0, W.size(), W) == 0 && (Head.size() == W.size() || Head[W.size()] == ' ');
}

// The new terminator of a SET TERM statement, or empty when this is none.
bool IsSetTerm(const std::string &Statement, std::string &NewTerm) {
  const std::string Head = NormalizedHead(Statement);
  if (!StartsWithWord(Head, "SET TERM"))
    return false;
  const std::string Kept = NormalizedHead(Statement, std::string::npos, true);
  NewTerm = platform::Trim(Kept.substr(std::string("SET TERM").size()));
  return true;
}

} // namespace

std::vector<TScriptStatement> SplitScript(const std::string &Script) {
  std::vector<TScriptStatement> Out;
  TScriptReader R(Script);
  std::string S, T;
  while (R.Next(S)) {
    if (IsSetTerm(S, T)) {
      if (!T.empty() && T.find_first_of(" \t\r\n") == std::string::npos)
        R.SetTerminator(T);
      continue;
    }
    Out.push_back({S, R.Terminator()});
  }
  return Out;
}

namespace {

// One run: its connection, transaction and settings.
class TScriptRun {
public:
  TScriptRun(const std::string &Host, const std::string &Path, const std::string &User,
             const std::string &Password)
      : FHost(Host), FPath(Path), FUser(User), FPassword(Password), FDb("script_db"),
        FTr("script_tr", &FDb) {}

  void Connect() {
    if (!FDb.Connected())
      FDb.Connect(FHost, FPath, FUser, FPassword, FNames);
  }
  bool Connected() const { return FDb.Connected(); }

  // Runs one engine statement; returns normally on success.
  void Run(const std::string &SQL) {
    Connect();
    FTr.Start();
    fb::Guard([&] {
      fb::TStatus St;
      IStatement *Stmt = FDb.Attachment()->prepare(&St, FTr.Handle(), 0, SQL.c_str(), FDialect, 0);
      try {
        const unsigned Type = Stmt->getType(&St);
        if (Type == isc_info_sql_stmt_select || Type == isc_info_sql_stmt_select_for_upd) {
          IResultSet *Rs = Stmt->openCursor(&St, FTr.Handle(), nullptr, nullptr, nullptr, 0);
          Rs->close(&St);
        } else {
          IMessageMetadata *Out = Stmt->getOutputMetadata(&St);
          std::vector<unsigned char> Buf(Out->getMessageLength(&St));
          const bool HasOut = Out->getCount(&St) > 0;
          try {
            Stmt->execute(&St, FTr.Handle(), nullptr, nullptr, HasOut ? Out : nullptr,
                          HasOut ? Buf.data() : nullptr);
          } catch (...) {
            Out->release();
            throw;
          }
          Out->release();
        }
        if (Type == isc_info_sql_stmt_ddl) {
          FTr.MarkMetadataChanged();
          NoteMetadataChange();
          if (FAutoDDL)
            FTr.Commit();
        }
      } catch (...) {
        Stmt->release();
        throw;
      }
      Stmt->free(&St);
    });
  }

  void Commit() { FTr.Commit(); }
  void Rollback() { FTr.Rollback(); }
  void Close() {
    FTr.Rollback();
    FDb.Close();
  }

  unsigned FDialect = 3;
  bool FAutoDDL = true;
  std::string FNames;

private:
  std::string FHost, FPath, FUser, FPassword;
  TFBDatabase FDb;
  TFBTransaction FTr;
};

const char *const kRefused[] = {"SHELL", "INPUT", "IN",       "OUTPUT",
                                "OUT",   "EDIT",  "BLOBDUMP", "BLOBVIEW"};

} // namespace

void TIBEScript::Execute() {
  if (platform::Trim(FText).empty())
    return;
  FSucceeded = 0;
  TScriptRun Run(FHost, FPath, FUser, FPassword);
  TScriptReader Reader(FText);
  std::string Stmt, NewTerm;

  auto Fail = [&](const std::string &Message) {
    bool Continue = false;
    if (OnAfterExec)
      OnAfterExec(*this, Stmt, FSucceeded, false, Continue);
    Run.Close(); // uncommitted work is rolled back
    if (OnError)
      OnError(*this, Stmt, Message);
    throw EIBEScriptError(Stmt, Message);
  };

  while (Reader.Next(Stmt)) {
    if (IsSetTerm(Stmt, NewTerm)) {
      if (NewTerm.empty() || NewTerm.find_first_of(" \t\r\n") != std::string::npos)
        Fail("SET TERM needs one terminator without blanks.");
      Reader.SetTerminator(NewTerm);
      continue;
    }
    const std::string Head = NormalizedHead(Stmt);
    try {
      if (StartsWithWord(Head, "SET SQL DIALECT")) {
        const std::string V = platform::Trim(Head.substr(15));
        if (V != "1" && V != "2" && V != "3")
          Fail("Invalid SQL dialect: " + V + ".");
        Run.FDialect = static_cast<unsigned>(V[0] - '0');
      } else if (StartsWithWord(Head, "SET NAMES")) {
        const std::string V = platform::Trim(Head.substr(9));
        if (Run.Connected() && V != (Run.FNames.empty() ? "NONE" : Run.FNames))
          Fail("SET NAMES must come before the first statement that uses the database.");
        Run.FNames = V;
      } else if (StartsWithWord(Head, "SET AUTODDL")) {
        const std::string V = platform::Trim(Head.substr(11));
        if (V.empty() || V == "ON")
          Run.FAutoDDL = true;
        else if (V == "OFF")
          Run.FAutoDDL = false;
        else
          Fail("SET AUTODDL takes ON or OFF.");
      } else if (Head == "COMMIT" || Head == "COMMIT WORK") {
        Run.Commit();
      } else if (Head == "ROLLBACK" || Head == "ROLLBACK WORK") {
        Run.Rollback();
      } else {
        for (const char *W : kRefused)
          if (StartsWithWord(Head, W))
            Fail("The statement is not allowed in a script.");
        Run.Run(Stmt);
      }
    } catch (const EIBEScriptError &) {
      throw;
    } catch (const std::exception &E) {
      if (!Run.Connected())
        throw; // the connect failed: no statement is to blame
      Fail(E.what());
    }
    ++FSucceeded;
    bool Continue = true;
    if (OnAfterExec)
      OnAfterExec(*this, Stmt, FSucceeded, true, Continue);
    if (!Continue) {
      Run.Close();
      return;
    }
  }
  try {
    Run.Commit();
  } catch (const std::exception &E) {
    Stmt = "COMMIT";
    Fail(E.what());
  }
  Run.Close();
}

} // namespace zel::db
