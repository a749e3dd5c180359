// The kinds of event announced on the client's event bus, with the value each
// carries in Data ("view": the posting view controller; -1: no record or
// view applies, NoTarget; "or 0": nothing, an empty TOVEventData).
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace zel::client {

class TBaseSimpleViewCtrl; // the root of the view controllers

// No record or view applies ("-1" below).
struct TNoTarget {
  bool operator==(const TNoTarget &) const = default;
};
inline constexpr TNoTarget NoTarget{};

// What an event carries: nothing (std::monostate), NoTarget, a record id,
// or the posting view controller (not owned; valid while the poster lives).
using TOVEventData = std::variant<std::monostate, TNoTarget, std::int32_t, TBaseSimpleViewCtrl *>;

// The record id Data carries; none for anything else.
inline std::optional<std::int32_t> RecordIdOf(const TOVEventData &Data) {
  if (const auto *Id = std::get_if<std::int32_t>(&Data))
    return *Id;
  return std::nullopt;
}
// The view controller Data carries; nullptr for anything else.
inline TBaseSimpleViewCtrl *ViewOf(const TOVEventData &Data) {
  if (const auto *View = std::get_if<TBaseSimpleViewCtrl *>(&Data))
    return *View;
  return nullptr;
}

enum TBusEventKind : std::uint8_t {
  ekResourceInserted = 1,            // resource id
  ekResourceEdited = 2,              // resource id, or nothing
  ekResourceDeleted = 3,             // resource id
  ekTaskRescheduled = 5,             // task id, or nothing
  ekTaskDeleted = 6,                 // task id
  ekTaskInserted = 7,                // task id, or nothing
  ekTaskBeforeEdit = 8,              // task id
  ekTaskEdited = 9,                  // task id, or nothing
  ekTaskGroupInserted = 11,          // group id
  ekTaskGroupEdited = 12,            // group id, or nothing
  ekAssignmentChanged = 21,          // nothing
  ekAttachmentInserted = 23,         // attachment id, or nothing
  ekAttachmentEdited = 24,           // attachment id
  ekAttachmentDeleted = 25,          // attachment id
  ekCheckNotifications = 26,         // -1
  ekUserChanged = 27,                // user id
  ekRoleInserted = 28,               // role id, or nothing
  ekRoleEdited = 29,                 // role id, or nothing
  ekRoleDeleted = 30,                // role id, or nothing
  ekFocusedTaskChanged = 31,         // view, or -1
  ekResourceFocusChanged = 32,       // view, or -1
  ekGrantsChanged = 33,              // task or group id, or nothing
  ekFocusedRecordChanged = 34,       // view, or -1
  ekStatusInserted = 35,             // status id
  ekStatusEdited = 36,               // status id
  ekStatusDeleted = 37,              // status id
  ekTaskOrderChanged = 38,           // task id, or nothing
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
