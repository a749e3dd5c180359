// Administration, reports and imports of the desktop client: start here.
//   Reports.h  task reports, the report options dialog, the e-mail wizard
//   Imports.h  the task-list XML import and mail items from vCard and
//              iCalendar files
//   Admin.h    statuses and workflows, roles, the resource editor
#pragma once

#include "client/manage/Admin.h"
#include "client/manage/Imports.h"
#include "client/manage/Reports.h"
