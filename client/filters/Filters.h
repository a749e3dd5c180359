// Filters of the desktop client. Start here; two areas:
//   - the filter model (current filter, presets, the "OVFILTER" document),
//     its condition kinds with their SQL predicates and display texts, and
//     the value objects of the filter dialogs (the headers below);
//   - custom fields and the formula language of calculated fields
//     (Expr.h, CustomField.h, CalcField.h).
// The model knows no tables: its owner gives every condition its
// columns and may wrap its predicates. No widgets here; main thread only.
#pragma once

#include "client/filters/CalcField.h"
#include "client/filters/CustomField.h"
#include "client/filters/Expr.h"
#include "client/filters/FilterBaseCtrl.h"
#include "client/filters/FilterCondition.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterDataObjects.h"
#include "client/filters/FilterEventsProxy.h"
#include "client/filters/FilterFormats.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "client/filters/FilterStruct.h"
#include "client/filters/FilteredView.h"
