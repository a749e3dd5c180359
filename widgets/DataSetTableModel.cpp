#include "widgets/DataSetTableModel.h"

#include "widgets/GridValues.h"

#include "protocol/qt/FieldVariant.h"
#include "protocol/qt/QtDateTime.h"

#include <QLocale>

namespace zel::widgets {

using protocol::TDataSetEvent;
using protocol::TFieldValue;

TDataSetTableModel::TDataSetTableModel(QObject *Parent) : QAbstractTableModel(Parent) {}

TDataSetTableModel::~TDataSetTableModel() {
  if (FDataSet)
    FDataSet->RemoveObserver(FObserverId);
}

void TDataSetTableModel::SetDataSet(protocol::TMemData *DataSet) {
  beginResetModel();
  if (FDataSet)
    FDataSet->RemoveObserver(FObserverId);
  FDataSet = DataSet;
  if (FDataSet)
    FObserverId =
        FDataSet->AddObserver([this](TDataSetEvent Event, int Row) { OnDataSetEvent(Event, Row); });
  BindFields();
  FRowCount = FDataSet ? FDataSet->RecordCount() : 0;
  FKeysStale = true;
  endResetModel();
}

void TDataSetTableModel::BindFields() {
  for (auto &C : FColumns) {
    const protocol::TField *F =
        FDataSet ? FDataSet->FindField(C->FieldName.toStdString()) : nullptr;
    C->FieldIndex = F ? F->Index() : -1;
  }
  const protocol::TField *K = FDataSet ? FDataSet->FindField(FKeyFieldName.toStdString()) : nullptr;
  FKeyField = K ? K->Index() : -1;
}

TDataColumn &TDataSetTableModel::AddColumn(const QString &FieldName, const QString &Caption) {
  const int N = ColumnCount();
  beginInsertColumns(QModelIndex(), N, N);
  auto C = std::make_unique<TDataColumn>();
  C->FieldName = FieldName;
  C->Caption = Caption;
  const protocol::TField *F = FDataSet ? FDataSet->FindField(FieldName.toStdString()) : nullptr;
  C->FieldIndex = F ? F->Index() : -1;
  FColumns.push_back(std::move(C));
  endInsertColumns();
  return *FColumns.back();
}

int TDataSetTableModel::FindColumn(const QString &FieldName) const {
  for (int I = 0; I < ColumnCount(); ++I)
    if (FColumns[size_t(I)]->FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
      return I;
  return -1;
}

void TDataSetTableModel::SetKeyFieldName(const QString &Name) {
  FKeyFieldName = Name;
  BindFields();
  FKeysStale = true;
}

int64_t TDataSetTableModel::KeyOfRow(int Row) const {
  if (!FDataSet || FKeyField < 0 || Row < 0 || Row >= FDataSet->RecordCount())
    return -1;
  double N = 0;
  return ValueToNumber(FDataSet->Field(FKeyField).ValueAt(Row), N) ? int64_t(N) : -1;
}

int TDataSetTableModel::RowOfKey(int64_t Key) const {
  if (!FDataSet)
    return -1;
  if (FKeysStale) {
    const int N = FDataSet->RecordCount();
    FRowOfKey.clear();
    FRowOfKey.reserve(size_t(N));
    FKeys.resize(size_t(N));
    for (int R = N - 1; R >= 0; --R) {
      FKeys[size_t(R)] = KeyOfRow(R);
      FRowOfKey[FKeys[size_t(R)]] = R; // the first record wins a duplicate key
    }
    FKeysStale = false;
  }
  const auto It = FRowOfKey.find(Key);
  return It == FRowOfKey.end() ? -1 : It->second;
}

TFieldValue TDataSetTableModel::Value(int Row, int Column) const {
  const TDataColumn &C = this->Column(Column);
  TFieldValue V;
  if (FDataSet && C.FieldIndex >= 0 && Row >= 0 && Row < FDataSet->RecordCount()) {
    try {
      V = FDataSet->Field(C.FieldIndex).ValueAt(Row);
    } catch (const std::exception &) {
      // A stored value that does not decode (a date-time out of range)
      // shows as empty; painting and sorting must not throw.
      V = TFieldValue();
    }
  }
  if (C.OnGetValue)
    C.OnGetValue(Row, V);
  return V;
}

QString TDataSetTableModel::DisplayText(int Row, int Column, bool GroupRow) const {
  const TDataColumn &C = this->Column(Column);
  const protocol::TFieldType Type = FDataSet && C.FieldIndex >= 0
                                        ? FDataSet->Field(C.FieldIndex).DataType()
                                        : protocol::ftUnknown;
  const TFieldValue V = Value(Row, Column);
  QString Text;
  if (C.EditorKind == TEditorKind::ekImage) {
    for (const TImageItem &Item : C.ImageItems)
      if (CompareValues(Item.Value, V) == 0) {
        Text = Item.Text;
        break;
      }
  } else if ((C.EditorKind == TEditorKind::ekDate || C.EditorKind == TEditorKind::ekTime) &&
             !protocol::VarIsNull(V)) {
    double Days = 0;
    ValueToNumber(V, Days);
    Text = C.EditorKind == TEditorKind::ekDate
               ? QLocale().toString(protocol::DateTimeToQDate(Days), QLocale::ShortFormat)
               : QLocale().toString(protocol::DateTimeToQTime(Days), QLocale::ShortFormat);
  } else {
    Text = ValueText(V, Type, C.DisplayFormat);
  }
  if (C.OnGetDisplayText)
    C.OnGetDisplayText(Row, GroupRow, Text);
  return Text;
}

int TDataSetTableModel::DataRow(int ModelRow) const {
  return FShiftFrom >= 0 && ModelRow >= FShiftFrom ? ModelRow + FShift : ModelRow;
}

void TDataSetTableModel::OnDataSetEvent(TDataSetEvent Event, int Row) {
  switch (Event) {
  case TDataSetEvent::RecordInserted:
    // Until endInsertRows the model still shows the old rows: those from
    // Row on are now one further down in the dataset.
    FShiftFrom = Row;
    FShift = 1;
    beginInsertRows(QModelIndex(), Row, Row);
    FShiftFrom = -1;
    ++FRowCount;
    FKeysStale = true;
    endInsertRows();
    break;
  case TDataSetEvent::RecordDeleted:
    FShiftFrom = Row + 1;
    FShift = -1;
    beginRemoveRows(QModelIndex(), Row, Row);
    FShiftFrom = -1;
    --FRowCount;
    FKeysStale = true;
    endRemoveRows();
    break;
  case TDataSetEvent::RecordChanged:
    // The index stands unless this record's key changed (rare: keys are ids).
    if (FKeysStale || Row < 0 || Row >= int(FKeys.size()) || FKeys[size_t(Row)] != KeyOfRow(Row))
      FKeysStale = true;
    if (ColumnCount() > 0)
      emit dataChanged(index(Row, 0), index(Row, ColumnCount() - 1));
    break;
  case TDataSetEvent::Scrolled: break;
  case TDataSetEvent::DataReset:
  case TDataSetEvent::LayoutChanged:
    beginResetModel();
    BindFields();
    FRowCount = FDataSet ? FDataSet->RecordCount() : 0;
    FKeysStale = true;
    endResetModel();
    break;
  }
}

int TDataSetTableModel::rowCount(const QModelIndex &Parent) const {
  return Parent.isValid() ? 0 : FRowCount;
}

int TDataSetTableModel::columnCount(const QModelIndex &Parent) const {
  return Parent.isValid() ? 0 : ColumnCount();
}

QVariant TDataSetTableModel::data(const QModelIndex &Index, int Role) const {
  if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const int Row = DataRow(Index.row());
  const TDataColumn &C = Column(Index.column());
  switch (Role) {
  case Qt::DisplayRole: return DisplayText(Row, Index.column());
  case Qt::EditRole:
  case grValueRole: {
    const protocol::TFieldType Type = FDataSet && C.FieldIndex >= 0
                                          ? FDataSet->Field(C.FieldIndex).DataType()
                                          : protocol::ftUnknown;
    return protocol::FieldValueToQVariant(Value(Row, Index.column()), Type);
  }
  case Qt::TextAlignmentRole: return QVariant::fromValue(C.Alignment);
  default: return {};
  }
}

QVariant TDataSetTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal || Section < 0 ||
      Section >= ColumnCount())
    return {};
  return Column(Section).Caption;
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex &Index) const {
  if (!Index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TEditorKind K = Column(Index.column()).EditorKind;
  if (FOnCommit && K != TEditorKind::ekReadOnly && K != TEditorKind::ekPicture &&
      K != TEditorKind::ekRichText)
    F |= Qt::ItemIsEditable;
  return F;
}

bool TDataSetTableModel::setData(const QModelIndex &Index, const QVariant &Value, int Role) {
  if (!Index.isValid() || Role != Qt::EditRole || !FOnCommit)
    return false;
  return FOnCommit(DataRow(Index.row()), Index.column(), Value);
}

} // namespace zel::widgets
