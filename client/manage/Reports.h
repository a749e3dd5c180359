// Task reports and e-mail of the desktop client: start here.
//
//   TOVReportManager, TOVReportItem  a report on tasks made of sections,
//                                    one batch for all (ReportManager.h)
//   TReportItem_Task_*               the seven task sections and the
//                                    "taskreport" XML (ReportItemTask.h)
//   TOVReportRichDoc                 the RTF target and its style sheet
//   TReportXslt                      XSLT templates, no network, no writes
//   TFrmTaskReportOptions            "Report options" (ShowTaskReportOptions)
//   TFrmSendTaskEmailOptions         the e-mail wizard (ShowSendTaskEmailOptions)
//   TReportContext                   what both dialogs need of the client,
//                                    set once at start-up (SetReportContext)
//
// Not for: sending mail (the client only queues it; the service's
// dispatcher sends), nor code off the GUI thread.
#pragma once

#include "client/manage/ReportContext.h"
#include "client/manage/ReportItemTask.h"
#include "client/manage/ReportManager.h"
#include "client/manage/ReportRichDoc.h"
#include "client/manage/ReportXslt.h"
#include "client/manage/SendTaskEmailOptions.h"
#include "client/manage/TaskReportOptions.h"
