// The desktop client's start and main window: start here.
//
//   RunOvdesk, TOvdeskProgram   the program block: hand-over, modules,
//                               session, window, loop, shut-down
//   TInstanceEndpoint           the per-user hand-over between starts
//   TFrmMain                    the main window shell and its own actions
//   TMainComposition            the window put together from the views'
//                               registrations; the page switch
//   TAppConnectionUI            the connection module's windows
//
// Not for: the views' own logic (they register here), nor code off the
// GUI thread.
#pragma once

#include "client/app/ActionNames.h"
#include "client/app/AppConnectionUI.h"
#include "client/app/FrmMain.h"
#include "client/app/InstanceEndpoint.h"
#include "client/app/MainComposition.h"
#include "client/app/OvdeskProgram.h"
