#include "platform/rtf/RtfToText.h"

#include "platform/rtf/RtfReader.h"

namespace zel::rtf {

namespace {

std::string ParagraphText(const TRtfParagraph &P) {
  std::string S;
  for (const TRtfItem &I : P.Items) {
    if (I.Kind != rkText)
      continue;
    size_t From = 0;
    for (;;) {
      const size_t At = I.Text.find("\xE2\x80\xA8", From);
      if (At == std::string::npos) {
        S.append(I.Text, From, std::string::npos);
        break;
      }
      S.append(I.Text, From, At - From);
      S += "\r\n";
      From = At + 3;
    }
  }
  return S;
}

} // namespace

std::string PlainTextOf(const TRtfDocument &Doc) {
  std::string Text;
  bool First = true;
  auto Line = [&](const std::string &L) {
    if (!First)
      Text += "\r\n";
    First = false;
    Text += L;
  };
  for (const TRtfBlock &B : Doc.Blocks) {
    if (!B.IsTable) {
      Line(ParagraphText(B.Paragraph));
      continue;
    }
    for (const TRtfRow &Row : B.Table.Rows) {
      std::string L;
      for (size_t C = 0; C < Row.Cells.size(); ++C) {
        if (C > 0)
          L += '\t';
        for (size_t K = 0; K < Row.Cells[C].Paragraphs.size(); ++K) {
          if (K > 0)
            L += "\r\n";
          L += ParagraphText(Row.Cells[C].Paragraphs[K]);
        }
      }
      Line(L);
    }
  }
  return Text;
}

std::string RtfToText(const std::string &Rtf) {
  if (!LooksLikeRtf(Rtf))
    return Rtf;
  return PlainTextOf(TRtfReader().Read(Rtf).Document);
}

} // namespace zel::rtf
