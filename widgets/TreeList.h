// TTreeList: the tree list widget over a TDataSetTreeModel: columns from
// TDataColumn with the grid's cell delegates, sorting among siblings by
// several columns, a state image per node, a preview under each node,
// footer summaries, hit tests, selection by id in click order, drag and
// drop of ids, and draw hooks.
#pragma once

#include "widgets/DataSetTreeModel.h"
#include "widgets/GridDataController.h"

#include <QTreeView>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QMimeData;

namespace zel::widgets {

class TGridDelegate;
class TTreeListFooter;

enum class TTreeHitKind : uint8_t {
  htNone,         // empty area
  htNode,         // a node's cell (ID, Row, Column)
  htPreview,      // a node's preview (ID, Row)
  htExpandButton, // a node's expand button (ID, Row)
  htHeader,       // a column header (Column)
};

// What lies under a point. ID is the node's key (-1 for a null key), Row
// its dataset row, Column the model column.
struct TTreeHitInfo {
  TTreeHitKind Kind = TTreeHitKind::htNone;
  int64_t ID = -1;
  int Row = -1;
  int Column = -1;
  bool IsNode() const {
    return Kind == TTreeHitKind::htNode || Kind == TTreeHitKind::htPreview ||
           Kind == TTreeHitKind::htExpandButton;
  }
};

// What a draw hook gets: it may change colours and weight and let the tree
// paint, or paint itself and set Done.
struct TTreeDrawCell {
  QRect Rect;
  int Row = -1;
  int Column = -1;
  bool Selected = false;
  bool Focused = false;
  QString Text;
  QColor TextColor;
  QColor Background;
  bool Bold = false;
};

// What the compare hook gets: two dataset rows of one parent, the sort
// key's column and whether that key sorts descending.
struct TTreeCompareArgs {
  int Row1, Row2, Column;
  bool Descending;
};

// Main thread only. The model and its dataset must outlive the tree.
class TTreeList : public QTreeView {
  Q_OBJECT
public:
  // The final result for the two rows (the hook applies the direction
  // itself, so it can keep some rows first both ways), or nothing for
  // the plain comparison in the key's direction.
  using TCompareHook = std::function<std::optional<int>(const TTreeCompareArgs &Args)>;
  // The state image of a node's dataset row; a null icon shows none.
  using TStateImageHook = std::function<QIcon(int Row)>;
  using TDrawCellHook = std::function<void(QPainter &Painter, TTreeDrawCell &Cell, bool &Done)>;
  // Mime data for a drag of these ids, owned by the drag; nullptr refuses.
  using TStartDragHook = std::function<QMimeData *(const std::vector<int64_t> &IDs)>;
  // Whether a drop of the data may land on the hit.
  using TDragOverHook = std::function<bool(const TTreeHitInfo &Hit, const QMimeData *Data)>;

  explicit TTreeList(TDataSetTreeModel *Model, QWidget *Parent = nullptr);
  ~TTreeList() override;

  TDataSetTreeModel *TreeModel() const { return FModel; }

  // --- update bracket: one relayout at the last EndUpdate ---
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  // --- sorting among siblings ---
  struct TSortKey {
    int Column;
    TSortOrder Order;
  };
  // Sorts by Column; Add keeps the other keys (the column moves to the
  // end of them); soNone removes the column's key.
  void SetSortOrder(int Column, TSortOrder Order, bool Add = false);
  void ClearSorting();
  const std::vector<TSortKey> &SortKeys() const { return FSortKeys; }
  TSortOrder SortOrderOf(int Column) const;
  int SortIndexOf(int Column) const;
  void SetCompareHook(TCompareHook Hook);

  // --- hooks ---
  void SetStateImageHook(TStateImageHook Hook);
  void SetDrawCellHook(TDrawCellHook Hook) { FOnDrawCell = std::move(Hook); }
  void SetStartDragHook(TStartDragHook Hook) { FOnStartDrag = std::move(Hook); }
  void SetDragOverHook(TDragOverHook Hook) { FOnDragOver = std::move(Hook); }

  // --- preview, footer, widths ---
  // The preview shows this column's text under each node.
  void SetPreviewColumn(int Column);
  int PreviewColumn() const { return FPreviewColumn; }
  void SetPreviewVisible(bool On);
  bool PreviewVisible() const { return FPreview && FPreviewColumn >= 0; }
  bool PreviewOption() const { return FPreview; }
  // Height of a node's preview band, 0 without a preview.
  int PreviewHeight() const;
  void SetFooterVisible(bool On);
  bool FooterVisible() const { return FFooter; }
  // Edit the list, then SummariesChanged. Summaries run over every node.
  std::vector<TSummaryItem> &FooterSummaries() { return FFooterSummaries; }
  void SummariesChanged();
  protocol::TFieldValue FooterSummary(int Item) const;
  // The footer's text under Column (its items joined), empty when none.
  QString FooterText(int Column) const;
  void SetColumnAutoWidth(bool On);
  bool ColumnAutoWidth() const { return FAutoWidth; }
  void BestFit(int Column);
  void BestFitAll();
  void SetColumnVisible(int Column, bool Visible);
  // A column's width, kept while it is hidden.
  int ColumnWidth(int Column) const;
  void SetColumnWidth(int Column, int Width);
  bool ColumnVisible(int Column) const { return !isColumnHidden(Column); }
  // Place of a column among the shown order, and a move there.
  int ColumnPosition(int Column) const;
  void MoveColumn(int Column, int Position);

  // --- nodes ---
  void FullExpand();
  void FullCollapse();
  QModelIndex FindNode(int64_t ID) const { return FModel->IndexOfKey(ID); }
  int64_t NodeID(const QModelIndex &Index) const { return FModel->KeyOf(Index); }
  // Ids of the selected nodes in the order they were selected; null keys
  // are skipped.
  std::vector<int64_t> GetSelectedIDs() const;
  int64_t FocusedID() const { return NodeID(currentIndex()); }
  // Focuses the node of that id, its ancestors expanded; false when none.
  bool SetFocusedID(int64_t ID);
  void MakeFocusedVisible();

  // What lies under a point of the tree widget (header included).
  TTreeHitInfo HitTest(const QPoint &Pos) const;

  // The selected nodes' shown columns as tab-separated lines.
  QString SelectionText() const;
  void CopySelection() const;

signals:
  // A right-click; Hit tells where (htNone on empty space).
  void ContextMenuRequested(const zel::widgets::TTreeHitInfo &Hit, const QPoint &GlobalPos);
  void HeaderContextMenuRequested(int Column, const QPoint &GlobalPos);
  // A click on a check-box or hyperlink cell, with the cell's value.
  void CheckBoxClicked(qint64 ID, int Column, const QVariant &Value);
  void HyperlinkClicked(qint64 ID, int Column, const QString &Value);
  // A drop: the node under the mouse (htNone on empty space) and the
  // drop's modifiers.
  void NodeDropped(const zel::widgets::TTreeHitInfo &Target, const QMimeData *Data,
                   Qt::KeyboardModifiers Modifiers);
  void FocusedNodeChanged(qint64 ID);

protected:
  void keyPressEvent(QKeyEvent *Event) override;
  void mouseReleaseEvent(QMouseEvent *Event) override;
  void contextMenuEvent(QContextMenuEvent *Event) override;
  void startDrag(Qt::DropActions Actions) override;
  void dragEnterEvent(QDragEnterEvent *Event) override;
  void dragMoveEvent(QDragMoveEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;
  void drawRow(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override;
  void resizeEvent(QResizeEvent *Event) override;
  void updateGeometries() override;

private:
  friend class TTreeListDelegate;
  friend class TTreeListFooter;
  void ApplySorting();
  void RebindDelegates();
  void RestoreExpanded();
  void LayoutFooter();
  void ForEachNode(const std::function<void(const QModelIndex &)> &Visit) const;
  void PaintCell(QPainter *Painter, const QStyleOptionViewItem &Option,
                 const QModelIndex &Index) const;

  TDataSetTreeModel *FModel;
  int FUpdateCount = 0;
  std::vector<TSortKey> FSortKeys;
  TCompareHook FOnCompare;
  TStateImageHook FOnStateImage;
  TDrawCellHook FOnDrawCell;
  TStartDragHook FOnStartDrag;
  TDragOverHook FOnDragOver;
  int FPreviewColumn = -1;
  bool FPreview = false;
  bool FFooter = false;
  bool FAutoWidth = false;
  std::vector<TSummaryItem> FFooterSummaries;
  std::vector<protocol::TFieldValue> FFooterValues;
  TTreeListFooter *FFooterWidget = nullptr;
  std::vector<int64_t> FSelectionOrder;
  std::map<int, int> FHiddenWidths;                           // column -> width while hidden
  std::vector<std::unique_ptr<TGridDelegate>> FCellDelegates; // one per column
};

} // namespace zel::widgets
