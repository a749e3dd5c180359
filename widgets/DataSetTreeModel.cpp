#include "widgets/DataSetTreeModel.h"

#include "protocol/qt/FieldVariant.h"
#include "widgets/GridValues.h"

#include <algorithm>

namespace zel::widgets {

using protocol::TDataSetEvent;

TDataSetTreeModel::TDataSetTreeModel(QObject *Parent) : QAbstractItemModel(Parent) {
  FColumns.SetKeyFieldName(FKeyFieldName);
}

TDataSetTreeModel::~TDataSetTreeModel() {
  if (FDataSet)
    FDataSet->RemoveObserver(FObserverId);
}

void TDataSetTreeModel::SetDataSet(protocol::TMemData *DataSet) {
  beginResetModel();
  if (FDataSet)
    FDataSet->RemoveObserver(FObserverId);
  FDataSet = DataSet;
  FColumns.SetDataSet(DataSet);
  if (FDataSet)
    FObserverId =
        FDataSet->AddObserver([this](TDataSetEvent Event, int Row) { OnDataSetEvent(Event, Row); });
  BindFields();
  Rebuild();
  endResetModel();
}

TDataColumn &TDataSetTreeModel::AddColumn(const QString &FieldName, const QString &Caption) {
  const int N = FColumns.ColumnCount();
  beginInsertColumns(QModelIndex(), N, N);
  TDataColumn &C = FColumns.AddColumn(FieldName, Caption);
  endInsertColumns();
  return C;
}

void TDataSetTreeModel::SetKeyFieldName(const QString &Name) {
  FKeyFieldName = Name;
  FColumns.SetKeyFieldName(Name);
  ResetKeepingExpanded();
}

void TDataSetTreeModel::SetParentFieldName(const QString &Name) {
  FParentFieldName = Name;
  ResetKeepingExpanded();
}

void TDataSetTreeModel::SetRootValue(int64_t Value) {
  FRootValue = Value;
  ResetKeepingExpanded();
}

void TDataSetTreeModel::SetCompareHook(TCompareHook Hook) {
  FOnCompare = std::move(Hook);
  Resort();
}

void TDataSetTreeModel::ResetKeepingExpanded() {
  beginResetModel();
  BindFields();
  Rebuild();
  endResetModel();
}

void TDataSetTreeModel::BindFields() {
  const protocol::TField *K = FDataSet ? FDataSet->FindField(FKeyFieldName.toStdString()) : nullptr;
  const protocol::TField *P =
      FDataSet ? FDataSet->FindField(FParentFieldName.toStdString()) : nullptr;
  FKeyField = K ? K->Index() : -1;
  FParentField = P ? P->Index() : -1;
}

void TDataSetTreeModel::ReadNode(TNode &N) const {
  N.HasKey = false;
  N.Key = -1;
  N.HasParent = false;
  N.ParentKey = 0;
  // A value that does not decode counts as null: reading must not throw
  // out of an observer.
  auto Read = [&](int Field, int64_t &Out) {
    if (Field < 0)
      return false;
    try {
      double D = 0;
      if (!ValueToNumber(FDataSet->Field(Field).ValueAt(N.Row), D))
        return false;
      Out = int64_t(D);
      return true;
    } catch (const std::exception &) {
      return false;
    }
  };
  N.HasKey = Read(FKeyField, N.Key);
  if (!N.HasKey)
    N.Key = -1;
  N.HasParent = Read(FParentField, N.ParentKey) && N.ParentKey != FRootValue;
}

bool TDataSetTreeModel::IsAncestorOrSelf(const TNode *Candidate, const TNode *N) const {
  // The attached links always form a forest, so this walk ends.
  for (const TNode *P = N; P; P = P->Parent)
    if (P == Candidate)
      return true;
  return false;
}

TDataSetTreeModel::TNode *TDataSetTreeModel::WantedParent(const TNode &N) const {
  if (!N.HasParent)
    return nullptr;
  const auto It = FByKey.find(N.ParentKey);
  if (It == FByKey.end() || IsAncestorOrSelf(&N, It->second))
    return nullptr;
  return It->second;
}

bool TDataSetTreeModel::Less(const TNode *A, const TNode *B) const {
  if (FOnCompare) {
    const int C = FOnCompare(A->Row, B->Row);
    if (C != 0)
      return C < 0;
  }
  return A->Row < B->Row;
}

void TDataSetTreeModel::SortChildren(std::vector<TNode *> &List) {
  std::stable_sort(List.begin(), List.end(),
                   [this](const TNode *A, const TNode *B) { return Less(A, B); });
  Renumber(List, 0);
}

void TDataSetTreeModel::Renumber(std::vector<TNode *> &List, size_t From) {
  for (size_t I = From; I < List.size(); ++I)
    List[I]->Pos = int(I);
}

std::vector<TDataSetTreeModel::TNode *> &TDataSetTreeModel::ChildList(TNode *Parent) {
  return Parent ? Parent->Children : FTop;
}

size_t TDataSetTreeModel::InsertPos(const std::vector<TNode *> &List, const TNode *N) const {
  return size_t(std::upper_bound(List.begin(), List.end(), N,
                                 [this](const TNode *A, const TNode *B) { return Less(A, B); }) -
                List.begin());
}

void TDataSetTreeModel::Rebuild() {
  FNodes.clear();
  FTop.clear();
  FByKey.clear();
  const int Count = FDataSet && FDataSet->Active() ? FDataSet->RecordCount() : 0;
  FNodes.reserve(size_t(Count));
  for (int R = 0; R < Count; ++R) {
    auto N = std::make_unique<TNode>();
    N->Row = R;
    ReadNode(*N);
    if (N->HasKey)
      FByKey.emplace(N->Key, N.get());
    FNodes.push_back(std::move(N));
  }
  // Attach one record after the other; a link that would close a cycle is
  // left out, which leaves that record at top level.
  for (auto &N : FNodes)
    N->Parent = WantedParent(*N);
  for (auto &N : FNodes)
    ChildList(N->Parent).push_back(N.get());
  SortChildren(FTop);
  for (auto &N : FNodes)
    SortChildren(N->Children);
}

void TDataSetTreeModel::Resort() {
  emit layoutAboutToBeChanged();
  const QModelIndexList Old = persistentIndexList();
  std::vector<std::pair<TNode *, int>> Held;
  Held.reserve(size_t(Old.size()));
  for (const QModelIndex &I : Old)
    Held.emplace_back(NodeOf(I), I.column());
  SortChildren(FTop);
  for (auto &N : FNodes)
    SortChildren(N->Children);
  QModelIndexList New;
  New.reserve(Old.size());
  for (const auto &[N, Col] : Held)
    New.push_back(N ? IndexOfNode(N, Col) : QModelIndex());
  changePersistentIndexList(Old, New);
  emit layoutChanged();
}

void TDataSetTreeModel::OnDataSetEvent(TDataSetEvent Event, int Row) {
  switch (Event) {
  case TDataSetEvent::RecordInserted: OnInserted(Row); break;
  case TDataSetEvent::RecordDeleted: OnDeleted(Row); break;
  case TDataSetEvent::RecordChanged: OnChanged(Row); break;
  case TDataSetEvent::Scrolled: break;
  case TDataSetEvent::DataReset:
  case TDataSetEvent::LayoutChanged: ResetKeepingExpanded(); break;
  }
}

void TDataSetTreeModel::OnInserted(int Row) {
  if (Row < 0 || Row > int(FNodes.size()) || FDataSet->RecordCount() != int(FNodes.size()) + 1) {
    ResetKeepingExpanded();
    return;
  }
  auto Owned = std::make_unique<TNode>();
  TNode *N = Owned.get();
  N->Row = Row;
  ReadNode(*N);
  // A second record of a key, or one that adopts orphans, re-homes other
  // nodes: rebuild.
  bool Rehomes = N->HasKey && FByKey.count(N->Key) > 0;
  for (size_t I = 0; !Rehomes && N->HasKey && I < FNodes.size(); ++I) {
    const TNode &O = *FNodes[I];
    Rehomes = !O.Parent && O.HasParent && O.ParentKey == N->Key;
  }
  if (Rehomes) {
    ResetKeepingExpanded();
    return;
  }
  for (size_t I = size_t(Row); I < FNodes.size(); ++I)
    ++FNodes[I]->Row;
  if (N->HasKey)
    FByKey.emplace(N->Key, N);
  N->Parent = WantedParent(*N);
  std::vector<TNode *> &List = ChildList(N->Parent);
  const size_t Pos = InsertPos(List, N);
  beginInsertRows(N->Parent ? IndexOfNode(N->Parent, 0) : QModelIndex(), int(Pos), int(Pos));
  FNodes.insert(FNodes.begin() + Row, std::move(Owned));
  List.insert(List.begin() + std::ptrdiff_t(Pos), N);
  Renumber(List, Pos);
  endInsertRows();
}

void TDataSetTreeModel::OnDeleted(int Row) {
  if (Row < 0 || Row >= int(FNodes.size()) || FDataSet->RecordCount() != int(FNodes.size()) - 1) {
    ResetKeepingExpanded();
    return;
  }
  TNode *N = FNodes[size_t(Row)].get();
  bool Rehomes = !N->Children.empty();
  // Another record of the same key takes its place in the key index.
  for (size_t I = 0; !Rehomes && N->HasKey && I < FNodes.size(); ++I)
    Rehomes = FNodes[I].get() != N && FNodes[I]->HasKey && FNodes[I]->Key == N->Key;
  if (Rehomes) {
    // The dataset no longer has the row: rebuild from it.
    ResetKeepingExpanded();
    return;
  }
  std::vector<TNode *> &List = ChildList(N->Parent);
  const int Pos = N->Pos;
  beginRemoveRows(N->Parent ? IndexOfNode(N->Parent, 0) : QModelIndex(), Pos, Pos);
  List.erase(List.begin() + Pos);
  Renumber(List, size_t(Pos));
  if (N->HasKey) {
    const auto It = FByKey.find(N->Key);
    if (It != FByKey.end() && It->second == N)
      FByKey.erase(It);
  }
  FNodes.erase(FNodes.begin() + Row);
  for (size_t I = size_t(Row); I < FNodes.size(); ++I)
    --FNodes[I]->Row;
  endRemoveRows();
}

void TDataSetTreeModel::OnChanged(int Row) {
  if (Row < 0 || Row >= int(FNodes.size())) {
    ResetKeepingExpanded();
    return;
  }
  TNode *N = FNodes[size_t(Row)].get();
  TNode Fresh;
  Fresh.Row = Row;
  ReadNode(Fresh);
  if (Fresh.HasKey != N->HasKey || Fresh.Key != N->Key) {
    ResetKeepingExpanded();
    return;
  }
  const bool ParentChanged =
      Fresh.HasParent != N->HasParent || (Fresh.HasParent && Fresh.ParentKey != N->ParentKey);
  if (ParentChanged) {
    // A cycle broken elsewhere may close or open with this link: rebuild
    // then, so the outcome is the same as from scratch.
    bool Broken = false;
    for (size_t I = 0; !Broken && I < FNodes.size(); ++I) {
      const TNode &O = *FNodes[I];
      Broken = !O.Parent && O.HasParent && FByKey.count(O.ParentKey) > 0;
    }
    N->HasParent = Fresh.HasParent;
    N->ParentKey = Fresh.ParentKey;
    TNode *Wanted = WantedParent(*N);
    if (Broken || (N->HasParent && FByKey.count(N->ParentKey) > 0 && !Wanted)) {
      ResetKeepingExpanded();
      return;
    }
    if (Wanted != N->Parent) {
      std::vector<TNode *> &From = ChildList(N->Parent);
      std::vector<TNode *> &To = ChildList(Wanted);
      const size_t Dest = InsertPos(To, N);
      beginMoveRows(N->Parent ? IndexOfNode(N->Parent, 0) : QModelIndex(), N->Pos, N->Pos,
                    Wanted ? IndexOfNode(Wanted, 0) : QModelIndex(), int(Dest));
      const int OldPos = N->Pos;
      From.erase(From.begin() + OldPos);
      Renumber(From, size_t(OldPos));
      To.insert(To.begin() + std::ptrdiff_t(Dest), N);
      Renumber(To, Dest);
      N->Parent = Wanted;
      endMoveRows();
    }
  }
  const int Cols = columnCount();
  if (Cols > 0)
    emit dataChanged(IndexOfNode(N, 0), IndexOfNode(N, Cols - 1));
  if (!FOnCompare)
    return;
  // The change may move the node among its siblings.
  std::vector<TNode *> &List = ChildList(N->Parent);
  const int OldPos = N->Pos;
  List.erase(List.begin() + OldPos);
  const size_t NewPos = InsertPos(List, N);
  List.insert(List.begin() + OldPos, N);
  if (int(NewPos) == OldPos)
    return;
  const QModelIndex P = N->Parent ? IndexOfNode(N->Parent, 0) : QModelIndex();
  beginMoveRows(P, OldPos, OldPos, P, int(NewPos) > OldPos ? int(NewPos) + 1 : int(NewPos));
  List.erase(List.begin() + OldPos);
  List.insert(List.begin() + std::ptrdiff_t(NewPos), N);
  Renumber(List, size_t(std::min(OldPos, int(NewPos))));
  endMoveRows();
}

TDataSetTreeModel::TNode *TDataSetTreeModel::NodeOf(const QModelIndex &Index) const {
  return Index.isValid() && Index.model() == this ? static_cast<TNode *>(Index.internalPointer())
                                                  : nullptr;
}

QModelIndex TDataSetTreeModel::IndexOfNode(const TNode *N, int Column) const {
  return N ? createIndex(N->Pos, Column, const_cast<TNode *>(N)) : QModelIndex();
}

int TDataSetTreeModel::RowOf(const QModelIndex &Index) const {
  const TNode *N = NodeOf(Index);
  return N ? N->Row : -1;
}

int64_t TDataSetTreeModel::KeyOf(const QModelIndex &Index) const {
  const TNode *N = NodeOf(Index);
  return N && N->HasKey ? N->Key : -1;
}

QModelIndex TDataSetTreeModel::IndexOfKey(int64_t Key, int Column) const {
  const auto It = FByKey.find(Key);
  return It == FByKey.end() ? QModelIndex() : IndexOfNode(It->second, Column);
}

QModelIndex TDataSetTreeModel::IndexOfRow(int Row, int Column) const {
  return Row >= 0 && Row < int(FNodes.size()) ? IndexOfNode(FNodes[size_t(Row)].get(), Column)
                                              : QModelIndex();
}

int TDataSetTreeModel::Level(const QModelIndex &Index) const {
  int L = 0;
  for (const TNode *N = NodeOf(Index); N && N->Parent; N = N->Parent)
    ++L;
  return L;
}

void TDataSetTreeModel::SetExpanded(int64_t Key, bool Expanded) {
  if (Expanded)
    FExpanded.insert(Key);
  else
    FExpanded.erase(Key);
}

QModelIndex TDataSetTreeModel::index(int Row, int Column, const QModelIndex &Parent) const {
  if (Column < 0 || Column >= columnCount() || Row < 0)
    return {};
  if (Parent.isValid() && Parent.column() != 0)
    return {};
  const TNode *P = NodeOf(Parent);
  if (Parent.isValid() && !P)
    return {};
  const std::vector<TNode *> &List = P ? P->Children : FTop;
  return Row < int(List.size()) ? createIndex(Row, Column, List[size_t(Row)]) : QModelIndex();
}

QModelIndex TDataSetTreeModel::parent(const QModelIndex &Child) const {
  const TNode *N = NodeOf(Child);
  return N && N->Parent ? IndexOfNode(N->Parent, 0) : QModelIndex();
}

int TDataSetTreeModel::rowCount(const QModelIndex &Parent) const {
  if (!Parent.isValid())
    return int(FTop.size());
  if (Parent.column() != 0)
    return 0;
  const TNode *N = NodeOf(Parent);
  return N ? int(N->Children.size()) : 0;
}

int TDataSetTreeModel::columnCount(const QModelIndex &) const { return FColumns.ColumnCount(); }

bool TDataSetTreeModel::hasChildren(const QModelIndex &Parent) const {
  return rowCount(Parent) > 0;
}

QVariant TDataSetTreeModel::data(const QModelIndex &Index, int Role) const {
  const TNode *N = NodeOf(Index);
  if (!N || Index.column() >= columnCount())
    return {};
  const TDataColumn &C = FColumns.Column(Index.column());
  switch (Role) {
  case Qt::DisplayRole: return FColumns.DisplayText(N->Row, Index.column());
  case Qt::EditRole:
  case grValueRole: {
    const protocol::TFieldType Type = FDataSet && C.FieldIndex >= 0
                                          ? FDataSet->Field(C.FieldIndex).DataType()
                                          : protocol::ftUnknown;
    return protocol::FieldValueToQVariant(FColumns.Value(N->Row, Index.column()), Type);
  }
  case Qt::TextAlignmentRole: return QVariant::fromValue(C.Alignment);
  default: return {};
  }
}

QVariant TDataSetTreeModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Section < 0 || Section >= columnCount())
    return {};
  if (Role == Qt::DisplayRole)
    return FColumns.Column(Section).Caption;
  if (Role == Qt::TextAlignmentRole)
    return QVariant::fromValue(FColumns.Column(Section).Alignment);
  return {};
}

Qt::ItemFlags TDataSetTreeModel::flags(const QModelIndex &Index) const {
  if (!NodeOf(Index))
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

} // namespace zel::widgets
