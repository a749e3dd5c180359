// The desktop client's shared windows and resources: the base dialogs
// (TFrmBase, the record dialog TFrmBaseEdit), the wait pop-up, the shared
// visual resources (Tdm_service), the small shared controls, the
// fillers of the status pickers, the login dialog (TFrmLogin), the
// rich-edit controller of the note and comment editors, the options
// dialog (TFrmOptions), the global hot keys (TGlobalHotKeys), and the
// connection module's windows: the database wizard with its server search,
// the lost-connection dialog and the progress window, all reached through
// TDialogsConnectionUI. Start here. GUI code only: main thread, needs a
// QApplication; not for the service or the protocol layers.
//
// The main window's global hot keys take one call: RegisterGlobalHotKeys
// (GlobalHotKeys.h) sets the restore, hide and new-task callbacks, loads
// and grabs the settings object's three hot keys, and returns false when
// global hot keys are off on this desktop, which the status bar then says
// once.
//
// Window programs close on SIGTERM and SIGINT as by their close box while a
// TStopSignals lives (StopSignals.h).
#pragma once

#include "client/ui/DatabaseWizard.h"
#include "client/ui/DialogsConnectionUI.h"
#include "client/ui/DmService.h"
#include "client/ui/DockPanelCtrl.h"
#include "client/ui/DurationEdit.h"
#include "client/ui/FindServers.h"
#include "client/ui/FrmBase.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/ui/FrmInputText.h"
#include "client/ui/FrmOptions.h"
#include "client/ui/FrmWait.h"
#include "client/ui/GlobalHotKeys.h"
#include "client/ui/GridHelpers.h"
#include "client/ui/LoginDialog.h"
#include "client/ui/LostConnection.h"
#include "client/ui/RichEditController.h"
#include "client/ui/SmallControls.h"
#include "client/ui/StatusFillers.h"
#include "client/ui/StopSignals.h"
