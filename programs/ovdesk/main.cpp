// ovdesk: the desktop client of the task manager.
#include "client/app/OvdeskProgram.h"

int main(int Argc, char **Argv) { return zel::client::RunOvdesk(Argc, Argv); }
