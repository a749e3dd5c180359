#include "widgets/TableCheckDataSource.h"

namespace zel::widgets {

using protocol::TCheckTableChange;
using protocol::TFieldValue;

TTableCheckDataSource::TTableCheckDataSource(QObject *Parent) : TDataSetTableModel(Parent) {
  FRecords.Open();
  // Columns get their value hook as they are added, before the grid's
  // controller (connected later) reads them.
  connect(this, &QAbstractItemModel::columnsInserted, this,
          [this](const QModelIndex &, int First, int Last) { HookColumns(First, Last); });
  SetCommitHook([this](int Row, int Column, const QVariant &Value) {
    return SetCellValue(Row, CellOfColumn(Column), Value);
  });
  SetDataSet(&FRecords);
}

TTableCheckDataSource::~TTableCheckDataSource() {
  FDataSubscription.Reset();
  SetDataSet(nullptr);
}

void TTableCheckDataSource::HookColumns(int First, int Last) {
  for (int C = First; C <= Last; ++C)
    Column(C).OnGetValue = [this, C](int Row, TFieldValue &Value) {
      Value = CellValue(Row, CellOfColumn(C));
    };
}

void TTableCheckDataSource::SetData(protocol::TTableCheckData *Data) {
  FDataSubscription.Reset();
  FData = Data;
  if (FData)
    FDataSubscription =
        FData->OnChange.Subscribe([this](TCheckTableChange Change, int First, int Last) {
          OnTableChange(Change, First, Last);
        });
  Resync();
}

void TTableCheckDataSource::BindColumns(const std::vector<int> &CellOfColumn) {
  beginResetModel();
  FCellOfColumn = CellOfColumn;
  endResetModel();
}

int TTableCheckDataSource::CellOfColumn(int Column) const {
  return Column >= 0 && Column < int(FCellOfColumn.size()) ? FCellOfColumn[size_t(Column)] : Column;
}

TFieldValue TTableCheckDataSource::CellValue(int Row, int Cell) const {
  if (!FData)
    return {};
  if (Cell <= 0)
    return FData->IsChecked(Row);
  return FData->GetCell(Row, Cell);
}

bool TTableCheckDataSource::SetCellValue(int Row, int Cell, const QVariant &Value) {
  if (!FData || Row < 0)
    return false;
  if (Cell <= 0)
    FData->SetChecked(Row, Value.toBool());
  else
    FData->SetCell(Row, Cell, Value.toString().toStdString());
  if (FOnChange)
    FOnChange();
  return true;
}

void TTableCheckDataSource::OnTableChange(TCheckTableChange Change, int First, int Last) {
  // The table has changed already; the dataset follows record by record,
  // and the base model maps rows across each step.
  switch (Change) {
  case TCheckTableChange::RowsInserted:
    for (int R = First; R <= Last; ++R) {
      if (R >= FRecords.RecordCount()) {
        FRecords.Append();
      } else {
        FRecords.SetRecNo(R + 1);
        FRecords.Insert();
      }
      FRecords.Post();
    }
    break;
  case TCheckTableChange::RowsRemoved:
    if (First != Last || First < 0 || First >= FRecords.RecordCount()) {
      Resync(); // the steps of one removal at a time would map rows wrongly
      break;
    }
    FRecords.SetRecNo(First + 1);
    FRecords.Delete();
    break;
  case TCheckTableChange::RowChanged:
    for (int R = First; R <= Last && R < FRecords.RecordCount(); ++R) {
      FRecords.SetRecNo(R + 1);
      FRecords.Edit();
      FRecords.Post();
    }
    break;
  case TCheckTableChange::Reset: Resync(); break;
  case TCheckTableChange::RowsAboutToBeInserted:
  case TCheckTableChange::RowsAboutToBeRemoved:
  case TCheckTableChange::AboutToReset: break;
  }
}

void TTableCheckDataSource::Resync() {
  const int Rows = FData ? FData->RowCount() : 0;
  FRecords.DisableControls();
  while (FRecords.RecordCount() > Rows) {
    FRecords.Last();
    FRecords.Delete();
  }
  while (FRecords.RecordCount() < Rows) {
    FRecords.Append();
    FRecords.Post();
  }
  FRecords.EnableControls(); // one reset of the model
}

QVariant TTableCheckDataSource::data(const QModelIndex &Index, int Role) const {
  if (Role == Qt::CheckStateRole) {
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        !IsCheckColumn(Index.column()) || !FData)
      return {};
    // Through the value role, which maps rows while a row signal is under way.
    return TDataSetTableModel::data(Index, grValueRole).toBool() ? Qt::Checked : Qt::Unchecked;
  }
  return TDataSetTableModel::data(Index, Role);
}

Qt::ItemFlags TTableCheckDataSource::flags(const QModelIndex &Index) const {
  Qt::ItemFlags F = TDataSetTableModel::flags(Index);
  if (Index.isValid() && FData && IsCheckColumn(Index.column()) && (F & Qt::ItemIsEditable))
    F |= Qt::ItemIsUserCheckable;
  return F;
}

bool TTableCheckDataSource::setData(const QModelIndex &Index, const QVariant &Value, int Role) {
  if (Role != Qt::CheckStateRole)
    return TDataSetTableModel::setData(Index, Value, Role);
  if (!Index.isValid() || !IsCheckColumn(Index.column()) ||
      !(flags(Index) & Qt::ItemIsUserCheckable))
    return false;
  return SetCellValue(Index.row(), 0, Value.toInt() == Qt::Checked);
}

} // namespace zel::widgets
