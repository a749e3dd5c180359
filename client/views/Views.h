// The view subsystems of the desktop client: start here.
//
// View framework (what every data view of the client stands on):
//   TSQLQueryData        the select a view sends, its conditions, the
//                        delete and order procedures and the refresh mode
//                        (SQLQueryData.h; no widgets)
//   TOVFocuseAndSelectData  focus and selection carried over a reload
//   TOVDataController    what a controller asks of its grid or tree: rows,
//                        keys, focus, selection (DataController.h). A new
//                        kind of view implements it to take part in the
//                        refresh and focus machinery.
//   TOVBaseViewCtrl      the SQL-backed controller: full and incremental
//                        refreshes, the merge by key, event 50, the record
//                        commands 1, 2, 3, 44, 45, 46 (BaseViewCtrl.h).
//                        Record editors of the layers above come in through
//                        SetEditFormFactory (a TOVRecordEditor per call),
//                        which client/app fills (TFrmBaseEditRecordEditor
//                        wraps a record dialog, RecordEditor.h); tests give
//                        fakes.
//   TFrmRecordView       the current row one field a line
//   TOVBaseTGViewCtrl    the controller bound to a kit grid or tree:
//                        debounced focus events, move up/down, export,
//                        footers, drags (TOVBaseTGViewDragObject), settings
//                        or layouts (BaseTGViewCtrl.h); the task views
//                        derive from it and override StoreLayout and
//                        ApplyLayout
//   TGridViewCtrlHelper, TTreeViewCtrlHelper  the adapters of the kit's
//                        views, each the TOVDataController of its view
//   GridExMenus.h        the client's header, footer and group-row menus
//   GridSettings.h       a grid's or tree's arrangement in a settings file
//   TOVLayout            the layout document (Layout.h; no widgets)
//   TOVLayoutManager, TOVLayoutControlHelper, TFrmLayoutSaveAs  saved
//                        layouts and their commands 501 to 503
//                        (LayoutManager.h)
//
//   TOVResourceViewCtrl  the "Resource List" page: resources, the
//                        administrator's commands 1010 and 1011, "Edit
//                        User Profile"; the assignments panel derives
//                        from it (ResourceViewCtrl.h)
//
//   TOVChartCtrl, TOVChartView  the "Charts" panel over the active task
//                        view's rows (ChartCtrl.h); its figures without
//                        widgets in ChartData.h
//
//   TNotifyLogCtrl       the task change log every view and editor shares
//                        (NotifyLogCtrl.h)
//   TOVBaseTaskViewCtrl  the task select and the task commands under every
//                        task view (TaskViewCtrl.h); editors through
//                        SetTaskEditorFactory, the change log through
//                        IOVTaskChangeLog
//   TOVTaskGridViewCtrl  the "Task List" grid (TaskGridViewCtrl.h)
//   TOVBaseTaskTreeViewCtrl  the task views in a tree list: drops, manual
//                        order, expanded groups (TaskTreeViewCtrl.h)
//   TOVTreeViewCtrl, TOVTaskGroupCtrl  the "Task Tree" page and the group
//                        trees (TreeViewCtrl.h)
//   TPopupTreeCtrl, TFrmPopupTree, TFrmSelectTaskGroup, SelectTaskGroupDlg
//                        the task-group pickers (PopupTreeCtrl.h)
//   TBaseCheckListDataObject, TFrmBaseCheckList  the check list and its
//                        value objects (CheckListDataObject.h,
//                        FrmBaseCheckList.h)
//
// Not for: the task editors (client/tasks), which this layer cannot see,
// and SQL built from outside input (filters arrive as where texts from the
// filter manager).
#pragma once

#include "client/views/BaseTGViewCtrl.h"
#include "client/views/BaseViewCtrl.h"
#include "client/views/ChartCtrl.h"
#include "client/views/ChartData.h"
#include "client/views/CheckListDataObject.h"
#include "client/views/DataController.h"
#include "client/views/FocuseAndSelectData.h"
#include "client/views/FrmBaseCheckList.h"
#include "client/views/FrmRecordView.h"
#include "client/views/GridExMenus.h"
#include "client/views/GridSettings.h"
#include "client/views/Layout.h"
#include "client/views/LayoutManager.h"
#include "client/views/NotifyLogCtrl.h"
#include "client/views/PopupTreeCtrl.h"
#include "client/views/RecordEditor.h"
#include "client/views/ResourceViewCtrl.h"
#include "client/views/SQLQueryData.h"
#include "client/views/TaskGridViewCtrl.h"
#include "client/views/TaskTreeViewCtrl.h"
#include "client/views/TaskViewCtrl.h"
#include "client/views/TreeViewCtrl.h"
#include "client/views/ViewCtrlHelpers.h"
