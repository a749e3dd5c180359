// A stand-in for the windows of the connection module that records every
// call as a line and answers as the test scripts it. Test code only; main
// thread only.
#pragma once

#include "client/connection/ConnectionUI.h"

#include <functional>
#include <string>
#include <vector>

namespace zel::testing {

class TRecordingConnectionUI : public client::TConnectionUI {
public:
  // Lines in call order: "wait+ <text>", "wait-", "wait= <text>", "wizard", "lost dialog",
  // "progress <text> <max>", "progress at <n>", "progress end", "save
  // <title>|<file>|<ext>|<filter>", "info <text>", "error <text>",
  // "confirm <text>", "raise", "quit", "open <url>", "start <program>
  // <args...> in <folder>". Texts keep their "\r".
  std::vector<std::string> Calls;
  // The wait pop-up's levels now.
  std::vector<std::string> WaitLevels;
  // Called with every line as it is recorded.
  std::function<void(const std::string &Line)> OnCall;

  // Answers.
  bool ConfirmAnswer = false;
  bool CtrlDown = false;
  bool MainWindow = true;
  bool StartSucceeds = true;
  // The wizard: nullptr answers cancelled.
  std::function<bool(protocol::TFBBridgeClient &Client, bool &Remember)> Wizard;
  // The save dialog: empty answers cancelled.
  std::string SavePath;

  // Whether some line begins with Prefix; the lines that do.
  bool Has(const std::string &Prefix) const;
  std::vector<std::string> With(const std::string &Prefix) const;

  void ShowWaitMessage(const std::string &Text) override;
  void HideWaitMessage() override;
  void SetWaitMessage(const std::string &Text) override;
  bool ShowDatabaseWizard(protocol::TFBBridgeClient &Client, bool &Remember) override;
  void CreateLostConnectionDialog() override;
  void ShowProgress(const std::string &Text, int64_t Maximum) override;
  void SetProgress(int64_t Position) override;
  void HideProgress() override;
  bool AskSaveFileName(const std::string &Title, const std::string &FileName,
                       const std::string &DefaultExt, const std::string &Filter,
                       std::string &Path) override;
  bool HasMainWindow() override { return MainWindow; }
  void ShowInformation(const std::string &Text) override;
  void ShowError(const std::string &Text) override;
  bool Confirm(const std::string &Text) override;
  bool CtrlHeld() override { return CtrlDown; }
  void RaiseApplication() override;
  void Quit() override;
  bool ShellOpen(const std::string &Url) override;
  bool StartProgram(const std::string &Program, const std::vector<std::string> &Arguments,
                    const std::string &Folder) override;

private:
  void Record(const std::string &Line);
};

} // namespace zel::testing
