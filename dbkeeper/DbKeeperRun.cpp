#include "dbkeeper/DbKeeperRun.h"

#include "dbkeeper/CommandLine.h"
#include "dbkeeper/DbKeeperMain.h"
#include "dbkeeper/UpdateDBForm.h"
#include "protocol/MainThread.h"

#include <string>

namespace zel::dbkeeper {

namespace {

constexpr const char *ProgramName = "dbkeeper";

std::string CannotConnectMessage(const TDbKeeperMain &K) {
  std::string Text = CannotConnectText;
  if (!K.LastConnectError().empty())
    Text += "\r" + K.LastConnectError();
  return Text;
}

} // namespace

int RunDbKeeper(int Argc, const char *const *Argv, std::istream &In, std::ostream &Out,
                std::ostream &Err) {
  TDbKeeperSwitches S;
  try {
    S = ParseCommandLine(Argc, Argv);
  } catch (const ECommandLineError &E) {
    Err << ProgramName << ": " << E.what() << "\n";
    return ExitUsage;
  }
  if (S.Help) {
    Out << DbKeeperUsage(ProgramName);
    return 0;
  }
  if (OpensWindow(S)) {
    Err << DbKeeperUsage(ProgramName);
    return ExitUsage;
  }
  if (S.Create && S.PasswordFromInput) {
    std::string Line;
    std::getline(In, Line);
    if (!Line.empty() && Line.back() == '\r')
      Line.pop_back();
    if (Line.empty()) {
      Err << ProgramName << ": no administrator's password on standard input\n";
      return ExitUsage;
    }
    S.CreatePassword = Line;
  }

  protocol::THeadlessMainThread Main;
  TStreamUI UI(Err, !S.Silent);
  int Exit = 0;
  {
    TDbKeeperMain K(Main, UI, S.DataDir);
    TUpdateDBForm Batch(K);
    K.SetRunStage(rsStarted);
    try {
      if (S.Create) {
        if (K.ConnectToService())
          K.CreateDatabaseWithPassword(S.CreateName, S.CreatePassword);
        else {
          UI.ShowMessage(CannotConnectMessage(K));
          Exit = rsStarted;
        }
      } else if (K.ConnectAndLoad()) {
        if (S.Update)
          Batch.RunBatchUpdate(S.Silent);
        else
          for (const std::string &Name : S.DatabaseNames)
            K.SetLanguageForDatabase(Name, S.Language);
      } else {
        Exit = rsStarted;
      }
      if (Exit == 0 && K.RunFailed)
        Exit = K.RunStage;
    } catch (const std::exception &E) {
      UI.ShowMessage(E.what());
      Exit = K.RunStage;
    }
    K.Disconnect();
  }
  Main.Shutdown();
  return Exit;
}

} // namespace zel::dbkeeper
