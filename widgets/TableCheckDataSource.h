// TTableCheckDataSource: a check table (protocol/TableCheckData.h) as the
// data model of the grid: one record per row, each model column showing
// one cell of the row, the cell-0 column the check flag.
#pragma once

#include "protocol/TableCheckData.h"
#include "widgets/DataSetTableModel.h"

#include <functional>
#include <vector>

namespace zel::widgets {

// The grid reads records from a dataset, so the model keeps a dataset of
// one record per row (their RecId keys, which the grid's focus and
// selection follow) in step with the table; every value comes from the
// table itself. A record is the row of the same number, whatever the grid's
// sort order or grouping.
//
// Model column c shows cell c until BindColumns says otherwise. The column
// showing cell 0 answers Qt::CheckStateRole as well and takes a check
// through it. Edits (the grid's in-place editors, setData) go to the table:
// cell 0 through SetChecked, any other cell through SetCell; then the
// change callback runs. Rows can neither be inserted nor removed through
// the model.
//
// The table must outlive the model or be unset first. Main thread only.
class TTableCheckDataSource : public TDataSetTableModel {
  Q_OBJECT
public:
  explicit TTableCheckDataSource(QObject *Parent = nullptr);
  ~TTableCheckDataSource() override;

  // The table shown (nullptr: none, no rows); the model resets.
  void SetData(protocol::TTableCheckData *Data);
  protocol::TTableCheckData *Data() const { return FData; }

  // Cell of each model column, by model column; columns past the list show
  // their own index. The model resets.
  void BindColumns(const std::vector<int> &CellOfColumn);
  // The cell model column Column shows.
  int CellOfColumn(int Column) const;

  // The value of a cell of a row: cell 0 (or below) the check as a
  // boolean, any other the cell's text; null without a table.
  protocol::TFieldValue CellValue(int Row, int Cell) const;
  // Writes a cell (cell 0 or below: Value as a boolean through SetChecked,
  // else its text through SetCell), then runs the change callback. False
  // (nothing written) without a table or for a negative Row.
  bool SetCellValue(int Row, int Cell, const QVariant &Value);

  // Runs after every write through SetCellValue (and so after every edit
  // through the model).
  void SetChangeCallback(std::function<void()> Callback) { FOnChange = std::move(Callback); }

  QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &Index) const override;
  bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

private:
  void OnTableChange(protocol::TCheckTableChange Change, int First, int Last);
  // Brings the record count to the table's rows (keeping the first
  // records' keys) and resets the model once.
  void Resync();
  void HookColumns(int First, int Last);
  bool IsCheckColumn(int Column) const { return CellOfColumn(Column) <= 0; }

  protocol::TMemData FRecords;
  protocol::TTableCheckData *FData = nullptr;
  platform::TSubscription FDataSubscription;
  std::vector<int> FCellOfColumn;
  std::function<void()> FOnChange;
};

} // namespace zel::widgets
