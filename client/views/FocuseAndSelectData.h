// TOVFocuseAndSelectData: the focused record, its neighbour and the
// selection carried over a reload of a view. No widgets; a plain value
// owned by its view controller; main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace zel::client {

class TOVFocuseAndSelectData {
public:
  int32_t FocusedID() const { return FFocusedID; }
  int32_t NeighbourID() const { return FNeighbourID; }
  const std::vector<int32_t> &Selected() const { return FSelected; }
  bool Changed() const { return FChanged; }

  // Each sets Changed only when it changes something.
  void SetFocusedID(int32_t ID);
  void SetNeighbourID(int32_t ID);
  void AddSelectedID(int32_t ID);
  void AddSelectedList(const std::vector<int32_t> &IDs);
  bool Contains(int32_t ID) const;
  int SelectedCount() const { return static_cast<int>(FSelected.size()); }
  void ClearSelected() { FSelected.clear(); }
  // Focus and neighbour become -1 (Changed untouched).
  void ClearFocus();
  void Clear(bool ResetChanged);

private:
  int32_t FFocusedID = -1;
  int32_t FNeighbourID = -1;
  std::vector<int32_t> FSelected;
  bool FChanged = false;
};

} // namespace zel::client
