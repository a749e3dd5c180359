// dbkeeper: administers the databases of the LinkService on this computer.
// A run switch runs without a window; without one the window opens (a
// build without the GUI prints its usage instead).
#include <iostream>

#include "dbkeeper/DbKeeperRun.h"
#ifdef ZEL_DBKEEPER_WINDOW
#include "dbkeeper/window/DbKeeperWindow.h"
#endif

int main(int Argc, char **Argv) {
#ifdef ZEL_DBKEEPER_WINDOW
  const zel::dbkeeper::TWindowRuns Windows = zel::dbkeeper::DbKeeperWindowRuns(Argc, Argv);
  return zel::dbkeeper::RunDbKeeper(Argc, Argv, std::cin, std::cout, std::cerr, &Windows);
#else
  return zel::dbkeeper::RunDbKeeper(Argc, Argv, std::cin, std::cout, std::cerr);
#endif
}
