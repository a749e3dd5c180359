// The document model of the RTF codec: what TRtfReader fills and TRtfWriter
// writes. Plain values, no behaviour; copy freely. Thread rule: a value, safe
// to use from one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel::rtf {

// Twips (1/20 pt) for lengths, half points for font sizes, as the format has
// them, so that a document reads and writes back without rounding.

struct TRtfFont {
  int Number = 0;     // \fN: what runs refer to
  std::string Name;   // UTF-8, without the closing ';'
  std::string Family; // "fnil", "froman", "fswiss", ... (without the backslash)
  int Charset = -1;   // \fcharsetN, -1 when not given
  int Pitch = -1;     // \fprqN, -1 when not given
  bool operator==(const TRtfFont &) const = default;
};

struct TRtfColor {
  bool Auto = false; // the empty entry: the reader's default colour
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TRtfColor &) const = default;
};

enum TRtfVerticalPos { rvNormal, rvSubscript, rvSuperscript };

struct TRtfCharFormat {
  int Font = 0;      // a font's Number; the document's default font after \plain
  int Size = 24;     // half points
  int Color = 0;     // index into the colour table, 0 the default
  int Highlight = 0; // index into the colour table, 0 none
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  TRtfVerticalPos VerticalPos = rvNormal;
  int Charset = -1; // the character set the run was typed in; -1 its font's
  int Style = -1;   // \csN, -1 none
  std::string Link; // target of the HYPERLINK field the run shows, empty none
  bool operator==(const TRtfCharFormat &) const = default;
};

enum TRtfAlignment { raLeft, raCenter, raRight, raJustify };
enum TRtfTabKind { rtLeft, rtCenter, rtRight, rtDecimal };
enum TRtfNumbering {
  rnNone,
  rnBullet,
  rnArabic,
  rnLowerLetter,
  rnUpperLetter,
  rnLowerRoman,
  rnUpperRoman
};

struct TRtfTab {
  int Position = 0; // twips from the left margin
  TRtfTabKind Kind = rtLeft;
  bool operator==(const TRtfTab &) const = default;
};

struct TRtfParaFormat {
  TRtfAlignment Alignment = raLeft;
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0; // twips
  int SpaceBefore = 0, SpaceAfter = 0;                  // twips
  int LineSpacing = 0;       // \slN: 0 single; with LineMultiple in 240ths of a line
  bool LineMultiple = false; // \slmult1
  std::vector<TRtfTab> Tabs;
  TRtfNumbering Numbering = rnNone;
  int BulletLevel = 0;           // 1 and up while Numbering is set
  int ListId = 0, ListLevel = 0; // \lsN \ilvlN of a list of the list table, 0 none
  int Style = -1;                // \sN, -1 none
  bool BorderBottom = false;     // \brdrb
  int BorderWidth = 0;           // \brdrwN, twips
  int BorderColor = 0;           // \brdrcfN
  bool operator==(const TRtfParaFormat &) const = default;
};

struct TRtfPicture {
  std::string Type;  // the kind's control word: "pngblip", "jpegblip", "emfblip", "wmetafile", ...
  int TypeArg = -1;  // its parameter (\wmetafile8), -1 none
  std::string Bytes; // the picture's data, decoded from hex or \bin
  int Width = 0, Height = 0;         // \picw \pich
  int GoalWidth = 0, GoalHeight = 0; // \picwgoal \pichgoal, twips
  int ScaleX = 100, ScaleY = 100;    // \picscalex \picscaley, percent
  bool operator==(const TRtfPicture &) const = default;
};

enum TRtfItemKind { rkText, rkPicture, rkRaw };

// One piece of a paragraph: text in one format, a picture, or a group the
// reader cannot show, kept as it stood (braces included) so it is written
// back in its place.
struct TRtfItem {
  TRtfItemKind Kind = rkText;
  TRtfCharFormat Format;
  std::string Text; // rkText: UTF-8, '\t' for tabs, U+2028 for line breaks; rkRaw: the group
  TRtfPicture Picture;
  bool operator==(const TRtfItem &) const = default;
};

struct TRtfParagraph {
  TRtfParaFormat Format;
  std::vector<TRtfItem> Items;
  bool operator==(const TRtfParagraph &) const = default;
};

struct TRtfCell {
  int RightEdge = 0; // \cellxN, twips
  std::vector<TRtfParagraph> Paragraphs;
  bool operator==(const TRtfCell &) const = default;
};

struct TRtfRow {
  std::vector<TRtfCell> Cells;
  bool operator==(const TRtfRow &) const = default;
};

struct TRtfTable {
  std::vector<TRtfRow> Rows;
  bool operator==(const TRtfTable &) const = default;
};

// A paragraph or a table, in the order of the text.
struct TRtfBlock {
  bool IsTable = false;
  TRtfParagraph Paragraph;
  TRtfTable Table;
  bool operator==(const TRtfBlock &) const = default;
};

enum TRtfStyleKind { rsParagraph, rsCharacter, rsTable };

struct TRtfStyle {
  int Number = 0;
  TRtfStyleKind Kind = rsParagraph;
  std::string Name;
  int BasedOn = -1, Next = -1; // \sbasedonN \snextN
  bool Additive = false;
  TRtfCharFormat CharFormat;
  TRtfParaFormat ParaFormat;
  bool operator==(const TRtfStyle &) const = default;
};

struct TRtfDocument {
  int CodePage = 1252; // \ansicpgN: what 8-bit text of fonts without a charset means
  int DefaultFont = 0; // \deffN
  std::vector<TRtfFont> Fonts;
  std::vector<TRtfColor> Colors;
  std::vector<TRtfStyle> Styles;
  // Groups of the document's head the reader does not interpret (\info, the
  // list tables, \*\generator, ...), kept whole in their order.
  std::vector<std::string> HeadGroups;
  std::vector<TRtfBlock> Blocks;
  bool operator==(const TRtfDocument &) const = default;

  // The font of that number, or nullptr.
  const TRtfFont *FindFont(int Number) const {
    for (const TRtfFont &F : Fonts)
      if (F.Number == Number)
        return &F;
    return nullptr;
  }
};

} // namespace zel::rtf
