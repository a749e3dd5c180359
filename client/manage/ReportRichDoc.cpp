#include "client/manage/ReportRichDoc.h"

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfToText.h"
#include "platform/rtf/RtfWriter.h"

#include <algorithm>
#include <map>

namespace zel::client {

namespace {

using namespace rtf;

constexpr int PixelTwips = 15;
// Character styles are numbered after the paragraph styles so that \sN and
// \csN never name the same entry.
constexpr int CharStyleBase = 10;

struct TTextStyleDef {
  const char *Name;
  int HalfPoints;
  bool Bold, Underline;
};
constexpr TTextStyleDef TextStyles[TOVReportRichDoc::TextStyleCount] = {
    {"Normal", 18, false, false},
    {"Bold", 18, true, false},
    {"H1", 24, true, false},
    {"H2", 20, true, true},
    {"Intalic", 18, false, false}};

const char *const ParaStyleNames[TOVReportRichDoc::ParaStyleCount] = {
    "Left", "Centered", "Left with indent", "prH2", "prH1"};

template <class F> void ForEachParagraph(std::vector<TRtfBlock> &Blocks, F &&Fn) {
  for (TRtfBlock &B : Blocks) {
    if (!B.IsTable) {
      Fn(B.Paragraph);
      continue;
    }
    for (TRtfRow &R : B.Table.Rows)
      for (TRtfCell &C : R.Cells)
        for (TRtfParagraph &P : C.Paragraphs)
          Fn(P);
  }
}

} // namespace

TOVReportRichDoc::TOVReportRichDoc() {
  FDoc.DefaultFont = 0;
  FDoc.Fonts.push_back({0, "Arial", "fswiss", 0, -1});
  TRtfColor Auto;
  Auto.Auto = true;
  FDoc.Colors.push_back(Auto);
  for (int I = 0; I < ParaStyleCount; ++I) {
    TRtfStyle S;
    S.Number = I;
    S.Kind = rsParagraph;
    S.Name = ParaStyleNames[I];
    S.ParaFormat = ParaFormat(I);
    S.ParaFormat.Style = -1;
    S.CharFormat = TextFormat(0);
    S.CharFormat.Style = -1;
    FDoc.Styles.push_back(S);
  }
  for (int I = 0; I < TextStyleCount; ++I) {
    TRtfStyle S;
    S.Number = CharStyleBase + I;
    S.Kind = rsCharacter;
    S.Name = TextStyles[I].Name;
    S.CharFormat = TextFormat(I);
    S.CharFormat.Style = -1;
    FDoc.Styles.push_back(S);
  }
}

TRtfCharFormat TOVReportRichDoc::TextFormat(int TextStyle) const {
  if (TextStyle < 0 || TextStyle >= TextStyleCount)
    TextStyle = 0;
  const TTextStyleDef &D = TextStyles[TextStyle];
  TRtfCharFormat F;
  F.Font = 0;
  F.Size = D.HalfPoints;
  F.Bold = D.Bold;
  F.Underline = D.Underline;
  F.Style = CharStyleBase + TextStyle;
  return F;
}

TRtfParaFormat TOVReportRichDoc::ParaFormat(int ParaStyle) const {
  if (ParaStyle < 0 || ParaStyle >= ParaStyleCount)
    ParaStyle = 0;
  TRtfParaFormat F;
  F.Style = ParaStyle;
  switch (ParaStyle) {
  case 0: F.Tabs.push_back({0, rtLeft}); break;
  case 1: F.Alignment = raCenter; break;
  case 2: F.LeftIndent = 25 * PixelTwips; break;
  case 3:
    F.SpaceBefore = 6 * PixelTwips;
    F.SpaceAfter = 3 * PixelTwips;
    break;
  case 4:
    F.SpaceBefore = 5 * PixelTwips;
    F.SpaceAfter = 2 * PixelTwips;
    F.Alignment = raCenter;
    break;
  }
  return F;
}

void TOVReportRichDoc::Clear() { FDoc.Blocks.clear(); }

TRtfParagraph &TOVReportRichDoc::CurrentParagraph() {
  if (FDoc.Blocks.empty() || FDoc.Blocks.back().IsTable) {
    TRtfBlock B;
    B.Paragraph.Format = ParaFormat(0);
    FDoc.Blocks.push_back(B);
  }
  return FDoc.Blocks.back().Paragraph;
}

void TOVReportRichDoc::AddNL(const std::string &Text, int TextStyle, int ParaStyle) {
  TRtfBlock B;
  B.Paragraph.Format = ParaFormat(ParaStyle);
  FDoc.Blocks.push_back(B);
  if (!Text.empty())
    Add(Text, TextStyle);
}

void TOVReportRichDoc::Add(const std::string &Text, int TextStyle) {
  if (Text.empty())
    return;
  TRtfParagraph &P = CurrentParagraph();
  std::string Shown;
  Shown.reserve(Text.size());
  for (char C : Text) {
    if (C == '\r')
      Shown += "\xE2\x80\xA8"; // a line break inside the paragraph
    else if (C != '\n')
      Shown += C;
  }
  const TRtfCharFormat F = TextFormat(TextStyle);
  if (!P.Items.empty() && P.Items.back().Kind == rkText && P.Items.back().Format == F) {
    P.Items.back().Text += Shown;
    return;
  }
  TRtfItem Item;
  Item.Format = F;
  Item.Text = Shown;
  P.Items.push_back(Item);
}

void TOVReportRichDoc::AddTab(int TextStyle, int ParaStyle) {
  if (ParaStyle >= 0)
    AddNL({}, TextStyle, ParaStyle);
  Add("\t", TextStyle);
}

void TOVReportRichDoc::AddBreak() {
  TRtfBlock B;
  B.Paragraph.Format.BorderBottom = true;
  B.Paragraph.Format.BorderWidth = PixelTwips;
  FDoc.Blocks.push_back(B);
}

void TOVReportRichDoc::AppendRtf(const std::string &Rtf) {
  TRtfReadResult R = TRtfReader().Read(Rtf);
  TRtfDocument &Src = R.Document;
  if (!R.IsRtf) {
    // Not RTF at all: the bytes are shown as the text they are.
    AddNL(Rtf, 0, 0);
    return;
  }
  std::map<int, int> FontMap, ColorMap, StyleMap;
  for (const TRtfFont &F : Src.Fonts) {
    auto Same = std::find_if(FDoc.Fonts.begin(), FDoc.Fonts.end(), [&](const TRtfFont &Own) {
      return Own.Name == F.Name && Own.Charset == F.Charset && Own.Family == F.Family;
    });
    if (Same != FDoc.Fonts.end()) {
      FontMap[F.Number] = Same->Number;
      continue;
    }
    int Next = 0;
    for (const TRtfFont &Own : FDoc.Fonts)
      Next = std::max(Next, Own.Number + 1);
    TRtfFont Added = F;
    Added.Number = Next;
    FDoc.Fonts.push_back(Added);
    FontMap[F.Number] = Next;
  }
  for (size_t I = 0; I < Src.Colors.size(); ++I) {
    const TRtfColor &C = Src.Colors[I];
    auto Same = std::find(FDoc.Colors.begin(), FDoc.Colors.end(), C);
    if (Same == FDoc.Colors.end()) {
      FDoc.Colors.push_back(C);
      Same = FDoc.Colors.end() - 1;
    }
    ColorMap[int(I)] = int(Same - FDoc.Colors.begin());
  }
  int NextStyle = 0;
  for (const TRtfStyle &S : FDoc.Styles)
    NextStyle = std::max(NextStyle, S.Number + 1);
  for (const TRtfStyle &S : Src.Styles)
    StyleMap[S.Number] = NextStyle++;

  auto MapOf = [](const std::map<int, int> &M, int V, int Default) {
    auto It = M.find(V);
    return It == M.end() ? Default : It->second;
  };
  auto MapChar = [&](TRtfCharFormat &F) {
    F.Font = MapOf(FontMap, F.Font, 0);
    F.Color = MapOf(ColorMap, F.Color, 0);
    F.Highlight = MapOf(ColorMap, F.Highlight, 0);
    F.Style = F.Style < 0 ? -1 : MapOf(StyleMap, F.Style, -1);
  };
  for (TRtfStyle S : Src.Styles) {
    S.Number = StyleMap[S.Number];
    S.BasedOn = S.BasedOn < 0 ? -1 : MapOf(StyleMap, S.BasedOn, -1);
    S.Next = S.Next < 0 ? -1 : MapOf(StyleMap, S.Next, -1);
    MapChar(S.CharFormat);
    S.CharFormat.Style = -1;
    S.ParaFormat.Style = -1;
    FDoc.Styles.push_back(S);
  }
  ForEachParagraph(Src.Blocks, [&](TRtfParagraph &P) {
    P.Format.Style = P.Format.Style < 0 ? -1 : MapOf(StyleMap, P.Format.Style, -1);
    P.Format.BorderColor = MapOf(ColorMap, P.Format.BorderColor, 0);
    for (TRtfItem &I : P.Items)
      MapChar(I.Format);
  });
  for (TRtfBlock &B : Src.Blocks)
    FDoc.Blocks.push_back(std::move(B));
}

std::string TOVReportRichDoc::SaveRtf() const { return TRtfWriter::Write(FDoc); }

std::string TOVReportRichDoc::PlainText() const { return PlainTextOf(FDoc); }

} // namespace zel::client
