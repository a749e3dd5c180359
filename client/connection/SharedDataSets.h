// The shared in-memory datasets of the connection module: every view
// controller and dialog of the client reads its rows from one of these, by
// name. They live as long as the module. Main thread only.
#pragma once

#include "client/connection/SharedDataSet.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TSharedDataSets {
  // First, so that it is made before the references below bind to it.
  std::vector<std::unique_ptr<TSharedDataSet>> FAll;

public:
  // Every dataset with its fields, captions, formats and key indexes.
  TSharedDataSets();

  // By name without regard to case; std::out_of_range "No shared dataset
  // <name>" when there is none.
  TSharedDataSet &Get(const std::string &Name) const;
  TSharedDataSet *Find(const std::string &Name) const;
  std::vector<std::string> Names() const;

  TSharedDataSet &qTaskList, &qTaskTree, &qTaskFolders, &qTaskFolders_CV, &qCalendar,
      &qCalendarResource, &CEResourceCheckList, &qResourceList, &qAG, &qGrants, &qRA, &qAttachments,
      &qNotifyEvents, &qReminder, &qTaskComments, &tTaskLog, &qWorkflow, &qStatusGroups,
      &qCustomFields, &qPopupTree;
};

// Reads a caption text: FIELD "Caption" (format "fmt"), ... into Target.
// Throws std::invalid_argument for text it cannot read.
void ApplyCaptions(TSharedDataSet &Target, const std::string &Text);

} // namespace zel::client
