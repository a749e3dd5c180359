// Base of the controllers that show or edit a filter manager (presets,
// filter grid, column lists).
#pragma once

namespace zel::client {

class TOVFilterManager;

// Holds a filter manager (not owned) and forgets it when the manager is
// destroyed. The owner calls FilterChanged and PresetsChanged. Main thread only.
class TOVFilterBaseCtrl {
public:
  TOVFilterBaseCtrl() = default;
  virtual ~TOVFilterBaseCtrl();
  TOVFilterBaseCtrl(const TOVFilterBaseCtrl &) = delete;
  TOVFilterBaseCtrl &operator=(const TOVFilterBaseCtrl &) = delete;

  // Binds Manager (none unbinds).
  void SetFilterManager(TOVFilterManager *Manager);
  TOVFilterManager *GetFilterManager() const { return FFilterManager; }

  // Empty here.
  virtual void FilterChanged() {}
  virtual void PresetsChanged() {}

protected:
  // The bound manager is being destroyed; it is forgotten afterwards.
  virtual void ManagerFreed() {}

private:
  friend class TOVFilterManager;
  TOVFilterManager *FFilterManager = nullptr;
};

} // namespace zel::client
