#include "dbkeeper/DbKeeperRun.h"

#include "dbkeeper/CommandLine.h"
#include "dbkeeper/DbKeeperMain.h"
#include "dbkeeper/UpdateDBForm.h"
#include "protocol/MainThread.h"

#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace zel::dbkeeper {

namespace {

constexpr const char *ProgramName = "dbkeeper";

std::string CannotConnectMessage(const TDbKeeperMain &K) {
  std::string Text = CannotConnectText;
  if (!K.LastConnectError().empty())
    Text += "\r" + K.LastConnectError();
  return Text;
}

// The first line of In; typed on a terminal, it is asked for and not echoed.
std::string ReadPassword(std::istream &In, std::ostream &Err) {
  const bool Terminal = &In == &std::cin && ::isatty(STDIN_FILENO);
  termios Saved{};
  const bool Hidden = Terminal && ::tcgetattr(STDIN_FILENO, &Saved) == 0;
  if (Terminal)
    Err << "Administrator's password: " << std::flush;
  if (Hidden) {
    termios Quiet = Saved;
    Quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &Quiet);
  }
  std::string Line;
  std::getline(In, Line);
  if (Hidden) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &Saved);
    Err << "\n";
  }
  if (!Line.empty() && Line.back() == '\r')
    Line.pop_back();
  return Line;
}

} // namespace

int RunDbKeeper(int Argc, const char *const *Argv, std::istream &In, std::ostream &Out,
                std::ostream &Err, const TWindowRuns *Windows) {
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
  const bool Display = Windows && Windows->HasDisplay();
  if (OpensWindow(S)) {
    if (!Windows) {
      Err << DbKeeperUsage(ProgramName);
      return ExitUsage;
    }
    if (!Display) {
      Err << ProgramName << ": " << NoDisplayText << "\n";
      return ExitUsage;
    }
    return Windows->Run(S);
  }
  // the batch window lets the user choose; without a display every
  // database found is updated, as the run says on Err
  if (S.Update && !S.Silent && !S.Create && Display)
    return Windows->Run(S);
  if (S.Create && S.PasswordFromInput) {
    const std::string Line = ReadPassword(In, Err);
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
    TDbKeeperMain K(Main, UI, S.DataDir, S.Port);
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
