// The start of dbkeeper with a window: the application, its interface
// language, the forms of one run and the run itself. The program hands
// DbKeeperWindowRuns to RunDbKeeper; tests build TKeeperWindows in their
// own application.
#pragma once

#include "dbkeeper/CommandLine.h"
#include "dbkeeper/DbKeeperMain.h"
#include "dbkeeper/DbKeeperRun.h"
#include "dbkeeper/UpdateDBForm.h"
#include "dbkeeper/window/FrmMain.h"
#include "dbkeeper/window/UpdateDBWindow.h"
#include "dbkeeper/window/WindowUI.h"

#include <memory>
#include <optional>
#include <string>

class QTranslator;

namespace zel::dbkeeper {

// The window's placement file in the per-user folder.
inline constexpr const char *PlacementFile = "Main.dsk";

// Whether a window can be shown: QT_QPA_PLATFORM names a platform, or
// DISPLAY or WAYLAND_DISPLAY is set. Safe from any thread.
bool HasDisplay();

// The forms of one windowed run and what ties them: the main window
// (whose "Update databases..." opens the batch window modally) and the
// batch window, both closed by a lost connection. The main window keeps its
// placement in the per-user folder. Thread rule: made, run
// and destroyed on the main thread of MainThread, inside a QApplication.
class TKeeperWindows {
public:
  TKeeperWindows(protocol::TFBMainThread &MainThread, TWindowUI &UI,
                 const TDbKeeperSwitches &Switches);
  ~TKeeperWindows();

  // Connects and loads (stage 1), then with "/update" the batch run with
  // its window (the rows still checked when it closes are updated), else
  // the main window until it closes. Returns 0, rsStarted when the service
  // cannot be reached (after saying so), or the stage reached when an
  // error (shown) ends the run or a database's update failed.
  int Run();
  // Closes every window as its close box does; a window not yet shown is
  // not shown (the program is asked to end).
  void Stop();

  TDbKeeperSwitches Switches;
  TDbKeeperMain Keeper;
  TUpdateDBForm Batch;
  std::unique_ptr<TFrmMain> MainForm;
  std::unique_ptr<TUpdateDBWindow> BatchWindow;

private:
  void BatchUpdate();

  bool FStopped = false;
};

// The interface language's file in its folder: Qt's translations.
inline constexpr const char *LanguageFileName = "dbkeeper.lng";

// Loads the translations of the interface language ([Language] Name of the
// service's settings file in DataDir) from LanguageFolder(ProgramFolder,
// ...) into Translator. False when there are none: the texts stay English.
bool LoadKeeperTranslation(QTranslator &Translator, const std::string &ProgramFolder,
                           const std::optional<std::string> &DataDir);

// The program's window run: a QApplication titled "Database Manager", the
// translations (LoadKeeperTranslation beside the program), then TKeeperWindows::Run, during
// which SIGTERM and SIGINT call Stop (the session's end closes the window
// in order). Returns its exit code.
int RunDbKeeperWindow(int &Argc, char **Argv, const TDbKeeperSwitches &Switches);

// The window runs for RunDbKeeper: HasDisplay and RunDbKeeperWindow over
// this command line (which must outlive the result).
TWindowRuns DbKeeperWindowRuns(int &Argc, char **Argv);

} // namespace zel::dbkeeper
