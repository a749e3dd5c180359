#include "widgets/RtfTextDocument.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <tuple>

Q_DECLARE_METATYPE(std::shared_ptr<const zel::rtf::TRtfDocument>)

namespace zel::widgets {

using namespace zel::rtf;

namespace {

// The head of a loaded document: its tables and head groups, no blocks.
using THead = std::shared_ptr<const TRtfDocument>;
const char *const kHeadProperty = "zelRtfHead";

// Groups kept raw, each at its character offset in the block.
class TRtfBlockData : public QTextBlockUserData {
public:
  std::vector<std::pair<int, std::string>> Raw;
};

double ToPixels(int Twips) { return Twips / TRtfTextDocument::kTwipsPerPixel; }
int ToTwips(double Pixels) {
  return static_cast<int>(std::lround(Pixels * TRtfTextDocument::kTwipsPerPixel));
}

QString Str(const std::string &S) { return QString::fromStdString(S); }

QTextListFormat::Style ListStyleOf(TRtfNumbering N) {
  switch (N) {
  case rnArabic: return QTextListFormat::ListDecimal;
  case rnLowerLetter: return QTextListFormat::ListLowerAlpha;
  case rnUpperLetter: return QTextListFormat::ListUpperAlpha;
  case rnLowerRoman: return QTextListFormat::ListLowerRoman;
  case rnUpperRoman: return QTextListFormat::ListUpperRoman;
  default: return QTextListFormat::ListDisc;
  }
}

TRtfNumbering NumberingOf(QTextListFormat::Style S) {
  switch (S) {
  case QTextListFormat::ListDecimal: return rnArabic;
  case QTextListFormat::ListLowerAlpha: return rnLowerLetter;
  case QTextListFormat::ListUpperAlpha: return rnUpperLetter;
  case QTextListFormat::ListLowerRoman: return rnLowerRoman;
  case QTextListFormat::ListUpperRoman: return rnUpperRoman;
  default: return rnBullet;
  }
}

// --- loading

class TLoader {
public:
  TLoader(const TRtfDocument &M, QTextDocument &D) : Model(M), Doc(D), Cursor(&D) {
    for (const TRtfFont &F : M.Fonts)
      Families.emplace(F.Number, Str(F.Name));
  }

  void Run() {
    Doc.clear();
    auto Head = std::make_shared<TRtfDocument>(Model);
    Head->Blocks.clear();
    Doc.setProperty(kHeadProperty, QVariant::fromValue(THead(std::move(Head))));
    bool Reuse = true; // the document's first block is there already
    for (size_t K = 0; K < Model.Blocks.size(); ++K) {
      const TRtfBlock &B = Model.Blocks[K];
      if (!B.IsTable) {
        Paragraph(B.Paragraph, Reuse);
        Reuse = false;
        continue;
      }
      if (Reuse)
        MarkFiller(Cursor); // Qt keeps a block before a table at the start
      Table(B.Table);
      // the block after a table: the next paragraph's, or Qt's own at the end
      Reuse = true;
      if (K + 1 == Model.Blocks.size())
        MarkFiller(Cursor);
    }
  }

private:
  static void MarkFiller(QTextCursor &C) {
    QTextBlockFormat F = C.blockFormat();
    F.setProperty(rtpFiller, true);
    C.setBlockFormat(F);
  }

  QTextBlockFormat BlockFormat(const TRtfParaFormat &P) const {
    QTextBlockFormat F;
    switch (P.Alignment) {
    case raCenter: F.setAlignment(Qt::AlignHCenter); break;
    case raRight: F.setAlignment(Qt::AlignRight); break;
    case raJustify: F.setAlignment(Qt::AlignJustify); break;
    default: F.setAlignment(Qt::AlignLeft); break;
    }
    F.setLeftMargin(ToPixels(P.LeftIndent));
    F.setRightMargin(ToPixels(P.RightIndent));
    F.setTextIndent(ToPixels(P.FirstIndent));
    F.setTopMargin(ToPixels(P.SpaceBefore));
    F.setBottomMargin(ToPixels(P.SpaceAfter));
    if (P.LineSpacing != 0) {
      if (P.LineMultiple)
        F.setLineHeight(P.LineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
      else if (P.LineSpacing > 0)
        F.setLineHeight(ToPixels(P.LineSpacing), QTextBlockFormat::MinimumHeight);
      else
        F.setLineHeight(ToPixels(-P.LineSpacing), QTextBlockFormat::FixedHeight);
    } else if (P.LineMultiple) {
      F.setProperty(rtpLineMultiple, true);
    }
    QList<QTextOption::Tab> Tabs;
    for (const TRtfTab &T : P.Tabs) {
      QTextOption::TabType Kind = QTextOption::LeftTab;
      QChar Delimiter;
      if (T.Kind == rtCenter)
        Kind = QTextOption::CenterTab;
      else if (T.Kind == rtRight)
        Kind = QTextOption::RightTab;
      else if (T.Kind == rtDecimal) {
        Kind = QTextOption::DelimiterTab;
        Delimiter = QLatin1Char('.');
      }
      Tabs.append(QTextOption::Tab(ToPixels(T.Position), Kind, Delimiter));
    }
    if (!Tabs.isEmpty())
      F.setTabPositions(Tabs);
    if (P.Style >= 0)
      F.setProperty(rtpParaStyle, P.Style);
    if (P.ListId > 0) {
      F.setProperty(rtpListId, P.ListId);
      F.setProperty(rtpListLevel, P.ListLevel);
    }
    if (P.BorderBottom) {
      F.setProperty(rtpBorderBottom, true);
      F.setProperty(rtpBorderWidth, P.BorderWidth);
      F.setProperty(rtpBorderColor, P.BorderColor);
    }
    return F;
  }

  const TRtfColor *ColorAt(int Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= Model.Colors.size())
      return nullptr;
    const TRtfColor &C = Model.Colors[static_cast<size_t>(Index)];
    return C.Auto ? nullptr : &C;
  }

  QTextCharFormat CharFormat(const TRtfCharFormat &R) const {
    QTextCharFormat F;
    const auto Family = Families.find(R.Font);
    if (Family != Families.end())
      F.setFontFamilies(QStringList{Family->second});
    F.setProperty(rtpFontNumber, R.Font);
    F.setProperty(rtpColorIndex, R.Color);
    F.setProperty(rtpHighlightIndex, R.Highlight);
    F.setFontPointSize(R.Size / 2.0);
    if (const TRtfColor *C = ColorAt(R.Color))
      F.setForeground(QColor(C->Red, C->Green, C->Blue));
    if (R.Highlight != 0)
      if (const TRtfColor *C = ColorAt(R.Highlight))
        F.setBackground(QColor(C->Red, C->Green, C->Blue));
    F.setFontWeight(R.Bold ? QFont::Bold : QFont::Normal);
    F.setFontItalic(R.Italic);
    F.setFontUnderline(R.Underline);
    F.setFontStrikeOut(R.Strike);
    if (R.VerticalPos == rvSubscript)
      F.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (R.VerticalPos == rvSuperscript)
      F.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (R.Charset >= 0)
      F.setProperty(rtpCharset, R.Charset);
    if (R.Style >= 0)
      F.setProperty(rtpCharStyle, R.Style);
    if (!R.Link.empty()) {
      F.setAnchor(true);
      F.setAnchorHref(Str(R.Link));
    }
    return F;
  }

  QImage Decode(const TRtfPicture &P, QSize Size) const {
    const char *Format = P.Type == "pngblip" ? "png" : P.Type == "jpegblip" ? "jpeg" : nullptr;
    if (Format) {
      QByteArray Bytes(P.Bytes.data(), static_cast<qsizetype>(P.Bytes.size()));
      QBuffer Buffer(&Bytes);
      Buffer.open(QIODevice::ReadOnly);
      QImageReader Reader(&Buffer, Format);
      const QSize Natural = Reader.size();
      if (Natural.isValid() && static_cast<qint64>(Natural.width()) * Natural.height() * 4 <=
                                   TRtfTextDocument::kMaxPictureBytes) {
        QImage Image = Reader.read();
        if (!Image.isNull())
          return Image;
      }
    }
    // a box of the picture's size stands in for what is not decoded
    QImage Box(Size.boundedTo(QSize(2000, 2000)).expandedTo(QSize(8, 8)), QImage::Format_RGB32);
    Box.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter Painter(&Box);
    Painter.setPen(QColor(0x90, 0x90, 0x90));
    Painter.drawRect(Box.rect().adjusted(0, 0, -1, -1));
    return Box;
  }

  void Picture(const TRtfItem &I) {
    const TRtfPicture &P = I.Picture;
    QSizeF Shown(ToPixels(P.GoalWidth) * P.ScaleX / 100.0,
                 ToPixels(P.GoalHeight) * P.ScaleY / 100.0);
    const QImage Image = Decode(P, Shown.toSize().expandedTo(QSize(1, 1)));
    if (Shown.width() <= 0 || Shown.height() <= 0)
      Shown = Image.size();
    const QString Name = QStringLiteral("zel-rtf-picture:%1").arg(++Pictures);
    Doc.addResource(QTextDocument::ImageResource, QUrl(Name), Image);
    QTextImageFormat F;
    static_cast<QTextCharFormat &>(F) = CharFormat(I.Format);
    F.setObjectType(QTextFormat::ImageObject);
    F.setName(Name);
    F.setWidth(Shown.width());
    F.setHeight(Shown.height());
    F.setProperty(rtpPictType, Str(P.Type));
    F.setProperty(rtpPictTypeArg, P.TypeArg);
    F.setProperty(rtpPictBytes, QByteArray(P.Bytes.data(), static_cast<qsizetype>(P.Bytes.size())));
    F.setProperty(rtpPictWidth, P.Width);
    F.setProperty(rtpPictHeight, P.Height);
    F.setProperty(rtpPictGoalWidth, P.GoalWidth);
    F.setProperty(rtpPictGoalHeight, P.GoalHeight);
    F.setProperty(rtpPictScaleX, P.ScaleX);
    F.setProperty(rtpPictScaleY, P.ScaleY);
    Cursor.insertImage(F);
  }

  void Paragraph(const TRtfParagraph &P, bool Reuse) {
    const QTextBlockFormat BF = BlockFormat(P.Format);
    QTextCharFormat First = CharFormat(TRtfCharFormat{});
    for (const TRtfItem &I : P.Items)
      if (I.Kind == rkText) {
        First = CharFormat(I.Format);
        break;
      }
    if (Reuse) {
      Cursor.setBlockFormat(BF);
      Cursor.setBlockCharFormat(First);
    } else {
      Cursor.insertBlock(BF, First);
    }
    if (P.Format.Numbering != rnNone) {
      const QTextListFormat::Style Style = ListStyleOf(P.Format.Numbering);
      if (List && List->format().style() == Style &&
          List->format().indent() == P.Format.BulletLevel) {
        List->add(Cursor.block());
      } else {
        QTextListFormat LF;
        LF.setStyle(Style);
        LF.setIndent(P.Format.BulletLevel);
        List = Cursor.createList(LF);
      }
    } else {
      List = nullptr;
    }
    TRtfBlockData *Data = nullptr;
    for (const TRtfItem &I : P.Items) {
      switch (I.Kind) {
      case rkText: {
        // a paragraph separator would split the block: it is a line break here
        QString Text = Str(I.Text);
        Text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
        Cursor.insertText(Text, CharFormat(I.Format));
        break;
      }
      case rkPicture: Picture(I); break;
      case rkRaw:
        if (!Data)
          Data = new TRtfBlockData;
        Data->Raw.emplace_back(Cursor.positionInBlock(), I.Text);
        break;
      }
    }
    if (Data)
      Cursor.block().setUserData(Data);
  }

  void Table(const TRtfTable &T) {
    List = nullptr;
    int Columns = 0;
    for (const TRtfRow &R : T.Rows)
      Columns = std::max(Columns, static_cast<int>(R.Cells.size()));
    if (T.Rows.empty() || Columns == 0)
      return;
    QTextTableFormat TF;
    TF.setBorder(1);
    TF.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    TF.setBorderCollapse(true);
    TF.setCellPadding(3);
    TF.setCellSpacing(0);
    QList<QTextLength> Widths;
    int Left = 0;
    for (const TRtfCell &C : T.Rows[0].Cells) {
      Widths.append(
          QTextLength(QTextLength::FixedLength, std::max(8.0, ToPixels(C.RightEdge - Left))));
      Left = C.RightEdge;
    }
    while (Widths.size() < Columns)
      Widths.append(QTextLength(QTextLength::VariableLength, 0));
    TF.setColumnWidthConstraints(Widths);
    QTextTable *Table = Cursor.insertTable(static_cast<int>(T.Rows.size()), Columns, TF);
    for (int R = 0; R < static_cast<int>(T.Rows.size()); ++R) {
      const TRtfRow &Row = T.Rows[static_cast<size_t>(R)];
      for (int C = 0; C < static_cast<int>(Row.Cells.size()); ++C) {
        const TRtfCell &Cell = Row.Cells[static_cast<size_t>(C)];
        QTextTableCell TC = Table->cellAt(R, C);
        Cursor = TC.firstCursorPosition();
        bool Reuse = true;
        for (const TRtfParagraph &P : Cell.Paragraphs) {
          Paragraph(P, Reuse);
          Reuse = false;
        }
        List = nullptr;
        // after the paragraphs: the first one's block format shares the cell's
        QTextCharFormat CF = TC.format();
        CF.setProperty(rtpCellEdge, Cell.RightEdge);
        TC.setFormat(CF);
      }
      // cells Qt adds to a row shorter than the table's widest
      for (int C = static_cast<int>(Row.Cells.size()); C < Columns; ++C) {
        QTextTableCell TC = Table->cellAt(R, C);
        QTextCharFormat CF = TC.format();
        CF.setProperty(rtpFiller, true);
        TC.setFormat(CF);
      }
    }
    Cursor = Table->lastCursorPosition();
    Cursor.movePosition(QTextCursor::NextBlock);
  }

  const TRtfDocument &Model;
  std::map<int, QString> Families; // by font number
  QTextDocument &Doc;
  QTextCursor Cursor;
  QTextList *List = nullptr;
  int Pictures = 0;
};

// --- saving

class TSaver {
public:
  explicit TSaver(const QTextDocument &D) : Doc(D) {
    const THead Head = D.property(kHeadProperty).value<THead>();
    if (Head)
      Model = *Head;
    Model.Blocks.clear();
  }

  TRtfDocument Run() {
    Frame(Doc.rootFrame(), &Model.Blocks);
    return std::move(Model);
  }

private:
  // Blocks of a frame; frames in it other than tables give their blocks.
  void Frame(QTextFrame *F, std::vector<TRtfBlock> *Out) {
    for (auto It = F->begin(); !It.atEnd(); ++It) {
      if (QTextFrame *Child = It.currentFrame()) {
        if (auto *T = qobject_cast<QTextTable *>(Child))
          Table(T, Out);
        else
          Frame(Child, Out);
        continue;
      }
      const QTextBlock B = It.currentBlock();
      if (B.blockFormat().boolProperty(rtpFiller) && B.length() <= 1 && !B.userData())
        continue;
      TRtfBlock Block;
      Block.Paragraph = Paragraph(B);
      Out->push_back(std::move(Block));
    }
  }

  static bool IsEmpty(const QTextTableCell &Cell) {
    const QTextBlock B = Cell.firstCursorPosition().block();
    return B == Cell.lastCursorPosition().block() && B.length() <= 1 && !B.userData();
  }

  // Paragraphs of a cell; frames in it give their blocks as paragraphs.
  void CellParagraphs(const QTextTableCell &Cell, std::vector<TRtfParagraph> &Out) {
    for (auto It = Cell.begin(); !It.atEnd(); ++It) {
      if (QTextFrame *Child = It.currentFrame()) {
        std::vector<TRtfBlock> Inner;
        Frame(Child, &Inner);
        for (TRtfBlock &B : Inner)
          if (!B.IsTable)
            Out.push_back(std::move(B.Paragraph));
        continue;
      }
      Out.push_back(Paragraph(It.currentBlock()));
    }
  }

  void Table(QTextTable *T, std::vector<TRtfBlock> *Out) {
    TRtfBlock Block;
    Block.IsTable = true;
    const QList<QTextLength> Widths = T->format().columnWidthConstraints();
    for (int R = 0; R < T->rows(); ++R) {
      TRtfRow Row;
      int Edge = 0;
      for (int C = 0; C < T->columns(); ++C) {
        const double Width = C < Widths.size() && Widths[C].type() == QTextLength::FixedLength
                                 ? Widths[C].rawValue()
                                 : 100.0;
        Edge += ToTwips(Width);
        const QTextTableCell Cell = T->cellAt(R, C);
        if (Cell.row() != R || Cell.column() != C)
          continue; // covered by a spanning cell
        if (Cell.format().boolProperty(rtpFiller) && IsEmpty(Cell))
          continue;
        TRtfCell Out;
        const QVariant Kept = Cell.format().property(rtpCellEdge);
        Out.RightEdge = Kept.isValid() ? Kept.toInt() : Edge;
        CellParagraphs(Cell, Out.Paragraphs);
        Row.Cells.push_back(std::move(Out));
      }
      Block.Table.Rows.push_back(std::move(Row));
    }
    Out->push_back(std::move(Block));
  }

  TRtfParaFormat ParaFormat(const QTextBlock &B) {
    const QTextBlockFormat F = B.blockFormat();
    TRtfParaFormat P;
    const Qt::Alignment A = F.alignment();
    if (A & Qt::AlignHCenter)
      P.Alignment = raCenter;
    else if (A & Qt::AlignRight)
      P.Alignment = raRight;
    else if (A & Qt::AlignJustify)
      P.Alignment = raJustify;
    P.LeftIndent = ToTwips(F.leftMargin());
    P.RightIndent = ToTwips(F.rightMargin());
    P.FirstIndent = ToTwips(F.textIndent());
    P.SpaceBefore = ToTwips(F.topMargin());
    P.SpaceAfter = ToTwips(F.bottomMargin());
    switch (F.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
      P.LineSpacing = static_cast<int>(std::lround(F.lineHeight() * 240.0 / 100.0));
      P.LineMultiple = true;
      break;
    case QTextBlockFormat::MinimumHeight: P.LineSpacing = ToTwips(F.lineHeight()); break;
    case QTextBlockFormat::FixedHeight: P.LineSpacing = -ToTwips(F.lineHeight()); break;
    default: break;
    }
    if (F.boolProperty(rtpLineMultiple))
      P.LineMultiple = true;
    for (const QTextOption::Tab &T : F.tabPositions()) {
      TRtfTab Tab;
      Tab.Position = ToTwips(T.position);
      if (T.type == QTextOption::CenterTab)
        Tab.Kind = rtCenter;
      else if (T.type == QTextOption::RightTab)
        Tab.Kind = rtRight;
      else if (T.type == QTextOption::DelimiterTab)
        Tab.Kind = rtDecimal;
      P.Tabs.push_back(Tab);
    }
    if (F.hasProperty(rtpParaStyle))
      P.Style = F.intProperty(rtpParaStyle);
    if (F.hasProperty(rtpListId)) {
      P.ListId = F.intProperty(rtpListId);
      P.ListLevel = F.intProperty(rtpListLevel);
    }
    if (F.boolProperty(rtpBorderBottom)) {
      P.BorderBottom = true;
      P.BorderWidth = F.intProperty(rtpBorderWidth);
      P.BorderColor = F.intProperty(rtpBorderColor);
    }
    if (const QTextList *L = B.textList()) {
      P.Numbering = NumberingOf(L->format().style());
      P.BulletLevel = std::max(1, L->format().indent());
    }
    return P;
  }

  int FontNumber(const QTextCharFormat &F, int Charset) {
    const bool Given = F.hasProperty(QTextFormat::FontFamilies);
    const QString Family =
        Given ? F.fontFamilies().toStringList().value(0) : Doc.defaultFont().family();
    const int KeptNumber = F.hasProperty(rtpFontNumber) ? F.intProperty(rtpFontNumber) : INT_MIN;
    const auto Key = std::make_tuple(Family, Charset, KeptNumber, Given);
    const auto Known = FontCache.find(Key);
    if (Known != FontCache.end())
      return Known->second;
    const int Number = FindOrAddFont(Family.toStdString(), Given, Charset, KeptNumber);
    FontCache.emplace(Key, Number);
    return Number;
  }

  int FindOrAddFont(const std::string &Name, bool Given, int Charset, int KeptNumber) {
    if (KeptNumber != INT_MIN) {
      // the font it was read in, while the user did not choose another
      const int Number = KeptNumber;
      const TRtfFont *Kept = Model.FindFont(Number);
      if ((Kept && Kept->Name == Name) || (!Kept && !Given))
        return Number;
    }
    const TRtfFont *ByName = nullptr;
    for (const TRtfFont &Font : Model.Fonts)
      if (Font.Name == Name && (!ByName || Font.Charset == Charset))
        ByName = &Font;
    if (ByName)
      return ByName->Number;
    int Max = -1;
    for (const TRtfFont &Font : Model.Fonts)
      Max = std::max(Max, Font.Number);
    TRtfFont Added;
    Added.Number = Max + 1;
    Added.Name = Name;
    Added.Family = "fnil";
    Added.Charset = Charset >= 0 ? Charset : 0;
    if (Model.Fonts.empty())
      Model.DefaultFont = Added.Number;
    Model.Fonts.push_back(Added);
    return Added.Number;
  }

  // The entry of colour C (invalid: the automatic colour), preferring Kept.
  int ColorIndex(const QColor &C, const QVariant &Kept) {
    if (Kept.isValid()) {
      const int K = Kept.toInt();
      if (!C.isValid() && (K < 0 || static_cast<size_t>(K) >= Model.Colors.size()))
        return K; // an index past the table: the default colour, as read
      if (K >= 0 && static_cast<size_t>(K) < Model.Colors.size()) {
        const TRtfColor &E = Model.Colors[static_cast<size_t>(K)];
        if (E.Auto ? !C.isValid()
                   : C.isValid() && E.Red == C.red() && E.Green == C.green() && E.Blue == C.blue())
          return K;
      }
    }
    if (!C.isValid())
      return 0;
    for (size_t K = 0; K < Model.Colors.size(); ++K) {
      const TRtfColor &E = Model.Colors[K];
      if (!E.Auto && E.Red == C.red() && E.Green == C.green() && E.Blue == C.blue())
        return static_cast<int>(K);
    }
    if (Model.Colors.empty())
      Model.Colors.push_back(TRtfColor{true, 0, 0, 0});
    Model.Colors.push_back(TRtfColor{false, static_cast<uint8_t>(C.red()),
                                     static_cast<uint8_t>(C.green()),
                                     static_cast<uint8_t>(C.blue())});
    return static_cast<int>(Model.Colors.size()) - 1;
  }

  TRtfCharFormat CharFormat(const QTextCharFormat &F) {
    TRtfCharFormat R;
    R.Charset = F.hasProperty(rtpCharset) ? F.intProperty(rtpCharset) : -1;
    R.Font = FontNumber(F, R.Charset);
    if (R.Charset < 0)
      if (const TRtfFont *Font = Model.FindFont(R.Font))
        R.Charset = Font->Charset;
    const double Points = F.hasProperty(QTextFormat::FontPointSize)
                              ? F.fontPointSize()
                              : Doc.defaultFont().pointSizeF();
    R.Size = std::max(1, static_cast<int>(std::lround(Points * 2)));
    const bool Fore =
        F.hasProperty(QTextFormat::ForegroundBrush) && F.foreground().style() != Qt::NoBrush;
    R.Color = ColorIndex(Fore ? F.foreground().color() : QColor(), F.property(rtpColorIndex));
    const bool Back =
        F.hasProperty(QTextFormat::BackgroundBrush) && F.background().style() != Qt::NoBrush;
    R.Highlight =
        ColorIndex(Back ? F.background().color() : QColor(), F.property(rtpHighlightIndex));
    R.Bold = F.fontWeight() >= QFont::DemiBold;
    R.Italic = F.fontItalic();
    R.Underline = F.fontUnderline();
    R.Strike = F.fontStrikeOut();
    if (F.verticalAlignment() == QTextCharFormat::AlignSubScript)
      R.VerticalPos = rvSubscript;
    else if (F.verticalAlignment() == QTextCharFormat::AlignSuperScript)
      R.VerticalPos = rvSuperscript;
    if (F.hasProperty(rtpCharStyle))
      R.Style = F.intProperty(rtpCharStyle);
    if (F.isAnchor())
      R.Link = F.anchorHref().toStdString();
    return R;
  }

  TRtfItem Picture(const QTextImageFormat &F) {
    TRtfItem I;
    I.Kind = rkPicture;
    I.Format = CharFormat(F);
    TRtfPicture &P = I.Picture;
    if (F.hasProperty(rtpPictBytes)) {
      const QByteArray Bytes = F.property(rtpPictBytes).toByteArray();
      P.Bytes.assign(Bytes.constData(), static_cast<size_t>(Bytes.size()));
      P.Type = F.stringProperty(rtpPictType).toStdString();
      P.TypeArg = F.intProperty(rtpPictTypeArg);
      P.Width = F.intProperty(rtpPictWidth);
      P.Height = F.intProperty(rtpPictHeight);
      P.GoalWidth = F.intProperty(rtpPictGoalWidth);
      P.GoalHeight = F.intProperty(rtpPictGoalHeight);
      P.ScaleX = F.intProperty(rtpPictScaleX);
      P.ScaleY = F.intProperty(rtpPictScaleY);
      return I;
    }
    // a picture that came another way (pasted): written as PNG
    const QImage Image = Doc.resource(QTextDocument::ImageResource, QUrl(F.name())).value<QImage>();
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    if (!Image.isNull())
      Image.save(&Buffer, "PNG");
    P.Type = "pngblip";
    P.Bytes.assign(Png.constData(), static_cast<size_t>(Png.size()));
    P.Width = Image.width();
    P.Height = Image.height();
    P.GoalWidth = ToTwips(F.width() > 0 ? F.width() : Image.width());
    P.GoalHeight = ToTwips(F.height() > 0 ? F.height() : Image.height());
    return I;
  }

  void AddText(TRtfParagraph &P, const QString &Text, const QTextCharFormat &F) {
    if (Text.isEmpty())
      return;
    TRtfItem I;
    I.Format = CharFormat(F);
    I.Text = Text.toStdString();
    if (!P.Items.empty() && P.Items.back().Kind == rkText && P.Items.back().Format == I.Format) {
      P.Items.back().Text += I.Text;
      return;
    }
    P.Items.push_back(std::move(I));
  }

  TRtfParagraph Paragraph(const QTextBlock &B) {
    TRtfParagraph P;
    P.Format = ParaFormat(B);
    std::vector<std::pair<int, std::string>> Raw;
    if (const auto *Data = dynamic_cast<const TRtfBlockData *>(B.userData()))
      Raw = Data->Raw;
    size_t NextRaw = 0;
    auto RawUpTo = [&](int Offset) {
      while (NextRaw < Raw.size() && Raw[NextRaw].first <= Offset) {
        TRtfItem I;
        I.Kind = rkRaw;
        I.Text = Raw[NextRaw++].second;
        P.Items.push_back(std::move(I));
      }
    };
    for (auto It = B.begin(); !It.atEnd(); ++It) {
      const QTextFragment Frag = It.fragment();
      if (!Frag.isValid())
        continue;
      const QTextCharFormat F = Frag.charFormat();
      const int Start = Frag.position() - B.position();
      const QString Text = Frag.text();
      if (F.isImageFormat()) {
        for (int K = 0; K < Text.size(); ++K) {
          RawUpTo(Start + K);
          P.Items.push_back(Picture(F.toImageFormat()));
        }
        continue;
      }
      int From = 0;
      while (NextRaw < Raw.size() && Raw[NextRaw].first < Start + Text.size()) {
        const int At = std::max(0, Raw[NextRaw].first - Start);
        AddText(P, Text.mid(From, At - From), F);
        From = At;
        RawUpTo(Start + At);
      }
      RawUpTo(Start);
      AddText(P, Text.mid(From), F);
    }
    RawUpTo(INT_MAX);
    return P;
  }

  const QTextDocument &Doc;
  TRtfDocument Model;
  std::map<std::tuple<QString, int, int, bool>, int> FontCache;
};

} // namespace

void TRtfTextDocument::Load(const TRtfDocument &Model, QTextDocument &Doc) {
  TLoader(Model, Doc).Run();
}

TRtfDocument TRtfTextDocument::Save(const QTextDocument &Doc) { return TSaver(Doc).Run(); }

} // namespace zel::widgets
