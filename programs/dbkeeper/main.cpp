// dbkeeper: administers the databases of the LinkService on this computer.
// This build runs the command-line switches; without one it prints its usage.
#include <iostream>

#include "dbkeeper/DbKeeperRun.h"

int main(int Argc, char **Argv) {
  return zel::dbkeeper::RunDbKeeper(Argc, Argv, std::cin, std::cout, std::cerr);
}
