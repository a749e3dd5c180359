// The control kit: Qt Widgets controls over the in-memory dataset. Start
// here. It knows nothing of tasks; every control has a model or layout core
// that tests without painting. Main thread only.
//
//   Data grid       TDataColumn, TDataSetTableModel, TGridDataController
//                   (grouping, sorting, summaries, header filter),
//                   TGridView, its menus and delegates, TGridViewState,
//                   GridValues.h (display formats and comparison)
//   Tree list       TDataSetTreeModel (ID/ID_PARENT with a root value),
//                   TTreeList, TTreeListState
//   Vertical grid   TVerticalGrid; TPopupEdit, the drop-down editor
//   Check table     TTableCheckDataSource, TTableCheckController over
//                   protocol's TTableCheckData
//   Scheduler       TSchedulerStorage, TSchedulerLayout, TScheduler,
//                   TDateNavigator
//   Rich text       TRtfTextDocument (the RTF model to QTextDocument),
//                   TRichTextEdit, TColorPicker
//   Export          TViewExporter: HTML tables and .xlsx
//   Printing        TViewPrintLink: a grid, a tree list, a rich text or any
//                   widget to pages, with the print dialog and the preview
//   File icons      GetFileIcon (FileIcon.h): a file type's icons by extension
//
// Not for: the client's own windows, dialogs or SQL; dates and field values
// reach the controls only through protocol/qt/.
#pragma once

#include "widgets/ColorPicker.h"
#include "widgets/DataColumn.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/DataSetTreeModel.h"
#include "widgets/DateNavigator.h"
#include "widgets/FileIcon.h"
#include "widgets/GridDataController.h"
#include "widgets/GridDelegates.h"
#include "widgets/GridMenus.h"
#include "widgets/GridValues.h"
#include "widgets/GridView.h"
#include "widgets/GridViewState.h"
#include "widgets/PopupEdit.h"
#include "widgets/PrintLinks.h"
#include "widgets/RichTextEdit.h"
#include "widgets/RtfTextDocument.h"
#include "widgets/Scheduler.h"
#include "widgets/SchedulerLayout.h"
#include "widgets/SchedulerStorage.h"
#include "widgets/TableCheckController.h"
#include "widgets/TableCheckDataSource.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListState.h"
#include "widgets/VerticalGrid.h"
#include "widgets/ViewExporter.h"
