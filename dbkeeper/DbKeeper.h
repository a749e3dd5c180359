// dbkeeper, the administration program of the service's databases. Start
// here.
//
//   DbKeeperRun.h     RunDbKeeper: one command-line run and its exit code
//   CommandLine.h     the switches and their parsing
//   RunStage.h        the stages a run reaches (its exit codes)
//   DbKeeperMain.h    what the main window does: connecting to the local
//                     service, mail settings, database languages, creation
//   UpdateDBForm.h    the batch update of the databases that need it
//   KeeperUI.h        messages and the wait pop-up (stderr in a run)
//
// Not for: a service on another computer (dbkeeper always talks to
// "localhost" with the credentials of the service's own settings file), nor
// widgets: the window stands on these classes.
#pragma once

#include "dbkeeper/CommandLine.h"
#include "dbkeeper/DbKeeperMain.h"
#include "dbkeeper/DbKeeperRun.h"
#include "dbkeeper/KeeperUI.h"
#include "dbkeeper/RunStage.h"
#include "dbkeeper/UpdateDBForm.h"
