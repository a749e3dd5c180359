#include "client/views/FocuseAndSelectData.h"

#include <algorithm>

namespace zel::client {

void TOVFocuseAndSelectData::SetFocusedID(int32_t ID) {
  if (ID != FFocusedID) {
    FFocusedID = ID;
    FChanged = true;
  }
}

void TOVFocuseAndSelectData::SetNeighbourID(int32_t ID) {
  if (ID != FNeighbourID) {
    FNeighbourID = ID;
    FChanged = true;
  }
}

void TOVFocuseAndSelectData::AddSelectedID(int32_t ID) {
  if (!Contains(ID)) {
    FSelected.push_back(ID);
    FChanged = true;
  }
}

void TOVFocuseAndSelectData::AddSelectedList(const std::vector<int32_t> &IDs) {
  for (int32_t ID : IDs)
    AddSelectedID(ID);
}

bool TOVFocuseAndSelectData::Contains(int32_t ID) const {
  return std::find(FSelected.begin(), FSelected.end(), ID) != FSelected.end();
}

void TOVFocuseAndSelectData::ClearFocus() {
  FFocusedID = -1;
  FNeighbourID = -1;
}

void TOVFocuseAndSelectData::Clear(bool ResetChanged) {
  ClearSelected();
  ClearFocus();
  if (ResetChanged)
    FChanged = false;
}

} // namespace zel::client
