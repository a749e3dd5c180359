// What the task filter's conditions mean for tasks: the catalogue of task
// fields, the column of each condition by its name, and the wrapping of a
// condition's predicate into the task view's select. Widget-free; the filter
// panel (client/filters/gui) builds on it.
#pragma once

#include "client/filters/CustomFieldKind.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::client {

class TOVFilterCondition;
class TOVFilterStructManager;
class TCFManager;

inline constexpr const char *CFConditionPrefix = "Condition_CFID_";
// Filter grid row Tag of every custom-field row.
inline constexpr int32_t CFFilterRowTag = 1000;
// View code of the task filter's row in the table filters.
inline constexpr int32_t TaskFilterViewCode = 1000;

struct TTaskFilterField {
  const char *Name;
  const char *Title; // source text, translated when registered; "" none
  int32_t ID;        // the filter grid row's Tag
  const char *EditorClass;
  const char *ConditionClass;
};

// The fourteen task fields, in registration order.
const std::vector<TTaskFilterField> &TaskFilterFields();

// Condition and grid editor classes of a custom field's kind; the time kind
// gets class names no factory knows, so it is never filtered.
std::string CFFilterConditionClass(TCFFieldKind Kind);
std::string CFFilterEditorClass(TCFFieldKind Kind);

// The custom-field identifier of a condition name ("" when it is not one).
std::string CFIDOfConditionName(const std::string &Name);

// Clears Fields and adds the task fields, then the custom fields (Manager
// may be none).
void RegisterTaskFilterFields(TOVFilterStructManager &Fields, const TCFManager *Manager);
// Replaces the custom-field entries of Fields by one per filterable field of
// Manager (none: just removes them), in Manager's order.
void RegisterCFFilterFields(TOVFilterStructManager &Fields, const TCFManager *Manager);

// Gives a new condition its columns and flags by its name.
void SetupTaskConditionFields(TOVFilterCondition &Condition);

// Wraps the predicate SQL of Condition for a task view whose select names
// its view ViewSQLName ("" stands for "mv_tasks"). Resource, department and
// task-group conditions are rebuilt over their subquery's column with
// GetSQLWithColumn; SQL holding values is never used as a format. Every
// condition but the task-group one lets task groups pass.
void WrapTaskConditionSQL(const TOVFilterCondition &Condition, const std::string &ViewSQLName,
                          std::string &SQL);

// The query that reads a user's stored task filter.
std::string LoadUserFilterSQL(int64_t UserID);

} // namespace zel::client
