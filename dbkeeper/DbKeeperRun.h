// One start of dbkeeper: the command line, the run it asks for (a window
// run handed to the program's TWindowRuns) and its exit code.
#pragma once

#include "dbkeeper/CommandLine.h"

#include <functional>
#include <istream>
#include <ostream>

namespace zel::dbkeeper {

// The runs with a window, for a program built with one: whether a display
// is there to show it on, and the run itself (its exit code). The command
// line alone (the library's own tests) has none.
struct TWindowRuns {
  std::function<bool()> HasDisplay;
  std::function<int(const TDbKeeperSwitches &Switches)> Run;
};

// Parses the command line and runs "/createdb", "/update" or "/setlang"
// (the first that applies) against the service on this computer, writing
// every message to Err. With Windows: a start without a run (or "/silent"
// alone) runs the window, and so does "/update" without "/silent" when
// there is a display; a window without a display is refused on Err with
// ExitUsage. "/createdb:name:-" reads the password from the
// first line of In (asked for and not echoed when In is std::cin on a
// terminal). Returns the exit code: 0 when the run did what it was asked;
// the stage reached (TRunStage) when it failed, 1 also when the service
// cannot be reached; ExitUsage for a command line that cannot run
// and for a start without switches while there is no window; 0 for
// --help (usage on Out); a window run's own code. The calling thread is
// the run's main thread.
int RunDbKeeper(int Argc, const char *const *Argv, std::istream &In, std::ostream &Out,
                std::ostream &Err, const TWindowRuns *Windows = nullptr);

} // namespace zel::dbkeeper
