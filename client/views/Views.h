// The view subsystems of the desktop client: start here.
//
//   TNotifyLogCtrl   the task change log every view and editor shares
//                    (NotifyLogCtrl.h)
//
// Not for: the task editors (client/tasks), which this layer cannot see.
#pragma once

#include "client/views/NotifyLogCtrl.h"
