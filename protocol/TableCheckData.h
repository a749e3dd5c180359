// The rows of a check list: each row one comma-separated text whose first
// cell is the check flag ("true" checked, anything else not), the other
// cells the texts shown and hidden values such as identifiers.
#pragma once

#include <string>
#include <vector>

namespace zel::dbkeeper {

// Splits a comma-separated row into its cells: blanks and control
// characters around a cell are skipped, a cell in double quotes runs to the
// closing quote ("" stands for one), a trailing comma adds an empty cell.
std::vector<std::string> SplitCommaText(const std::string &Text);
// Joins cells with ","; a cell holding a character of code 32 or less, a
// double quote or a comma is quoted with its quotes doubled; a single empty
// cell is written "\"\"", no cells the empty text. SplitCommaText reads back
// every cell without a NUL exactly.
std::string JoinCommaText(const std::vector<std::string> &Cells);

// Thread rule: one owner, its thread.
class TTableCheckData {
public:
  // One text per row, the row number its index. Callers may clear it or
  // erase rows directly.
  std::vector<std::string> Rows;

  // Appends empty rows up to Row and empty cells up to Column, then sets
  // the cell to Text.
  void SetCell(int Row, int Column, const std::string &Text);
  // The cell's text; empty outside the table or the row.
  std::string GetCell(int Row, int Column) const;
  // Cell 0 is exactly "true".
  bool IsChecked(int Row) const;
  void SetChecked(int Row, bool Checked);
  bool IsAnyChecked() const;
  int RowCount() const { return static_cast<int>(Rows.size()); }
};

} // namespace zel::dbkeeper
