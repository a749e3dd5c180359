// TDataSetTableModel: a flat Qt table model over an in-memory dataset, one
// model row per dataset record and one model column per TDataColumn.
#pragma once

#include "protocol/MemData.h"
#include "widgets/DataColumn.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zel::widgets {

// Roles beside Qt's own.
enum TGridRole : int {
  grValueRole =
      Qt::UserRole + 1, // the value as a QVariant (dates QDate, times QTime, date-times QDateTime)
};

// Follows the dataset through its change observers: an inserted, deleted
// or changed record becomes the matching row signal, everything else (and
// the end of a DisableControls bracket) one model reset. Edits never reach
// the dataset: setData hands them to the commit hook. The dataset must
// outlive the model or be unbound first. Main thread only.
class TDataSetTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // Row, column and the edited value; returns whether the edit was taken.
  using TCommitHook = std::function<bool(int Row, int Column, const QVariant &Value)>;

  explicit TDataSetTableModel(QObject *Parent = nullptr);
  ~TDataSetTableModel() override;

  // Binds the dataset (nullptr unbinds); resets the model.
  void SetDataSet(protocol::TMemData *DataSet);
  protocol::TMemData *DataSet() const { return FDataSet; }

  // Appends a column bound to the field of that name (found without
  // regard to case when the dataset has it). The model owns the column.
  TDataColumn &AddColumn(const QString &FieldName, const QString &Caption);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  TDataColumn &Column(int Index) const { return *FColumns.at(size_t(Index)); }
  // Index of the column bound to FieldName (without regard to case), -1.
  int FindColumn(const QString &FieldName) const;

  // The key field (default "RecId"): RowOfKey finds a record by it.
  void SetKeyFieldName(const QString &Name);
  const QString &KeyFieldName() const { return FKeyFieldName; }
  // Key of record Row: the key field as an integer, -1 for null or none.
  int64_t KeyOfRow(int Row) const;
  // Row of the record with that key, -1 when none.
  int RowOfKey(int64_t Key) const;

  // The value of Column in record Row after the column's value hook.
  protocol::TFieldValue Value(int Row, int Column) const;
  // The display text after the column's text hook.
  QString DisplayText(int Row, int Column, bool GroupRow = false) const;

  void SetCommitHook(TCommitHook Hook) { FOnCommit = std::move(Hook); }

  int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &Index) const override;
  bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

private:
  void OnDataSetEvent(protocol::TDataSetEvent Event, int Row);
  void BindFields();
  // Dataset row of a model row while a row signal is under way.
  int DataRow(int ModelRow) const;

  protocol::TMemData *FDataSet = nullptr;
  int FObserverId = 0;
  std::vector<std::unique_ptr<TDataColumn>> FColumns;
  // Rows the model reports; differs from the dataset's only inside a row
  // signal (the dataset has already changed when it tells us).
  int FRowCount = 0;
  int FShiftFrom = -1; // model rows from here map to dataset rows + FShift
  int FShift = 0;
  QString FKeyFieldName = QStringLiteral("RecId");
  int FKeyField = 0;
  mutable bool FKeysStale = true;
  mutable std::unordered_map<int64_t, int> FRowOfKey;
  mutable std::vector<int64_t> FKeys; // key of each row when the index is built
  TCommitHook FOnCommit;
};

} // namespace zel::widgets
