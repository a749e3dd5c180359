#include "platform/rtf/RtfWriter.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/rtf/Utf8.h"

namespace zel::rtf {

namespace {

const char *const kEol = "\r\n";

class TWriter {
public:
  explicit TWriter(const TRtfDocument &D) : Doc(D), Fonts(D.Fonts) {
    for (size_t K = 0; K < Fonts.size(); ++K)
      FontIndex.emplace(Fonts[K].Number, K);
  }

  std::string Run() {
    ResolveFonts();
    Out += "{\\rtf1\\ansi\\ansicpg" + std::to_string(Doc.CodePage) + "\\deff" +
           std::to_string(Doc.DefaultFont);
    FontTable();
    ColorTable();
    StyleSheet();
    for (const std::string &G : Doc.HeadGroups) {
      Out += G;
      Out += kEol;
    }
    Out += "\\viewkind4\\uc1";
    Out += kEol;
    for (const TRtfBlock &B : Doc.Blocks) {
      if (B.IsTable)
        Table(B.Table);
      else
        Paragraph(B.Paragraph, false, "\\par");
    }
    Out += "}";
    Out += kEol;
    return std::move(Out);
  }

private:
  // --- fonts: a run typed in another charset than its font's gets a font
  // of the same name in that charset

  void ResolveFonts() {
    auto Visit = [&](const TRtfParagraph &P) {
      for (const TRtfItem &I : P.Items)
        if (I.Kind != rkRaw)
          FontFor(I.Format);
    };
    for (const TRtfBlock &B : Doc.Blocks) {
      if (!B.IsTable) {
        Visit(B.Paragraph);
        continue;
      }
      for (const TRtfRow &R : B.Table.Rows)
        for (const TRtfCell &C : R.Cells)
          for (const TRtfParagraph &P : C.Paragraphs)
            Visit(P);
    }
  }

  int FontFor(const TRtfCharFormat &F) {
    if (F.Charset < 0)
      return F.Font;
    const auto Key = std::make_pair(F.Font, F.Charset);
    const auto Known = Resolved.find(Key);
    if (Known != Resolved.end())
      return Known->second;
    int Number = F.Font;
    const auto It = FontIndex.find(F.Font);
    const TRtfFont *Base = It == FontIndex.end() ? nullptr : &Fonts[It->second];
    if (Base && Base->Charset != F.Charset) {
      Number = -1;
      for (const TRtfFont &Font : Fonts)
        if (Font.Name == Base->Name && Font.Charset == F.Charset)
          Number = Font.Number;
      if (Number < 0) {
        int Max = -1;
        for (const TRtfFont &Font : Fonts)
          Max = std::max(Max, Font.Number);
        TRtfFont Added = *Base;
        Added.Number = Max + 1;
        Added.Charset = F.Charset;
        FontIndex.emplace(Added.Number, Fonts.size());
        Fonts.push_back(Added);
        Number = Added.Number;
      }
    }
    Resolved.emplace(Key, Number);
    return Number;
  }

  // --- head

  void FontTable() {
    if (Fonts.empty())
      return;
    Out += "{\\fonttbl";
    for (const TRtfFont &F : Fonts) {
      Out += "{\\f" + std::to_string(F.Number);
      if (!F.Family.empty())
        Out += "\\" + F.Family;
      if (F.Charset >= 0)
        Out += "\\fcharset" + std::to_string(F.Charset);
      if (F.Pitch >= 0)
        Out += "\\fprq" + std::to_string(F.Pitch);
      Out += ' ';
      Escaped(F.Name);
      Out += ";}";
    }
    Out += "}";
    Out += kEol;
  }

  void ColorTable() {
    if (Doc.Colors.empty())
      return;
    Out += "{\\colortbl";
    for (const TRtfColor &C : Doc.Colors) {
      if (!C.Auto)
        Out += "\\red" + std::to_string(C.Red) + "\\green" + std::to_string(C.Green) + "\\blue" +
               std::to_string(C.Blue);
      Out += ';';
    }
    Out += "}";
    Out += kEol;
  }

  void StyleSheet() {
    if (Doc.Styles.empty())
      return;
    Out += "{\\stylesheet";
    for (const TRtfStyle &S : Doc.Styles) {
      Out += '{';
      const std::string N = std::to_string(S.Number);
      Out += S.Kind == rsCharacter ? "\\*\\cs" + N : S.Kind == rsTable ? "\\*\\ts" + N : "\\s" + N;
      if (S.Additive)
        Out += "\\additive";
      if (S.BasedOn >= 0)
        Out += "\\sbasedon" + std::to_string(S.BasedOn);
      if (S.Next >= 0)
        Out += "\\snext" + std::to_string(S.Next);
      ParaProps(S.ParaFormat);
      CharProps(S.CharFormat, S.CharFormat.Font);
      Out += ' ';
      Escaped(S.Name);
      Out += ";}";
    }
    Out += "}";
    Out += kEol;
  }

  // --- formats

  void Word(const char *W, int N) { Out += W + std::to_string(N); }

  void ParaProps(const TRtfParaFormat &P) {
    if (P.Style >= 0)
      Word("\\s", P.Style);
    if (P.Alignment == raCenter)
      Out += "\\qc";
    else if (P.Alignment == raRight)
      Out += "\\qr";
    else if (P.Alignment == raJustify)
      Out += "\\qj";
    if (P.LeftIndent != 0)
      Word("\\li", P.LeftIndent);
    if (P.RightIndent != 0)
      Word("\\ri", P.RightIndent);
    if (P.FirstIndent != 0)
      Word("\\fi", P.FirstIndent);
    if (P.SpaceBefore != 0)
      Word("\\sb", P.SpaceBefore);
    if (P.SpaceAfter != 0)
      Word("\\sa", P.SpaceAfter);
    if (P.LineSpacing != 0)
      Word("\\sl", P.LineSpacing);
    if (P.LineMultiple)
      Out += "\\slmult1";
    for (const TRtfTab &T : P.Tabs) {
      if (T.Kind == rtCenter)
        Out += "\\tqc";
      else if (T.Kind == rtRight)
        Out += "\\tqr";
      else if (T.Kind == rtDecimal)
        Out += "\\tqdec";
      Word("\\tx", T.Position);
    }
    if (P.ListId > 0) {
      Word("\\ls", P.ListId);
      Word("\\ilvl", P.ListLevel);
    }
    if (P.BorderBottom) {
      Out += "\\brdrb\\brdrs";
      if (P.BorderWidth != 0)
        Word("\\brdrw", P.BorderWidth);
      if (P.BorderColor != 0)
        Word("\\brdrcf", P.BorderColor);
    }
  }

  // Writes what differs from plain text; Font is the resolved font number.
  // Returns whether anything was written.
  bool CharProps(const TRtfCharFormat &F, int Font) {
    const size_t Before = Out.size();
    if (Font != Doc.DefaultFont)
      Word("\\f", Font);
    if (F.Size != 24)
      Word("\\fs", F.Size);
    if (F.Color != 0)
      Word("\\cf", F.Color);
    if (F.Highlight != 0)
      Word("\\highlight", F.Highlight);
    if (F.Bold)
      Out += "\\b";
    if (F.Italic)
      Out += "\\i";
    if (F.Underline)
      Out += "\\ul";
    if (F.Strike)
      Out += "\\strike";
    if (F.VerticalPos == rvSubscript)
      Out += "\\sub";
    else if (F.VerticalPos == rvSuperscript)
      Out += "\\super";
    if (F.Style >= 0)
      Word("\\cs", F.Style);
    return Out.size() != Before;
  }

  // --- text

  void Unicode(uint32_t C) {
    auto Unit = [&](uint32_t U) {
      const int N = U > 32767 ? static_cast<int>(U) - 65536 : static_cast<int>(U);
      Out += "\\u" + std::to_string(N) + "?";
    };
    if (C > 0xFFFF) {
      C -= 0x10000;
      Unit(0xD800 + (C >> 10));
      Unit(0xDC00 + (C & 0x3FF));
    } else {
      Unit(C);
    }
  }

  // Body text knows tabs and line breaks; names and field instructions
  // (Body false) keep only printable characters.
  void Escaped(const std::string &Text, bool Body = false) {
    for (uint32_t C : CodePointsOf(Text)) {
      if (C == '\\' || C == '{' || C == '}') {
        Out += '\\';
        Out += static_cast<char>(C);
      } else if (C == '\t' && Body) {
        Out += "\\tab ";
      } else if ((C == 0x2028 || C == '\n') && Body) {
        Out += "\\line ";
      } else if (C < 0x20) {
        // other control characters have no meaning in the text
      } else if (C < 0x80) {
        Out += static_cast<char>(C);
      } else {
        Unicode(C);
      }
    }
  }

  void Picture(const TRtfPicture &P) {
    Out += "{\\pict";
    if (!P.Type.empty()) {
      Out += "\\" + P.Type;
      if (P.TypeArg >= 0)
        Out += std::to_string(P.TypeArg);
    }
    if (P.Width != 0)
      Word("\\picw", P.Width);
    if (P.Height != 0)
      Word("\\pich", P.Height);
    if (P.GoalWidth != 0)
      Word("\\picwgoal", P.GoalWidth);
    if (P.GoalHeight != 0)
      Word("\\pichgoal", P.GoalHeight);
    if (P.ScaleX != 100)
      Word("\\picscalex", P.ScaleX);
    if (P.ScaleY != 100)
      Word("\\picscaley", P.ScaleY);
    Out += kEol;
    static const char kHex[] = "0123456789abcdef";
    for (size_t I = 0; I < P.Bytes.size(); ++I) {
      const auto B = static_cast<unsigned char>(P.Bytes[I]);
      Out += kHex[B >> 4];
      Out += kHex[B & 15];
      if (I % 64 == 63)
        Out += kEol;
    }
    Out += "}";
  }

  void Item(const TRtfItem &I) {
    if (I.Kind == rkRaw) {
      Out += I.Text;
      return;
    }
    Out += '{';
    const bool Props = CharProps(I.Format, FontFor(I.Format));
    if (I.Kind == rkPicture) {
      Picture(I.Picture);
    } else {
      if (Props)
        Out += ' ';
      Escaped(I.Text, true);
    }
    Out += '}';
  }

  void FieldInstruction(const std::string &Link) {
    std::string Target = Link;
    std::string Text = "HYPERLINK ";
    if (!Target.empty() && Target[0] == '#') {
      Text += "\\l ";
      Target.erase(0, 1);
    }
    std::string Quoted;
    for (char C : Target)
      Quoted += C == '"' ? std::string("%22") : std::string(1, C);
    Text += "\"" + Quoted + "\"";
    Out += "{\\field{\\*\\fldinst{";
    Escaped(Text);
    Out += "}}{\\fldrslt";
  }

  void Items(const std::vector<TRtfItem> &List) {
    size_t K = 0;
    while (K < List.size()) {
      const TRtfItem &I = List[K];
      if (I.Kind == rkRaw || I.Format.Link.empty()) {
        Item(I);
        ++K;
        continue;
      }
      // runs of one link share one field
      const std::string &Link = I.Format.Link;
      FieldInstruction(Link);
      while (K < List.size() && List[K].Kind != rkRaw && List[K].Format.Link == Link)
        Item(List[K++]);
      Out += "}}";
    }
  }

  std::string ListText(const TRtfParaFormat &P) {
    if (P.Numbering == rnBullet)
      return "\\u8226?";
    const auto Key = std::make_pair(static_cast<int>(P.Numbering), P.BulletLevel);
    const int N = ++Counters[Key];
    std::string S;
    switch (P.Numbering) {
    case rnLowerLetter:
    case rnUpperLetter: {
      const char Base = P.Numbering == rnLowerLetter ? 'a' : 'A';
      int V = N;
      std::string L;
      while (V > 0) {
        L.insert(L.begin(), static_cast<char>(Base + (V - 1) % 26));
        V = (V - 1) / 26;
      }
      S = L;
      break;
    }
    case rnLowerRoman:
    case rnUpperRoman: {
      static const std::pair<int, const char *> kRoman[] = {
          {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
          {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
      int V = N;
      for (const auto &[Value, Digits] : kRoman)
        while (V >= Value) {
          S += Digits;
          V -= Value;
        }
      if (P.Numbering == rnUpperRoman)
        for (char &C : S)
          C = static_cast<char>(C - 'a' + 'A');
      break;
    }
    default: S = std::to_string(N); break;
    }
    return S + ".";
  }

  void Numbering(const TRtfParaFormat &P) {
    if (P.Numbering == rnNone) {
      Counters.clear();
      return;
    }
    // the shown text for readers of list tables, \pn for the others and to
    // carry the kind and level exactly
    const std::string Shown = ListText(P);
    Out += P.ListId > 0 ? "{\\listtext " : "{\\pntext ";
    Out += Shown + "\\tab}{\\*\\pn";
    if (P.Numbering == rnBullet) {
      if (P.BulletLevel > 1)
        Word("\\pnlvl", P.BulletLevel);
      Out += "\\pnlvlblt\\pnindent0{\\pntxtb\\u8226?}}";
      return;
    }
    if (P.BulletLevel > 1)
      Word("\\pnlvl", P.BulletLevel);
    else
      Out += "\\pnlvlbody";
    static const char *const kKinds[] = {"",          "",         "\\pndec", "\\pnlcltr",
                                         "\\pnucltr", "\\pnlcrm", "\\pnucrm"};
    Out += kKinds[P.Numbering];
    Out += "\\pnstart1\\pnindent0{\\pntxta .}}";
  }

  void Paragraph(const TRtfParagraph &P, bool InTable, const char *End) {
    Out += "\\pard";
    if (InTable)
      Out += "\\intbl";
    ParaProps(P.Format);
    Numbering(P.Format);
    Items(P.Items);
    Out += End;
    if (!InTable)
      Out += kEol;
  }

  void Table(const TRtfTable &T) {
    Counters.clear();
    for (const TRtfRow &Row : T.Rows) {
      Out += "\\trowd\\trgaph108";
      for (const TRtfCell &C : Row.Cells)
        Word("\\cellx", C.RightEdge);
      Out += kEol;
      for (const TRtfCell &C : Row.Cells) {
        if (C.Paragraphs.empty())
          Out += "\\pard\\intbl";
        for (size_t K = 0; K < C.Paragraphs.size(); ++K)
          Paragraph(C.Paragraphs[K], true, K + 1 == C.Paragraphs.size() ? "" : "\\par");
        Out += "\\cell";
        Out += kEol;
      }
      Out += "\\row";
      Out += kEol;
    }
  }

  const TRtfDocument &Doc;
  std::vector<TRtfFont> Fonts;
  std::map<int, size_t> FontIndex; // font number to its place in Fonts
  std::map<std::pair<int, int>, int> Resolved;
  std::map<std::pair<int, int>, int> Counters;
  std::string Out;
};

} // namespace

std::string TRtfWriter::Write(const TRtfDocument &Doc) { return TWriter(Doc).Run(); }

} // namespace zel::rtf
