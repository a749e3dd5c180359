// The kinds of event announced on the client's event bus, with the value each
// carries in Data ("view": the posting view controller; -1: none applies).
#pragma once

#include <cstdint>

namespace zel::client {

enum TBusEventKind : std::uint8_t {
  ekResourceInserted = 1,            // resource id
  ekResourceEdited = 2,              // resource id, or 0
  ekResourceDeleted = 3,             // resource id
  ekTaskRescheduled = 5,             // task id, or 0
  ekTaskDeleted = 6,                 // task id
  ekTaskInserted = 7,                // task id, or 0
  ekTaskBeforeEdit = 8,              // task id
  ekTaskEdited = 9,                  // task id, or 0
  ekTaskGroupInserted = 11,          // group id
  ekTaskGroupEdited = 12,            // group id, or 0
  ekAssignmentChanged = 21,          // 0
  ekAttachmentInserted = 23,         // attachment id, or 0
  ekAttachmentEdited = 24,           // attachment id
  ekAttachmentDeleted = 25,          // attachment id
  ekCheckNotifications = 26,         // -1
  ekUserChanged = 27,                // user id
  ekRoleInserted = 28,               // role id, or 0
  ekRoleEdited = 29,                 // role id, or 0
  ekRoleDeleted = 30,                // role id, or 0
  ekFocusedTaskChanged = 31,         // view, or -1
  ekResourceFocusChanged = 32,       // view, or -1
  ekGrantsChanged = 33,              // task or group id, or 0
  ekFocusedRecordChanged = 34,       // view, or -1
  ekStatusInserted = 35,             // status id
  ekStatusEdited = 36,               // status id
  ekStatusDeleted = 37,              // status id
  ekTaskOrderChanged = 38,           // task id, or 0
  ekTaskFilterChanged = 39,          // -1
  ekTaskFilterPresetsChanged = 40,   // -1
  ekTaskFilterApplied = 41,          // -1
  ekCustomFieldInserted = 42,        // field id
  ekCustomFieldEdited = 43,          // field id
  ekCustomFieldDeleted = 44,         // field id
  ekStatusGroupInserted = 45,        // workflow id
  ekStatusGroupEdited = 46,          // workflow id
  ekStatusGroupDeleted = 47,         // workflow id
  ekStatusGroupFocusChanged = 48,    // view
  ekLocateTask = 49,                 // task id
  ekViewRefreshed = 50,              // view
  ekNotifyFilterChanged = 51,        // -1
  ekNotifyFilterApplied = 52,        // -1
  ekNotifyFilterPresetsChanged = 53, // -1
  // group id; Text: archive image of the group id, the parent group id and
  // the group's name (int32, int32, length-prefixed string)
  ekTaskGroupSaved = 54,
};

} // namespace zel::client
