// TDataSetTreeModel: a Qt tree model over an in-memory dataset whose records
// name their parent by a key field and a parent field (ID and ID_PARENT).
#pragma once

#include "widgets/DataSetTableModel.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace zel::widgets {

// One node per dataset record, columns those of Columns(). A record whose
// parent is the root value, null, or a key no record has is a top-level
// node; so is one record of each parent cycle (a record that is its own
// ancestor), so every record shows exactly once and no walk loops.
// Siblings stand in dataset order, or by the compare hook when one is set.
//
// Follows the dataset's observers: an insert, delete or change becomes the
// matching row signal (a changed parent moves the node); a change that
// re-homes other nodes (a new record adopting orphans, a deleted parent, a
// changed key) and everything else is one reset. The expanded state is
// kept by key: views report it through SetExpanded and read it back after
// a reset. Main thread only; the dataset must outlive the model or be
// unbound first.
class TDataSetTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // Negative, 0 or positive for two dataset rows of the same parent.
  using TCompareHook = std::function<int(int Row1, int Row2)>;

  explicit TDataSetTreeModel(QObject *Parent = nullptr);
  ~TDataSetTreeModel() override;

  // Binds the dataset (nullptr unbinds); resets the model.
  void SetDataSet(protocol::TMemData *DataSet);
  protocol::TMemData *DataSet() const { return FDataSet; }

  // Columns, values and texts. Add columns through it; the tree model
  // answers columnCount from it.
  TDataSetTableModel &Columns() { return FColumns; }
  const TDataSetTableModel &Columns() const { return FColumns; }
  TDataColumn &AddColumn(const QString &FieldName, const QString &Caption);

  // Key field (default "ID"), parent field (default "ID_PARENT") and the
  // root value (default 0). Each resets the model.
  void SetKeyFieldName(const QString &Name);
  void SetParentFieldName(const QString &Name);
  void SetRootValue(int64_t Value);
  int64_t RootValue() const { return FRootValue; }

  // Orders siblings; nullptr gives dataset order. Re-sorts (a layout change).
  void SetCompareHook(TCompareHook Hook);
  // Sorts again with the hook in place (after its keys changed).
  void Resort();

  // Dataset row of an index, -1 for an invalid one.
  int RowOf(const QModelIndex &Index) const;
  // Key of an index's record; null-keyed and invalid give -1.
  int64_t KeyOf(const QModelIndex &Index) const;
  // Index (column 0) of the record with that key, invalid when none.
  QModelIndex IndexOfKey(int64_t Key, int Column = 0) const;
  QModelIndex IndexOfRow(int Row, int Column = 0) const;
  // Depth of the node: 0 for a top-level one.
  int Level(const QModelIndex &Index) const;

  // Expanded state by key.
  void SetExpanded(int64_t Key, bool Expanded);
  bool IsExpanded(int64_t Key) const { return FExpanded.count(Key) > 0; }
  const std::set<int64_t> &ExpandedKeys() const { return FExpanded; }

  QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &Child) const override;
  int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex &Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &Index) const override;

private:
  struct TNode {
    int Row = -1;
    int64_t Key = -1;
    bool HasKey = false;
    int64_t ParentKey = 0;
    bool HasParent = false; // parent field not null and not the root value
    TNode *Parent = nullptr;
    int Pos = 0; // place among its parent's children
    std::vector<TNode *> Children;
  };

  void OnDataSetEvent(protocol::TDataSetEvent Event, int Row);
  void BindFields();
  void Rebuild();
  void ReadNode(TNode &N) const;
  // The node the record's parent key names, when that adds no cycle.
  TNode *WantedParent(const TNode &N) const;
  bool IsAncestorOrSelf(const TNode *Candidate, const TNode *N) const;
  std::vector<TNode *> &ChildList(TNode *Parent);
  size_t InsertPos(const std::vector<TNode *> &List, const TNode *N) const;
  void Renumber(std::vector<TNode *> &List, size_t From);
  bool Less(const TNode *A, const TNode *B) const;
  void SortChildren(std::vector<TNode *> &List);
  QModelIndex IndexOfNode(const TNode *N, int Column) const;
  TNode *NodeOf(const QModelIndex &Index) const;
  void ResetKeepingExpanded();
  void OnInserted(int Row);
  void OnDeleted(int Row);
  void OnChanged(int Row);

  protocol::TMemData *FDataSet = nullptr;
  int FObserverId = 0;
  TDataSetTableModel FColumns;
  QString FKeyFieldName = QStringLiteral("ID");
  QString FParentFieldName = QStringLiteral("ID_PARENT");
  int FKeyField = -1;
  int FParentField = -1;
  int64_t FRootValue = 0;
  TCompareHook FOnCompare;

  std::vector<std::unique_ptr<TNode>> FNodes; // by dataset row
  std::vector<TNode *> FTop;
  std::unordered_map<int64_t, TNode *> FByKey; // the first record wins a duplicate key
  std::set<int64_t> FExpanded;
};

} // namespace zel::widgets
