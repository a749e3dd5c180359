// dbkeeper's windows, over the command line's classes (dbkeeper/DbKeeper.h).
// Start here.
//
//   KeeperWindows.h   the window start: the application, its language, the
//                     forms of one run (TKeeperWindows) and the display check
//   FrmMain.h         the main window "Database Manager"
//   FrmInputDBUrl.h   the registration dialog of one database
//   UpdateDBWindow.h  the batch update window
//   TestMail.h        the SMTP page's test mail
//   WindowUI.h        message boxes and the wait pop-up, for the windows
//
// Not for: the command-line runs, which link no widgets (dbkeeper/).
#pragma once

#include "dbkeeper/window/FrmInputDBUrl.h"
#include "dbkeeper/window/FrmMain.h"
#include "dbkeeper/window/KeeperWindows.h"
#include "dbkeeper/window/TestMail.h"
#include "dbkeeper/window/UpdateDBWindow.h"
#include "dbkeeper/window/WindowUI.h"
