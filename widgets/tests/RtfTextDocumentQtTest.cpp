// The bridge to QTextDocument keeps every attribute the codec reads, and the
// editor loads, saves and reports links without opening them.
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rtf/Rtf.h"
#include "widgets/RichTextEdit.h"
#include "widgets/RtfTextDocument.h"

using namespace zel::rtf;
using namespace zel::widgets;

namespace {

const char *const kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fmodern\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset204 Arial;}}"
    "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
    "\\red255\\green0\\blue0;}"
    "{\\stylesheet{\\s0 Normal;}{\\s3\\b heading;}}\r\n";

std::string Fixture(const std::string &Name) {
  std::ifstream In(std::string(ZEL_TEST_DATA_DIR) + "../../platform/rtf/tests/fixtures/" + Name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

TRtfDocument Read(const std::string &Rtf) {
  const TRtfReadResult R = TRtfReader().Read(Rtf);
  if (R.Damaged)
    qWarning("damaged: %s", R.Error.c_str());
  return R.Document;
}

TRtfDocument ThroughQt(const TRtfDocument &M) {
  QTextDocument Doc;
  TRtfTextDocument::Load(M, Doc);
  return TRtfTextDocument::Save(Doc);
}

} // namespace

class RtfTextDocumentQtTest : public QObject {
  Q_OBJECT
private slots:
  void RoundTripKeepsTheAttribute_data();
  void RoundTripKeepsTheAttribute();
  void FixturesRoundTrip_data();
  void FixturesRoundTrip();
  void CutFixturesRoundTrip();
  void QtShowsTheAttributes();
  void PicturesDecodeOnlyWithinTheLimit();
  void TypedTextIsSaved();
  void EditorLoadsSavesAndSaysEmpty();
  void AClickOnALinkOnlySignals();
};

void RtfTextDocumentQtTest::RoundTripKeepsTheAttribute_data() {
  QTest::addColumn<QString>("Body");
  const char *const Rows[][2] = {
      {"bold", "\\pard{\\b bold} plain\\par"},
      {"italic", "\\pard{\\i x}\\par"},
      {"underline", "\\pard{\\ul x}\\par"},
      {"strike", "\\pard{\\strike x}\\par"},
      {"subscript", "\\pard H{\\sub 2}O\\par"},
      {"superscript", "\\pard x{\\super 2}\\par"},
      {"size", "\\pard{\\fs17 odd size}\\par"},
      {"font", "\\pard{\\f1 mono}\\par"},
      {"charset", "\\pard{\\f2 \\u1055?}\\par"},
      {"colour", "\\pard{\\cf2 blue}\\par"},
      {"duplicate colour entry", "\\pard{\\cf3 red again}{\\cf1 red}\\par"},
      {"highlight", "\\pard{\\highlight1 marked}\\par"},
      {"character style", "\\pard{\\cs3 styled}\\par"},
      {"link",
       "\\pard{\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt link}}\\par"},
      {"centre", "\\pard\\qc x\\par"},
      {"right", "\\pard\\qr x\\par"},
      {"justify", "\\pard\\qj x\\par"},
      {"indents", "\\pard\\li567\\ri283\\fi-100 x\\par"},
      {"spacing", "\\pard\\sb120\\sa77 x\\par"},
      {"line spacing multiple", "\\pard\\sl259\\slmult1 x\\par"},
      {"line spacing single multiple", "\\pard\\sl240\\slmult1 x\\par"},
      {"line spacing at least", "\\pard\\sl300 x\\par"},
      {"line spacing exact", "\\pard\\sl-300 x\\par"},
      {"tabs", "\\pard\\tx720\\tqc\\tx2000\\tqr\\tx3000\\tqdec\\tx4000 a\\tab b\\par"},
      {"bullets", "\\pard{\\*\\pn\\pnlvlblt}\\li720 one\\par two\\par\\pard after\\par"},
      {"numbering", "\\pard{\\*\\pn\\pnlvlbody\\pndec} one\\par two\\par"},
      {"numbering level", "\\pard{\\*\\pn\\pnlvl3\\pnlcrm} one\\par"},
      {"list of the list table", "\\pard{\\listtext 1.\\tab}\\ls2\\ilvl1 one\\par"},
      {"paragraph style", "\\pard\\s3 heading\\par"},
      {"bottom border", "\\pard\\brdrb\\brdrs\\brdrw15\\brdrcf2 ruled\\par"},
      {"line break", "\\pard one\\line two\\par"},
      {"empty paragraphs", "\\pard\\par\\pard\\par\\pard x\\par"},
      {"table", "\\pard before\\par\\trowd\\cellx1500\\cellx4000\\pard\\intbl a\\cell "
                "b\\par c\\cell\\row\\trowd\\cellx1000\\cellx4000\\pard\\intbl d\\cell e\\cell"
                "\\row\\pard after\\par"},
      {"table first and last", "\\trowd\\cellx1500\\pard\\intbl only\\cell\\row"},
      {"png picture", "\\pard a{\\pict\\pngblip\\picw1\\pich1\\picwgoal600\\pichgoal450 "
                      "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de"
                      "0000000c49444154789c631068100000014400a127c979530000000049454e44"
                      "ae426082}b\\par"},
      {"metafile kept undecoded", "\\pard{\\pict\\wmetafile8\\picwgoal300\\pichgoal300 0102}\\par"},
      {"raw group in the text", "\\pard ab{\\*\\unknown keep me}cd{\\*\\bkmkend x}\\par"},
      {"raw group at the start", "\\pard x{\\footnote note}\\par"},
      // whole documents
      {"colour index past the table", "{\\rtf1 {\\cf7 x}{\\highlight9 y}}"},
      {"font without a name", "{\\rtf1{\\fonttbl{\\f0 ;}} x}"},
      {"font not in the table", "{\\rtf1{\\fonttbl{\\f1 A;}} x}"},
      {"a row shorter than the table",
       "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
       "\\trowd\\cellx1000\\intbl c\\cell\\row}"},
  };
  for (const auto &Row : Rows)
    QTest::newRow(Row[0]) << QString::fromUtf8(Row[1]);
}

void RtfTextDocumentQtTest::RoundTripKeepsTheAttribute() {
  QFETCH(QString, Body);
  const std::string Rtf =
      Body.startsWith(QLatin1String("{\\rtf"))
          ? Body.toStdString()
          : std::string(kHead) + "{\\*\\generator head group;}" + Body.toStdString() + "}";
  const TRtfDocument M = Read(Rtf);
  QVERIFY(!M.Blocks.empty());
  const TRtfDocument Back = ThroughQt(M);
  if (!(Back == M)) {
    qWarning("before: %s", TRtfWriter::Write(M).c_str());
    qWarning("after:  %s", TRtfWriter::Write(Back).c_str());
  }
  QVERIFY(Back == M);
}

void RtfTextDocumentQtTest::FixturesRoundTrip_data() {
  QTest::addColumn<QString>("File");
  for (const auto &E : std::filesystem::directory_iterator(std::string(ZEL_TEST_DATA_DIR) +
                                                           "../../platform/rtf/tests/fixtures")) {
    const std::string Name = E.path().filename().string();
    QTest::newRow(Name.c_str()) << QString::fromStdString(Name);
  }
}

void RtfTextDocumentQtTest::FixturesRoundTrip() {
  QFETCH(QString, File);
  const TRtfDocument M = Read(Fixture(File.toStdString()));
  const TRtfDocument Back = ThroughQt(M);
  if (!(Back == M)) {
    qWarning("before: %s", TRtfWriter::Write(M).c_str());
    qWarning("after:  %s", TRtfWriter::Write(Back).c_str());
  }
  QVERIFY(Back == M);
}

// Documents cut anywhere are odd in every way a reader meets: each must
// pass through Qt unchanged too.
void RtfTextDocumentQtTest::CutFixturesRoundTrip() {
  for (const auto &E : std::filesystem::directory_iterator(std::string(ZEL_TEST_DATA_DIR) +
                                                           "../../platform/rtf/tests/fixtures")) {
    const std::string Rtf = Fixture(E.path().filename().string());
    for (size_t N = 0; N < Rtf.size(); ++N) {
      TRtfDocument M = TRtfReader().Read(Rtf.substr(0, N)).Document;
      if (M.Blocks.empty())
        M.Blocks.emplace_back(); // Qt's document has a block at least
      const TRtfDocument Back = ThroughQt(M);
      if (!(Back == M)) {
        qWarning("before: %s", TRtfWriter::Write(M).c_str());
        qWarning("after:  %s", TRtfWriter::Write(Back).c_str());
      }
      if (!(Back == M))
        QFAIL(qPrintable(QStringLiteral("%1 cut at %2")
                             .arg(QString::fromStdString(E.path().filename().string()))
                             .arg(N)));
    }
  }
}

// What a person sees: the attributes land on Qt's own formats.
void RtfTextDocumentQtTest::QtShowsTheAttributes() {
  QTextDocument Doc;
  TRtfTextDocument::Load(Read(std::string(kHead) +
                              "\\pard\\qc{\\b\\fs28\\cf1 Big}{\\f1 mono}\\par"
                              "\\pard{\\*\\pn\\pnlvlblt} item\\par"
                              "\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row}"),
                         Doc);
  QTextBlock B = Doc.firstBlock();
  QCOMPARE(B.text(), QStringLiteral("Bigmono"));
  QVERIFY(B.blockFormat().alignment() & Qt::AlignHCenter);
  const QTextCharFormat Big = B.begin().fragment().charFormat();
  QCOMPARE(Big.fontWeight(), int(QFont::Bold));
  QCOMPARE(Big.fontPointSize(), 14.0);
  QCOMPARE(Big.foreground().color(), QColor(255, 0, 0));
  QCOMPARE(Big.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
  B = B.next();
  QVERIFY(B.textList());
  QCOMPARE(B.textList()->format().style(), QTextListFormat::ListDisc);
  QTextCursor C(B.next());
  QTextTable *T = C.currentTable();
  QVERIFY(T);
  QCOMPARE(T->rows(), 1);
  QCOMPARE(T->columns(), 2);
  QCOMPARE(T->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("b"));
}

void RtfTextDocumentQtTest::PicturesDecodeOnlyWithinTheLimit() {
  const struct {
    const char *Hex;
    QSize Decoded;
  } Cases[] = {
      {"89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c6310"
       "68100000014400a127c979530000000049454e44ae426082",
       QSize(1, 1)},
      // a header that claims 60000 x 60000 pixels: not decoded, a box of the shown size
      {"89504e470d0a1a0a0000000d494844520000ea600000ea6008020000000fb0e2150000000c49444154789c6360"
       "a03d00000064000186643c350000000049454e44ae426082",
       QSize(40, 30)},
  };
  for (const auto &C : Cases) {
    QTextDocument Doc;
    TRtfTextDocument::Load(
        Read(std::string("{\\rtf1 {\\pict\\pngblip\\picwgoal600\\pichgoal450 ") + C.Hex + "}}"),
        Doc);
    const QTextCharFormat F = Doc.firstBlock().begin().fragment().charFormat();
    QVERIFY(F.isImageFormat());
    const QImage Shown =
        Doc.resource(QTextDocument::ImageResource, QUrl(F.toImageFormat().name())).value<QImage>();
    QCOMPARE(Shown.size(), C.Decoded);
    QCOMPARE(F.toImageFormat().width(), 40.0);
  }
}

void RtfTextDocumentQtTest::TypedTextIsSaved() {
  QTextDocument Doc;
  QTextCursor C(&Doc);
  QTextCharFormat F;
  F.setFontFamilies({QStringLiteral("Courier New")});
  F.setFontPointSize(15);
  F.setFontWeight(QFont::Bold);
  F.setForeground(QColor(0, 128, 0));
  C.insertText(QStringLiteral("typed \u00e9"), F);
  C.insertBlock();
  C.insertText(QStringLiteral("second"));
  const TRtfDocument M = TRtfTextDocument::Save(Doc);
  const TRtfDocument Again = Read(TRtfWriter::Write(M));
  QCOMPARE(Again.Blocks.size(), size_t(2));
  const TRtfItem &I = Again.Blocks[0].Paragraph.Items.at(0);
  QCOMPARE(I.Text, std::string("typed \xC3\xA9"));
  QCOMPARE(I.Format.Size, 30);
  QVERIFY(I.Format.Bold);
  QCOMPARE(Again.FindFont(I.Format.Font)->Name, std::string("Courier New"));
  const TRtfColor &Green = Again.Colors.at(static_cast<size_t>(I.Format.Color));
  QCOMPARE(int(Green.Green), 128);
  QCOMPARE(PlainTextOf(Again), std::string("typed \xC3\xA9\r\nsecond"));
}

void RtfTextDocumentQtTest::EditorLoadsSavesAndSaysEmpty() {
  TRichTextEdit E;
  QVERIFY(E.IsEmpty());
  QVERIFY(E.LoadRtf(Fixture("table.rtf")));
  QVERIFY(!E.Modified());
  QVERIFY(!E.IsEmpty());
  QCOMPARE(E.PlainText(), QStringLiteral("Before the table\r\nName\tValue\r\nColour\tred\r\n"
                                         "second line\r\nAfter the table"));
  QCOMPARE(RtfToText(E.SaveRtf()), E.PlainText().toStdString());

  QVERIFY(!E.LoadRtf("{\\rtf1 cut {\\b here"));
  QVERIFY(!E.LastError().isEmpty());
  QCOMPARE(E.PlainText(), QStringLiteral("cut here"));

  QVERIFY(E.LoadRtf("plain text, no RTF"));
  QCOMPARE(E.PlainText(), QStringLiteral("plain text, no RTF"));

  for (const char *Empty : {"{\\rtf1 }", "{\\rtf1 \\pard\\par}", ""}) {
    E.LoadRtf(Empty);
    QVERIFY2(E.IsEmpty(), Empty);
  }
  E.LoadRtf("{\\rtf1 \\par\\par}");
  QVERIFY(!E.IsEmpty()); // two empty lines are not empty

  E.LoadRtf("{\\rtf1 x}");
  E.SetReadOnly(true);
  QVERIFY(E.ReadOnly());
  E.SetModified(true);
  QVERIFY(E.Modified());
}

void RtfTextDocumentQtTest::AClickOnALinkOnlySignals() {
  TRichTextEdit E;
  E.resize(400, 200);
  E.LoadRtf(Fixture("link.rtf"));
  E.show();
  QVERIFY(QTest::qWaitForWindowExposed(&E));
  QSignalSpy Spy(&E, &TRichTextEdit::LinkActivated);
  QTextCursor C = E.document()->find(QStringLiteral("the site"));
  QVERIFY(!C.isNull());
  C.setPosition(C.selectionStart() + 2);
  const QPoint At = E.cursorRect(C).center();
  QTest::mouseClick(E.viewport(), Qt::LeftButton, Qt::NoModifier, At);
  QCOMPARE(Spy.count(), 0); // editing: a click places the cursor
  QTest::mouseClick(E.viewport(), Qt::LeftButton, Qt::ControlModifier, At);
  QCOMPARE(Spy.count(), 1);
  QCOMPARE(Spy.at(0).at(0).toString(), QStringLiteral("https://example.org/a?b=1"));
}

QTEST_MAIN(RtfTextDocumentQtTest)
#include "RtfTextDocumentQtTest.moc"
