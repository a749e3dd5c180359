// The desktop client's shared windows and resources: the base dialogs
// (TFrmBase, the record dialog TFrmBaseEdit), the wait pop-up, the shared
// visual resources (Tdm_service), the small shared controls and the
// fillers of the status pickers. Start here. GUI code only: main thread,
// needs a QApplication; not for the service or the protocol layers.
#pragma once

#include "client/ui/DmService.h"
#include "client/ui/DockPanelCtrl.h"
#include "client/ui/DurationEdit.h"
#include "client/ui/FrmBase.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/ui/FrmInputText.h"
#include "client/ui/FrmWait.h"
#include "client/ui/GridHelpers.h"
#include "client/ui/SmallControls.h"
#include "client/ui/StatusFillers.h"
