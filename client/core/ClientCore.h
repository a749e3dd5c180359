// Client core: the models of the desktop client that need no window —
// settings, the event bus, command routing by command id, the SQL statement
// builder, the XML DOM with its typed values, the fixed text forms of
// numbers and date-times, the recurrence model (rules, store, manager), the
// status model, and the small utilities and vocabularies.
// Everything here runs on the main thread and uses QtCore at most; widgets,
// dialogs and adapters of the desktop (tray, hot keys, shell) live above.
// Not for the service or the protocol layer: they must not depend on it.
#pragma once

#include "client/core/ActionPropertiesHelper.h" // TActionPropertiesHelper, TActionPropertyItem
#include "client/core/AppConst.h"               // priorities, change-log keys, word lists
#include "client/core/AppPropertiesMng.h"       // TOVAppPropertiesMng
#include "client/core/ArchXML.h"                // TArchXML: typed child elements
#include "client/core/CommandAction.h"          // TCommandAction
#include "client/core/Convert.h"                // fixed number and date-time texts, EConvertError
#include "client/core/EventKinds.h"             // TBusEventKind
#include "client/core/EventListener.h"          // TOVEventListener
#include "client/core/EventManager.h"           // TOVEventManager, TOVEvent, TOVEventBracket
#include "client/core/RecurrenceManager.h"      // TRecurrenceManager: occurrences of tasks
#include "client/core/RecurrenceRule.h"         // recurrence rules and their document
#include "client/core/RecurrenceStore.h"        // stored recurrence documents
#include "client/core/SQLBuilder.h"             // TSQLBuilder and conversion helpers
#include "client/core/Settings.h"               // TSettings
#include "client/core/StatusManager.h"          // statuses, workflows and their pictures
#include "client/core/Utils.h"                  // id lists, durations, files, autostart
#include "client/core/Variant.h"                // TVariant
#include "client/core/XmlDoc.h"                 // TXmlDoc, TXmlNode, document frame
