// The exporters: a grouped grid with a footer and a tree to HTML (read
// back through libxml2's HTML parser) and to .xlsx (its sheet read back
// from the zip), and scheduler events under their headings.
#include "widgets/ViewExporter.h"

#include "widgets/GridView.h"
#include "widgets/TreeList.h"

#include <QTemporaryDir>
#include <QtTest>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <zlib.h>

#include <cstring>
#include <map>

using namespace zel::widgets;
using namespace zel::protocol;

namespace {

const char *const Nasty = "<b>&\"x";

struct TGridFixture {
  TMemData Data;
  TDataSetTableModel Model;
  std::unique_ptr<TGridDataController> Controller;
  std::unique_ptr<TGridView> View;

  TGridFixture() {
    Data.AddField("id", ftInteger);
    Data.AddField("name", ftString, 40);
    Data.AddField("status", ftInteger);
    Data.AddField("amount", ftFloat);
    Data.AddField("day", ftDate);
    Data.Open();
    struct {
      int Id;
      const char *Name;
      int Status;
      double Amount;
    } const Rows[] = {{1, Nasty, 1, 2.5}, {2, "=1+1", 2, 10}, {3, "plain", 1, 4}};
    for (const auto &R : Rows) {
      Data.Append();
      Data.FieldByName("id").SetAsInteger(R.Id);
      Data.FieldByName("name").SetAsString(R.Name);
      Data.FieldByName("status").SetAsInteger(R.Status);
      Data.FieldByName("amount").SetAsFloat(R.Amount);
      Data.FieldByName("day").SetAsDateTime(45000 + R.Id); // 2023-03-16 on
      Data.Post();
    }
    Model.AddColumn("name", "Name & title");
    Model.AddColumn("status", "Status");
    Model.AddColumn("amount", "Amount").Alignment = Qt::AlignRight | Qt::AlignVCenter;
    Model.AddColumn("day", "Day");
    Model.AddColumn("id", "Id").Visible = false;
    Model.SetKeyFieldName("id");
    Model.SetDataSet(&Data);
    Controller = std::make_unique<TGridDataController>(&Model);
    View = std::make_unique<TGridView>(Controller.get());
    Controller->SetSortOrder(0, soAscending);
    Controller->SetGroupIndex(1, 0);
    Controller->FooterSummaries().push_back({2, skSum, "0.00", spFooter, {}});
    Controller->SummariesChanged();
    View->SetFooterVisible(true);
    Controller->FullCollapse(); // the export expands every group anyway
  }
};

// Texts of the cells of each <tr>, from libxml2's HTML parser.
QList<QStringList> HtmlRows(const QByteArray &Html, QStringList *Bold = nullptr) {
  QList<QStringList> Out;
  htmlDocPtr Doc = htmlReadMemory(Html.constData(), int(Html.size()), nullptr, "UTF-8",
                                  HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  if (!Doc)
    return Out;
  std::vector<xmlNodePtr> Stack{xmlDocGetRootElement(Doc)};
  std::vector<xmlNodePtr> Trs;
  while (!Stack.empty()) {
    xmlNodePtr N = Stack.back();
    Stack.pop_back();
    if (!N)
      continue;
    if (N->type == XML_ELEMENT_NODE && !xmlStrcmp(N->name, BAD_CAST "tr"))
      Trs.push_back(N);
    if (Bold && N->type == XML_ELEMENT_NODE && !xmlStrcmp(N->name, BAD_CAST "b")) {
      xmlChar *T = xmlNodeGetContent(N);
      *Bold << QString::fromUtf8(reinterpret_cast<const char *>(T));
      xmlFree(T);
    }
    std::vector<xmlNodePtr> Kids;
    for (xmlNodePtr C = N->children; C; C = C->next)
      Kids.push_back(C);
    Stack.insert(Stack.end(), Kids.rbegin(), Kids.rend());
  }
  for (xmlNodePtr Tr : Trs) {
    QStringList Cells;
    for (xmlNodePtr C = Tr->children; C; C = C->next)
      if (C->type == XML_ELEMENT_NODE) {
        xmlChar *T = xmlNodeGetContent(C);
        Cells << QString::fromUtf8(reinterpret_cast<const char *>(T)).replace(QChar(0xA0), "");
        xmlFree(T);
      }
    Out << Cells;
  }
  xmlFreeDoc(Doc);
  return Out;
}

// One member of a zip archive, found through its central directory.
QByteArray ZipMember(const QByteArray &Zip, const QByteArray &Name) {
  auto U16 = [&](qsizetype At) {
    return At + 2 <= Zip.size() ? uint16_t(uint8_t(Zip[At]) | uint8_t(Zip[At + 1]) << 8) : 0;
  };
  auto U32 = [&](qsizetype At) { return uint32_t(U16(At)) | uint32_t(U16(At + 2)) << 16; };
  const qsizetype End = Zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (End < 0)
    return {};
  qsizetype P = U32(End + 16);
  for (int I = 0, N = U16(End + 10); I < N && P + 46 <= Zip.size(); ++I) {
    const uint16_t Method = U16(P + 10);
    const uint32_t Packed = U32(P + 20), Size = U32(P + 24);
    const uint16_t NameLen = U16(P + 28), Extra = U16(P + 30), Comment = U16(P + 32);
    const uint32_t Local = U32(P + 42);
    if (Zip.mid(P + 46, NameLen) == Name) {
      const qsizetype Data = Local + 30 + U16(Local + 26) + U16(Local + 28);
      const QByteArray In = Zip.mid(Data, Packed);
      if (Method == 0)
        return In;
      QByteArray Out(Size, '\0');
      z_stream Z{};
      inflateInit2(&Z, -15);
      Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(In.constData()));
      Z.avail_in = uInt(In.size());
      Z.next_out = reinterpret_cast<Bytef *>(Out.data());
      Z.avail_out = uInt(Out.size());
      inflate(&Z, Z_FINISH);
      inflateEnd(&Z);
      return Out;
    }
    P += 46 + NameLen + Extra + Comment;
  }
  return {};
}

struct TSheetCell {
  QString Type, Style, Text;
  bool Formula = false;
};

// Cells of sheet1.xml by reference ("A1"): type, style and text.
std::map<QString, TSheetCell> SheetCells(const QByteArray &Xml) {
  std::map<QString, TSheetCell> Out;
  xmlDocPtr Doc =
      xmlReadMemory(Xml.constData(), int(Xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!Doc)
    return Out;
  std::vector<xmlNodePtr> Stack{xmlDocGetRootElement(Doc)};
  auto Attr = [](xmlNodePtr N, const char *Name) {
    xmlChar *V = xmlGetProp(N, BAD_CAST Name);
    const QString S = V ? QString::fromUtf8(reinterpret_cast<const char *>(V)) : QString();
    xmlFree(V);
    return S;
  };
  while (!Stack.empty()) {
    xmlNodePtr N = Stack.back();
    Stack.pop_back();
    for (xmlNodePtr C = N ? N->children : nullptr; C; C = C->next)
      if (C->type == XML_ELEMENT_NODE)
        Stack.push_back(C);
    if (!N || N->type != XML_ELEMENT_NODE || xmlStrcmp(N->name, BAD_CAST "c"))
      continue;
    TSheetCell Cell{Attr(N, "t"), Attr(N, "s"), {}, false};
    for (xmlNodePtr C = N->children; C; C = C->next)
      if (C->type == XML_ELEMENT_NODE) {
        Cell.Formula |= !xmlStrcmp(C->name, BAD_CAST "f");
        xmlChar *T = xmlNodeGetContent(C);
        Cell.Text += QString::fromUtf8(reinterpret_cast<const char *>(T));
        xmlFree(T);
      }
    Out[Attr(N, "r")] = Cell;
  }
  xmlFreeDoc(Doc);
  return Out;
}

QByteArray ReadAll(const QString &Path) {
  QFile F(Path);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

class TViewExporterTest : public QObject {
  Q_OBJECT
private slots:
  void GridTableHasGroupsExpandedAndTheFooter();
  void GridHtmlEscapesEveryValue();
  void GridSpreadsheetHoldsTypedCells();
  void TreeExportHoldsEveryNode();
  void EventsAreHeaded();
};

void TViewExporterTest::GridTableHasGroupsExpandedAndTheFooter() {
  TGridFixture F;
  const TExportTable T = TViewExporter::FromGrid(*F.View);
  QCOMPARE(T.Columns.size(), size_t(4)); // the hidden id is left out
  QStringList Shape;
  for (const TExportRow &R : T.Rows)
    Shape << QString("%1:%2").arg(int(R.Kind)).arg(R.Cells.empty() ? QString() : R.Cells[0].Text);
  QCOMPARE(Shape, QStringList({"1:Status: 1", QString("0:") + Nasty, "0:plain", "1:Status: 2",
                               "0:=1+1", "2:"}));
  QCOMPARE(T.Rows.back().Cells[2].Text, QString("16.50"));
}

void TViewExporterTest::GridHtmlEscapesEveryValue() {
  TGridFixture F;
  QTemporaryDir Dir;
  const QString Path = Dir.filePath("grid.html");
  QString Error;
  QVERIFY2(TViewExporter::SaveHtml(TViewExporter::FromGrid(*F.View), Path, &Error),
           qPrintable(Error));
  const QByteArray Html = ReadAll(Path);
  QVERIFY(Html.contains("<meta charset=\"utf-8\">"));
  QStringList Bold;
  const QList<QStringList> Rows = HtmlRows(Html, &Bold);
  QCOMPARE(Rows.size(), 7);
  QCOMPARE(Rows[0], QStringList({"Name & title", "Status", "Amount", "Day"}));
  QCOMPARE(Rows[1], QStringList({"Status: 1"}));
  QCOMPARE(Rows[2][0], QString(Nasty)); // back as text, not as markup
  QCOMPARE(Rows[5][0], QString("=1+1"));
  QCOMPARE(Rows[6], QStringList({"", "", "16.50", ""}));
  // Only the group captions are bold: the value made no <b> element.
  QCOMPARE(Bold, QStringList({"Status: 1", "Status: 2"}));
}

void TViewExporterTest::GridSpreadsheetHoldsTypedCells() {
  TGridFixture F;
  QTemporaryDir Dir;
  const QString Path = Dir.filePath("grid.xlsx");
  QString Error;
  QVERIFY2(TViewExporter::SaveXlsx(TViewExporter::FromGrid(*F.View), Path, &Error),
           qPrintable(Error));
  const QByteArray Sheet = ZipMember(ReadAll(Path), "xl/worksheets/sheet1.xml");
  QVERIFY(!Sheet.isEmpty());
  const auto Cells = SheetCells(Sheet);
  auto At = [&](const char *Ref) {
    const auto It = Cells.find(Ref);
    return It == Cells.end() ? TSheetCell{"missing", {}, {}, false} : It->second;
  };
  QCOMPARE(At("A1").Text, QString("Name & title"));
  QCOMPARE(At("A2").Text, QString("Status: 1"));
  QCOMPARE(At("A3").Text, QString(Nasty));
  QCOMPARE(At("A3").Type, QString("inlineStr"));
  QCOMPARE(At("B3").Type, QString()); // a number
  QCOMPARE(At("B3").Text, QString("1"));
  QCOMPARE(At("C3").Text, QString("2.5"));
  QCOMPARE(At("D3").Text, QString("45001")); // a date: its serial with a date style
  QVERIFY(!At("D3").Style.isEmpty());
  QCOMPARE(At("A6").Text, QString("=1+1"));
  QCOMPARE(At("A6").Type, QString("inlineStr"));
  QCOMPARE(At("C7").Text, QString("16.50"));
  for (const auto &[Ref, Cell] : Cells)
    QVERIFY2(!Cell.Formula, qPrintable(Ref));
  QCOMPARE(At("A8").Type, QString("missing"));
}

void TViewExporterTest::TreeExportHoldsEveryNode() {
  TMemData D;
  D.AddField("ID", ftInteger);
  D.AddField("ID_PARENT", ftInteger);
  D.AddField("NAME", ftString, 20);
  D.Open();
  for (auto [Id, Parent, Name] : std::vector<std::tuple<int, int, const char *>>{
           {1, 0, "root"}, {2, 1, "child"}, {3, 2, "grand <child>"}, {4, 0, "other"}}) {
    D.Append();
    D.FieldByName("ID").SetAsInteger(Id);
    D.FieldByName("ID_PARENT").SetAsInteger(Parent);
    D.FieldByName("NAME").SetAsString(Name);
    D.Post();
  }
  TDataSetTreeModel M;
  M.AddColumn("NAME", "Name");
  M.AddColumn("ID", "Id");
  M.SetDataSet(&D);
  TTreeList Tree(&M);
  Tree.FullCollapse();
  const TExportTable T = TViewExporter::FromTree(Tree);
  QStringList Shape;
  for (const TExportRow &R : T.Rows)
    Shape << QString("%1 %2").arg(R.Level).arg(R.Cells[0].Text);
  QCOMPARE(Shape, QStringList({"0 root", "1 child", "2 grand <child>", "0 other"}));
  const QByteArray Html = TViewExporter::ToHtml(T);
  QVERIFY(Html.contains("<td style=\"padding-left:32px\">grand &lt;child&gt;</td>"));
  QCOMPARE(HtmlRows(Html).size(), 5);
  QTemporaryDir Dir;
  QVERIFY(TViewExporter::SaveXlsx(T, Dir.filePath("tree.xlsx")));
  const auto Cells =
      SheetCells(ZipMember(ReadAll(Dir.filePath("tree.xlsx")), "xl/worksheets/sheet1.xml"));
  QCOMPARE(Cells.at("A4").Text, QString("grand <child>"));
  QCOMPARE(Cells.at("B5").Text, QString("4"));
}

void TViewExporterTest::EventsAreHeaded() {
  std::vector<TExportEvent> Events(2);
  Events[0].Fields = {{"Subject", {"call", "call", ftString}},
                      {"Start", {"", 45000.5, ftDateTime}}};
  Events[1].Fields = {{"Subject", {"meet", "meet", ftString}},
                      {"Place", {"hall", "hall", ftString}}};
  const TExportTable T = TViewExporter::FromEvents(Events);
  const QList<QStringList> Rows = HtmlRows(TViewExporter::ToHtml(T));
  QCOMPARE(Rows, (QList<QStringList>{{"Subject", "Start", "Place"},
                                     {"Event 1"},
                                     {"call", "", ""},
                                     {"Event 2"},
                                     {"meet", "", "hall"}}));
}

QTEST_MAIN(TViewExporterTest)
#include "ViewExporterQtTest.moc"
