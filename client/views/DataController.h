// TOVDataController: what a view controller asks of the grid or tree it
// shows (rows as the view orders them, keys, focus, selection, locate,
// scroll), so that the refresh and focus machinery does not depend on the
// kind of view. The grid and tree helpers implement it; a later view kind
// implements it the same way. No widgets. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace zel::client {

class TOVDataController {
public:
  virtual ~TOVDataController() = default;
  // Rows as the view shows them (group rows included), expanded or not.
  virtual int RowCount() const = 0;
  virtual bool IsGroupRow(int Row) const = 0;
  // Key of a record row; -1 for a group row or a null key.
  virtual int64_t RowKey(int Row) const = 0;
  // -1 when no row is focused.
  virtual int FocusedRow() const = 0;
  // Key of the focused record, -1 when none (or a group row) is focused.
  virtual int64_t FocusedKey() const = 0;
  // Keys of the selected records in selection order.
  virtual std::vector<int64_t> SelectedKeys() const = 0;
  // Focuses the record of Key (expanding what hides it); false when the
  // view has no such record.
  virtual bool FocusKey(int64_t Key) = 0;
  virtual void ClearFocus() = 0;
  // Adds the record of Key to the selection; false when none.
  virtual bool SelectKey(int64_t Key) = 0;
  virtual void ClearSelection() = 0;
  // In a view with multiple selection: the selection becomes (grid) or
  // takes in (tree) the focused record.
  virtual void SelectFocused() = 0;
  virtual void MakeFocusedVisible() = 0;
  // Walks for a neighbour skip what lies under the focused row (a tree's
  // descendants); the row after that part.
  virtual int RowAfterFocusedPart() const { return FocusedRow() + 1; }
};

} // namespace zel::client
