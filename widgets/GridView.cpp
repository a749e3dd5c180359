#include "widgets/GridView.h"

#include "widgets/GridDelegates.h"
#include "widgets/GridMenus.h"
#include "widgets/GridValues.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QToolTip>

#include <algorithm>
#include <numeric>

namespace zel::widgets {

namespace {
constexpr int IndentWidth = 18;
constexpr int FilterButtonWidth = 14;
constexpr int ResizeMargin = 4;
constexpr int ButtonSpacing = 6;
} // namespace

TGridView::TGridView(TGridDataController *Controller, QWidget *Parent)
    : QAbstractScrollArea(Parent), FController(Controller) {
  setAccessibleName(tr("Data grid"));
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(true);
  verticalScrollBar()->setAccessibleName(tr("Vertical scroll bar"));
  horizontalScrollBar()->setAccessibleName(tr("Horizontal scroll bar"));
  for (int K = 0; K <= int(TEditorKind::ekReadOnly); ++K) {
    FDelegates.push_back(std::make_unique<TGridDelegate>(TEditorKind(K), *Model()));
    TGridDelegate *D = FDelegates.back().get();
    // The delegate commits (Enter, focus lost) before it closes; Escape
    // closes without committing.
    connect(D, &QAbstractItemDelegate::commitData, this, [this, D](QWidget *W) {
      if (W == FEditor)
        D->setModelData(W, Model(), FEditIndex);
    });
    connect(D, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *W) {
      if (W == FEditor)
        CloseEditor(false);
    });
  }
  FOrder.resize(size_t(Model()->ColumnCount()));
  std::iota(FOrder.begin(), FOrder.end(), 0);
  connect(Model(), &QAbstractItemModel::columnsInserted, this,
          [this](const QModelIndex &, int F, int L) {
            for (int C = F; C <= L; ++C)
              FOrder.push_back(C);
            Relayout();
          });
  connect(FController, &QAbstractItemModel::modelReset, this, [this] { Relayout(); });
  connect(FController, &QAbstractItemModel::dataChanged, this, [this] { viewport()->update(); });
  connect(FController, &TGridDataController::SelectionChanged, this, [this] {
    viewport()->update();
    emit SelectionChanged();
  });
  connect(FController, &TGridDataController::FocusChanged, this, [this] {
    viewport()->update();
    TGridHitInfo H;
    H.Row = FController->FocusedRow();
    H.Record = FController->FocusedRecord();
    H.Kind = H.Record >= 0 ? TGridHitKind::htCell : TGridHitKind::htGroupRow;
    emit FocusedRecordChanged(H);
  });
  Relayout();
}

TGridView::~TGridView() = default;

// --- update bracket ---

void TGridView::BeginUpdate() {
  if (FUpdateCount++ == 0)
    FController->BeginUpdate();
}

void TGridView::EndUpdate() {
  if (FUpdateCount == 0 || --FUpdateCount > 0)
    return;
  FController->EndUpdate();
  Relayout();
}

// --- geometry ---

int TGridView::RowHeight() const {
  return FRowHeight > 0 ? FRowHeight : std::max(fontMetrics().height() + 6, 20);
}

int TGridView::PreviewHeight() const {
  return PreviewVisible() ? FPreviewLines * fontMetrics().lineSpacing() + 4 : 0;
}

int TGridView::RowHeightOf(int Row) const {
  switch (FController->Rows()[size_t(Row)].Kind) {
  case TGridRowKind::rkRecord: return RowHeight() + PreviewHeight();
  case TGridRowKind::rkGroup: return RowHeight() + 4;
  case TGridRowKind::rkGroupFooter: return RowHeight();
  }
  return RowHeight();
}

int TGridView::Indent() const { return int(FController->GroupColumns().size()) * IndentWidth; }
int TGridView::GroupByBoxHeight() const { return FGroupByBox ? fontMetrics().height() + 22 : 0; }
int TGridView::HeaderTop() const { return GroupByBoxHeight(); }
int TGridView::HeaderHeight() const { return fontMetrics().height() + 10; }
int TGridView::RowsTop() const { return HeaderTop() + HeaderHeight(); }
int TGridView::FooterHeight() const { return FFooter ? RowHeight() + 4 : 0; }
int TGridView::RowsBottom() const { return viewport()->height() - FooterHeight(); }

std::vector<int> TGridView::VisibleColumns() const {
  std::vector<int> Out;
  for (const int C : FOrder)
    if (C != FPreviewColumn || !PreviewVisible())
      if (Model()->Column(C).Visible)
        Out.push_back(C);
  return Out;
}

int TGridView::ShownWidth(int Column) const {
  const int W = std::max(Model()->Column(Column).Width, 8);
  if (!FAutoWidth)
    return W;
  int Total = 0;
  for (const int C : VisibleColumns())
    Total += std::max(Model()->Column(C).Width, 8);
  const int Room = viewport()->width() - Indent();
  return Total > 0 && Room > 0 ? std::max(8, int(qint64(W) * Room / Total)) : W;
}

int TGridView::ColumnX(int Column) const {
  int X = Indent() - (FAutoWidth ? 0 : horizontalScrollBar()->value());
  for (const int C : VisibleColumns()) {
    if (C == Column)
      return X;
    X += ShownWidth(C);
  }
  return -1;
}

int TGridView::ColumnAtX(int X) const {
  int Left = Indent() - (FAutoWidth ? 0 : horizontalScrollBar()->value());
  for (const int C : VisibleColumns()) {
    const int W = ShownWidth(C);
    if (X >= Left && X < Left + W)
      return C;
    Left += W;
  }
  return -1;
}

QRect TGridView::HeaderRect(int Column) const {
  const std::vector<int> V = VisibleColumns();
  if (std::find(V.begin(), V.end(), Column) == V.end())
    return {};
  return {ColumnX(Column), HeaderTop(), ShownWidth(Column), HeaderHeight()};
}

QRect TGridView::FilterButtonRect(int Column) const {
  if (!Model()->Column(Column).Filtering)
    return {};
  const QRect H = HeaderRect(Column);
  if (H.isEmpty())
    return {};
  return {H.right() - FilterButtonWidth - 2, H.top() + 3, FilterButtonWidth, H.height() - 6};
}

QRect TGridView::GroupByBoxRect() const {
  return FGroupByBox ? QRect(0, 0, viewport()->width(), GroupByBoxHeight()) : QRect();
}

QRect TGridView::GroupByBoxButtonRect(int Column) const {
  if (!FGroupByBox)
    return {};
  int X = 8;
  const int H = fontMetrics().height() + 8;
  const std::vector<int> &G = FController->GroupColumns();
  for (size_t I = 0; I < G.size(); ++I) {
    const int W = fontMetrics().horizontalAdvance(Model()->Column(G[I]).Caption) + 24;
    if (G[I] == Column)
      return {X, 7, W, H};
    X += W + ButtonSpacing;
  }
  return {};
}

int TGridView::GroupDropIndex(int X) const {
  const std::vector<int> &G = FController->GroupColumns();
  for (size_t I = 0; I < G.size(); ++I)
    if (X < GroupByBoxButtonRect(G[I]).center().x())
      return int(I);
  return int(G.size());
}

int TGridView::DropPosition(int X) const {
  const std::vector<int> V = VisibleColumns();
  for (const int C : V) {
    const int L = ColumnX(C);
    if (X < L + ShownWidth(C) / 2)
      return ColumnPosition(C);
  }
  return int(FOrder.size());
}

int TGridView::RowAtY(int Y) const {
  if (Y < RowsTop() || Y >= RowsBottom())
    return -1;
  const int ContentY = Y - RowsTop() + verticalScrollBar()->value();
  const auto It = std::upper_bound(FRowY.begin(), FRowY.end(), ContentY);
  const int Row = int(It - FRowY.begin()) - 1;
  return Row >= 0 && Row < int(FController->Rows().size()) ? Row : -1;
}

QRect TGridView::RowRect(int Row) const {
  if (Row < 0 || Row + 1 >= int(FRowY.size()))
    return {};
  const int Top = RowsTop() + FRowY[size_t(Row)] - verticalScrollBar()->value();
  return {0, Top, viewport()->width(), FRowY[size_t(Row) + 1] - FRowY[size_t(Row)]};
}

QRect TGridView::CellRect(int Row, int Column) const {
  const QRect R = RowRect(Row);
  const QRect H = HeaderRect(Column);
  if (R.isEmpty() || H.isEmpty())
    return {};
  const int X = H.left();
  const bool Record = FController->Rows()[size_t(Row)].Kind == TGridRowKind::rkRecord;
  return {X, R.top(), ShownWidth(Column), Record ? RowHeight() : R.height()};
}

QRect TGridView::PreviewRect(int Row) const {
  const QRect R = RowRect(Row);
  if (R.isEmpty() || !PreviewVisible() ||
      FController->Rows()[size_t(Row)].Kind != TGridRowKind::rkRecord)
    return {};
  return {Indent(), R.top() + RowHeight(), R.width() - Indent(), PreviewHeight()};
}

QRect TGridView::FooterCellRect(int Column) const {
  const QRect H = HeaderRect(Column);
  if (!FFooter || H.isEmpty())
    return {};
  return {H.left(), RowsBottom(), H.width(), FooterHeight()};
}

TGridHitInfo TGridView::HitTest(const QPoint &P) const {
  TGridHitInfo H;
  if (P.y() < 0 || P.x() < 0 || P.x() >= viewport()->width() || P.y() >= viewport()->height())
    return H;
  if (FGroupByBox && P.y() < GroupByBoxHeight()) {
    H.Kind = TGridHitKind::htGroupByBox;
    for (const int G : FController->GroupColumns())
      if (GroupByBoxButtonRect(G).contains(P))
        H.Column = G;
    return H;
  }
  if (P.y() < RowsTop()) {
    H.Column = ColumnAtX(P.x());
    if (H.Column >= 0)
      H.Kind = FilterButtonRect(H.Column).contains(P) ? TGridHitKind::htFilterButton
                                                      : TGridHitKind::htHeader;
    return H;
  }
  if (P.y() >= RowsBottom()) {
    H.Column = ColumnAtX(P.x());
    if (H.Column >= 0)
      H.Kind = TGridHitKind::htFooterCell;
    return H;
  }
  const int Row = RowAtY(P.y());
  if (Row < 0)
    return H;
  const TGridRow &R = FController->Rows()[size_t(Row)];
  H.Row = Row;
  switch (R.Kind) {
  case TGridRowKind::rkGroup: {
    H.Group = R.Index;
    const int X = R.Level * IndentWidth;
    H.Kind = P.x() >= X && P.x() < X + IndentWidth ? TGridHitKind::htExpandButton
                                                   : TGridHitKind::htGroupRow;
    if (P.x() < X)
      H.Kind = TGridHitKind::htGroupRow;
    return H;
  }
  case TGridRowKind::rkGroupFooter:
    H.Group = R.Index;
    H.Column = ColumnAtX(P.x());
    if (H.Column >= 0)
      H.Kind = TGridHitKind::htGroupFooterCell;
    else
      H.Row = -1, H.Group = -1;
    return H;
  case TGridRowKind::rkRecord:
    H.Record = R.Index;
    if (PreviewRect(Row).contains(P)) {
      H.Kind = TGridHitKind::htPreview;
      return H;
    }
    H.Column = ColumnAtX(P.x());
    if (H.Column >= 0)
      H.Kind = TGridHitKind::htCell;
    else
      H.Row = -1, H.Record = -1;
    return H;
  }
  return H;
}

void TGridView::ScrollToRow(int Row) {
  if (Row < 0 || Row + 1 >= int(FRowY.size()))
    return;
  const int Room = RowsBottom() - RowsTop();
  const int Top = FRowY[size_t(Row)], Bottom = FRowY[size_t(Row) + 1];
  QScrollBar *V = verticalScrollBar();
  if (Top < V->value())
    V->setValue(Top);
  else if (Bottom > V->value() + Room)
    V->setValue(Bottom - Room);
}

// --- layout ---

void TGridView::Relayout() {
  if (FUpdateCount > 0)
    return;
  const std::vector<TGridRow> &Rows = FController->Rows();
  FRowY.resize(Rows.size() + 1);
  int Y = 0;
  const int Record = RowHeight() + PreviewHeight(), Group = RowHeight() + 4, Footer = RowHeight();
  for (size_t I = 0; I < Rows.size(); ++I) {
    FRowY[I] = Y;
    Y += Rows[I].Kind == TGridRowKind::rkRecord  ? Record
         : Rows[I].Kind == TGridRowKind::rkGroup ? Group
                                                 : Footer;
  }
  FRowY[Rows.size()] = Y;
  UpdateScrollBars();
  viewport()->update();
}

void TGridView::UpdateScrollBars() {
  const int Room = std::max(0, RowsBottom() - RowsTop());
  const int Content = FRowY.empty() ? 0 : FRowY.back();
  verticalScrollBar()->setRange(0, std::max(0, Content - Room));
  verticalScrollBar()->setPageStep(std::max(1, Room));
  verticalScrollBar()->setSingleStep(RowHeight());
  int Width = Indent();
  for (const int C : VisibleColumns())
    Width += std::max(Model()->Column(C).Width, 8);
  horizontalScrollBar()->setRange(0, FAutoWidth ? 0 : std::max(0, Width - viewport()->width()));
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
}

void TGridView::resizeEvent(QResizeEvent *Event) {
  QAbstractScrollArea::resizeEvent(Event);
  UpdateScrollBars();
}

void TGridView::scrollContentsBy(int, int) {
  if (FEditor)
    CloseEditor(true);
  viewport()->update();
}

// --- columns and options ---

int TGridView::ColumnPosition(int Column) const {
  const auto It = std::find(FOrder.begin(), FOrder.end(), Column);
  return It == FOrder.end() ? -1 : int(It - FOrder.begin());
}

void TGridView::MoveColumn(int Column, int Position) {
  const int From = ColumnPosition(Column);
  if (From < 0)
    return;
  FOrder.erase(FOrder.begin() + From);
  Position = std::clamp(Position, 0, int(FOrder.size()));
  FOrder.insert(FOrder.begin() + Position, Column);
  Relayout();
  emit ColumnsChanged();
}

void TGridView::SetColumnVisible(int Column, bool Visible) {
  Model()->Column(Column).Visible = Visible;
  Relayout();
  emit ColumnsChanged();
}

void TGridView::SetColumnWidth(int Column, int Width) {
  Model()->Column(Column).Width = std::max(8, Width);
  Relayout();
  emit ColumnsChanged();
}

void TGridView::SetColumnAutoWidth(bool On) {
  FAutoWidth = On;
  Relayout();
}

void TGridView::BestFit(int Column) {
  const TDataColumn &C = Model()->Column(Column);
  const QFontMetrics FM = fontMetrics();
  int W = FM.horizontalAdvance(C.Caption) + 16 + (C.Filtering ? FilterButtonWidth + 2 : 0) + 12;
  QStyleOptionViewItem O;
  O.initFrom(this);
  const TGridDelegate *D = DelegateFor(Column);
  for (int R = 0; R < Model()->rowCount(); ++R)
    W = std::max(W, D->sizeHint(O, Model()->index(R, Column)).width() + 2);
  SetColumnWidth(Column, W);
}

void TGridView::BestFitAll() {
  BeginUpdate();
  for (const int C : VisibleColumns())
    BestFit(C);
  EndUpdate();
}

void TGridView::SetGroupByBoxVisible(bool On) {
  FGroupByBox = On;
  Relayout();
}

void TGridView::SetFooterVisible(bool On) {
  FFooter = On;
  Relayout();
}

void TGridView::SetPreviewColumn(int Column) {
  FPreviewColumn = Column;
  Relayout();
}

void TGridView::SetPreviewVisible(bool On) {
  FPreview = On;
  Relayout();
}

void TGridView::SetPreviewLines(int Lines) {
  FPreviewLines = std::max(1, Lines);
  Relayout();
}

void TGridView::SetRowHeight(int Height) {
  FRowHeight = std::max(0, Height);
  Relayout();
}

void TGridView::SetEditorFactory(TEditorFactory Factory) {
  FEditorFactory = Factory;
  for (auto &D : FDelegates)
    D->SetFactory(Factory);
}

TGridDelegate *TGridView::DelegateFor(int Column) const {
  return FDelegates[size_t(Model()->Column(Column).EditorKind)].get();
}

// --- painting ---

void TGridView::paintEvent(QPaintEvent *) {
  QPainter P(viewport());
  P.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  P.save();
  P.setClipRect(QRect(0, RowsTop(), viewport()->width(), RowsBottom() - RowsTop()));
  FPaintFocusRow = FController->FocusedRow(); // once per paint, not per row
  const int First = std::max(0, RowAtY(RowsTop()));
  for (int Row = First; Row < int(FController->Rows().size()); ++Row) {
    const QRect R = RowRect(Row);
    if (R.top() >= RowsBottom())
      break;
    switch (FController->Rows()[size_t(Row)].Kind) {
    case TGridRowKind::rkRecord: PaintRecord(P, Row, R); break;
    case TGridRowKind::rkGroup: PaintGroupRow(P, Row, R); break;
    case TGridRowKind::rkGroupFooter: PaintGroupFooter(P, Row, R); break;
    }
  }
  P.restore();
  if (FFooter)
    PaintFooter(P);
  if (FGroupByBox)
    PaintGroupByBox(P);
  PaintHeader(P);
  // A header being dragged follows the mouse.
  if (FDrag.Kind == TDrag::Header || FDrag.Kind == TDrag::GroupButton) {
    const QString Caption = Model()->Column(FDrag.Column).Caption;
    const QRect R(FDrag.Pos - QPoint(10, HeaderHeight() / 2),
                  QSize(fontMetrics().horizontalAdvance(Caption) + 20, HeaderHeight()));
    P.setOpacity(0.8);
    P.fillRect(R, palette().color(QPalette::Button));
    P.setPen(palette().color(QPalette::Dark));
    P.drawRect(R.adjusted(0, 0, -1, -1));
    P.setPen(palette().color(QPalette::ButtonText));
    P.drawText(R, Qt::AlignCenter, Caption);
  }
}

void TGridView::PaintGroupByBox(QPainter &P) {
  const QRect Box = GroupByBoxRect();
  P.fillRect(Box, palette().color(QPalette::Window).darker(108));
  const std::vector<int> &G = FController->GroupColumns();
  if (G.empty()) {
    P.setPen(palette().color(QPalette::WindowText));
    P.drawText(Box.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
               tr("Drag a column header here to group by that column"));
    return;
  }
  for (size_t I = 0; I < G.size(); ++I) {
    const QRect R = GroupByBoxButtonRect(G[I]);
    QStyleOptionHeader O;
    O.initFrom(this);
    O.rect = R;
    style()->drawControl(QStyle::CE_HeaderSection, &O, &P, this);
    P.setPen(palette().color(QPalette::ButtonText));
    P.drawText(R.adjusted(6, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter,
               Model()->Column(G[I]).Caption);
    QStyleOptionHeader A = O;
    A.sortIndicator = FController->SortOrderOf(G[I]) == soDescending ? QStyleOptionHeader::SortDown
                                                                     : QStyleOptionHeader::SortUp;
    A.rect = QRect(R.right() - 12, R.top(), 10, R.height());
    style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &A, &P, this);
    if (I + 1 < G.size()) {
      P.setPen(palette().color(QPalette::Dark));
      const int Y = R.bottom() - 2;
      P.drawLine(R.right(), Y, R.right() + ButtonSpacing, Y);
    }
  }
}

void TGridView::PaintHeader(QPainter &P) {
  const QRect Area(0, HeaderTop(), viewport()->width(), HeaderHeight());
  P.fillRect(Area, palette().color(QPalette::Button));
  if (Indent() > 0) {
    QStyleOptionHeader O;
    O.initFrom(this);
    O.rect = QRect(0, HeaderTop(), Indent(), HeaderHeight());
    style()->drawControl(QStyle::CE_HeaderSection, &O, &P, this);
  }
  for (const int C : VisibleColumns()) {
    const QRect R = HeaderRect(C);
    if (R.right() < 0 || R.left() > viewport()->width())
      continue;
    const TDataColumn &Col = Model()->Column(C);
    QStyleOptionHeader O;
    O.initFrom(this);
    O.rect = R;
    O.section = ColumnPosition(C);
    O.text = Col.Caption;
    O.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const TSortOrder S = FController->SortOrderOf(C);
    O.sortIndicator = S == soAscending    ? QStyleOptionHeader::SortUp
                      : S == soDescending ? QStyleOptionHeader::SortDown
                                          : QStyleOptionHeader::None;
    if (Col.Filtering)
      O.rect.setRight(R.right() - FilterButtonWidth - 2);
    P.save();
    P.setClipRect(R);
    style()->drawControl(QStyle::CE_HeaderSection, &O, &P, this);
    QStyleOptionHeader Full = O;
    Full.rect = R;
    style()->drawControl(QStyle::CE_HeaderSection, &Full, &P, this);
    O.rect = R.adjusted(2, 0, -(Col.Filtering ? FilterButtonWidth + 2 : 0), 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &O, &P, this);
    if (S != soNone) {
      QStyleOptionHeader A = O;
      A.rect = QRect(O.rect.right() - 12, R.top(), 10, R.height());
      style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &A, &P, this);
    }
    if (Col.Filtering) {
      QStyleOption B;
      B.initFrom(this);
      B.rect = FilterButtonRect(C);
      P.fillRect(B.rect, FController->IsFiltered(C)
                             ? palette().color(QPalette::Highlight).lighter(150)
                             : palette().color(QPalette::Button).lighter(105));
      P.setPen(palette().color(QPalette::Mid));
      P.drawRect(B.rect.adjusted(0, 0, -1, -1));
      style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &B, &P, this);
    }
    P.restore();
  }
}

void TGridView::PaintRecord(QPainter &P, int Row, const QRect &R) {
  const TGridRow &GR = FController->Rows()[size_t(Row)];
  const int Record = GR.Index;
  const bool Selected = FController->IsSelected(Record);
  const bool Focused = FPaintFocusRow == Row;
  const QColor Base = palette().color(QPalette::Base);
  P.fillRect(QRect(0, R.top(), Indent(), R.height()), palette().color(QPalette::Window));
  for (const int C : VisibleColumns()) {
    const QRect CR = CellRect(Row, C);
    if (CR.right() < 0 || CR.left() > viewport()->width())
      continue;
    TGridDrawCell Cell;
    Cell.Rect = CR;
    Cell.Record = Record;
    Cell.Column = C;
    Cell.Selected = Selected;
    Cell.Focused = Focused;
    Cell.Text = Model()->DisplayText(Record, C);
    Cell.TextColor = palette().color(Selected ? QPalette::HighlightedText : QPalette::Text);
    Cell.Background = Selected ? palette().color(QPalette::Highlight) : Base;
    bool Done = false;
    if (FOnDrawCell)
      FOnDrawCell(P, Cell, Done);
    if (Done)
      continue;
    P.fillRect(CR, Cell.Background);
    QStyleOptionViewItem O;
    O.initFrom(this);
    O.rect = CR;
    O.widget = this;
    if (Selected)
      O.state |= QStyle::State_Selected;
    O.palette.setColor(QPalette::Text, Cell.TextColor);
    O.palette.setColor(QPalette::HighlightedText, Cell.TextColor);
    DelegateFor(C)->paint(&P, O, Model()->index(Record, C));
    P.setPen(palette().color(QPalette::Midlight));
    P.drawLine(CR.topRight(), CR.bottomRight());
  }
  if (PreviewVisible()) {
    TGridDrawCell Cell;
    Cell.Rect = PreviewRect(Row);
    Cell.Record = Record;
    Cell.Preview = true;
    Cell.Selected = Selected;
    Cell.Focused = Focused;
    Cell.Text = Model()->DisplayText(Record, FPreviewColumn);
    Cell.TextColor = Selected ? palette().color(QPalette::HighlightedText)
                              : palette().color(QPalette::Text).lighter(200);
    if (!Selected)
      Cell.TextColor = QColor(0x40, 0x40, 0xA0);
    Cell.Background = Selected ? palette().color(QPalette::Highlight) : Base;
    bool Done = false;
    if (FOnDrawCell)
      FOnDrawCell(P, Cell, Done);
    if (!Done) {
      P.fillRect(Cell.Rect, Cell.Background);
      P.setPen(Cell.TextColor);
      const QRect TR = Cell.Rect.adjusted(IndentWidth, 1, -4, -2);
      // Plain text, elided to the lines the preview has.
      QString Text = Cell.Text.simplified();
      const QFontMetrics FM = fontMetrics();
      QStringList Lines;
      for (int L = 0; L < FPreviewLines && !Text.isEmpty(); ++L) {
        int N = Text.size();
        while (N > 0 && FM.horizontalAdvance(Text.left(N)) > TR.width())
          N = Text.lastIndexOf(u' ', N - 1) > 0 ? int(Text.lastIndexOf(u' ', N - 1)) : N - 1;
        if (N <= 0)
          N = 1;
        if (L == FPreviewLines - 1)
          Lines << FM.elidedText(Text, Qt::ElideRight, TR.width());
        else
          Lines << Text.left(N);
        Text = Text.mid(N).trimmed();
      }
      P.drawText(TR, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, Lines.join(u'\n'));
    }
  }
  P.setPen(palette().color(QPalette::Midlight));
  P.drawLine(Indent(), R.bottom(), R.right(), R.bottom());
  if (Focused && hasFocus()) {
    QStyleOptionFocusRect F;
    F.initFrom(this);
    F.rect = QRect(Indent(), R.top(), R.width() - Indent(), R.height());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &F, &P, this);
  }
}

void TGridView::PaintGroupRow(QPainter &P, int Row, const QRect &R) {
  const TGridRow &GR = FController->Rows()[size_t(Row)];
  const int X = GR.Level * IndentWidth;
  P.fillRect(QRect(0, R.top(), X, R.height()), palette().color(QPalette::Window));
  const bool Focused = FPaintFocusRow == Row;
  P.fillRect(QRect(X, R.top(), R.width() - X, R.height()),
             Focused ? palette().color(QPalette::Highlight).lighter(170)
                     : palette().color(QPalette::Window).lighter(104));
  // The expand button.
  const QRect B(X + (IndentWidth - 11) / 2, R.top() + (R.height() - 11) / 2, 11, 11);
  P.setPen(palette().color(QPalette::Dark));
  P.fillRect(B, palette().color(QPalette::Base));
  P.drawRect(B.adjusted(0, 0, -1, -1));
  P.drawLine(B.left() + 2, B.center().y(), B.right() - 2, B.center().y());
  if (!FController->IsExpanded(GR.Index))
    P.drawLine(B.center().x(), B.top() + 2, B.center().x(), B.bottom() - 2);
  QFont Bold = font();
  Bold.setBold(true);
  P.setFont(Bold);
  P.setPen(palette().color(QPalette::Text));
  const QString Text = FController->GroupText(GR.Index);
  const QRect TR(X + IndentWidth + 2, R.top(), R.width() - X - IndentWidth - 4, R.height());
  P.drawText(TR, Qt::AlignLeft | Qt::AlignVCenter, Text);
  const int W = QFontMetrics(Bold).horizontalAdvance(Text);
  P.setFont(font());
  P.setPen(palette().color(QPalette::Dark).darker(130));
  P.drawText(TR.adjusted(W + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
             FController->GroupRowSummaryText(GR.Index));
  P.setPen(palette().color(QPalette::Mid));
  P.drawLine(X, R.bottom(), R.right(), R.bottom());
}

void TGridView::PaintGroupFooter(QPainter &P, int Row, const QRect &R) {
  const TGridRow &GR = FController->Rows()[size_t(Row)];
  const int X = (GR.Level + 1) * IndentWidth;
  P.fillRect(QRect(0, R.top(), X, R.height()), palette().color(QPalette::Window));
  P.fillRect(QRect(X, R.top(), R.width() - X, R.height()),
             palette().color(QPalette::AlternateBase));
  P.setPen(palette().color(QPalette::Text));
  for (const int C : VisibleColumns()) {
    const QRect CR = CellRect(Row, C).adjusted(4, 0, -4, 0);
    if (CR.isEmpty())
      continue;
    const QString T = FController->data(FController->index(Row, C)).toString();
    P.drawText(CR, int(Model()->Column(C).Alignment),
               fontMetrics().elidedText(T, Qt::ElideRight, CR.width()));
  }
  P.setPen(palette().color(QPalette::Mid));
  P.drawLine(X, R.top(), R.right(), R.top());
  P.drawLine(X, R.bottom(), R.right(), R.bottom());
}

void TGridView::PaintFooter(QPainter &P) {
  const QRect Area(0, RowsBottom(), viewport()->width(), FooterHeight());
  P.fillRect(Area, palette().color(QPalette::Window));
  P.setPen(palette().color(QPalette::Mid));
  P.drawLine(Area.topLeft(), Area.topRight());
  for (const int C : VisibleColumns()) {
    const QRect CR = FooterCellRect(C).adjusted(2, 2, -2, -2);
    QStringList Parts;
    const auto &Items = FController->FooterSummaries();
    for (size_t I = 0; I < Items.size(); ++I)
      if (Items[I].Column == C && Items[I].Kind != skNone)
        Parts << FController->SummaryText(Items[I], FController->FooterSummary(int(I)));
    if (Parts.isEmpty())
      continue;
    P.setPen(palette().color(QPalette::Mid));
    P.drawRect(CR.adjusted(0, 0, -1, -1));
    P.setPen(palette().color(QPalette::WindowText));
    P.drawText(
        CR.adjusted(3, 0, -3, 0), int(Model()->Column(C).Alignment),
        fontMetrics().elidedText(Parts.join(QStringLiteral(", ")), Qt::ElideRight, CR.width() - 6));
  }
}

// --- mouse ---

void TGridView::HeaderClicked(int Column, Qt::KeyboardModifiers Modifiers) {
  if (Modifiers & Qt::ControlModifier) {
    FController->SetSortOrder(Column, soNone, true);
    return;
  }
  const TSortOrder Now = FController->SortOrderOf(Column);
  FController->SetSortOrder(Column, Now == soAscending ? soDescending : soAscending,
                            (Modifiers & Qt::ShiftModifier) != 0);
}

void TGridView::FocusRow(int Row, Qt::KeyboardModifiers Modifiers) {
  if (Row < 0 || Row >= int(FController->Rows().size()))
    return;
  const TGridRow &R = FController->Rows()[size_t(Row)];
  if (R.Kind == TGridRowKind::rkGroupFooter)
    return;
  FController->SetFocusedRow(Row);
  if (R.Kind == TGridRowKind::rkRecord) {
    if (Modifiers & Qt::ShiftModifier && FAnchorRow >= 0) {
      FController->ClearSelection();
      const int A = std::min(FAnchorRow, Row), B = std::max(FAnchorRow, Row);
      for (int I = A; I <= B; ++I)
        if (FController->Rows()[size_t(I)].Kind == TGridRowKind::rkRecord)
          FController->SetSelected(FController->Rows()[size_t(I)].Index, true);
    } else if (Modifiers & Qt::ControlModifier) {
      FController->SetSelected(R.Index, !FController->IsSelected(R.Index));
      FAnchorRow = Row;
    } else {
      FController->ClearSelection();
      FController->SetSelected(R.Index, true);
      FAnchorRow = Row;
    }
  }
  ScrollToRow(Row);
}

void TGridView::mousePressEvent(QMouseEvent *Event) {
  if (FEditor)
    CloseEditor(true);
  setFocus(Qt::MouseFocusReason);
  const QPoint Pos = Event->position().toPoint();
  const TGridHitInfo H = HitTest(Pos);
  if (Event->button() != Qt::LeftButton) {
    if (H.IsRecord() && !FController->IsSelected(H.Record))
      FocusRow(H.Row, Qt::NoModifier);
    return;
  }
  FDrag = TDrag();
  FDrag.Start = FDrag.Pos = Pos;
  FDrag.Modifiers = Event->modifiers();
  switch (H.Kind) {
  case TGridHitKind::htHeader: {
    const QRect R = HeaderRect(H.Column);
    FDrag.Column = H.Column;
    if (Pos.x() >= R.right() - ResizeMargin) {
      FDrag.Kind = TDrag::Resize;
      FDrag.StartWidth = Model()->Column(H.Column).Width;
    } else if (Pos.x() <= R.left() + ResizeMargin && ColumnAtX(R.left() - 1) >= 0) {
      FDrag.Kind = TDrag::Resize;
      FDrag.Column = ColumnAtX(R.left() - 1);
      FDrag.StartWidth = Model()->Column(FDrag.Column).Width;
    } else {
      FDrag.Kind = TDrag::Pending;
    }
    break;
  }
  case TGridHitKind::htFilterButton: ShowFilterList(H.Column); break;
  case TGridHitKind::htGroupByBox:
    if (H.Column >= 0) {
      FDrag.Kind = TDrag::Pending;
      FDrag.Column = H.Column;
    }
    break;
  case TGridHitKind::htExpandButton:
    FocusRow(H.Row, Qt::NoModifier);
    FController->SetExpanded(H.Group, !FController->IsExpanded(H.Group));
    break;
  case TGridHitKind::htGroupRow: FocusRow(H.Row, Event->modifiers()); break;
  case TGridHitKind::htCell:
  case TGridHitKind::htPreview: {
    const int Record = H.Record;
    FocusRow(H.Row, Event->modifiers());
    if (FOnStartDrag) {
      FDrag.Kind = TDrag::Records;
    }
    if (H.Kind == TGridHitKind::htCell &&
        Model()->Column(H.Column).EditorKind == TEditorKind::ekHyperlink) {
      const QString Link = Model()->DisplayText(Record, H.Column);
      if (!Link.isEmpty())
        emit HyperlinkClicked(Record, H.Column, Link);
    }
    break;
  }
  default: break;
  }
}

void TGridView::mouseMoveEvent(QMouseEvent *Event) {
  const QPoint Pos = Event->position().toPoint();
  const TGridHitInfo H = HitTest(Pos);
  if (FDrag.Kind == TDrag::None) {
    const bool Link = H.Kind == TGridHitKind::htCell &&
                      Model()->Column(H.Column).EditorKind == TEditorKind::ekHyperlink &&
                      !Model()->DisplayText(H.Record, H.Column).isEmpty();
    bool Edge = false;
    if (H.Kind == TGridHitKind::htHeader) {
      const QRect R = HeaderRect(H.Column);
      Edge = Pos.x() >= R.right() - ResizeMargin;
    }
    viewport()->setCursor(Link   ? Qt::PointingHandCursor
                          : Edge ? Qt::SplitHCursor
                                 : Qt::ArrowCursor);
    emit MouseMoved(H, Event->modifiers());
    return;
  }
  FDrag.Pos = Pos;
  const bool Far = (Pos - FDrag.Start).manhattanLength() >= QApplication::startDragDistance();
  switch (FDrag.Kind) {
  case TDrag::Resize:
    SetColumnWidth(FDrag.Column, FDrag.StartWidth + Pos.x() - FDrag.Start.x());
    break;
  case TDrag::Pending:
    if (Far)
      FDrag.Kind = HitTest(FDrag.Start).Kind == TGridHitKind::htGroupByBox ? TDrag::GroupButton
                                                                           : TDrag::Header;
    viewport()->update();
    break;
  case TDrag::Header:
  case TDrag::GroupButton: viewport()->update(); break;
  case TDrag::Records:
    if (Far && FOnStartDrag) {
      const TGridHitInfo Start = HitTest(FDrag.Start);
      FDrag = TDrag();
      if (QMimeData *Data = FOnStartDrag(Start)) {
        auto *Drag = new QDrag(this);
        Drag->setMimeData(Data);
        Drag->exec(Qt::CopyAction | Qt::MoveAction);
      }
    }
    break;
  case TDrag::None: break;
  }
}

void TGridView::mouseReleaseEvent(QMouseEvent *Event) {
  const QPoint Pos = Event->position().toPoint();
  const TDrag D = FDrag;
  FDrag = TDrag();
  const TGridHitInfo H = HitTest(Pos);
  switch (D.Kind) {
  case TDrag::Pending:
    // A header or a group button: its order turns round.
    HeaderClicked(D.Column, D.Modifiers);
    break;
  case TDrag::Header:
    if (H.Kind == TGridHitKind::htGroupByBox)
      FController->SetGroupIndex(D.Column, GroupDropIndex(Pos.x()));
    else if (H.Kind == TGridHitKind::htHeader || H.Kind == TGridHitKind::htFilterButton)
      MoveColumn(D.Column, DropPosition(Pos.x()) -
                               (DropPosition(Pos.x()) > ColumnPosition(D.Column) ? 1 : 0));
    break;
  case TDrag::GroupButton:
    if (H.Kind == TGridHitKind::htGroupByBox) {
      int Index = GroupDropIndex(Pos.x());
      if (Index > FController->GroupIndexOf(D.Column))
        --Index;
      FController->SetGroupIndex(D.Column, Index);
    } else {
      FController->SetGroupIndex(D.Column, -1);
    }
    break;
  default: break;
  }
  viewport()->update();
}

void TGridView::mouseDoubleClickEvent(QMouseEvent *Event) {
  const TGridHitInfo H = HitTest(Event->position().toPoint());
  if (H.Kind == TGridHitKind::htGroupRow)
    FController->SetExpanded(H.Group, !FController->IsExpanded(H.Group));
  else if (H.Kind == TGridHitKind::htHeader &&
           Event->position().x() >= HeaderRect(H.Column).right() - ResizeMargin)
    BestFit(H.Column);
  emit DoubleClicked(H);
}

void TGridView::contextMenuEvent(QContextMenuEvent *Event) {
  const QPoint Pos = Event->reason() == QContextMenuEvent::Mouse
                         ? Event->pos()
                         : RowRect(std::max(0, FController->FocusedRow())).center();
  const TGridHitInfo H = HitTest(Pos);
  if (FBuiltInMenus) {
    switch (H.Kind) {
    case TGridHitKind::htHeader:
    case TGridHitKind::htFilterButton: HeaderMenu()->Popup(H, Event->globalPos()); return;
    case TGridHitKind::htFooterCell:
    case TGridHitKind::htGroupFooterCell: FooterMenu()->Popup(H, Event->globalPos()); return;
    case TGridHitKind::htGroupRow:
    case TGridHitKind::htExpandButton: GroupRowMenu()->Popup(H, Event->globalPos()); return;
    default: break;
    }
  }
  emit ContextMenuRequested(H, Event->globalPos());
}

bool TGridView::viewportEvent(QEvent *Event) {
  if (Event->type() == QEvent::ToolTip) {
    auto *Help = static_cast<QHelpEvent *>(Event);
    const QString Hint = HintAt(Help->pos());
    if (Hint.isEmpty())
      QToolTip::hideText();
    else // escaped: a value never shows as markup
      QToolTip::showText(Help->globalPos(),
                         QStringLiteral("<p style='white-space:pre-wrap'>") + Hint.toHtmlEscaped() +
                             QStringLiteral("</p>"),
                         viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(Event);
}

// The whole text of a cell that does not fit.
QString TGridView::HintAt(const QPoint &Pos) const {
  const TGridHitInfo H = HitTest(Pos);
  if (H.Kind != TGridHitKind::htCell)
    return {};
  const QString Text = Model()->DisplayText(H.Record, H.Column);
  return fontMetrics().horizontalAdvance(Text) + 8 > ShownWidth(H.Column) ? Text : QString();
}

// --- keys ---

void TGridView::keyPressEvent(QKeyEvent *Event) {
  bool Handled = false;
  emit KeyDown(Event->key(), Event->modifiers(), &Handled);
  if (Handled)
    return;
  const int Rows = int(FController->Rows().size());
  const int Row = FController->FocusedRow();
  const int Page =
      std::max(1, (RowsBottom() - RowsTop()) / std::max(1, RowHeight() + PreviewHeight()));
  auto Next = [&](int From, int Step) {
    int R = std::clamp(From, 0, Rows - 1);
    while (R >= 0 && R < Rows && FController->Rows()[size_t(R)].Kind == TGridRowKind::rkGroupFooter)
      R += Step;
    return std::clamp(R, 0, Rows - 1);
  };
  if (Rows == 0) {
    QAbstractScrollArea::keyPressEvent(Event);
    return;
  }
  const Qt::KeyboardModifiers M = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  const bool Group = Row >= 0 && FController->Rows()[size_t(Row)].Kind == TGridRowKind::rkGroup;
  switch (Event->key()) {
  case Qt::Key_Down: FocusRow(Next(Row + 1, 1), M); break;
  case Qt::Key_Up: FocusRow(Next(Row - 1, -1), M); break;
  case Qt::Key_PageDown: FocusRow(Next(Row + Page, 1), M); break;
  case Qt::Key_PageUp: FocusRow(Next(Row - Page, -1), M); break;
  case Qt::Key_Home: FocusRow(Next(0, 1), M); break;
  case Qt::Key_End: FocusRow(Next(Rows - 1, -1), M); break;
  case Qt::Key_Right:
  case Qt::Key_Plus:
    if (Group)
      FController->SetExpanded(FController->Rows()[size_t(Row)].Index, true);
    break;
  case Qt::Key_Left:
  case Qt::Key_Minus:
    if (Group)
      FController->SetExpanded(FController->Rows()[size_t(Row)].Index, false);
    break;
  case Qt::Key_F2: {
    const int Record = FController->FocusedRecord();
    const std::vector<int> V = VisibleColumns();
    for (const int C : V)
      if (EditCell(Record, C))
        break;
    break;
  }
  default: QAbstractScrollArea::keyPressEvent(Event); return;
  }
  Event->accept();
}

// --- drag and drop of outside data ---

void TGridView::dragEnterEvent(QDragEnterEvent *Event) {
  if (FOnDragOver)
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TGridView::dragMoveEvent(QDragMoveEvent *Event) {
  const TGridHitInfo H = HitTest(Event->position().toPoint());
  if (FOnDragOver && FOnDragOver(H, Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TGridView::dropEvent(QDropEvent *Event) {
  const TGridHitInfo H = HitTest(Event->position().toPoint());
  if (!FOnDragOver || !FOnDragOver(H, Event->mimeData())) {
    Event->ignore();
    return;
  }
  Event->acceptProposedAction();
  emit Dropped(H, Event->mimeData());
}

// --- editing ---

bool TGridView::EditCell(int Record, int Column) {
  if (FEditor)
    CloseEditor(true);
  const int Row = FController->RowOfRecord(Record);
  if (Row < 0 || Column < 0 || Column >= Model()->ColumnCount())
    return false;
  const QModelIndex Index = Model()->index(Record, Column);
  if (!(Model()->flags(Index) & Qt::ItemIsEditable))
    return false;
  ScrollToRow(Row);
  const QRect R = CellRect(Row, Column);
  if (R.isEmpty())
    return false;
  QStyleOptionViewItem O;
  O.initFrom(this);
  O.rect = R;
  TGridDelegate *D = DelegateFor(Column);
  QWidget *E = D->createEditor(viewport(), O, Index);
  if (!E)
    return false;
  FEditor = E;
  FEditIndex = Index;
  D->setEditorData(E, Index);
  E->setGeometry(Model()->Column(Column).EditorKind == TEditorKind::ekMemo
                     ? R.adjusted(0, 0, 0, RowHeight() * 3)
                     : R);
  E->installEventFilter(D);
  E->show();
  E->setFocus(Qt::OtherFocusReason);
  return true;
}

void TGridView::CloseEditor(bool Commit) {
  QPointer<QWidget> E = FEditor;
  FEditor = nullptr;
  if (!E)
    return;
  // Take the value once: committing on close, not also on focus loss.
  if (Commit && FEditIndex.isValid())
    DelegateFor(FEditIndex.column())->setModelData(E, Model(), FEditIndex);
  E->removeEventFilter(DelegateFor(FEditIndex.column()));
  E->hide();
  E->deleteLater();
  setFocus(Qt::OtherFocusReason);
}

// --- copy ---

QString TGridView::AllRowsText() const {
  auto Clean = [](QString S) {
    S.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return S;
  };
  const std::vector<int> V = VisibleColumns();
  QStringList Lines, Cells;
  for (const int C : V)
    Cells << Clean(Model()->Column(C).Caption);
  Lines << Cells.join(u'\t');
  for (const int R : FController->SortedRecords()) {
    Cells.clear();
    for (const int C : V)
      Cells << Clean(Model()->DisplayText(R, C));
    Lines << Cells.join(u'\t');
  }
  return Lines.join(u'\n') + u'\n';
}

QString TGridView::AllRowsHtml() const {
  const std::vector<int> V = VisibleColumns();
  QString Html = QStringLiteral("<table border=\"1\">\n<tr>");
  for (const int C : V)
    Html += QStringLiteral("<th>") + Model()->Column(C).Caption.toHtmlEscaped() +
            QStringLiteral("</th>");
  Html += QStringLiteral("</tr>\n");
  for (const int R : FController->SortedRecords()) {
    Html += QStringLiteral("<tr>");
    for (const int C : V)
      Html += QStringLiteral("<td>") + Model()->DisplayText(R, C).toHtmlEscaped() +
              QStringLiteral("</td>");
    Html += QStringLiteral("</tr>\n");
  }
  return Html + QStringLiteral("</table>\n");
}

void TGridView::CopyAllToClipboard() const {
  auto *Data = new QMimeData;
  Data->setText(AllRowsText());
  Data->setHtml(AllRowsHtml());
  QGuiApplication::clipboard()->setMimeData(Data);
}

// --- menus ---

TGridHeaderMenu *TGridView::HeaderMenu() {
  if (!FHeaderMenu)
    FHeaderMenu = new TGridHeaderMenu(this);
  return FHeaderMenu;
}

TGridFooterMenu *TGridView::FooterMenu() {
  if (!FFooterMenu)
    FFooterMenu = new TGridFooterMenu(this);
  return FFooterMenu;
}

TGridGroupRowMenu *TGridView::GroupRowMenu() {
  if (!FGroupRowMenu)
    FGroupRowMenu = new TGridGroupRowMenu(this);
  return FGroupRowMenu;
}

TGridColumnChooser *TGridView::ColumnChooser() {
  if (!FChooser)
    FChooser = new TGridColumnChooser(this);
  return FChooser;
}

void TGridView::ShowFilterList(int Column) {
  if (!FFilterMenu) {
    FFilterMenu = new QMenu(this);
    FFilterMenu->setAccessibleName(tr("Filter list"));
  }
  FFilterMenu->clear();
  for (const TFilterValue &V : FController->FilterValues(Column)) {
    // "&" would be read as a shortcut mark.
    QString Text = V.Text;
    Text.replace(u'&', QStringLiteral("&&"));
    QAction *A = FFilterMenu->addAction(Text);
    connect(A, &QAction::triggered, this,
            [this, Column, V] { FController->PickFilterValue(Column, V); });
  }
  const QRect B = FilterButtonRect(Column);
  FFilterMenu->popup(viewport()->mapToGlobal(B.isEmpty() ? QPoint() : B.bottomLeft()));
}

} // namespace zel::widgets
