#include "client/filters/FilterBaseCtrl.h"

#include "client/filters/FilterManager.h"

#include <algorithm>

namespace zel::client {

TOVFilterBaseCtrl::~TOVFilterBaseCtrl() { SetFilterManager(nullptr); }

void TOVFilterBaseCtrl::SetFilterManager(TOVFilterManager *Manager) {
  if (Manager == FFilterManager)
    return;
  if (FFilterManager) {
    auto &List = FFilterManager->FControllers;
    List.erase(std::remove(List.begin(), List.end(), this), List.end());
  }
  FFilterManager = Manager;
  if (FFilterManager)
    FFilterManager->FControllers.push_back(this);
}

} // namespace zel::client
