#include "widgets/TreeList.h"

#include "widgets/GridDelegates.h"
#include "widgets/GridValues.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace zel::widgets {

using protocol::TFieldValue;

// Dispatches each cell to the grid's delegate of its column's editor kind,
// keeping the bottom band of the row for the preview.
class TTreeListDelegate : public QStyledItemDelegate {
public:
  explicit TTreeListDelegate(TTreeList *List) : QStyledItemDelegate(List), FList(List) {}
  void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
             const QModelIndex &Index) const override {
    FList->PaintCell(Painter, Option, Index);
  }
  QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override {
    const size_t C = size_t(Index.column());
    QSize S = C < FList->FCellDelegates.size() ? FList->FCellDelegates[C]->sizeHint(Option, Index)
                                               : QStyledItemDelegate::sizeHint(Option, Index);
    if (Index.column() == 0 && FList->FOnStateImage)
      S.rwidth() += 18;
    S.rheight() = std::max(S.height(), 20) + FList->PreviewHeight();
    return S;
  }

private:
  TTreeList *FList;
};

// The footer strip under the nodes: each column's summaries under it.
class TTreeListFooter : public QWidget {
public:
  explicit TTreeListFooter(TTreeList *List) : QWidget(List), FList(List) {
    setAccessibleName(tr("Footer"));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter P(this);
    P.fillRect(rect(), palette().color(QPalette::Button));
    P.setPen(palette().color(QPalette::Mid));
    P.drawLine(0, 0, width(), 0);
    P.setPen(palette().color(QPalette::ButtonText));
    const QHeaderView *H = FList->header();
    for (int C = 0; C < FList->FModel->columnCount(); ++C) {
      if (H->isSectionHidden(C))
        continue;
      const QRect R(H->sectionViewportPosition(C) + 4, 0, H->sectionSize(C) - 8, height());
      const QString Text = FList->FooterText(C);
      P.drawText(R, int(FList->FModel->Columns().Column(C).Alignment),
                 fontMetrics().elidedText(Text, Qt::ElideRight, R.width()));
    }
  }

private:
  TTreeList *FList;
};

TTreeList::TTreeList(TDataSetTreeModel *Model, QWidget *Parent) : QTreeView(Parent), FModel(Model) {
  setAccessibleName(tr("Tree list"));
  setModel(Model);
  setItemDelegate(new TTreeListDelegate(this));
  setUniformRowHeights(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(true);
  // Widths stay what was set, so they store as they are; auto width fills.
  header()->setStretchLastSection(false);
  header()->setSortIndicatorShown(false);
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  FFooterWidget = new TTreeListFooter(this);
  FFooterWidget->hide();

  connect(header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &P) {
    emit HeaderContextMenuRequested(header()->logicalIndexAt(P), header()->mapToGlobal(P));
  });
  connect(header(), &QHeaderView::sectionClicked, this, [this](int Column) {
    const Qt::KeyboardModifiers M = QApplication::keyboardModifiers();
    if (M & Qt::ControlModifier) {
      SetSortOrder(Column, soNone, true);
      return;
    }
    const TSortOrder Next = SortOrderOf(Column) == soAscending ? soDescending : soAscending;
    SetSortOrder(Column, Next, (M & Qt::ShiftModifier) != 0);
  });
  connect(header(), &QHeaderView::sectionResized, this, [this] { FFooterWidget->update(); });
  connect(header(), &QHeaderView::sectionMoved, this, [this] { FFooterWidget->update(); });
  connect(this, &QTreeView::expanded, this,
          [this](const QModelIndex &I) { FModel->SetExpanded(FModel->KeyOf(I), true); });
  connect(this, &QTreeView::collapsed, this,
          [this](const QModelIndex &I) { FModel->SetExpanded(FModel->KeyOf(I), false); });
  connect(Model, &QAbstractItemModel::modelReset, this, [this] {
    FSelectionOrder.clear();
    RestoreExpanded();
    SummariesChanged();
  });
  connect(Model, &QAbstractItemModel::columnsInserted, this, [this] { RebindDelegates(); });
  connect(Model, &QAbstractItemModel::rowsInserted, this, [this] { SummariesChanged(); });
  connect(Model, &QAbstractItemModel::rowsRemoved, this, [this] { SummariesChanged(); });
  connect(Model, &QAbstractItemModel::dataChanged, this, [this] { SummariesChanged(); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection &Selected, const QItemSelection &Deselected) {
            for (const QModelIndex &I : Deselected.indexes())
              if (I.column() == 0)
                std::erase(FSelectionOrder, FModel->KeyOf(I));
            for (const QModelIndex &I : Selected.indexes())
              if (I.column() == 0 && std::find(FSelectionOrder.begin(), FSelectionOrder.end(),
                                               FModel->KeyOf(I)) == FSelectionOrder.end())
                FSelectionOrder.push_back(FModel->KeyOf(I));
          });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &Current) { emit FocusedNodeChanged(FModel->KeyOf(Current)); });
  RebindDelegates();
  RestoreExpanded();
}

TTreeList::~TTreeList() = default;

void TTreeList::RebindDelegates() {
  const TDataSetTableModel &Cols = FModel->Columns();
  while (int(FCellDelegates.size()) < Cols.ColumnCount()) {
    const int C = int(FCellDelegates.size());
    const TDataColumn &Col = Cols.Column(C);
    FCellDelegates.push_back(std::make_unique<TGridDelegate>(Col.EditorKind, Cols));
    setColumnWidth(C, Col.Width);
    SetColumnVisible(C, Col.Visible);
  }
}

void TTreeList::RestoreExpanded() {
  const std::set<int64_t> Keys = FModel->ExpandedKeys();
  for (int64_t K : Keys) {
    const QModelIndex I = FModel->IndexOfKey(K);
    if (I.isValid())
      expand(I);
  }
}

void TTreeList::BeginUpdate() {
  if (FUpdateCount++ == 0)
    setUpdatesEnabled(false);
}

void TTreeList::EndUpdate() {
  if (FUpdateCount == 0 || --FUpdateCount > 0)
    return;
  setUpdatesEnabled(true);
  SummariesChanged();
  viewport()->update();
}

// --- sorting ---

void TTreeList::SetSortOrder(int Column, TSortOrder Order, bool Add) {
  if (Column < 0 || Column >= FModel->columnCount())
    return;
  if (!Add)
    FSortKeys.clear();
  std::erase_if(FSortKeys, [&](const TSortKey &K) { return K.Column == Column; });
  if (Order != soNone)
    FSortKeys.push_back({Column, Order});
  ApplySorting();
}

void TTreeList::ClearSorting() {
  FSortKeys.clear();
  ApplySorting();
}

TSortOrder TTreeList::SortOrderOf(int Column) const {
  for (const TSortKey &K : FSortKeys)
    if (K.Column == Column)
      return K.Order;
  return soNone;
}

int TTreeList::SortIndexOf(int Column) const {
  for (size_t I = 0; I < FSortKeys.size(); ++I)
    if (FSortKeys[I].Column == Column)
      return int(I);
  return -1;
}

void TTreeList::SetCompareHook(TCompareHook Hook) {
  FOnCompare = std::move(Hook);
  ApplySorting();
}

void TTreeList::ApplySorting() {
  if (FSortKeys.empty()) {
    header()->setSortIndicatorShown(false);
    FModel->SetCompareHook(nullptr);
    return;
  }
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(FSortKeys.front().Column, FSortKeys.front().Order == soDescending
                                                           ? Qt::DescendingOrder
                                                           : Qt::AscendingOrder);
  FModel->SetCompareHook([this](int Row1, int Row2) {
    for (const TSortKey &K : FSortKeys) {
      const bool Desc = K.Order == soDescending;
      if (FOnCompare)
        if (const std::optional<int> R = FOnCompare({Row1, Row2, K.Column, Desc})) {
          if (*R != 0)
            return *R;
          continue;
        }
      const TDataSetTableModel &Cols = FModel->Columns();
      int C = CompareValues(Cols.Value(Row1, K.Column), Cols.Value(Row2, K.Column));
      if (Desc)
        C = -C;
      if (C != 0)
        return C;
    }
    return 0;
  });
}

// --- hooks and options ---

void TTreeList::SetStateImageHook(TStateImageHook Hook) {
  FOnStateImage = std::move(Hook);
  viewport()->update();
}

void TTreeList::SetPreviewColumn(int Column) {
  FPreviewColumn = Column;
  scheduleDelayedItemsLayout();
}

void TTreeList::SetPreviewVisible(bool On) {
  FPreview = On;
  scheduleDelayedItemsLayout();
}

int TTreeList::PreviewHeight() const { return PreviewVisible() ? fontMetrics().height() + 4 : 0; }

void TTreeList::SetFooterVisible(bool On) {
  FFooter = On;
  updateGeometries();
}

void TTreeList::SetColumnAutoWidth(bool On) {
  FAutoWidth = On;
  header()->setSectionResizeMode(On ? QHeaderView::Stretch : QHeaderView::Interactive);
  header()->setStretchLastSection(false);
}

void TTreeList::BestFit(int Column) {
  if (FAutoWidth)
    return;
  resizeColumnToContents(Column);
}

void TTreeList::BestFitAll() {
  for (int C = 0; C < FModel->columnCount(); ++C)
    BestFit(C);
}

void TTreeList::SetColumnVisible(int Column, bool Visible) {
  if (Visible == !isColumnHidden(Column))
    return;
  if (!Visible)
    FHiddenWidths[Column] = columnWidth(Column);
  setColumnHidden(Column, !Visible);
  if (Visible && FHiddenWidths.count(Column)) {
    setColumnWidth(Column, FHiddenWidths[Column]);
    FHiddenWidths.erase(Column);
  }
  FFooterWidget->update();
}

int TTreeList::ColumnWidth(int Column) const {
  const auto It = FHiddenWidths.find(Column);
  return isColumnHidden(Column) && It != FHiddenWidths.end() ? It->second : columnWidth(Column);
}

void TTreeList::SetColumnWidth(int Column, int Width) {
  if (isColumnHidden(Column))
    FHiddenWidths[Column] = Width;
  else
    setColumnWidth(Column, Width);
}

int TTreeList::ColumnPosition(int Column) const { return header()->visualIndex(Column); }

void TTreeList::MoveColumn(int Column, int Position) {
  const int From = header()->visualIndex(Column);
  if (From >= 0 && Position >= 0 && Position < header()->count())
    header()->moveSection(From, Position);
}

// --- footer ---

void TTreeList::SummariesChanged() {
  if (FUpdateCount > 0)
    return;
  FFooterValues.assign(FFooterSummaries.size(), TFieldValue());
  protocol::TMemData *D = FModel->DataSet();
  const int Rows = D && D->Active() ? D->RecordCount() : 0;
  const TDataSetTableModel &Cols = FModel->Columns();
  for (size_t I = 0; I < FFooterSummaries.size(); ++I) {
    const TSummaryItem &S = FFooterSummaries[I];
    if (S.Column < 0 || S.Column >= Cols.ColumnCount() || S.Kind == skNone)
      continue;
    double Sum = 0, Min = 0, Max = 0;
    int64_t Count = 0, Numbers = 0;
    for (int R = 0; R < Rows; ++R) {
      const TFieldValue V = Cols.Value(R, S.Column);
      if (protocol::VarIsNull(V))
        continue;
      ++Count;
      double N = 0;
      if (!ValueToNumber(V, N))
        continue;
      Min = Numbers == 0 ? N : std::min(Min, N);
      Max = Numbers == 0 ? N : std::max(Max, N);
      Sum += N;
      ++Numbers;
    }
    switch (S.Kind) {
    case skCount: FFooterValues[I] = Count; break;
    case skSum: FFooterValues[I] = Sum; break;
    case skMin:
      if (Numbers)
        FFooterValues[I] = Min;
      break;
    case skMax:
      if (Numbers)
        FFooterValues[I] = Max;
      break;
    case skAverage:
      if (Numbers)
        FFooterValues[I] = Sum / double(Numbers);
      break;
    case skNone: break;
    }
  }
  FFooterWidget->update();
}

TFieldValue TTreeList::FooterSummary(int Item) const {
  return Item >= 0 && Item < int(FFooterValues.size()) ? FFooterValues[size_t(Item)]
                                                       : TFieldValue();
}

QString TTreeList::FooterText(int Column) const {
  QStringList Parts;
  for (size_t I = 0; I < FFooterSummaries.size() && I < FFooterValues.size(); ++I) {
    const TSummaryItem &S = FFooterSummaries[I];
    if (S.Column != Column)
      continue;
    const TFieldValue &V = FFooterValues[I];
    double N = 0;
    QString Text;
    if (ValueToNumber(V, N))
      Text = S.Kind == skCount ? QString::number(qlonglong(N)) : FormatFloat(S.Format, N);
    if (S.OnGetText)
      S.OnGetText(S, V, Text);
    Parts << Text;
  }
  return Parts.join(QStringLiteral("; "));
}

void TTreeList::updateGeometries() {
  QTreeView::updateGeometries();
  LayoutFooter();
}

void TTreeList::resizeEvent(QResizeEvent *Event) {
  QTreeView::resizeEvent(Event);
  LayoutFooter();
}

void TTreeList::LayoutFooter() {
  const int H = FFooter ? fontMetrics().height() + 8 : 0;
  // The header's top margin comes from the tree's own layout.
  const QMargins M = viewportMargins();
  if (M.bottom() != H)
    setViewportMargins(M.left(), M.top(), M.right(), H);
  FFooterWidget->setVisible(FFooter);
  if (FFooter) {
    const QRect V = viewport()->geometry();
    FFooterWidget->setGeometry(V.left(), V.bottom() + 1, V.width(), H);
    FFooterWidget->update();
  }
}

// --- nodes, focus and selection ---

void TTreeList::ForEachNode(const std::function<void(const QModelIndex &)> &Visit) const {
  std::vector<QModelIndex> Stack;
  for (int R = FModel->rowCount() - 1; R >= 0; --R)
    Stack.push_back(FModel->index(R, 0));
  while (!Stack.empty()) {
    const QModelIndex I = Stack.back();
    Stack.pop_back();
    Visit(I);
    for (int R = FModel->rowCount(I) - 1; R >= 0; --R)
      Stack.push_back(FModel->index(R, 0, I));
  }
}

void TTreeList::FullExpand() {
  BeginUpdate();
  ForEachNode([this](const QModelIndex &I) {
    if (FModel->hasChildren(I))
      expand(I);
  });
  EndUpdate();
}

void TTreeList::FullCollapse() {
  BeginUpdate();
  ForEachNode([this](const QModelIndex &I) { FModel->SetExpanded(FModel->KeyOf(I), false); });
  collapseAll();
  EndUpdate();
}

std::vector<int64_t> TTreeList::GetSelectedIDs() const {
  std::vector<int64_t> Out;
  for (int64_t K : FSelectionOrder) {
    if (K < 0)
      continue;
    const QModelIndex I = FModel->IndexOfKey(K);
    if (I.isValid() && selectionModel()->isSelected(I))
      Out.push_back(K);
  }
  return Out;
}

bool TTreeList::SetFocusedID(int64_t ID) {
  const QModelIndex I = FModel->IndexOfKey(ID);
  if (!I.isValid())
    return false;
  for (QModelIndex P = I.parent(); P.isValid(); P = P.parent())
    expand(P);
  selectionModel()->setCurrentIndex(I, QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
  scrollTo(I);
  return true;
}

void TTreeList::MakeFocusedVisible() {
  if (currentIndex().isValid())
    scrollTo(currentIndex());
}

TTreeHitInfo TTreeList::HitTest(const QPoint &Pos) const {
  TTreeHitInfo Hit;
  if (!header()->isHidden() && header()->geometry().contains(Pos)) {
    Hit.Column = header()->logicalIndexAt(Pos.x() - header()->x());
    if (Hit.Column >= 0)
      Hit.Kind = TTreeHitKind::htHeader;
    return Hit;
  }
  const QPoint VP = viewport()->mapFrom(this, Pos);
  if (!viewport()->rect().contains(VP))
    return Hit;
  const QModelIndex I = indexAt(VP);
  if (!I.isValid())
    return Hit;
  Hit.ID = FModel->KeyOf(I);
  Hit.Row = FModel->RowOf(I);
  Hit.Column = I.column();
  Hit.Kind = TTreeHitKind::htNode;
  const QRect Cell = visualRect(I);
  if (PreviewVisible() && VP.y() > Cell.bottom() - PreviewHeight()) {
    Hit.Kind = TTreeHitKind::htPreview;
    return Hit;
  }
  const QRect First = visualRect(I.siblingAtColumn(0));
  if (I.column() == 0 && VP.x() < First.left() && VP.x() >= First.left() - indentation() &&
      FModel->hasChildren(I.siblingAtColumn(0)))
    Hit.Kind = TTreeHitKind::htExpandButton;
  return Hit;
}

QString TTreeList::SelectionText() const {
  QStringList Lines;
  for (int64_t K : GetSelectedIDs()) {
    const QModelIndex I = FModel->IndexOfKey(K);
    QStringList Cells;
    for (int V = 0; V < header()->count(); ++V) {
      const int C = header()->logicalIndex(V);
      if (!isColumnHidden(C))
        Cells << FModel->Columns().DisplayText(FModel->RowOf(I), C);
    }
    Lines << Cells.join(u'\t');
  }
  return Lines.join(u'\n');
}

void TTreeList::CopySelection() const { QApplication::clipboard()->setText(SelectionText()); }

// --- events ---

void TTreeList::keyPressEvent(QKeyEvent *Event) {
  const QModelIndex I = currentIndex().siblingAtColumn(0);
  if (Event->matches(QKeySequence::Copy)) {
    CopySelection();
    Event->accept();
    return;
  }
  if (I.isValid() && Event->modifiers() == Qt::NoModifier) {
    // One level at a time: the children keep their own state.
    if (Event->key() == Qt::Key_Right && FModel->hasChildren(I) && !isExpanded(I)) {
      expand(I);
      Event->accept();
      return;
    }
    if (Event->key() == Qt::Key_Left && isExpanded(I)) {
      collapse(I);
      Event->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(Event);
}

void TTreeList::mouseReleaseEvent(QMouseEvent *Event) {
  QTreeView::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton)
    return;
  const QModelIndex I = indexAt(Event->position().toPoint());
  if (!I.isValid())
    return;
  const TDataColumn &C = FModel->Columns().Column(I.column());
  switch (C.EditorKind) {
  case TEditorKind::ekCheck:
  case TEditorKind::ekTriState:
    emit CheckBoxClicked(FModel->KeyOf(I), I.column(), I.data(grValueRole));
    break;
  case TEditorKind::ekHyperlink:
    emit HyperlinkClicked(FModel->KeyOf(I), I.column(), I.data(Qt::DisplayRole).toString());
    break;
  default: break;
  }
}

void TTreeList::contextMenuEvent(QContextMenuEvent *Event) {
  emit ContextMenuRequested(HitTest(mapFromGlobal(Event->globalPos())), Event->globalPos());
  Event->accept();
}

void TTreeList::startDrag(Qt::DropActions Actions) {
  const std::vector<int64_t> IDs = GetSelectedIDs();
  if (IDs.empty())
    return;
  QMimeData *Data = nullptr;
  if (FOnStartDrag) {
    Data = FOnStartDrag(IDs);
  } else {
    QStringList Parts;
    for (int64_t K : IDs)
      Parts << QString::number(K);
    Data = new QMimeData;
    Data->setData(QStringLiteral("application/x-zel-ids"), Parts.join(u',').toLatin1());
  }
  if (!Data)
    return;
  auto *Drag = new QDrag(this);
  Drag->setMimeData(Data);
  Drag->exec(Actions, Qt::MoveAction);
}

void TTreeList::dragEnterEvent(QDragEnterEvent *Event) {
  const TTreeHitInfo Hit = HitTest(viewport()->mapTo(this, Event->position().toPoint()));
  if (!FOnDragOver || FOnDragOver(Hit, Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TTreeList::dragMoveEvent(QDragMoveEvent *Event) {
  const TTreeHitInfo Hit = HitTest(viewport()->mapTo(this, Event->position().toPoint()));
  if (!FOnDragOver || FOnDragOver(Hit, Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TTreeList::dropEvent(QDropEvent *Event) {
  const TTreeHitInfo Hit = HitTest(viewport()->mapTo(this, Event->position().toPoint()));
  Event->acceptProposedAction();
  emit NodeDropped(Hit, Event->mimeData(), Event->modifiers());
}

// --- painting ---

void TTreeList::PaintCell(QPainter *Painter, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const {
  const size_t Col = size_t(Index.column());
  if (Col >= FCellDelegates.size())
    return;
  const bool Selected = Option.state & QStyle::State_Selected;
  TTreeDrawCell Cell;
  Cell.Rect = Option.rect.adjusted(0, 0, 0, -PreviewHeight());
  Cell.Row = FModel->RowOf(Index);
  Cell.Column = Index.column();
  Cell.Selected = Selected;
  Cell.Focused = Index.siblingAtColumn(0) == currentIndex().siblingAtColumn(0);
  Cell.Text = Index.data(Qt::DisplayRole).toString();
  Cell.TextColor = Option.palette.color(Selected ? QPalette::HighlightedText : QPalette::Text);
  Cell.Background = Selected ? Option.palette.color(QPalette::Highlight) : QColor();
  bool Done = false;
  if (FOnDrawCell)
    FOnDrawCell(*Painter, Cell, Done);
  if (Done)
    return;
  if (Cell.Background.isValid())
    Painter->fillRect(Cell.Rect, Cell.Background);
  QStyleOptionViewItem O = Option;
  O.rect = Cell.Rect;
  O.palette.setColor(QPalette::Text, Cell.TextColor);
  O.palette.setColor(QPalette::HighlightedText, Cell.TextColor);
  if (Cell.Bold) {
    O.font.setBold(true);
    O.fontMetrics = QFontMetrics(O.font);
  }
  if (Index.column() == 0 && FOnStateImage) {
    const QIcon Icon = FOnStateImage(Cell.Row);
    const int S = std::min(16, O.rect.height() - 2);
    if (!Icon.isNull())
      Icon.paint(Painter, QRect(O.rect.left() + 1, O.rect.center().y() - S / 2, S, S));
    O.rect.setLeft(O.rect.left() + 18);
  }
  Painter->save();
  Painter->setFont(O.font);
  FCellDelegates[Col]->paint(Painter, O, Index);
  Painter->restore();
}

void TTreeList::drawRow(QPainter *Painter, const QStyleOptionViewItem &Option,
                        const QModelIndex &Index) const {
  QTreeView::drawRow(Painter, Option, Index);
  if (!PreviewVisible())
    return;
  const int H = PreviewHeight();
  const QRect First = visualRect(Index.siblingAtColumn(0));
  const QRect R(First.left() + 20, Option.rect.bottom() - H + 1,
                viewport()->width() - First.left() - 24, H);
  const QString Text = FModel->Columns()
                           .DisplayText(FModel->RowOf(Index), FPreviewColumn)
                           .replace(u'\n', u' ')
                           .replace(u'\r', u' ');
  Painter->save();
  Painter->setPen(palette().color(QPalette::PlaceholderText));
  Painter->drawText(R, Qt::AlignLeft | Qt::AlignVCenter,
                    fontMetrics().elidedText(Text, Qt::ElideRight, R.width()));
  Painter->restore();
}

} // namespace zel::widgets
