// One start of dbkeeper without a window: the command line, the run it
// asks for and its exit code.
#pragma once

#include <istream>
#include <ostream>

namespace zel::dbkeeper {

// Parses the command line and runs "/createdb", "/update" or "/setlang"
// (the first that applies) against the service on this computer, writing
// every message to Err. "/createdb:name:-" reads the password from the
// first line of In (asked for and not echoed when In is std::cin on a
// terminal). Returns the exit code: 0 when the run did what it was asked;
// the stage reached (TRunStage) when it failed, 1 also when the service
// cannot be reached; ExitUsage for a command line that cannot run
// and for a start without switches (the window is not built here); 0 for
// --help (usage on Out). The calling thread is the run's main thread.
int RunDbKeeper(int Argc, const char *const *Argv, std::istream &In, std::ostream &Out,
                std::ostream &Err);

} // namespace zel::dbkeeper
