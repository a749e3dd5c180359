// The imports of the desktop client: start here.
//
//   TImportTLXML             a task-list XML export (".tlxml") in one batch
//                            (ImportTLXML.h)
//   TBrnOutlookImporter      reads contacts from vCard and tasks,
//                            appointments and journal entries from
//                            iCalendar files, with its log
//                            (MailItemsImporter.h, VCardReader.h,
//                            ICalReader.h, MailItems.h)
//   TOvnOutlookImport        writes what was read, one batch per kind
//                            (MailItemsImportWriter.h)
//   TFrmOutlookImportOptions the options dialog (MailItemsImportOptions.h)
//
// The main window's menu commands call the two entry functions below and
// show what they throw in the application's error box. At start-up it
// sets TFrmOutlookImportOptions::PickerFactory to the task views'
// task-group picker.
//
// Not for: reading anything from the network; every import reads local
// files only, and nothing from them enters SQL text.
#pragma once

#include "client/manage/ImportTLXML.h"
#include "client/manage/MailItemsImportOptions.h"

class QWidget;

namespace zel::client {

// "Import TLXML..." (enabled while connected and the current user is an
// administrator): asks for a file, then imports it. Returns whether a file
// was chosen. Throws what TImportTLXML::ImportFile throws.
bool RunTLXMLImport(QWidget *Parent, Tdm_bridge_client &Module, TConnectionUI &UI,
                    TOVEventManager &EventManager, int32_t CurrentUserID);

// "Import from Outlook..." (enabled while connected): RunMailItemsImport in
// MailItemsImportOptions.h; the session's fields say what it needs.

} // namespace zel::client
