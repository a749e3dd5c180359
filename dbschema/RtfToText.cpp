#include "dbschema/RtfToText.h"

#include <iconv.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "protocol/FieldValues.h"

namespace zel::db {

namespace {

// One byte of a Windows code page as UTF-8 (iconv knows them all).
std::string CodePageByte(int CodePage, unsigned char B) {
  if (B < 0x80)
    return std::string(1, static_cast<char>(B));
  const std::string Name = "CP" + std::to_string(CodePage);
  iconv_t Cd = iconv_open("UTF-8", Name.c_str());
  if (Cd == reinterpret_cast<iconv_t>(-1))
    Cd = iconv_open("UTF-8", "CP1252");
  std::string Out;
  if (Cd == reinterpret_cast<iconv_t>(-1))
    return "?";
  char In[1] = {static_cast<char>(B)};
  char Buf[8];
  char *InP = In;
  char *OutP = Buf;
  size_t InLeft = 1, OutLeft = sizeof Buf;
  if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) != static_cast<size_t>(-1))
    Out.assign(Buf, OutP);
  else
    Out = "?";
  iconv_close(Cd);
  return Out;
}

int CodePageOfCharset(int Charset) {
  switch (Charset) {
  case 0: return 1252;   // ANSI
  case 77: return 10000; // Mac
  case 128: return 932;  // Shift JIS
  case 129: return 949;  // Hangul
  case 134: return 936;  // GB2312
  case 136: return 950;  // Big5
  case 161: return 1253; // Greek
  case 162: return 1254; // Turkish
  case 163: return 1258; // Vietnamese
  case 177: return 1255; // Hebrew
  case 178: return 1256; // Arabic
  case 186: return 1257; // Baltic
  case 204: return 1251; // Cyrillic
  case 222: return 874;  // Thai
  case 238: return 1250; // Eastern European
  default: return 0;     // the document's code page
  }
}

// Destinations whose text is not shown.
const std::set<std::string> kHidden = {"fonttbl",    "colortbl",
                                       "stylesheet", "info",
                                       "pict",       "object",
                                       "header",     "headerl",
                                       "headerr",    "headerf",
                                       "footer",     "footerl",
                                       "footerr",    "footerf",
                                       "footnote",   "fldinst",
                                       "themedata",  "colorschememapping",
                                       "datastore",  "latentstyles",
                                       "listtable",  "listoverridetable",
                                       "rsidtbl",    "generator",
                                       "xmlnstbl",   "mmathPr",
                                       "filetbl",    "revtbl",
                                       "pgdsctbl",   "bkmkstart",
                                       "bkmkend",    "annotation",
                                       "atnid",      "atnauthor",
                                       "private",    "nonshppict",
                                       "shpinst",    "userprops",
                                       "xe",         "tc",
                                       "txe",        "wgrffmtfilter",
                                       "pnseclvl",   "listtext",
                                       "pntext",     "pntxta",
                                       "pntxtb"};

struct TState {
  bool Hidden = false;
  int SkipAfterUnicode = 1; // \ucN
  int Font = -1;
};

class TRtfReader {
public:
  explicit TRtfReader(std::string Rtf) : R(std::move(Rtf)) {}

  std::string Read() {
    std::vector<TState> Stack{TState{}};
    int FontTableDepth = -1; // depth of the font table group while in it
    int PendingFont = -1;
    size_t I = 0;
    while (I < R.size()) {
      const char C = R[I];
      TState &S = Stack.back();
      if (C == '{') {
        Stack.push_back(S);
        ++I;
        continue;
      }
      if (C == '}') {
        if (static_cast<int>(Stack.size()) == FontTableDepth)
          FontTableDepth = -1;
        if (Stack.size() > 1)
          Stack.pop_back();
        ++I;
        continue;
      }
      if (C == '\\') {
        ++I;
        if (I >= R.size())
          break;
        const char D = R[I];
        if (std::isalpha(static_cast<unsigned char>(D))) {
          size_t E = I;
          while (E < R.size() && std::isalpha(static_cast<unsigned char>(R[E])))
            ++E;
          const std::string Word = R.substr(I, E - I);
          bool HasArg = false;
          long Arg = 0;
          if (E < R.size() && (R[E] == '-' || std::isdigit(static_cast<unsigned char>(R[E])))) {
            size_t A = E + 1;
            while (A < R.size() && std::isdigit(static_cast<unsigned char>(R[A])))
              ++A;
            Arg = std::strtol(R.substr(E, A - E).c_str(), nullptr, 10);
            HasArg = true;
            E = A;
          }
          if (E < R.size() && R[E] == ' ')
            ++E; // the delimiting blank belongs to the word
          I = E;
          if (Word == "fonttbl") {
            FontTableDepth = static_cast<int>(Stack.size());
            S.Hidden = true;
            continue;
          }
          if (FontTableDepth > 0) {
            if (Word == "f" && HasArg)
              PendingFont = static_cast<int>(Arg);
            else if (Word == "fcharset" && HasArg && PendingFont >= 0)
              FontCodePage[PendingFont] = CodePageOfCharset(static_cast<int>(Arg));
            continue;
          }
          ControlWord(S, Word, HasArg, Arg);
          continue;
        }
        // control symbols
        ++I;
        switch (D) {
        case '\'': {
          if (I + 2 <= R.size()) {
            const unsigned char B =
                static_cast<unsigned char>(std::strtol(R.substr(I, 2).c_str(), nullptr, 16));
            I += 2;
            if (!S.Hidden)
              Emit(CodePageByte(CodePageOf(S), B));
          }
          break;
        }
        case '*':
          S.Hidden = true; // an ignorable destination
          break;
        case '~':
          if (!S.Hidden)
            Emit("\xC2\xA0");
          break;
        case '_':
          if (!S.Hidden)
            Emit("-");
          break;
        case '-': break; // optional hyphen: not shown
        case '\n':
        case '\r':
          if (!S.Hidden)
            NewParagraph();
          break;
        default: // \\ \{ \} and any other escaped character
          if (!S.Hidden)
            Emit(std::string(1, D));
        }
        continue;
      }
      ++I;
      if (C == '\r' || C == '\n' || S.Hidden)
        continue; // line ends of the file are not text
      Emit(std::string(1, C));
    }
    FlushUtf16();
    // the document's last paragraph mark ends no line of its own
    if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0 && EndsWithMark)
      Text.erase(Text.size() - 2);
    return Text;
  }

private:
  int CodePageOf(const TState &S) const {
    const auto It = FontCodePage.find(S.Font);
    if (It != FontCodePage.end() && It->second != 0)
      return It->second;
    return DocCodePage;
  }

  void FlushUtf16() {
    if (!Utf16.empty())
      Text += protocol::Utf16LeToUtf8(Utf16);
    Utf16.clear();
  }

  void Emit(const std::string &T) {
    if (SkipBytes > 0) {
      --SkipBytes; // the fallback of a \u character
      return;
    }
    FlushUtf16();
    Text += T;
    EndsWithMark = false;
  }

  void NewParagraph() {
    SkipBytes = 0;
    FlushUtf16();
    Text += "\r\n";
    EndsWithMark = true;
  }

  void ControlWord(TState &S, const std::string &W, bool HasArg, long Arg) {
    if (kHidden.count(W)) {
      S.Hidden = true;
      return;
    }
    if (W == "ansicpg" && HasArg) {
      DocCodePage = static_cast<int>(Arg);
      return;
    }
    if (W == "f" && HasArg) {
      S.Font = static_cast<int>(Arg);
      return;
    }
    if (W == "uc" && HasArg) {
      S.SkipAfterUnicode = static_cast<int>(Arg);
      return;
    }
    if (S.Hidden)
      return;
    if (W == "u" && HasArg) {
      // UTF-16 units collect until other text, so surrogate pairs join
      const auto Unit = static_cast<uint16_t>(Arg < 0 ? Arg + 65536 : Arg);
      Utf16 += static_cast<char>(Unit & 0xFF);
      Utf16 += static_cast<char>(Unit >> 8);
      EndsWithMark = false;
      SkipBytes = S.SkipAfterUnicode;
      return;
    }
    if (W == "par" || W == "line" || W == "sect" || W == "row" || W == "page")
      NewParagraph();
    else if (W == "tab" || W == "cell")
      Emit("\t");
    else if (W == "emdash")
      Emit("\xE2\x80\x94");
    else if (W == "endash")
      Emit("\xE2\x80\x93");
    else if (W == "bullet")
      Emit("\xE2\x80\xA2");
    else if (W == "lquote")
      Emit("\xE2\x80\x98");
    else if (W == "rquote")
      Emit("\xE2\x80\x99");
    else if (W == "ldblquote")
      Emit("\xE2\x80\x9C");
    else if (W == "rdblquote")
      Emit("\xE2\x80\x9D");
    else if (W == "emspace" || W == "enspace" || W == "qmspace")
      Emit(" ");
  }

  const std::string R;
  std::string Text;
  std::string Utf16; // UTF-16 units of the u control words not yet written
  std::map<int, int> FontCodePage;
  int DocCodePage = 1252;
  int SkipBytes = 0;
  bool EndsWithMark = false;
};

} // namespace

std::string RtfToText(const std::string &Rtf) {
  size_t Start = 0;
  while (Start < Rtf.size() && std::isspace(static_cast<unsigned char>(Rtf[Start])))
    ++Start;
  if (Rtf.compare(Start, 5, "{\\rtf") != 0)
    return Rtf;
  return TRtfReader(Rtf.substr(Start)).Read();
}

} // namespace zel::db
