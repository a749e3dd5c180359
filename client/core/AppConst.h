// Fixed vocabularies of the client: task priorities and their names, the
// field keys of the task change log with their captions, and the translated
// word lists of relative periods, comparisons and summary kinds. The
// translated lists follow the interface language: LoadVocabularies refills
// them after the language was switched. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::client {

struct TPriority {
  std::int32_t Value;
  const char *Name;
};
inline constexpr std::array<TPriority, 6> Priorities{{{100, "Lowest"},
                                                      {300, "Low"},
                                                      {500, "Normal"},
                                                      {700, "High"},
                                                      {900, "Highest"},
                                                      {1000, "Urgent"}}};

// 0..5 by the priority table; -1 for any other value.
int PriorityToIndex(std::int32_t Value);
// The priority's translated name; "" for any other value.
std::string PriorityToText(std::int32_t Value);

// The change-log field keys in their fixed order (stored in the change
// log's field_name column).
inline constexpr std::array<const char *, 17> TaskLogFieldKeys{
    "name",           "priority",    "id_parent",  "id_status", "complete",   "begin_date",
    "end_date",       "due_date",    "note",       "assigned",  "unassigned", "_global_",
    "estimated_time", "actual_time", "attachment", "comment",   "mail"};

// The translated word lists; each index is the one their users rely on.
struct TVocabularies {
  std::vector<std::string> RelativePeriodsA; // 12: "Last Year" ... "Tomorrow" (filter panel)
  std::vector<std::string> RelativePeriodsB; // 12: "Yesterday" ... "Next Year" (date filter editor)
  std::vector<std::string> Comparisons;      // 6: "equal" ... "greater or equal"
  std::vector<std::string> SummaryKinds;     // 6: "None", "Sum", "Min", "Max", "Count", "Average"
  std::vector<std::string> SummaryNames;     // 5: "Count", "Sum", "Average", "Min", "Max"
  std::vector<std::string> TaskLogCaptions;  // 17, parallel to TaskLogFieldKeys
  std::vector<std::string> PriorityNames;    // 6, parallel to Priorities
};

// Fills every list from the translation layer (the English texts when no
// translation is installed). Runs once at first use too.
void LoadVocabularies();
const TVocabularies &Vocabularies();
// The caption of a change-log key; "" for a key of no table entry.
std::string TaskLogFieldCaption(const std::string &Key);

} // namespace zel::client
