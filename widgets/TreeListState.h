// TTreeListState: what a user arranged in a tree list (per column by its
// field: shown, place, width, sorting; auto width and the preview), taken
// from a tree and laid onto one. The views keep it in their own files; the
// text form here is for tests and diagnostics.
#pragma once

#include "widgets/TreeList.h"

#include <optional>
#include <vector>

namespace zel::widgets {

// A column's entry; a missing value leaves the tree's own on Apply.
struct TTreeColumnState {
  QString FieldName;
  std::optional<int> Width;
  std::optional<bool> Visible;
  std::optional<int> Index;     // place among the tree's columns
  std::optional<int> SortIndex; // -1 not sorted
  std::optional<int> SortOrder; // TSortOrder
};

// A plain value. Main thread only for Store and Apply (they touch the tree).
class TTreeListState {
public:
  std::optional<bool> ColumnAutoWidth;
  std::optional<bool> Preview;
  std::vector<TTreeColumnState> Columns;

  // Everything of the tree, columns in creation order.
  void Store(const TTreeList &Tree);
  // Lays the state onto the tree in one update: auto width (on when the
  // state lacks it) and the preview (off when it lacks it, whatever the
  // tree showed); per column not hidden from customisation its width,
  // visibility and place; per column its sort order; the places in
  // ascending order; then, when any column has a sort index, the sorting
  // rebuilt in ascending sort index.
  void Apply(TTreeList &Tree) const;

  const TTreeColumnState *FindColumn(const QString &FieldName) const;

  // "[View]" and "[Column/<field>]" sections of "Key=Value" lines,
  // booleans "Y"/"N". FromText skips lines it cannot read.
  QString ToText() const;
  static TTreeListState FromText(const QString &Text);
};

} // namespace zel::widgets
