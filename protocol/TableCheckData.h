// The rows of a check list (a short list whose members the user ticks),
// shared by dbkeeper and the desktop client: each row one comma-separated
// text whose first cell is the check flag ("true" checked, anything else
// not), the other cells the texts shown and hidden values such as
// identifiers. A table model follows it through OnChange.
#pragma once

#include "platform/Event.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::protocol {

// Splits a comma-separated row into its cells: blanks and control
// characters around a cell are skipped, a cell in double quotes runs to the
// closing quote ("" stands for one), a trailing comma adds an empty cell.
std::vector<std::string> SplitCommaText(const std::string &Text);
// Joins cells with ","; a cell holding a character of code 32 or less, a
// double quote or a comma is quoted with its quotes doubled; a single empty
// cell is written "\"\"", no cells the empty text. SplitCommaText reads back
// every cell without a NUL exactly.
std::string JoinCommaText(const std::vector<std::string> &Cells);

// What an observer of a check table hears: First and Last are the rows
// concerned (0-based, inclusive), -1 for a reset. Each change comes as an
// announcement before it ("AboutTo") and a report after it, the pairs a
// table model passes on to its views.
enum class TCheckTableChange : std::uint8_t {
  RowsAboutToBeInserted,
  RowsInserted,
  RowsAboutToBeRemoved,
  RowsRemoved,
  RowChanged, // after the change only
  AboutToReset,
  Reset,
};

// Thread rule: one owner, its thread; observers are called on it.
class TTableCheckData {
public:
  // One text per row, the row number its index.
  const std::vector<std::string> &Rows() const { return FRows; }

  // Appends empty rows up to Row and empty cells up to Column, then sets
  // the cell to Text. Observers hear the rows appended (inserted), or the
  // row changed when its text changed. Nothing for a negative Row or Column.
  void SetCell(int Row, int Column, const std::string &Text);
  // The cell's text; empty outside the table or the row.
  std::string GetCell(int Row, int Column) const;
  // Cell 0 is exactly "true".
  bool IsChecked(int Row) const;
  void SetChecked(int Row, bool Checked);
  bool IsAnyChecked() const;
  int RowCount() const { return static_cast<int>(FRows.size()); }

  // Removes every row (observers hear a reset).
  void Clear();
  // Removes row Row; nothing outside the table.
  void DeleteRow(int Row);
  // Tells the observers that rows may have changed in ways they did not
  // hear of (a reset without a change), so that they read every row again.
  void DataChanged();

  platform::TEvent<TCheckTableChange, int, int> OnChange;

private:
  std::vector<std::string> FRows;
};

} // namespace zel::protocol
