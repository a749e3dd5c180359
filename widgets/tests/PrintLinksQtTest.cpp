// The print links: pages painted onto a recording device (the texts each
// page draws and where), the page count of a real PDF, and a picture of
// the preview dialog.
#include "widgets/PrintLinks.h"

#include "testing/qt/GrabWidget.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/Scheduler.h"
#include "widgets/SchedulerStorage.h"
#include "widgets/TreeList.h"

#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace zel::widgets;
using namespace zel::protocol;

namespace {

struct TText {
  QString Text;
  QPointF At;
};

// A paint device of one page at 72 dpi that keeps the texts drawn on it.
class TRecordingEngine : public QPaintEngine {
public:
  std::vector<TText> Texts;
  int Pixmaps = 0;
  bool begin(QPaintDevice *) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState &) override {}
  void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++Pixmaps; }
  void drawTextItem(const QPointF &P, const QTextItem &Item) override {
    Texts.push_back({Item.text(), painter()->transform().map(P)});
  }
  void drawPath(const QPainterPath &) override {}
  void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
  Type type() const override { return User; }
};

class TRecordingDevice : public QPaintDevice {
public:
  explicit TRecordingDevice(QSize Size) : FSize(Size) {}
  QPaintEngine *paintEngine() const override { return &Engine; }
  mutable TRecordingEngine Engine;

protected:
  int metric(PaintDeviceMetric M) const override {
    switch (M) {
    case PdmWidth: return FSize.width();
    case PdmHeight: return FSize.height();
    case PdmWidthMM: return FSize.width() * 254 / 720;
    case PdmHeightMM: return FSize.height() * 254 / 720;
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 72;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
    }
  }

private:
  QSize FSize;
};

const QSizeF Page(540, 770);

struct TPage {
  std::vector<TText> Texts;
  int Pixmaps = 0;
  int Count(const QString &S) const {
    return int(
        std::count_if(Texts.begin(), Texts.end(), [&](const TText &T) { return T.Text == S; }));
  }
  const TText *Find(const QString &S) const {
    for (const TText &T : Texts)
      if (T.Text == S)
        return &T;
    return nullptr;
  }
};

std::vector<TPage> Render(TViewPrintLink &Link) {
  std::vector<TPage> Out;
  const int N = Link.Layout(Page);
  for (int I = 0; I < N; ++I) {
    TRecordingDevice D(Page.toSize());
    QPainter P(&D);
    Link.PaintPage(P, I);
    P.end();
    Out.push_back({D.Engine.Texts, D.Engine.Pixmaps});
  }
  return Out;
}

// Prints into a PDF file; the pages the file holds, or -1.
int PdfPages(TViewPrintLink &Link, int *Printed = nullptr) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath("out.pdf");
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(Name);
  const int N = Link.Print(Printer);
  if (Printed)
    *Printed = N;
  QFile F(Name);
  if (!F.open(QIODevice::ReadOnly))
    return -1;
  const QString Body = QString::fromLatin1(F.readAll());
  return int(Body.count(QRegularExpression("/Type\\s*/Page(?!s)")));
}

QString TaskName(int I) { return QString::asprintf("Task %03d", I); }

enum { cId, cName, cSecret, cAmount };

struct TGridFixture {
  TMemData Data;
  TDataSetTableModel Model;
  std::unique_ptr<TGridDataController> Grid;
  std::unique_ptr<TGridView> View;

  explicit TGridFixture(int Rows) {
    Data.AddField("id", ftInteger);
    Data.AddField("name", ftString, 60);
    Data.AddField("secret", ftString, 60);
    Data.AddField("amount", ftInteger);
    Data.Open();
    for (int I = 1; I <= Rows; ++I) {
      Data.Append();
      Data.FieldByName("id").SetAsInteger(I);
      Data.FieldByName("name").SetAsString(TaskName(I).toStdString());
      Data.FieldByName("secret").SetAsString("hidden " + std::to_string(I));
      Data.FieldByName("amount").SetAsInteger(I % 3);
      Data.Post();
    }
    Model.AddColumn("id", "Id").Width = 40;
    Model.AddColumn("name", "Name").Width = 200;
    Model.AddColumn("secret", "Secret").Visible = false;
    Model.AddColumn("amount", "Amount").Width = 80;
    Model.SetKeyFieldName("id");
    Model.SetDataSet(&Data);
    Grid = std::make_unique<TGridDataController>(&Model);
    View = std::make_unique<TGridView>(Grid.get());
    View->resize(600, 400);
  }
};

} // namespace

class PrintLinksQtTest : public QObject {
  Q_OBJECT
private slots:
  // 200 rows over several pages: each row once and in the shown order,
  // the captions of the visible columns on every page, the title on the
  // first only; the PDF has as many pages.
  void GridPaginatesWithHeaderOnEveryPage() {
    TGridFixture F(200);
    F.Grid->SetSortOrder(cId, soDescending);
    TGridPrintLink Link(F.View.get(), nullptr, "Task List");
    const std::vector<TPage> Pages = Render(Link);
    QVERIFY2(Pages.size() >= 3, qPrintable(QString::number(Pages.size())));
    for (size_t P = 0; P < Pages.size(); ++P) {
      for (const char *Caption : {"Id", "Name", "Amount"})
        QCOMPARE(Pages[P].Count(Caption), 1);
      QCOMPARE(Pages[P].Count("Secret"), 0);
      QCOMPARE(Pages[P].Count("Task List"), P == 0 ? 1 : 0);
    }
    std::vector<int> Order;
    for (const TPage &P : Pages)
      for (const TText &T : P.Texts)
        if (T.Text.startsWith("Task ") && T.Text != "Task List")
          Order.push_back(T.Text.mid(5).toInt());
    QCOMPARE(int(Order.size()), 200);
    for (int I = 0; I < 200; ++I)
      QCOMPARE(Order[size_t(I)], 200 - I);
    for (const TPage &P : Pages)
      for (const TText &T : P.Texts)
        QVERIFY(!T.Text.startsWith("hidden"));
    // Rows stay inside the page.
    for (const TPage &P : Pages)
      for (const TText &T : P.Texts)
        QVERIFY(T.At.y() > 0 && T.At.y() < Page.height());

    int Printed = 0;
    const int InFile = PdfPages(Link, &Printed);
    QVERIFY(Printed > 1);
    QCOMPARE(InFile, Printed);
  }

  // Grouped by amount with one group collapsed and a filter on: the group
  // rows print, the collapsed group's records and the filtered-out ones
  // do not.
  void GridPrintsRowsAsShown() {
    TGridFixture F(12);
    F.Grid->SetRecordFilter([&F](int Record) {
      return std::get<int64_t>(F.Data.FieldByName("id").ValueAt(Record)) != 4;
    });
    F.Grid->SetGroupIndex(cAmount, 0);
    F.Grid->FullExpand();
    int Collapsed = -1;
    for (int G : F.Grid->RootGroups())
      if (F.Grid->GroupText(G).contains("2"))
        Collapsed = G;
    QVERIFY(Collapsed >= 0);
    F.Grid->SetExpanded(Collapsed, false);
    TGridPrintLink Link(F.View.get(), nullptr);
    const std::vector<TPage> Pages = Render(Link);
    QCOMPARE(int(Pages.size()), 1);
    const TPage &P = Pages[0];
    for (int G : F.Grid->RootGroups())
      QVERIFY2(std::any_of(P.Texts.begin(), P.Texts.end(),
                           [&](const TText &T) { return T.Text.startsWith(F.Grid->GroupText(G)); }),
               qPrintable(F.Grid->GroupText(G)));
    for (int I = 1; I <= 12; ++I) {
      const bool Shown = I != 4 && I % 3 != 2;
      QCOMPARE(P.Count(TaskName(I)), Shown ? 1 : 0);
    }
    // Records sit indented under their group row.
    QVERIFY(P.Find(TaskName(3))->At.x() > P.Find("Id")->At.x());
  }

  // Children print under expanded nodes only, one step further right.
  void TreePrintsExpandedNodesIndented() {
    TMemData Data;
    Data.AddField("ID", ftInteger);
    Data.AddField("ID_PARENT", ftInteger);
    Data.AddField("NAME", ftString, 40);
    Data.AddField("NOTE", ftString, 40);
    Data.Open();
    const struct {
      int Id, Parent;
      const char *Name;
    } Recs[] = {{1, 0, "Projects"}, {2, 0, "Archive"}, {3, 1, "write"},
                {4, 3, "draft"},    {5, 2, "old"},     {6, 1, "bake"}};
    for (const auto &R : Recs) {
      Data.Append();
      Data.FieldByName("ID").SetAsInteger(R.Id);
      Data.FieldByName("ID_PARENT").SetAsInteger(R.Parent);
      Data.FieldByName("NAME").SetAsString(R.Name);
      Data.FieldByName("NOTE").SetAsString(std::string("note ") + R.Name);
      Data.Post();
    }
    TDataSetTreeModel Model;
    Model.AddColumn("NAME", "Name").Width = 160;
    Model.AddColumn("NOTE", "Note").Visible = false;
    Model.SetDataSet(&Data);
    TTreeList Tree(&Model);
    Tree.resize(400, 300);
    Tree.expand(Model.IndexOfKey(1));
    TTreeListPrintLink Link(&Tree, nullptr, "Task Tree");
    const std::vector<TPage> Pages = Render(Link);
    QCOMPARE(int(Pages.size()), 1);
    const TPage &P = Pages[0];
    QCOMPARE(P.Count("Task Tree"), 1);
    QCOMPARE(P.Count("Name"), 1);
    QCOMPARE(P.Count("Note"), 0);
    QCOMPARE(P.Count("note write"), 0);
    for (const char *Shown : {"Projects", "Archive", "write", "bake"})
      QVERIFY2(P.Count(Shown) == 1, Shown);
    for (const char *Hidden : {"draft", "old"})
      QVERIFY2(P.Count(Hidden) == 0, Hidden);
    QVERIFY(P.Find("write")->At.x() > P.Find("Projects")->At.x());
    QCOMPARE(P.Find("Archive")->At.x(), P.Find("Projects")->At.x());
    // Children follow their parent, before the next top-level node.
    QVERIFY(P.Find("write")->At.y() > P.Find("Projects")->At.y());
    QVERIFY(P.Find("bake")->At.y() < P.Find("Archive")->At.y());
  }

  // A long note runs over pages with its title on the first; the PDF has
  // as many pages.
  void RichTextRunsOverPagesUnderTheTitle() {
    QTextEdit Edit;
    QString Html;
    for (int I = 1; I <= 150; ++I)
      Html += QString("<p>Paragraph %1 of the note</p>").arg(I);
    Edit.setHtml(Html);
    TRichTextPrintLink Link(&Edit, nullptr, "Note");
    const std::vector<TPage> Pages = Render(Link);
    QVERIFY2(Pages.size() >= 2, qPrintable(QString::number(Pages.size())));
    auto Joined = [](const TPage &P) {
      QString S;
      for (const TText &T : P.Texts)
        S += T.Text + u'|';
      return S;
    };
    QVERIFY(Joined(Pages.front()).startsWith("Note|"));
    QVERIFY(Joined(Pages.front()).contains("Paragraph 1 of"));
    QVERIFY(Joined(Pages.back()).contains("Paragraph 150 of"));
    // The editor's own document is left as it was.
    QVERIFY(Edit.toPlainText().startsWith("Paragraph 1 of"));
    int Printed = 0;
    const int InFile = PdfPages(Link, &Printed);
    QCOMPARE(InFile, Printed);
    QCOMPARE(Printed, int(Pages.size()));
  }

  // The scheduler prints its current view as one picture under the title;
  // a view gone prints nothing.
  void WidgetPrintsItsViewOnOnePage() {
    TSchedulerStorage Storage;
    auto *View = new TScheduler(&Storage);
    View->resize(800, 500);
    TWidgetPrintLink Link(View, nullptr, "Calendar");
    const std::vector<TPage> Pages = Render(Link);
    QCOMPARE(int(Pages.size()), 1);
    QCOMPARE(Pages[0].Count("Calendar"), 1);
    QCOMPARE(Pages[0].Pixmaps, 1);
    int Printed = 0;
    QCOMPARE(PdfPages(Link, &Printed), 1);
    delete View;
    QCOMPARE(Link.Layout(Page), 0);
    QCOMPARE(PdfPages(Link, &Printed), -1);
    QCOMPARE(Printed, 0);
  }

  // A table wider than the upright page opens turned to landscape; a
  // narrow one stays upright, also after a wide one turned the printer.
  void WideTablesTurnThePage() {
    TGridFixture F(5);
    TGridPrintLink Link(F.View.get(), nullptr);
    QPrinter Printer(QPrinter::ScreenResolution);
    F.Model.Column(cName).Width = 900;
    Link.CreatePreviewDialog(Printer);
    QCOMPARE(Printer.pageLayout().orientation(), QPageLayout::Landscape);
    F.Model.Column(cName).Width = 200;
    Link.CreatePreviewDialog(Printer);
    QCOMPARE(Printer.pageLayout().orientation(), QPageLayout::Portrait);
  }

  // The preview of a task list, as a person sees it.
  void PreviewDialogShowsThePages() {
    TGridFixture F(60);
    TGridPrintLink Link(F.View.get(), nullptr, "Task List");
    QPrinter Printer(QPrinter::ScreenResolution);
    auto Dialog = Link.CreatePreviewDialog(Printer);
    QCOMPARE(Dialog->windowTitle(), QString("Print Preview - Task List"));
    Dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(Dialog.get()));
    QTest::qWait(200);
    zel::testing::GrabToPng(*Dialog, "PrintPreviewTaskList");
    Dialog->close();
  }
};

QTEST_MAIN(PrintLinksQtTest)
#include "PrintLinksQtTest.moc"
