// TConnectionUI: the windows the connection module shows, which live in
// the layers above it (the wait pop-up, the database wizard, the
// lost-connection dialog, the progress window, the save dialog). The
// program gives the module one implementation at start-up; tests give a
// recording one. The message boxes, the shell, raising and quitting have
// Qt defaults here. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace zel::protocol {
class TFBBridgeClient;
}

namespace zel::client {

class TConnectionUI {
public:
  virtual ~TConnectionUI() = default;

  // The wait pop-up: one more level with Text; one level less (without
  // force).
  virtual void ShowWaitMessage(const std::string &Text) = 0;
  virtual void HideWaitMessage() = 0;
  // Replaces the text of the shown level (the default closes the level and
  // opens one with Text).
  virtual void SetWaitMessage(const std::string &Text) {
    HideWaitMessage();
    ShowWaitMessage(Text);
  }

  // The database wizard over Client; Remember in and out. True when it was
  // finished (Client is then connected and logged in).
  virtual bool ShowDatabaseWizard(protocol::TFBBridgeClient &Client, bool &Remember) = 0;
  // Makes the lost-connection dialog when there is none (it follows the
  // reconnection itself).
  virtual void CreateLostConnectionDialog() = 0;

  // The progress window of the client update.
  virtual void ShowProgress(const std::string &Text, int64_t Maximum) = 0;
  virtual void SetProgress(int64_t Position) = 0;
  virtual void HideProgress() = 0;

  // The save dialog: true with Path set when the user chose a file.
  virtual bool AskSaveFileName(const std::string &Title, const std::string &FileName,
                               const std::string &DefaultExt, const std::string &Filter,
                               std::string &Path) = 0;

  // Whether the main window exists.
  virtual bool HasMainWindow() = 0;

  // Boxes (an information box; an error box with the error icon and OK; a
  // Yes/No confirmation, true for Yes). Texts may hold "\r" line breaks.
  virtual void ShowInformation(const std::string &Text);
  virtual void ShowError(const std::string &Text);
  virtual bool Confirm(const std::string &Text);

  // Whether Ctrl is held down now.
  virtual bool CtrlHeld();
  // Flashes the task-bar entry and brings the application to the front.
  virtual void RaiseApplication();
  // Asks the application to terminate (its loop ends later).
  virtual void Quit();
  // Opens a URL (a checked link or a local file's URL) with the desktop's
  // handler; false when that failed.
  virtual bool ShellOpen(const std::string &Url);
  // Starts Program with Arguments in Folder, without a shell; false when
  // it could not be started.
  virtual bool StartProgram(const std::string &Program, const std::vector<std::string> &Arguments,
                            const std::string &Folder);
};

} // namespace zel::client
