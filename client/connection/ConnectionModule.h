// The connection module of the desktop client: start here.
//
//   Tdm_bridge_client   the only path to the service: batches, shared
//                       datasets, connect and initial load, client update,
//                       data services (BridgeClientModule.h)
//   TSharedDataSets     the in-memory datasets every view reads
//   TConnectionUI       the windows above this layer that the module shows
//   TQtMainThread       work from other threads reaches the GUI thread
//   TInputFilter        user input is dropped while a request waits
//   RunGuarded          exceptions never cross the event loop
//   SchedulerText.h     the calendar's recurrence and resource texts
//   TBaseSimpleViewCtrl the root of the view controllers and their list
//   TTaskCalcFields     calculated fields and shown texts of the task data
//   Tdm_prop            the session hub: start, current user, title, checks
//
// Not for: windows (they live in client/ui and above and reach the module
// through TConnectionUI and TConnectionHooks), nor code off the GUI thread.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/connection/BridgeClientModule.h"
#include "client/connection/ConnectionUI.h"
#include "client/connection/InputFilter.h"
#include "client/connection/QtMainThread.h"
#include "client/connection/RunGuarded.h"
#include "client/connection/SchedulerText.h"
#include "client/connection/Session.h"
#include "client/connection/SharedDataSets.h"
#include "client/connection/TaskCalcFields.h"
