// A data controller over a dataset's rows, for task views tested without a
// widget: rows in dataset order, focus and selection by key.
#pragma once

#include "client/views/DataController.h"
#include "protocol/MemData.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace zel::client::viewtests {

class TFakeDataController : public TOVDataController {
public:
  explicit TFakeDataController(protocol::TMemData &D) : FData(D) {}
  int RowCount() const override { return FData.RecordCount(); }
  bool IsGroupRow(int) const override { return false; }
  int64_t RowKey(int Row) const override {
    return std::get<int64_t>(FData.FieldByName("ID").ValueAt(Row));
  }
  int FocusedRow() const override {
    for (int R = 0; R < RowCount(); ++R)
      if (RowKey(R) == Focused)
        return R;
    return -1;
  }
  int64_t FocusedKey() const override { return FocusedRow() < 0 ? -1 : Focused; }
  std::vector<int64_t> SelectedKeys() const override { return Selected; }
  bool FocusKey(int64_t Key) override {
    for (int R = 0; R < RowCount(); ++R)
      if (RowKey(R) == Key) {
        Focused = Key;
        return true;
      }
    return false;
  }
  void ClearFocus() override { Focused = -1; }
  bool SelectKey(int64_t Key) override {
    if (std::find(Selected.begin(), Selected.end(), Key) == Selected.end())
      Selected.push_back(Key);
    return true;
  }
  void ClearSelection() override { Selected.clear(); }
  void SelectFocused() override { Selected = {Focused}; }
  void MakeFocusedVisible() override {}

  int64_t Focused = -1;
  std::vector<int64_t> Selected;

private:
  protocol::TMemData &FData;
};

} // namespace zel::client::viewtests
