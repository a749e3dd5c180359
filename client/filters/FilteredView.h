// What the task filter panel asks of the task view it filters. The views
// implement it; the filter panel sits below them and knows them only
// through this interface.
#pragma once

#include <string>

namespace zel::client {

class TOVFilterManager;

class IOVFilteredView {
public:
  virtual ~IOVFilteredView() = default;
  // The name the view's select gives its view (its synonym when set, else
  // the view name); "" without a select description.
  virtual std::string GetViewSQLName() const = 0;
  // The manager whose where text filters the view; none unbinds. Not owned.
  virtual void SetFilterManager(TOVFilterManager *Manager) = 0;
  virtual TOVFilterManager *GetFilterManager() const = 0;
};

} // namespace zel::client
