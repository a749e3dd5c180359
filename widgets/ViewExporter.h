// TViewExporter: the contents of a grid, a tree list or a list of
// scheduler events as a plain table, written as an HTML table or an .xlsx
// spreadsheet.
#pragma once

#include "protocol/Field.h"

#include <QString>

#include <utility>
#include <vector>

namespace zel::widgets {

class TGridView;
class TTreeList;

enum class TExportRowKind : uint8_t {
  erData,    // one cell per column
  erGroup,   // a group row: its text in the first cell, across the table
  erFooter,  // the footer: summary texts under their columns
  erHeading, // a heading across the table ("Event 1")
};

// A cell: its display text and, for spreadsheets, its value and field type
// (numbers and dates go in as such; everything else as its text).
struct TExportCell {
  QString Text;
  protocol::TFieldValue Value;
  protocol::TFieldType Type = protocol::ftUnknown;
};

struct TExportRow {
  TExportRowKind Kind = TExportRowKind::erData;
  int Level = 0; // indent of the first cell (tree depth, group level)
  std::vector<TExportCell> Cells;
};

struct TExportColumn {
  QString Caption;
  bool AlignRight = false;
};

struct TExportTable {
  QString Title;
  std::vector<TExportColumn> Columns;
  std::vector<TExportRow> Rows;
};

// One scheduler event: its fields' captions and values in order.
struct TExportEvent {
  std::vector<std::pair<QString, TExportCell>> Fields;
};

// Plain functions. The table builders read the view on the main thread;
// the writers are safe from any thread.
class TViewExporter {
public:
  // The grid's shown columns in order and every record that passes its
  // filters, every group expanded (whatever the view shows), group rows as
  // their text with their summaries, then the footer when it has items.
  static TExportTable FromGrid(const TGridView &Grid);
  // Every node of the tree, expanded or not, depth first in the order
  // shown, the shown columns in order, the first indented by depth; the
  // footer when it is visible.
  static TExportTable FromTree(const TTreeList &Tree);
  // Each event headed "Event %d" (counted from 1) with one row of its
  // values; the columns are the captions in order of first appearance.
  static TExportTable FromEvents(const std::vector<TExportEvent> &Events);

  // An HTML document in UTF-8; every caption and text is escaped, so no
  // value carries markup into the file.
  static QByteArray ToHtml(const TExportTable &Table);
  // Writes ToHtml to the file; false with the reason in Error.
  static bool SaveHtml(const TExportTable &Table, const QString &FileName,
                       QString *Error = nullptr);
  // Writes an .xlsx workbook with one sheet: captions, then the rows.
  // Dates are date cells, numbers numbers, every other cell a string (a
  // text beginning with "=" is never a formula). False with the reason in
  // Error.
  static bool SaveXlsx(const TExportTable &Table, const QString &FileName,
                       QString *Error = nullptr);
};

} // namespace zel::widgets
