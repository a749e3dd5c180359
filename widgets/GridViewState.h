// TGridViewState: what a user arranged in a grid view (per column by its
// field: shown, place, width, sorting, grouping; the view's options; the
// group and footer summaries), taken from a view and laid onto one. The
// views keep it in their own files (INI, XML); the text form here is for
// tests and diagnostics.
#pragma once

#include "widgets/GridView.h"

#include <optional>
#include <vector>

namespace zel::widgets {

// A column's entry; a missing value leaves the view's own on Apply.
struct TGridColumnState {
  QString FieldName;
  std::optional<bool> Visible;
  std::optional<int> Index; // place among the view's columns
  std::optional<int> Width;
  std::optional<int> SortIndex;  // -1 not sorted
  std::optional<int> SortOrder;  // TSortOrder
  std::optional<int> GroupIndex; // -1 not grouped
};

struct TGridSummaryState {
  int Column = -1; // the data model's column index
  QString FieldName;
  QString Format;
  int Kind = skNone;
  int Position = spGroup;
};

// A plain value. Main thread only for Store and Apply (they touch the view).
class TGridViewState {
public:
  std::optional<bool> ColumnAutoWidth;
  std::optional<bool> Footer;
  std::optional<int> GroupFooters; // TGroupFootersMode
  std::optional<bool> GroupByBox;
  std::optional<bool> Preview;
  std::vector<TGridColumnState> Columns;
  std::optional<std::vector<TGridSummaryState>> DefaultSummaries, FooterSummaries;

  // Everything of the view, columns in their order.
  void Store(const TGridView &View);
  // Lays the state onto the view in one update: options; places; per
  // column its sorting is cleared and, unless it is hidden from
  // customisation, its width, grouping and visibility taken; then the
  // sorted columns in ascending sort index; then the summary lists that the
  // state has, skipping entries whose column does not exist. Columns the
  // state does not name keep their width and visibility and go back to
  // their place before the Apply.
  void Apply(TGridView &View) const;

  // The entry of a field (without regard to case), nullptr when none.
  const TGridColumnState *FindColumn(const QString &FieldName) const;

  // "[View]", "[Column/<field>]", "[DefaultSummaries/<n>]" ... sections of
  // "Key=Value" lines; booleans "Y"/"N". FromText skips lines it cannot
  // read and keeps the rest.
  QString ToText() const;
  static TGridViewState FromText(const QString &Text);
};

} // namespace zel::widgets
