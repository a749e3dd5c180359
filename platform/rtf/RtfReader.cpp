#include "platform/rtf/RtfReader.h"

#include <iconv.h>

#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <vector>

#include "platform/rtf/RtfCharsets.h"
#include "platform/rtf/Utf8.h"

namespace zel::rtf {

bool LooksLikeRtf(std::string_view Text) {
  size_t Start = 0;
  while (Start < Text.size() && std::isspace(static_cast<unsigned char>(Text[Start])))
    ++Start;
  return Text.substr(Start, 5) == "{\\rtf";
}

namespace {

bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

int HexValue(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  return -1;
}

bool IsDoubleByteCodePage(int CodePage) {
  return CodePage == 932 || CodePage == 936 || CodePage == 949 || CodePage == 950 ||
         CodePage == 1361;
}

bool IsLeadByte(int CodePage, unsigned char B) {
  if (CodePage == 932)
    return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC);
  if (CodePage == 1361)
    return (B >= 0x84 && B <= 0xD3) || (B >= 0xD8 && B <= 0xF9);
  return B >= 0x81 && B <= 0xFE;
}

// Windows code pages to UTF-8 through iconv; single bytes are looked up in a
// table built once per code page.
class TCodePageDecoder {
public:
  ~TCodePageDecoder() {
    for (auto &[Cp, Cd] : FOpen)
      if (Cd != Invalid())
        iconv_close(Cd);
  }

  std::string Decode(int CodePage, const char *Bytes, size_t Count) {
    if (Count == 1) {
      const auto B = static_cast<unsigned char>(Bytes[0]);
      if (B < 0x80)
        return std::string(1, static_cast<char>(B));
      auto It = FTables.find(CodePage);
      if (It == FTables.end()) {
        std::array<std::string, 128> Table;
        for (int I = 0; I < 128; ++I) {
          const char C = static_cast<char>(0x80 + I);
          Table[static_cast<size_t>(I)] = Convert(CodePage, &C, 1);
        }
        It = FTables.emplace(CodePage, std::move(Table)).first;
      }
      return It->second[B - 0x80];
    }
    return Convert(CodePage, Bytes, Count);
  }

private:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

  iconv_t Open(int CodePage) {
    auto It = FOpen.find(CodePage);
    if (It != FOpen.end())
      return It->second;
    const std::string Name = CodePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(CodePage);
    iconv_t Cd = iconv_open("UTF-8", Name.c_str());
    if (Cd == Invalid() && CodePage != 1252)
      Cd = iconv_open("UTF-8", "CP1252");
    FOpen.emplace(CodePage, Cd);
    return Cd;
  }

  std::string Convert(int CodePage, const char *Bytes, size_t Count) {
    iconv_t Cd = Open(CodePage);
    if (Cd == Invalid())
      return "?";
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    std::string In(Bytes, Count);
    char Out[16];
    char *InP = In.data();
    char *OutP = Out;
    size_t InLeft = Count, OutLeft = sizeof Out;
    if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == static_cast<size_t>(-1) || InLeft != 0)
      return "?";
    return std::string(Out, OutP);
  }

  std::map<int, iconv_t> FOpen;
  std::map<int, std::array<std::string, 128>> FTables;
};

// Groups whose content is not text: kept whole and written back unread.
const std::set<std::string, std::less<>> kRawDestinations = {"info",
                                                             "header",
                                                             "headerl",
                                                             "headerr",
                                                             "headerf",
                                                             "footer",
                                                             "footerl",
                                                             "footerr",
                                                             "footerf",
                                                             "footnote",
                                                             "object",
                                                             "nonshppict",
                                                             "xe",
                                                             "tc",
                                                             "txe",
                                                             "annotation",
                                                             "atnid",
                                                             "atnauthor",
                                                             "private",
                                                             "pnseclvl",
                                                             "listtable",
                                                             "listoverridetable",
                                                             "revtbl",
                                                             "filetbl",
                                                             "pgdsctbl",
                                                             "colorschememapping",
                                                             "themedata",
                                                             "datastore",
                                                             "latentstyles",
                                                             "rsidtbl",
                                                             "generator",
                                                             "xmlnstbl",
                                                             "mmathPr",
                                                             "userprops",
                                                             "wgrffmtfilter",
                                                             "bkmkstart",
                                                             "bkmkend",
                                                             "nesttableprops",
                                                             "nonesttables",
                                                             "shp",
                                                             "shpinst",
                                                             "do",
                                                             "pgptbl",
                                                             "fldtype",
                                                             "datafield",
                                                             "formfield",
                                                             "template",
                                                             "docvar"};

enum TDest {
  dBody,       // text of the document
  dHidden,     // read, not shown, not kept
  dFontTable,  // \fonttbl and its entries
  dColorTable, // \colortbl
  dStyleSheet, // \stylesheet, around the styles
  dStyle,      // one style
  dFieldInst,  // a field's instruction
  dPict,       // a picture's data
  dListText,   // the shown number or bullet of a list paragraph
  dPn,         // a paragraph's numbering properties
};

struct TState {
  TDest Dest = dBody;
  TRtfCharFormat Char;
  TRtfParaFormat Para;
  bool InTable = false;
  int Uc = 1;
  std::string Link;
  int Field = -1; // index into the reader's fields
  size_t GroupStart = 0;
  bool Star = false; // a \* waits for its control word
  bool Fresh = true; // no text and no inner group yet: a destination may still make it raw
};

class TParser {
public:
  TParser(std::string_view Rtf, const TRtfReadLimits &Limits, TRtfReadResult &Result)
      : R(Rtf), L(Limits), Res(Result), Doc(Result.Document) {}

  void Run() {
    size_t I = 0;
    while (I < R.size() && std::isspace(static_cast<unsigned char>(R[I])))
      ++I;
    if (R.substr(I, 5) != "{\\rtf") {
      Damage(I, "The text is not RTF.");
      return;
    }
    Res.IsRtf = true;
    if (R.size() > L.MaxInput) {
      Damage(L.MaxInput, "The document is larger than the reader reads; the rest is left out.");
      R = R.substr(0, L.MaxInput);
    }
    P = I;
    Loop();
    Finish();
  }

private:
  // --- reporting

  void Damage(size_t At, const char *Why) {
    if (Res.Damaged)
      return;
    Res.Damaged = true;
    Res.Error = Why;
    Res.ErrorOffset = At;
  }

  void GoFlat(size_t At, const char *Why) {
    Damage(At, Why);
    Flat = true;
    St().Dest = dBody;
  }

  TState &St() { return Stack.back(); }

  // --- main loop

  void Loop() {
    while (P < R.size() && !Stop) {
      const char C = R[P];
      if (C == '{') {
        ++P;
        if (Flat)
          continue;
        if (static_cast<int>(Stack.size()) >= L.MaxDepth) {
          GoFlat(P - 1, "Groups are nested too deeply; the rest is read as plain text.");
          continue;
        }
        OpenGroup(P - 1);
        continue;
      }
      if (C == '}') {
        ++P;
        if (Flat)
          continue;
        CloseGroup();
        continue;
      }
      if (C == '\\') {
        Control();
        continue;
      }
      ++P;
      if (C == '\r' || C == '\n')
        continue;
      if (Stack.empty())
        continue;
      if (St().Dest == dPict) {
        PictHex(C);
        continue;
      }
      Byte(static_cast<unsigned char>(C));
    }
  }

  void OpenGroup(size_t At) {
    SkipCount = 0;
    FlushLead();
    if (!Stack.empty()) {
      St().Star = false;
      St().Fresh = false;
    }
    TState S = Stack.empty() ? TState{} : St();
    S.GroupStart = At;
    S.Star = false;
    S.Fresh = true;
    if (!Stack.empty() && St().Dest == dStyleSheet) {
      // each style starts from plain formatting
      S.Dest = dStyle;
      S.Char = Plain();
      S.Para = {};
      CurStyle = TRtfStyle{};
      StyleOpen = true;
    }
    Stack.push_back(std::move(S));
  }

  void CloseGroup() {
    SkipCount = 0;
    FlushLead();
    if (Stack.empty())
      return;
    TState Closed = std::move(Stack.back());
    Stack.pop_back();
    if (Stack.empty()) {
      Stop = true; // the document's own group ended
      LastState = std::move(Closed);
      return;
    }
    switch (Closed.Dest) {
    case dFontTable:
      if (St().Dest != dFontTable)
        FinishFont();
      else if (FontOpen && !FontName.empty())
        FinishFont();
      break;
    case dStyle:
      if (St().Dest == dStyleSheet)
        FinishStyle(Closed);
      break;
    case dPict:
      if (St().Dest != dPict)
        FinishPicture();
      break;
    case dPn:
      if (St().Dest != dPn)
        FinishPn();
      break;
    case dListText:
      if (St().Dest != dListText)
        FinishListText();
      break;
    default: break;
    }
  }

  void Finish() {
    FlushLead();
    if (!Stop)
      Damage(R.size(), "The document ends inside a group.");
    if (!CurPara.Items.empty()) {
      const TState &S = Stack.empty() ? LastState : St();
      EndParagraph(S.Para, S.InTable);
    }
    FlushTable();
    SettleCharsets();
  }

  // --- control words and symbols

  void Control() {
    const size_t At = P;
    ++P; // the backslash
    if (P >= R.size())
      return;
    const char D = R[P];
    if (!IsLetter(D)) {
      ++P;
      Symbol(D, At);
      return;
    }
    size_t E = P;
    while (E < R.size() && IsLetter(R[E]))
      ++E;
    if (E - P > L.MaxWordLength) {
      P = E;
      if (!Flat)
        GoFlat(At, "A control word is too long; the rest is read as plain text.");
      return;
    }
    const std::string_view Word = R.substr(P, E - P);
    bool HasArg = false;
    long long Arg = 0;
    if (E < R.size() && (R[E] == '-' || IsDigit(R[E]))) {
      const bool Neg = R[E] == '-';
      size_t A = Neg ? E + 1 : E;
      const size_t DigitsStart = A;
      while (A < R.size() && IsDigit(R[A]))
        ++A;
      if (A - DigitsStart > 10) {
        P = A;
        if (!Flat)
          GoFlat(At, "A control word's number is too long; the rest is read as plain text.");
        return;
      }
      for (size_t K = DigitsStart; K < A; ++K)
        Arg = Arg * 10 + (R[K] - '0');
      if (Neg)
        Arg = -Arg;
      HasArg = A > DigitsStart;
      E = A;
    }
    if (E < R.size() && R[E] == ' ')
      ++E;
    P = E;
    if (Arg > 2147483647LL)
      Arg = 2147483647LL;
    if (Arg < -2147483647LL)
      Arg = -2147483647LL;
    if (Stack.empty())
      return;
    // only a group's first word (after \*) can make it a kept group
    const bool Fresh = St().Fresh;
    St().Fresh = false;
    ControlWord(std::string(Word), HasArg, static_cast<int>(Arg), At, Fresh);
  }

  void Symbol(char D, size_t At) {
    if (Stack.empty())
      return;
    if (D != '*')
      St().Fresh = false;
    switch (D) {
    case '\'': {
      St().Star = false;
      if (P + 2 > R.size()) {
        P = R.size();
        return;
      }
      const int H = HexValue(R[P]), Lo = HexValue(R[P + 1]);
      P += 2;
      if (H < 0 || Lo < 0)
        return;
      if (St().Dest == dPict)
        return;
      Byte(static_cast<unsigned char>(H * 16 + Lo));
      return;
    }
    case '*':
      if (!Flat)
        St().Star = true;
      return;
    case '~': Text("\xC2\xA0"); return;
    case '_': Text("-"); return; // plain copies and searches want the hyphen
    case '-': return;
    case '\n':
    case '\r': ControlWord("par", false, 0, At, false); return;
    case '{':
    case '}':
    case '\\': {
      const char S[2] = {D, 0};
      if (St().Dest == dPict)
        return;
      Text(S);
      return;
    }
    default: return;
    }
  }

  // A control word at At, in the current group.
  void ControlWord(const std::string &W, bool HasArg, int Arg, size_t At, bool Fresh) {
    TState &S = St();
    const bool Star = S.Star;
    S.Star = false;
    if (W != "u")
      FlushLead();
    if (W == "bin") {
      Bin(HasArg ? Arg : 0, At);
      return;
    }
    if (W == "u" && HasArg) {
      Unicode(Arg);
      return;
    }
    SkipCount = 0;
    if (Flat) {
      FlatWord(W);
      return;
    }
    // destinations first: they decide what the group is
    if (kRawDestinations.count(W) || (Star && !KnownStarred(W))) {
      if (Fresh)
        Raw(At);
      return; // after text of its own the group is read as it stands
    }
    const bool Head = S.Dest == dBody;
    if (!Head && (W == "fonttbl" || W == "colortbl" || W == "stylesheet" || W == "pict"))
      return;
    if (W == "fonttbl") {
      S.Dest = dFontTable;
      return;
    }
    if (W == "colortbl") {
      S.Dest = dColorTable;
      ColorOpen = false;
      CurColor = {};
      return;
    }
    if (W == "stylesheet") {
      S.Dest = dStyleSheet;
      return;
    }
    if (W == "pict") {
      S.Dest = dPict;
      Pict = {};
      PictNibble = -1;
      return;
    }
    if (W == "field") {
      Fields.push_back({});
      S.Field = static_cast<int>(Fields.size()) - 1;
      return;
    }
    if (W == "fldinst") {
      S.Dest = dFieldInst;
      return;
    }
    if (W == "fldrslt") {
      S.Dest = S.Dest == dBody ? dBody : dHidden;
      if (S.Field >= 0)
        S.Link = HyperlinkOf(Fields[static_cast<size_t>(S.Field)]);
      return;
    }
    if (W == "listtext" || W == "pntext") {
      S.Dest = dListText;
      ListText.clear();
      return;
    }
    if (W == "pn") {
      S.Dest = dPn;
      Pn = {};
      return;
    }
    if (W == "pntxta" || W == "pntxtb" || W == "falt" || W == "panose" || W == "fname") {
      S.Dest = dHidden;
      return;
    }
    switch (S.Dest) {
    case dFontTable: FontWord(W, HasArg, Arg); return;
    case dColorTable: ColorWord(W, Arg); return;
    case dPict: PictWord(W, HasArg, Arg); return;
    case dPn: PnWord(W, HasArg, Arg); return;
    case dStyle:
      if (StyleWord(W, HasArg, Arg))
        return;
      break;
    default: break;
    }
    if (S.Dest == dBody && BodyWord(W, HasArg, Arg))
      return;
    FormatWord(S, W, HasArg, Arg);
  }

  static bool KnownStarred(const std::string &W) {
    return W == "fldinst" || W == "pn" || W == "shppict" || W == "cs" || W == "ts" ||
           W == "listtext" || W == "pntext" || W == "panose" || W == "falt" || W == "fname";
  }

  void FlatWord(const std::string &W) {
    if (W == "par" || W == "sect" || W == "page" || W == "row")
      Paragraph();
    else if (W == "line")
      Text("\xE2\x80\xA8");
    else if (W == "tab" || W == "cell")
      Text("\t");
  }

  // Words that put text or structure into the body.
  bool BodyWord(const std::string &W, bool, int) {
    static const std::map<std::string, const char *, std::less<>> kChars = {
        {"emdash", "\xE2\x80\x94"},
        {"endash", "\xE2\x80\x93"},
        {"bullet", "\xE2\x80\xA2"},
        {"lquote", "\xE2\x80\x98"},
        {"rquote", "\xE2\x80\x99"},
        {"ldblquote", "\xE2\x80\x9C"},
        {"rdblquote", "\xE2\x80\x9D"},
        {"emspace", " "},
        {"enspace", " "},
        {"qmspace", " "},
        {"tab", "\t"},
        {"line", "\xE2\x80\xA8"},
        {"nestcell", "\t"}};
    const auto It = kChars.find(W);
    if (It != kChars.end()) {
      Text(It->second);
      return true;
    }
    if (St().Dest != dBody)
      return false;
    if (W == "par" || W == "sect" || W == "page" || W == "nestrow") {
      Paragraph();
      return true;
    }
    if (W == "cell") {
      EndParagraph(St().Para, true);
      PendingCells.push_back(TRtfCell{0, std::move(CellParas)});
      CellParas.clear();
      return true;
    }
    if (W == "row") {
      EndRow();
      return true;
    }
    if (W == "trowd") {
      RowEdges.clear();
      return true;
    }
    return false;
  }

  void FormatWord(TState &S, const std::string &W, bool HasArg, int Arg) {
    TRtfCharFormat &C = S.Char;
    TRtfParaFormat &Pa = S.Para;
    const bool On = !HasArg || Arg != 0;
    if (W == "ansicpg" && HasArg && Arg > 0)
      Doc.CodePage = Arg;
    else if (W == "mac")
      Doc.CodePage = 10000;
    else if (W == "pc")
      Doc.CodePage = 437;
    else if (W == "pca")
      Doc.CodePage = 850;
    else if (W == "deff" && HasArg) {
      Doc.DefaultFont = Arg;
      C.Font = Arg;
    } else if (W == "uc" && HasArg)
      S.Uc = Arg < 0 ? 0 : Arg;
    else if (W == "plain") {
      C = Plain();
    } else if (W == "f" && HasArg)
      C.Font = Arg;
    else if (W == "fs" && HasArg)
      C.Size = Arg > 0 ? Arg : 24;
    else if (W == "cf" && HasArg)
      C.Color = Arg < 0 ? 0 : Arg;
    else if (W == "highlight" && HasArg)
      C.Highlight = Arg < 0 ? 0 : Arg;
    else if (W == "b")
      C.Bold = On;
    else if (W == "i")
      C.Italic = On;
    else if (W == "ul" || W == "uld" || W == "uldb" || W == "ulw" || W == "ulwave" ||
             W == "uldash" || W == "ulth" || W == "uldashd" || W == "uldashdd" || W == "ulhwave" ||
             W == "ulldash" || W == "ulthd" || W == "ulthdash" || W == "ululdbwave" ||
             W == "ulthldash" || W == "ulthdashd" || W == "ulthdashdd")
      C.Underline = On;
    else if (W == "ulnone")
      C.Underline = false;
    else if (W == "strike" || W == "striked")
      C.Strike = On;
    else if (W == "sub")
      C.VerticalPos = On ? rvSubscript : rvNormal;
    else if (W == "super")
      C.VerticalPos = On ? rvSuperscript : rvNormal;
    else if (W == "nosupersub")
      C.VerticalPos = rvNormal;
    else if (W == "cs" && HasArg)
      C.Style = Arg < 0 ? -1 : Arg;
    else if (W == "pard") {
      Pa = TRtfParaFormat{};
      S.InTable = false;
      BorderIsBottom = false;
    } else if (W == "intbl")
      S.InTable = true;
    else if (W == "ql")
      Pa.Alignment = raLeft;
    else if (W == "qc")
      Pa.Alignment = raCenter;
    else if (W == "qr")
      Pa.Alignment = raRight;
    else if (W == "qj")
      Pa.Alignment = raJustify;
    else if (W == "li" && HasArg)
      Pa.LeftIndent = Arg;
    else if (W == "ri" && HasArg)
      Pa.RightIndent = Arg;
    else if (W == "fi" && HasArg)
      Pa.FirstIndent = Arg;
    else if (W == "sb" && HasArg)
      Pa.SpaceBefore = Arg;
    else if (W == "sa" && HasArg)
      Pa.SpaceAfter = Arg;
    else if (W == "sl" && HasArg)
      Pa.LineSpacing = Arg;
    else if (W == "slmult")
      Pa.LineMultiple = On;
    else if (W == "tqc")
      TabKind = rtCenter;
    else if (W == "tqr")
      TabKind = rtRight;
    else if (W == "tqdec")
      TabKind = rtDecimal;
    else if (W == "tx" && HasArg) {
      Pa.Tabs.push_back(TRtfTab{Arg, TabKind});
      TabKind = rtLeft;
    } else if (W == "s" && HasArg)
      Pa.Style = Arg < 0 ? -1 : Arg;
    else if (W == "ls" && HasArg)
      Pa.ListId = Arg < 0 ? 0 : Arg;
    else if (W == "ilvl" && HasArg)
      Pa.ListLevel = Arg < 0 ? 0 : Arg;
    else if (W == "brdrb") {
      Pa.BorderBottom = true;
      BorderIsBottom = true;
    } else if (W == "brdrt" || W == "brdrl" || W == "brdrr" || W == "box" || W == "brdrbtw" ||
               W == "brdrbar")
      BorderIsBottom = false;
    else if (W == "brdrw" && HasArg) {
      if (BorderIsBottom && Pa.BorderBottom)
        Pa.BorderWidth = Arg;
    } else if (W == "brdrcf" && HasArg) {
      if (BorderIsBottom && Pa.BorderBottom)
        Pa.BorderColor = Arg;
    } else if (W == "cellx" && HasArg)
      RowEdges.push_back(Arg);
  }

  // --- the tables of the head

  void FontWord(const std::string &W, bool HasArg, int Arg) {
    if (W == "f" && HasArg) {
      if (FontOpen && !FontName.empty())
        FinishFont();
      FontOpen = true;
      CurFont = TRtfFont{};
      CurFont.Number = Arg;
      FontName.clear();
    } else if (!FontOpen) {
      return;
    } else if (W == "fcharset" && HasArg) {
      CurFont.Charset = Arg < 0 ? -1 : Arg;
    } else if (W == "fprq" && HasArg) {
      CurFont.Pitch = Arg < 0 ? -1 : Arg;
    } else if (W == "fnil" || W == "froman" || W == "fswiss" || W == "fmodern" || W == "fscript" ||
               W == "fdecor" || W == "ftech" || W == "fbidi") {
      CurFont.Family = W;
    }
  }

  void FinishFont() {
    if (!FontOpen)
      return;
    CurFont.Name = FontName;
    while (!CurFont.Name.empty() && CurFont.Name.back() == ' ')
      CurFont.Name.pop_back();
    const auto Known = FontIndex.find(CurFont.Number);
    if (Known != FontIndex.end()) {
      Doc.Fonts[Known->second] = CurFont;
    } else {
      FontIndex.emplace(CurFont.Number, Doc.Fonts.size());
      Doc.Fonts.push_back(CurFont);
    }
    FontOpen = false;
    FontName.clear();
  }

  void ColorWord(const std::string &W, int Arg) {
    const auto V = static_cast<uint8_t>(Arg < 0 ? 0 : (Arg > 255 ? 255 : Arg));
    if (W == "red")
      CurColor.Red = V;
    else if (W == "green")
      CurColor.Green = V;
    else if (W == "blue")
      CurColor.Blue = V;
    else
      return;
    ColorOpen = true;
  }

  void ColorText(const std::string &T) {
    for (char Ch : T)
      if (Ch == ';') {
        CurColor.Auto = !ColorOpen;
        Doc.Colors.push_back(CurColor);
        CurColor = {};
        ColorOpen = false;
      }
  }

  bool StyleWord(const std::string &W, bool HasArg, int Arg) {
    if (W == "s" && HasArg) {
      CurStyle.Kind = rsParagraph;
      CurStyle.Number = Arg;
    } else if (W == "cs" && HasArg) {
      CurStyle.Kind = rsCharacter;
      CurStyle.Number = Arg;
    } else if (W == "ts" && HasArg) {
      CurStyle.Kind = rsTable;
      CurStyle.Number = Arg;
    } else if (W == "sbasedon" && HasArg) {
      CurStyle.BasedOn = Arg;
    } else if (W == "snext" && HasArg) {
      CurStyle.Next = Arg;
    } else if (W == "additive") {
      CurStyle.Additive = true;
    } else {
      return false;
    }
    return true;
  }

  void FinishStyle(const TState &S) {
    if (!StyleOpen)
      return;
    StyleOpen = false;
    CurStyle.CharFormat = S.Char;
    CurStyle.CharFormat.Link.clear();
    CurStyle.ParaFormat = S.Para;
    CurStyle.Name = StyleName;
    StyleName.clear();
    while (!CurStyle.Name.empty() && CurStyle.Name.back() == ' ')
      CurStyle.Name.pop_back();
    Doc.Styles.push_back(CurStyle);
  }

  // --- numbering

  void PnWord(const std::string &W, bool HasArg, int Arg) {
    if (W == "pnlvlblt")
      Pn.Bullet = true;
    else if (W == "pnlvlbody")
      Pn.Level = 1;
    else if (W == "pnlvl" && HasArg)
      Pn.Level = Arg < 1 ? 1 : Arg;
    else if (W == "pndec")
      Pn.Kind = rnArabic;
    else if (W == "pnlcltr")
      Pn.Kind = rnLowerLetter;
    else if (W == "pnucltr")
      Pn.Kind = rnUpperLetter;
    else if (W == "pnlcrm")
      Pn.Kind = rnLowerRoman;
    else if (W == "pnucrm")
      Pn.Kind = rnUpperRoman;
  }

  void FinishPn() {
    if (St().Dest != dBody)
      return; // numbering of styles is not kept
    TRtfParaFormat &Pa = St().Para;
    Pa.Numbering = Pn.Bullet ? rnBullet : (Pn.Kind == rnNone ? rnArabic : Pn.Kind);
    Pa.BulletLevel = Pn.Level > 0 ? Pn.Level : 1;
  }

  void FinishListText() {
    std::string T = ListText;
    while (!T.empty() && (T.back() == '\t' || T.back() == ' '))
      T.pop_back();
    TRtfNumbering K = rnBullet;
    if (!T.empty()) {
      const char F = T[0];
      auto AllOf = [&](const char *Set) {
        for (char Ch : T)
          if (Ch != '.' && Ch != ')' && !std::strchr(Set, Ch))
            return false;
        return true;
      };
      if (IsDigit(F))
        K = rnArabic;
      else if (F >= 'a' && F <= 'z')
        K = AllOf("ivx") ? rnLowerRoman : rnLowerLetter;
      else if (F >= 'A' && F <= 'Z')
        K = AllOf("IVX") ? rnUpperRoman : rnUpperLetter;
    }
    ListKind = K;
  }

  // --- pictures

  void PictWord(const std::string &W, bool HasArg, int Arg) {
    static const std::set<std::string, std::less<>> kKinds = {"pngblip",   "jpegblip",  "emfblip",
                                                              "wmetafile", "dibitmap",  "wbitmap",
                                                              "macpict",   "pmmetafile"};
    if (kKinds.count(W)) {
      Pict.Type = W;
      Pict.TypeArg = HasArg && Arg >= 0 ? Arg : -1;
    } else if (W == "picw" && HasArg)
      Pict.Width = Arg;
    else if (W == "pich" && HasArg)
      Pict.Height = Arg;
    else if (W == "picwgoal" && HasArg)
      Pict.GoalWidth = Arg;
    else if (W == "pichgoal" && HasArg)
      Pict.GoalHeight = Arg;
    else if (W == "picscalex" && HasArg)
      Pict.ScaleX = Arg;
    else if (W == "picscaley" && HasArg)
      Pict.ScaleY = Arg;
  }

  void PictHex(char C) {
    const int V = HexValue(C);
    if (V < 0)
      return;
    if (PictNibble < 0) {
      PictNibble = V;
      return;
    }
    Pict.Bytes.push_back(static_cast<char>(PictNibble * 16 + V));
    PictNibble = -1;
  }

  void FinishPicture() {
    if (St().Dest != dBody)
      return;
    TRtfItem Item;
    Item.Kind = rkPicture;
    Item.Format = RunFormat(St());
    Item.Picture = std::move(Pict);
    Pict = {};
    Started = true;
    CurPara.Items.push_back(std::move(Item));
  }

  void Bin(int Count, size_t At) {
    if (Count < 0 || static_cast<size_t>(Count) > R.size() - P) {
      Damage(At, "A \\bin length runs past the end of the document.");
      Stop = true;
      P = R.size();
      return;
    }
    if (!Flat && St().Dest == dPict)
      Pict.Bytes.append(R.substr(P, static_cast<size_t>(Count)));
    P += static_cast<size_t>(Count);
  }

  // --- groups kept raw

  // Skips from the group's opening brace to its closing one and keeps the
  // bytes; \bin data inside is skipped by its checked length.
  void Raw(size_t At) {
    if (Stack.size() < 2)
      return; // never the document's own group
    const size_t Start = St().GroupStart;
    size_t Q = Start;
    long Depth = 0;
    while (Q < R.size()) {
      const char C = R[Q];
      if (C == '{') {
        ++Depth;
        ++Q;
      } else if (C == '}') {
        ++Q;
        if (--Depth == 0)
          break;
      } else if (C == '\\') {
        ++Q;
        if (Q >= R.size())
          break;
        if (!IsLetter(R[Q])) {
          Q += R[Q] == '\'' ? 3 : 1; // \'hh takes its two characters, whatever they are
          continue;
        }
        const size_t W = Q;
        while (Q < R.size() && IsLetter(R[Q]))
          ++Q;
        const bool IsBin = R.substr(W, Q - W) == "bin";
        const size_t A = Q;
        if (Q < R.size() && R[Q] == '-')
          ++Q;
        while (Q < R.size() && IsDigit(R[Q]) && Q - A < 11)
          ++Q;
        if (IsBin) {
          long long N = 0;
          for (size_t K = A; K < Q; ++K)
            N = R[K] == '-' ? N : N * 10 + (R[K] - '0');
          if (Q < R.size() && R[Q] == ' ')
            ++Q;
          if (R[A] == '-' || N < 0 || static_cast<unsigned long long>(N) > R.size() - Q) {
            Damage(At, "A \\bin length runs past the end of the document.");
            Stop = true;
            P = R.size();
            return;
          }
          Q += static_cast<size_t>(N);
        }
      } else {
        ++Q;
      }
    }
    if (Depth != 0) {
      // cut inside the group: nothing sound to keep
      Damage(At, "The document ends inside a group.");
      Stop = true;
      P = R.size();
      return;
    }
    std::string Group(R.substr(Start, Q - Start));
    const TDest Outer = Stack.size() >= 2 ? Stack[Stack.size() - 2].Dest : dHidden;
    Stack.pop_back();
    P = Q;
    if (Outer != dBody)
      return;
    if (!Started) {
      Doc.HeadGroups.push_back(std::move(Group));
      return;
    }
    TRtfItem Item;
    Item.Kind = rkRaw;
    Item.Text = std::move(Group);
    CurPara.Items.push_back(std::move(Item));
  }

  // --- text

  TRtfCharFormat Plain() const {
    TRtfCharFormat C;
    C.Font = Doc.DefaultFont;
    return C;
  }

  int CharsetOfFont(int Font) const {
    const auto It = FontIndex.find(Font);
    return It == FontIndex.end() ? -1 : Doc.Fonts[It->second].Charset;
  }

  TRtfCharFormat RunFormat(const TState &S) const {
    TRtfCharFormat F = S.Char;
    F.Link = S.Link;
    return F;
  }

  // A run's charset is its font's; fonts may be defined after text that
  // uses them, so this is settled once all is read.
  void SettleCharsets() {
    auto Para = [&](TRtfParagraph &P) {
      for (TRtfItem &I : P.Items)
        I.Format.Charset = I.Kind == rkRaw ? -1 : CharsetOfFont(I.Format.Font);
    };
    for (TRtfBlock &B : Doc.Blocks) {
      Para(B.Paragraph);
      for (TRtfRow &Row : B.Table.Rows)
        for (TRtfCell &C : Row.Cells)
          for (TRtfParagraph &P : C.Paragraphs)
            Para(P);
    }
    for (TRtfStyle &S : Doc.Styles)
      S.CharFormat.Charset = CharsetOfFont(S.CharFormat.Font);
  }

  int CodePage() const {
    const TState &S = Stack.back();
    int Charset = -1;
    if (S.Dest == dFontTable)
      Charset = FontOpen ? CurFont.Charset : -1;
    else
      Charset = CharsetOfFont(S.Char.Font);
    const int Cp = CodePageOfCharset(Charset);
    return Cp != 0 ? Cp : Doc.CodePage;
  }

  // One byte of 8-bit text, literal or \'hh.
  void Byte(unsigned char B) {
    if (SkipCount > 0) {
      --SkipCount;
      return;
    }
    if (B < 0x20 && Lead < 0) {
      if (B == '\t' && St().Dest == dBody)
        Text("\t");
      return;
    }
    const int Cp = CodePage();
    if (Lead >= 0) {
      const char Two[2] = {static_cast<char>(Lead), static_cast<char>(B)};
      Lead = -1;
      Text(Decoder.Decode(LeadCodePage, Two, 2));
      return;
    }
    if (B >= 0x80 && IsDoubleByteCodePage(Cp) && IsLeadByte(Cp, B)) {
      Lead = B;
      LeadCodePage = Cp;
      return;
    }
    const char One = static_cast<char>(B);
    Text(Decoder.Decode(Cp, &One, 1));
  }

  void FlushLead() {
    if (Lead >= 0) {
      Lead = -1;
      Text("?");
    }
  }

  void Unicode(int N) {
    FlushLead();
    const auto Unit = static_cast<uint32_t>(N < 0 ? N + 65536 : N) & 0xFFFF;
    if (Unit >= 0xD800 && Unit <= 0xDBFF) {
      High = Unit;
    } else if (Unit >= 0xDC00 && Unit <= 0xDFFF) {
      const uint32_t Pair = High;
      High = 0;
      if (Pair != 0)
        Text(Utf8Of(0x10000 + ((Pair - 0xD800) << 10) + (Unit - 0xDC00)));
    } else if (Unit >= 0x20 || (Unit == '\t' && St().Dest == dBody)) {
      Text(Utf8Of(Unit));
    }
    SkipCount = St().Uc;
  }

  // UTF-8 text in the current destination.
  void Text(const std::string &Decoded) {
    if (High != 0) {
      High = 0;
      Text("\xEF\xBF\xBD");
    }
    TState &S = St();
    S.Fresh = false;
    S.Star = false;
    // control characters mean nothing in text, whatever code page gave them;
    // a tab is text in the body only
    std::string T;
    T.reserve(Decoded.size());
    for (char C : Decoded)
      if (static_cast<unsigned char>(C) >= 0x20 || (C == '\t' && S.Dest == dBody))
        T += C;
    if (T.empty())
      return;
    switch (S.Dest) {
    case dBody: {
      Started = true;
      TRtfCharFormat F = RunFormat(S);
      if (!CurPara.Items.empty() && CurPara.Items.back().Kind == rkText &&
          CurPara.Items.back().Format == F) {
        CurPara.Items.back().Text += T;
        return;
      }
      TRtfItem Item;
      Item.Format = std::move(F);
      Item.Text = T;
      CurPara.Items.push_back(std::move(Item));
      return;
    }
    case dFontTable:
      for (char Ch : T) {
        if (Ch == ';')
          FinishFont();
        else if (FontOpen)
          FontName += Ch;
      }
      return;
    case dColorTable: ColorText(T); return;
    case dStyle:
      for (char Ch : T) {
        if (Ch == ';') {
          FinishStyle(S);
          StyleOpen = false;
        } else if (StyleOpen) {
          StyleName += Ch;
        }
      }
      return;
    case dFieldInst:
      if (S.Field >= 0)
        Fields[static_cast<size_t>(S.Field)] += T;
      return;
    case dListText: ListText += T; return;
    default: return;
    }
  }

  // The address of a HYPERLINK field's instruction, "#name" for \l "name",
  // empty for other fields.
  static std::string HyperlinkOf(const std::string &Inst) {
    size_t I = 0;
    while (I < Inst.size() && Inst[I] == ' ')
      ++I;
    if (Inst.compare(I, 9, "HYPERLINK") != 0)
      return {};
    I += 9;
    bool Local = false;
    while (I < Inst.size()) {
      if (Inst[I] == '\\') {
        // a switch is one letter; anything else after the backslash is text
        const bool Switch = I + 1 < Inst.size() && IsLetter(Inst[I + 1]);
        Local = Local || (Switch && Inst[I + 1] == 'l');
        I += Switch ? 2 : 1;
        continue;
      }
      if (Inst[I] == '"') {
        const size_t End = Inst.find('"', I + 1);
        const std::string Target =
            Inst.substr(I + 1, End == std::string::npos ? std::string::npos : End - I - 1);
        return Local ? "#" + Target : Target;
      }
      if (Inst[I] != ' ') {
        size_t End = Inst.find_first_of(" \"", I);
        return Inst.substr(I, End == std::string::npos ? std::string::npos : End - I);
      }
      ++I;
    }
    return {};
  }

  // --- paragraphs and tables

  void Paragraph() { EndParagraph(St().Para, St().InTable); }

  void EndParagraph(TRtfParaFormat Format, bool InTable) {
    Started = true;
    if (Format.ListId > 0 && Format.Numbering == rnNone) {
      Format.Numbering = ListKind == rnNone ? rnBullet : ListKind;
      Format.BulletLevel = Format.ListLevel + 1;
    }
    ListKind = rnNone;
    CurPara.Format = std::move(Format);
    if (InTable) {
      CellParas.push_back(std::move(CurPara));
    } else {
      FlushTable();
      TRtfBlock B;
      B.Paragraph = std::move(CurPara);
      Doc.Blocks.push_back(std::move(B));
    }
    CurPara = {};
  }

  void EndRow() {
    if (!CurPara.Items.empty() || !CellParas.empty()) {
      if (!CurPara.Items.empty())
        EndParagraph(St().Para, true);
      PendingCells.push_back(TRtfCell{0, std::move(CellParas)});
      CellParas.clear();
    }
    Started = true;
    if (PendingCells.empty())
      return; // a row without cells shows nothing
    TRtfRow Row;
    Row.Cells = std::move(PendingCells);
    PendingCells.clear();
    for (size_t K = 0; K < Row.Cells.size() && K < RowEdges.size(); ++K)
      Row.Cells[K].RightEdge = RowEdges[K];
    Table.Rows.push_back(std::move(Row));
  }

  void FlushTable() {
    if (!PendingCells.empty() || !CellParas.empty()) {
      if (!CellParas.empty()) {
        PendingCells.push_back(TRtfCell{0, std::move(CellParas)});
        CellParas.clear();
      }
      TRtfRow Row;
      Row.Cells = std::move(PendingCells);
      PendingCells.clear();
      Table.Rows.push_back(std::move(Row));
    }
    if (Table.Rows.empty())
      return;
    TRtfBlock B;
    B.IsTable = true;
    B.Table = std::move(Table);
    Table = {};
    Doc.Blocks.push_back(std::move(B));
  }

  struct TPn {
    bool Bullet = false;
    int Level = 0;
    TRtfNumbering Kind = rnNone;
  };

  std::string_view R;
  const TRtfReadLimits &L;
  TRtfReadResult &Res;
  TRtfDocument &Doc;
  size_t P = 0;
  std::vector<TState> Stack;
  TState LastState;
  bool Stop = false;
  bool Flat = false;
  bool Started = false; // the body has begun: raw groups from here on are items
  int SkipCount = 0;    // fallback characters of a \u still to skip
  int Lead = -1;        // a lead byte of a double-byte code page waiting for its trail
  int LeadCodePage = 0;
  uint32_t High = 0; // a high surrogate waiting for its low one
  TCodePageDecoder Decoder;
  // head tables
  std::map<int, size_t> FontIndex; // font number to its place in Doc.Fonts
  TRtfFont CurFont;
  std::string FontName;
  bool FontOpen = false;
  TRtfColor CurColor;
  bool ColorOpen = false;
  TRtfStyle CurStyle;
  std::string StyleName;
  bool StyleOpen = false;
  // body
  std::vector<std::string> Fields; // instructions
  TRtfParagraph CurPara;
  std::vector<TRtfParagraph> CellParas;
  std::vector<TRtfCell> PendingCells;
  std::vector<int> RowEdges;
  TRtfTable Table;
  TRtfTabKind TabKind = rtLeft;
  bool BorderIsBottom = false;
  TPn Pn;
  std::string ListText;
  TRtfNumbering ListKind = rnNone;
  TRtfPicture Pict;
  int PictNibble = -1;
};

} // namespace

TRtfReadResult TRtfReader::Read(std::string_view Rtf) const {
  TRtfReadResult Result;
  try {
    TParser(Rtf, FLimits, Result).Run();
  } catch (const std::bad_alloc &) {
    Result.Damaged = true;
    Result.Error = "The document needs more memory than there is.";
  } catch (const std::exception &E) {
    Result.Damaged = true;
    Result.Error = E.what();
  }
  return Result;
}

} // namespace zel::rtf
