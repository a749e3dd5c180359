// Printing of the kit's views on Qt Print Support: a grid and a tree list
// as paginated tables (the header on every page, the report title on the
// first), a rich-text document as its pages, any other widget (the
// scheduler, a chart) as a picture of its current view on one page.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class QSizeF;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace zel::widgets {

class TGridView;
class TTreeList;

// A table to print: columns with captions and relative widths, rows in
// print order. A group row shows its first cell across the table.
struct TPrintRow {
  int Level = 0; // indent of the first cell
  bool Group = false;
  QStringList Cells;
};

struct TPrintTable {
  QStringList Captions;
  std::vector<int> Widths;
  std::vector<bool> AlignRight; // per column; missing is left
  std::vector<TPrintRow> Rows;
};

// How a view prints. Pages are laid out and painted in points (1/72 inch),
// whatever the printer's resolution. Main thread only; the view may go
// away before the link, which then prints nothing.
class TViewPrintLink {
public:
  // DialogParent owns nothing of the link; the dialogs open over it.
  explicit TViewPrintLink(QWidget *DialogParent, const QString &Title = {});
  virtual ~TViewPrintLink();
  TViewPrintLink(const TViewPrintLink &) = delete;
  TViewPrintLink &operator=(const TViewPrintLink &) = delete;

  void SetReportTitle(const QString &Title) { FTitle = Title; }
  const QString &ReportTitle() const { return FTitle; }

  // Takes the view's current contents and lays them out on pages of
  // PageSize points; the page count, 0 when the view is gone.
  virtual int Layout(const QSizeF &PageSize) = 0;
  // Paints one page of the last Layout, in points from the page's top left.
  virtual void PaintPage(QPainter &Painter, int Page) = 0;

  // The width in points the view takes at its shown size, 0 for any.
  virtual double NaturalWidth() const { return 0; }
  // Turns the printer's page to landscape when the view is wider than the
  // page upright (the dialogs still let the user turn it back).
  void SuggestOrientation(QPrinter &Printer) const;

  // Lays out on the printer's page and paints every page; the page count.
  int Print(QPrinter &Printer);
  // The print dialog, then printing when accepted.
  void PrintWithDialog();
  // The modal preview.
  void Preview();
  // The preview dialog over Printer (which must outlive it), not shown,
  // the page turned as SuggestOrientation says; owned by the caller.
  std::unique_ptr<QPrintPreviewDialog> CreatePreviewDialog(QPrinter &Printer);

private:
  QWidget *FDialogParent;
  QString FTitle;
};

// The table printer shared by the grid and the tree list.
class TTablePrintLink : public TViewPrintLink {
public:
  using TViewPrintLink::TViewPrintLink;
  int Layout(const QSizeF &PageSize) override;
  void PaintPage(QPainter &Painter, int Page) override;
  double NaturalWidth() const override;
  // The table as the view shows it now.
  virtual TPrintTable BuildTable() const = 0;

private:
  TPrintTable FTable;
  double FWidth = 0, FHeight = 0;
  std::vector<int> FPageStarts; // first row of each page
};

// The grid's visible columns with their captions and the rows as shown:
// filtered, sorted, grouped (collapsed groups stay collapsed).
class TGridPrintLink : public TTablePrintLink {
public:
  TGridPrintLink(TGridView *Grid, QWidget *DialogParent, const QString &Title = {});
  TPrintTable BuildTable() const override;

private:
  QPointer<TGridView> FGrid;
};

// The tree list's shown columns and its shown nodes: children only under
// expanded nodes, indented by depth.
class TTreeListPrintLink : public TTablePrintLink {
public:
  TTreeListPrintLink(TTreeList *Tree, QWidget *DialogParent, const QString &Title = {});
  TPrintTable BuildTable() const override;

private:
  QPointer<TTreeList> FTree;
};

// The editor's document, the title above it, over as many pages as it
// takes.
class TRichTextPrintLink : public TViewPrintLink {
public:
  TRichTextPrintLink(QTextEdit *Edit, QWidget *DialogParent, const QString &Title = {});
  ~TRichTextPrintLink() override;
  int Layout(const QSizeF &PageSize) override;
  void PaintPage(QPainter &Painter, int Page) override;

private:
  QPointer<QTextEdit> FEdit;
  std::unique_ptr<QTextDocument> FDoc;
  double FPageHeight = 0;
};

// The widget's current view on one page, under the title, scaled down to
// fit (never up).
class TWidgetPrintLink : public TViewPrintLink {
public:
  TWidgetPrintLink(QWidget *View, QWidget *DialogParent, const QString &Title = {});
  int Layout(const QSizeF &PageSize) override;
  double NaturalWidth() const override;
  void PaintPage(QPainter &Painter, int Page) override;

private:
  QPointer<QWidget> FView;
  double FWidth = 0, FHeight = 0;
};

} // namespace zel::widgets
