// TOVReportRichDoc: the rich-text target of a task report, an RTF document
// model with the report's fixed style sheet, on which the sections' style
// numbers rely. Sections append paragraphs, texts, tabs and horizontal
// lines; stored RTF (notes, comments) is appended with its fonts and
// colours merged into the document's tables. Main thread only (a value
// owned by its dialog).
#pragma once

#include "platform/rtf/RtfDocument.h"

#include <string>

namespace zel::client {

// Text styles: 0 "Normal" Arial 9, 1 "Bold", 2 "H1" Arial 12 bold,
// 3 "H2" Arial bold underlined (default size 10), 4 "Intalic" Arial 9.
// Paragraph styles: 0 "Left" (a tab stop at 0), 1 "Centered", 2 "Left with
// indent", 3 "prH2", 4 "prH1".
class TOVReportRichDoc {
public:
  static constexpr int TextStyleCount = 5;
  static constexpr int ParaStyleCount = 5;
  // Default tab width, twips (50 pixels).
  static constexpr int DefaultTabTwips = 750;

  TOVReportRichDoc();

  // Empties the text; the style sheet stays.
  void Clear();
  // A new paragraph of ParaStyle holding Text in TextStyle (an empty text
  // gives an empty paragraph). Styles outside the sheet are taken as 0.
  void AddNL(const std::string &Text, int TextStyle, int ParaStyle);
  // Text in TextStyle at the end of the current paragraph (a new paragraph
  // of style 0 when the document is empty). "\r" inside Text breaks the line.
  void Add(const std::string &Text, int TextStyle);
  // A tab in TextStyle: at the end of the current paragraph when ParaStyle
  // is -1, else starting a new paragraph of ParaStyle.
  void AddTab(int TextStyle, int ParaStyle = -1);
  // A horizontal line (a paragraph with a 1-pixel bottom border).
  void AddBreak();
  // Appends the paragraphs of Rtf (read by the codec, outcome unchecked:
  // what reads is appended) after the last paragraph. Fonts and colours
  // are added to the document's tables and the runs renumbered.
  void AppendRtf(const std::string &Rtf);

  // The document as RTF (the codec's writer: non-ASCII as \uN?).
  std::string SaveRtf() const;
  const rtf::TRtfDocument &Document() const { return FDoc; }
  // Plain text of the document (paragraphs joined by CR LF).
  std::string PlainText() const;

private:
  rtf::TRtfParagraph &CurrentParagraph();
  rtf::TRtfCharFormat TextFormat(int TextStyle) const;
  rtf::TRtfParaFormat ParaFormat(int ParaStyle) const;

  rtf::TRtfDocument FDoc;
};

} // namespace zel::client
