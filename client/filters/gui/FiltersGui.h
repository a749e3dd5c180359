// The filter panel and the custom-field windows of the desktop client:
// start here.
//   TOVNFilterCtrl, AttachTaskFilter, AddTaskFilterGridRows
//                                the filter panel and how the main window
//                                attaches it (NFilterCtrl.h)
//   TOVFilterVGridCtrl           the filter grid and its editors
//   TOVFilterPresetsActionCtrl   stored filters on a combo and a menu
//   TOVFilterGridPopupListCtrl   the task grid's column filter lists
//   value dialogs                status, resource, date and number picks
//   TOVCustomFiledsCtrl, AttachCustomFields
//                                custom-field definitions and their dialogs
//   TCFLayoutControl             the value editors of a task's fields
//   TFrmEditCustomFieldsEVOptions the fields' options of a task group
// The models behind them are in client/filters/ (no widgets).
#pragma once

#include "client/filters/gui/CFOptionsDialog.h"
#include "client/filters/gui/CFValueEditors.h"
#include "client/filters/gui/CustomFieldDialogs.h"
#include "client/filters/gui/CustomFieldsCtrl.h"
#include "client/filters/gui/FilterGridPopupListCtrl.h"
#include "client/filters/gui/FilterPresetsActionCtrl.h"
#include "client/filters/gui/FilterVGridCtrl.h"
#include "client/filters/gui/FilterValueDialogs.h"
#include "client/filters/gui/NFilterCtrl.h"
