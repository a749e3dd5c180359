// The arrangement of a grid or tree kept in a settings file of the typed
// INI form (booleans "Y"/"N", integers in decimal), for the views that do
// not use saved layouts. Sections are named after the view (S) and its
// columns (S/<field>); summaries under S_summary_Default and
// S_summary_Footer. Main thread only (they touch the view).
#pragma once

#include <string>

namespace zel::widgets {
class TGridView;
class TTreeList;
} // namespace zel::widgets

namespace zel::client {

// Each writes the file at once; platform::EIniError when it cannot be
// written or read.
void SaveGridViewSettings(const widgets::TGridView &View, const std::string &Section,
                          const std::string &FileName);
// Missing keys keep the view's present values; columns the file does not
// name keep their place, width and visibility.
void LoadGridViewSettings(widgets::TGridView &View, const std::string &Section,
                          const std::string &FileName);
void SaveTreeListSettings(const widgets::TTreeList &Tree, const std::string &Section,
                          const std::string &FileName);
// Without its section the tree shows auto width on and the preview off.
void LoadTreeListSettings(widgets::TTreeList &Tree, const std::string &Section,
                          const std::string &FileName);

} // namespace zel::client
