// Administration, reports and imports of the desktop client: start here.
//   Reports.h  task reports, the report options dialog, the e-mail wizard
//   Imports.h  the task-list XML import and mail items from vCard and
//              iCalendar files
#pragma once

#include "client/manage/Imports.h"
#include "client/manage/Reports.h"
