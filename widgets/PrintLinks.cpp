#include "widgets/PrintLinks.h"

#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/TreeList.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <exception>

namespace zel::widgets {

namespace {

QString Tr(const char *Text) { return QCoreApplication::translate("TViewPrintLink", Text); }

// Sizes in points: the fonts are set in pixels of the point-based layout,
// so the printer's resolution does not change what fits on a page.
constexpr double BodyPx = 9, TitlePx = 14, CellPad = 3, IndentStep = 12, TitleGap = 8;

QFont BodyFont(bool Bold = false) {
  QFont F = QApplication::font();
  F.setPixelSize(int(BodyPx));
  F.setBold(Bold);
  return F;
}

QFont TitleFont() {
  QFont F = QApplication::font();
  F.setPixelSize(int(TitlePx));
  F.setBold(true);
  return F;
}

double LineHeight() { return std::ceil(QFontMetricsF(BodyFont()).height() + 2 * CellPad); }

double TitleHeight(const QString &Title) {
  return Title.isEmpty() ? 0 : std::ceil(QFontMetricsF(TitleFont()).height() + TitleGap);
}

void PaintTitle(QPainter &P, const QString &Title, double Width) {
  if (Title.isEmpty())
    return;
  P.setFont(TitleFont());
  P.setPen(Qt::black);
  const QFontMetricsF M(TitleFont());
  P.drawText(QRectF(0, 0, Width, M.height()), Qt::AlignLeft | Qt::AlignTop,
             M.elidedText(Title, Qt::ElideRight, Width));
}

// The column's cell text within its cell, elided to fit.
void PaintCell(QPainter &P, const QRectF &Cell, const QString &Text, const QFont &Font,
               bool Right = false) {
  const double W = Cell.width() - 2 * CellPad;
  if (W <= 0)
    return;
  const QFontMetricsF M(Font);
  P.drawText(Cell.adjusted(CellPad, 0, -CellPad, 0),
             (Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
             M.elidedText(Text, Qt::ElideRight, W));
}

} // namespace

// --- TViewPrintLink ---

TViewPrintLink::TViewPrintLink(QWidget *DialogParent, const QString &Title)
    : FDialogParent(DialogParent), FTitle(Title) {}

TViewPrintLink::~TViewPrintLink() = default;

int TViewPrintLink::Print(QPrinter &Printer) {
  const QSizeF Size = Printer.pageLayout().paintRect(QPageLayout::Point).size();
  const int Pages = Layout(Size);
  if (Pages <= 0)
    return 0;
  QPainter P;
  if (!P.begin(&Printer))
    return 0;
  const double Scale = Printer.resolution() / 72.0;
  for (int I = 0; I < Pages; ++I) {
    if (I > 0 && !Printer.newPage())
      break;
    P.save();
    P.scale(Scale, Scale);
    PaintPage(P, I);
    P.restore();
  }
  P.end();
  return Pages;
}

void TViewPrintLink::SuggestOrientation(QPrinter &Printer) const {
  QPageLayout Upright = Printer.pageLayout();
  Upright.setOrientation(QPageLayout::Portrait);
  const bool Wide = NaturalWidth() > Upright.paintRect(QPageLayout::Point).width();
  Printer.setPageOrientation(Wide ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TViewPrintLink::PrintWithDialog() {
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setDocName(FTitle);
  SuggestOrientation(Printer);
  QPrintDialog Dialog(&Printer, FDialogParent);
  Dialog.setAccessibleName(Tr("Print"));
  if (Dialog.exec() == QDialog::Accepted)
    Print(Printer);
}

void TViewPrintLink::Preview() {
  QPrinter Printer(QPrinter::HighResolution);
  CreatePreviewDialog(Printer)->exec();
}

std::unique_ptr<QPrintPreviewDialog> TViewPrintLink::CreatePreviewDialog(QPrinter &Printer) {
  Printer.setDocName(FTitle);
  SuggestOrientation(Printer);
  auto Dialog = std::make_unique<QPrintPreviewDialog>(&Printer, FDialogParent);
  Dialog->setWindowTitle(FTitle.isEmpty() ? Tr("Print Preview")
                                          : Tr("Print Preview - %1").arg(FTitle));
  Dialog->setAccessibleName(Tr("Print Preview"));
  Dialog->resize(900, 700);
  // The dialog paints from its own event loop: nothing may escape it.
  QObject::connect(Dialog.get(), &QPrintPreviewDialog::paintRequested, Dialog.get(),
                   [this](QPrinter *Target) {
                     try {
                       Print(*Target);
                     } catch (const std::exception &) {
                     }
                   });
  return Dialog;
}

// --- TTablePrintLink ---

int TTablePrintLink::Layout(const QSizeF &PageSize) {
  FTable = BuildTable();
  FWidth = PageSize.width();
  FHeight = PageSize.height();
  FPageStarts.clear();
  if (FTable.Captions.isEmpty())
    return 0;
  const double Line = LineHeight();
  const double Title = TitleHeight(ReportTitle());
  const int Rows = int(FTable.Rows.size());
  int First = 0;
  do {
    FPageStarts.push_back(First);
    const double Room = FHeight - Line - (FPageStarts.size() == 1 ? Title : 0);
    First += std::max(1, int(Room / Line));
  } while (First < Rows);
  return int(FPageStarts.size());
}

double TTablePrintLink::NaturalWidth() const {
  double W = 0;
  for (const int C : BuildTable().Widths)
    W += std::max(1, C);
  return W;
}

void TTablePrintLink::PaintPage(QPainter &P, int Page) {
  if (Page < 0 || Page >= int(FPageStarts.size()))
    return;
  const double Line = LineHeight();
  double Y = 0;
  if (Page == 0) {
    PaintTitle(P, ReportTitle(), FWidth);
    Y = TitleHeight(ReportTitle());
  }
  // The columns share the page width in proportion to their shown widths.
  const int N = int(FTable.Captions.size());
  double Total = 0;
  for (int C = 0; C < N; ++C)
    Total += std::max(1, C < int(FTable.Widths.size()) ? FTable.Widths[size_t(C)] : 100);
  std::vector<double> X(size_t(N) + 1, 0);
  for (int C = 0; C < N; ++C)
    X[size_t(C) + 1] =
        X[size_t(C)] +
        FWidth * std::max(1, C < int(FTable.Widths.size()) ? FTable.Widths[size_t(C)] : 100) /
            Total;

  const QFont Header = BodyFont(true), Body = BodyFont(), Group = BodyFont(true);
  P.setPen(QPen(Qt::gray, 0.5));
  P.fillRect(QRectF(0, Y, FWidth, Line), QColor(230, 230, 230));
  P.drawRect(QRectF(0, Y, FWidth, Line));
  P.setFont(Header);
  for (int C = 0; C < N; ++C) {
    const QRectF Cell(X[size_t(C)], Y, X[size_t(C) + 1] - X[size_t(C)], Line);
    P.setPen(QPen(Qt::gray, 0.5));
    if (C > 0)
      P.drawLine(Cell.topLeft(), Cell.bottomLeft());
    P.setPen(Qt::black);
    PaintCell(P, Cell, FTable.Captions[C], Header);
  }
  Y += Line;

  const int From = FPageStarts[size_t(Page)];
  const int To =
      Page + 1 < int(FPageStarts.size()) ? FPageStarts[size_t(Page) + 1] : int(FTable.Rows.size());
  for (int R = From; R < To; ++R) {
    const TPrintRow &Row = FTable.Rows[size_t(R)];
    const double Indent = IndentStep * Row.Level;
    if (Row.Group) {
      P.fillRect(QRectF(0, Y, FWidth, Line), QColor(242, 242, 242));
      P.setFont(Group);
      P.setPen(Qt::black);
      PaintCell(P, QRectF(Indent, Y, FWidth - Indent, Line), Row.Cells.value(0), Group);
    } else {
      P.setFont(Body);
      P.setPen(Qt::black);
      for (int C = 0; C < N && C < int(Row.Cells.size()); ++C) {
        const double Left = X[size_t(C)] + (C == 0 ? Indent : 0);
        PaintCell(P, QRectF(Left, Y, X[size_t(C) + 1] - Left, Line), Row.Cells[C], Body,
                  C < int(FTable.AlignRight.size()) && FTable.AlignRight[size_t(C)]);
      }
    }
    P.setPen(QPen(Qt::lightGray, 0.5));
    P.drawLine(QPointF(0, Y + Line), QPointF(FWidth, Y + Line));
    Y += Line;
  }
}

// --- TGridPrintLink ---

TGridPrintLink::TGridPrintLink(TGridView *Grid, QWidget *DialogParent, const QString &Title)
    : TTablePrintLink(DialogParent, Title), FGrid(Grid) {}

TPrintTable TGridPrintLink::BuildTable() const {
  TPrintTable T;
  if (!FGrid)
    return T;
  const TGridView &G = *FGrid;
  const TDataSetTableModel &M = *G.Model();
  std::vector<int> Columns;
  for (const int C : G.ColumnOrder())
    if (M.Column(C).Visible && (C != G.PreviewColumn() || !G.PreviewVisible())) {
      Columns.push_back(C);
      T.Captions << M.Column(C).Caption;
      T.Widths.push_back(G.ShownWidth(C));
      T.AlignRight.push_back((M.Column(C).Alignment & Qt::AlignRight) != 0);
    }
  const TGridDataController &D = *G.Controller();
  for (const TGridRow &R : D.Rows()) {
    TPrintRow Out;
    Out.Level = R.Level;
    if (R.Kind == TGridRowKind::rkGroup) {
      Out.Group = true;
      QString Text = D.GroupText(R.Index);
      const QString Summary = D.GroupRowSummaryText(R.Index);
      if (!Summary.isEmpty())
        Text += u' ' + Summary;
      Out.Cells << Text;
    } else if (R.Kind == TGridRowKind::rkRecord) {
      // A memo's lines go on one line, as the grid shows them.
      for (const int C : Columns)
        Out.Cells << M.DisplayText(R.Index, C).replace(u'\n', u' ').replace(u'\r', u' ');
    } else {
      continue;
    }
    T.Rows.push_back(std::move(Out));
  }
  return T;
}

// --- TTreeListPrintLink ---

TTreeListPrintLink::TTreeListPrintLink(TTreeList *Tree, QWidget *DialogParent, const QString &Title)
    : TTablePrintLink(DialogParent, Title), FTree(Tree) {}

namespace {

void AddNodes(const QTreeView &Tree, const std::vector<int> &Columns, const QModelIndex &Parent,
              int Level, TPrintTable &T) {
  const QAbstractItemModel &M = *Tree.model();
  for (int R = 0; R < M.rowCount(Parent); ++R) {
    if (Tree.isRowHidden(R, Parent))
      continue;
    TPrintRow Out;
    Out.Level = Level;
    for (const int C : Columns)
      Out.Cells << M.index(R, C, Parent).data(Qt::DisplayRole).toString();
    T.Rows.push_back(std::move(Out));
    const QModelIndex Node = M.index(R, 0, Parent);
    if (Tree.isExpanded(Node))
      AddNodes(Tree, Columns, Node, Level + 1, T);
  }
}

} // namespace

TPrintTable TTreeListPrintLink::BuildTable() const {
  TPrintTable T;
  if (!FTree || !FTree->model())
    return T;
  const QHeaderView &H = *FTree->header();
  const QAbstractItemModel &M = *FTree->model();
  std::vector<int> Columns;
  for (int V = 0; V < H.count(); ++V) {
    const int C = H.logicalIndex(V);
    if (C < 0 || H.isSectionHidden(C))
      continue;
    Columns.push_back(C);
    T.Captions << M.headerData(C, Qt::Horizontal, Qt::DisplayRole).toString();
    T.Widths.push_back(H.sectionSize(C));
  }
  AddNodes(*FTree, Columns, FTree->rootIndex(), 0, T);
  return T;
}

// --- TRichTextPrintLink ---

TRichTextPrintLink::TRichTextPrintLink(QTextEdit *Edit, QWidget *DialogParent, const QString &Title)
    : TViewPrintLink(DialogParent, Title), FEdit(Edit) {}

TRichTextPrintLink::~TRichTextPrintLink() = default;

int TRichTextPrintLink::Layout(const QSizeF &PageSize) {
  FDoc.reset();
  if (!FEdit)
    return 0;
  FDoc.reset(FEdit->document()->clone());
  // Laid out at 72 dots per inch, so a point of the fonts is a unit of
  // the page.
  static QImage Metrics = [] {
    QImage I(1, 1, QImage::Format_RGB32);
    I.setDotsPerMeterX(2835);
    I.setDotsPerMeterY(2835);
    return I;
  }();
  FDoc->documentLayout()->setPaintDevice(&Metrics);
  if (!ReportTitle().isEmpty()) {
    QTextCursor C(FDoc.get());
    C.movePosition(QTextCursor::Start);
    C.insertBlock();
    C.movePosition(QTextCursor::Start);
    QTextCharFormat Bold;
    Bold.setFontWeight(QFont::Bold);
    Bold.setFontPointSize(TitlePx);
    C.setBlockFormat(QTextBlockFormat());
    C.insertText(ReportTitle(), Bold);
  }
  FDoc->setPageSize(PageSize);
  FPageHeight = PageSize.height();
  return std::max(1, FDoc->pageCount());
}

void TRichTextPrintLink::PaintPage(QPainter &P, int Page) {
  if (!FDoc || Page < 0 || Page >= FDoc->pageCount())
    return;
  const QRectF Clip(0, Page * FPageHeight, FDoc->pageSize().width(), FPageHeight);
  P.save();
  P.translate(0, -Clip.top());
  P.setClipRect(Clip);
  QAbstractTextDocumentLayout::PaintContext Ctx;
  Ctx.clip = Clip;
  Ctx.palette.setColor(QPalette::Text, Qt::black);
  FDoc->documentLayout()->draw(&P, Ctx);
  P.restore();
}

// --- TWidgetPrintLink ---

TWidgetPrintLink::TWidgetPrintLink(QWidget *View, QWidget *DialogParent, const QString &Title)
    : TViewPrintLink(DialogParent, Title), FView(View) {}

int TWidgetPrintLink::Layout(const QSizeF &PageSize) {
  FWidth = PageSize.width();
  FHeight = PageSize.height();
  return FView ? 1 : 0;
}

double TWidgetPrintLink::NaturalWidth() const { return FView ? FView->width() : 0; }

void TWidgetPrintLink::PaintPage(QPainter &P, int Page) {
  if (!FView || Page != 0)
    return;
  PaintTitle(P, ReportTitle(), FWidth);
  const double Top = TitleHeight(ReportTitle());
  const QPixmap Picture = FView->grab();
  if (Picture.isNull())
    return;
  const QSizeF Size = Picture.deviceIndependentSize();
  const double Scale =
      std::min({1.0, FWidth / Size.width(), std::max(0.0, FHeight - Top) / Size.height()});
  P.setRenderHint(QPainter::SmoothPixmapTransform);
  P.drawPixmap(QRectF(0, Top, Size.width() * Scale, Size.height() * Scale), Picture,
               QRectF(Picture.rect()));
}

} // namespace zel::widgets
