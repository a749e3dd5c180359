// TGridView: the data grid widget over a TGridDataController: a header
// that sorts (click, Shift+click adds a key, Ctrl+click removes one), with
// filter buttons; a group-by box that takes headers dragged into it; group
// rows, records with an optional preview row, group footers and a footer;
// in-place editors through the column delegates.
#pragma once

#include "widgets/GridDataController.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QMimeData;
class QStyledItemDelegate;

namespace zel::widgets {

class TGridDelegate;
class TGridHeaderMenu;
class TGridFooterMenu;
class TGridGroupRowMenu;
class TGridColumnChooser;

enum class TGridHitKind : uint8_t {
  htNone,            // empty area
  htHeader,          // a column header (Column)
  htFilterButton,    // a header's filter button (Column)
  htGroupByBox,      // the group-by box (Column: a grouped column's button, else -1)
  htGroupRow,        // a group row (Row, Group)
  htExpandButton,    // a group row's expand button (Row, Group)
  htCell,            // a record cell (Row, Record, Column)
  htPreview,         // a record's preview (Row, Record)
  htGroupFooterCell, // a group footer cell (Row, Group, Column)
  htFooterCell,      // a footer cell (Column)
};

// What lies under a point of the grid. Row is the shown row; Record the
// dataset row; Column the data model column.
struct TGridHitInfo {
  TGridHitKind Kind = TGridHitKind::htNone;
  int Row = -1;
  int Record = -1;
  int Column = -1;
  int Group = -1;
  // A record's cell or its preview.
  bool IsRecord() const { return Kind == TGridHitKind::htCell || Kind == TGridHitKind::htPreview; }
};

// What a cell draw hook gets; it may change the colours and let the grid
// paint, or paint itself and set Done.
struct TGridDrawCell {
  QRect Rect;
  int Record = -1;
  int Column = -1; // -1 for the preview
  bool Selected = false;
  bool Focused = false;
  bool Preview = false;
  QString Text;
  QColor TextColor;
  QColor Background;
};

// Main thread only. The controller, its model and the dataset must outlive
// the view.
class TGridView : public QAbstractScrollArea {
  Q_OBJECT
public:
  using TDrawCellHook = std::function<void(QPainter &Painter, TGridDrawCell &Cell, bool &Done)>;
  // Mime data for a drag from the hit, owned by the drag; nullptr refuses.
  using TStartDragHook = std::function<QMimeData *(const TGridHitInfo &Hit)>;
  using TDragOverHook = std::function<bool(const TGridHitInfo &Hit, const QMimeData *Data)>;
  // An editor for the cell, or nullptr for the kit's own.
  using TEditorFactory = std::function<QWidget *(QWidget *Parent, const TDataColumn &Column,
                                                 const QModelIndex &Index)>;

  explicit TGridView(TGridDataController *Controller, QWidget *Parent = nullptr);
  ~TGridView() override;

  TGridDataController *Controller() const { return FController; }
  TDataSetTableModel *Model() const { return FController->Model(); }

  // --- update bracket: one layout and paint at the last EndUpdate ---
  void BeginUpdate();
  void EndUpdate();

  // --- columns ---
  // Data model columns in the order shown (hidden ones included).
  const std::vector<int> &ColumnOrder() const { return FOrder; }
  // Moves a column to a place of the order.
  void MoveColumn(int Column, int Position);
  int ColumnPosition(int Column) const;
  void SetColumnVisible(int Column, bool Visible);
  void SetColumnWidth(int Column, int Width);
  // The width shown (after auto width).
  int ShownWidth(int Column) const;
  void SetColumnAutoWidth(bool On);
  bool ColumnAutoWidth() const { return FAutoWidth; }
  // Widens or narrows a column to its longest text (header included).
  void BestFit(int Column);
  void BestFitAll();

  // --- options ---
  void SetGroupByBoxVisible(bool On);
  bool GroupByBoxVisible() const { return FGroupByBox; }
  void SetFooterVisible(bool On);
  bool FooterVisible() const { return FFooter; }
  // The preview shows this column's text under each record.
  void SetPreviewColumn(int Column);
  int PreviewColumn() const { return FPreviewColumn; }
  void SetPreviewVisible(bool On);
  bool PreviewVisible() const { return FPreview && FPreviewColumn >= 0; }
  void SetPreviewLines(int Lines);
  // 0: from the font.
  void SetRowHeight(int Height);
  int RowHeight() const;
  void SetBuiltInMenus(bool On) { FBuiltInMenus = On; }

  // --- hooks ---
  void SetDrawCellHook(TDrawCellHook Hook) { FOnDrawCell = std::move(Hook); }
  void SetStartDragHook(TStartDragHook Hook) { FOnStartDrag = std::move(Hook); }
  void SetDragOverHook(TDragOverHook Hook) { FOnDragOver = std::move(Hook); }
  void SetEditorFactory(TEditorFactory Factory);

  // --- geometry ---
  TGridHitInfo HitTest(const QPoint &ViewportPos) const;
  // Rect of a shown row (full width) and of a record cell, in viewport
  // coordinates; empty when not in view. The header's and the group-by
  // box's rects too.
  QRect RowRect(int Row) const;
  QRect CellRect(int Row, int Column) const;
  QRect PreviewRect(int Row) const;
  QRect HeaderRect(int Column) const;
  QRect FilterButtonRect(int Column) const;
  QRect GroupByBoxRect() const;
  QRect GroupByBoxButtonRect(int Column) const;
  QRect FooterCellRect(int Column) const;
  void ScrollToRow(int Row);

  // --- editing ---
  // Opens the column's editor on the record's cell; false when the cell is
  // not editable or not shown.
  bool EditCell(int Record, int Column);
  QWidget *ActiveEditor() const { return FEditor; }
  // Hands the open editor's value to the commit hook and closes it (a memo
  // keeps Tab and Enter for itself).
  void CommitEditor() { CloseEditor(true); }

  // --- copy ---
  // Every record that passes the filter, in the shown order, as
  // tab-separated text with a header line, and as an HTML table.
  QString AllRowsText() const;
  QString AllRowsHtml() const;
  void CopyAllToClipboard() const;

  // --- menus ---
  TGridHeaderMenu *HeaderMenu();
  TGridFooterMenu *FooterMenu();
  TGridGroupRowMenu *GroupRowMenu();
  TGridColumnChooser *ColumnChooser();
  // The header filter list of the last filter button press.
  QMenu *FilterMenu() const { return FFilterMenu; }
  // Opens the filter list of a column at its button.
  void ShowFilterList(int Column);

signals:
  void FocusedRecordChanged(const TGridHitInfo &Hit);
  void SelectionChanged();
  void DoubleClicked(const TGridHitInfo &Hit);
  // A right click that no built-in menu took.
  void ContextMenuRequested(const TGridHitInfo &Hit, const QPoint &GlobalPos);
  // Before the grid handles a key; set *Handled to keep it from the grid.
  void KeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool *Handled);
  void MouseMoved(const TGridHitInfo &Hit, Qt::KeyboardModifiers Modifiers);
  void HyperlinkClicked(int Record, int Column, const QString &Link);
  void Dropped(const TGridHitInfo &Hit, const QMimeData *Data);
  // Columns moved, resized, shown or hidden.
  void ColumnsChanged();

protected:
  void paintEvent(QPaintEvent *Event) override;
  void resizeEvent(QResizeEvent *Event) override;
  void mousePressEvent(QMouseEvent *Event) override;
  void mouseMoveEvent(QMouseEvent *Event) override;
  void mouseReleaseEvent(QMouseEvent *Event) override;
  void mouseDoubleClickEvent(QMouseEvent *Event) override;
  void contextMenuEvent(QContextMenuEvent *Event) override;
  void keyPressEvent(QKeyEvent *Event) override;
  void dragEnterEvent(QDragEnterEvent *Event) override;
  void dragMoveEvent(QDragMoveEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;
  bool viewportEvent(QEvent *Event) override;
  void scrollContentsBy(int Dx, int Dy) override;

private:
  struct TDrag {
    enum TKind { None, Pending, Header, GroupButton, Resize, Records } Kind = None;
    int Column = -1;
    QPoint Start, Pos;
    int StartWidth = 0;
    Qt::KeyboardModifiers Modifiers;
  };

  void Relayout();
  void UpdateScrollBars();
  std::vector<int> VisibleColumns() const;
  int Indent() const;
  int GroupByBoxHeight() const;
  int HeaderTop() const;
  int HeaderHeight() const;
  int RowsTop() const;
  int RowsBottom() const;
  int FooterHeight() const;
  int PreviewHeight() const;
  int RowHeightOf(int Row) const;
  int RowAtY(int Y) const;       // Y in viewport coordinates
  int ColumnX(int Column) const; // left edge in viewport coordinates, -1 when hidden
  int ColumnAtX(int X) const;
  int DropPosition(int X) const; // place in the order for a header drop
  int GroupDropIndex(int X) const;
  TGridDelegate *DelegateFor(int Column) const;
  void PaintGroupByBox(QPainter &P);
  void PaintHeader(QPainter &P);
  void PaintRecord(QPainter &P, int Row, const QRect &R);
  void PaintGroupRow(QPainter &P, int Row, const QRect &R);
  void PaintGroupFooter(QPainter &P, int Row, const QRect &R);
  void PaintFooter(QPainter &P);
  void HeaderClicked(int Column, Qt::KeyboardModifiers Modifiers);
  void FocusRow(int Row, Qt::KeyboardModifiers Modifiers);
  void CloseEditor(bool Commit);
  QString HintAt(const QPoint &Pos) const;

  TGridDataController *FController;
  std::vector<int> FOrder;
  std::vector<int> FRowY; // top of each shown row in content coordinates, one more at the end
  int FUpdateCount = 0;
  bool FAutoWidth = false;
  bool FGroupByBox = true;
  bool FFooter = false;
  bool FPreview = false;
  int FPreviewColumn = -1;
  int FPreviewLines = 2;
  int FRowHeight = 0;
  bool FBuiltInMenus = true;
  int FAnchorRow = -1;
  int FPaintFocusRow = -1;
  TDrag FDrag;
  TDrawCellHook FOnDrawCell;
  TStartDragHook FOnStartDrag;
  TDragOverHook FOnDragOver;
  std::vector<std::unique_ptr<TGridDelegate>> FDelegates; // by editor kind
  TEditorFactory FEditorFactory;
  QPointer<QWidget> FEditor;
  QModelIndex FEditIndex;
  TGridHeaderMenu *FHeaderMenu = nullptr;
  TGridFooterMenu *FFooterMenu = nullptr;
  TGridGroupRowMenu *FGroupRowMenu = nullptr;
  TGridColumnChooser *FChooser = nullptr;
  QMenu *FFilterMenu = nullptr;
};

} // namespace zel::widgets

Q_DECLARE_METATYPE(zel::widgets::TGridHitInfo)
