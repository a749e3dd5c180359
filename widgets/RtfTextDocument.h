// The bridge between the RTF codec's document model and QTextDocument, so
// that the rich-text editor edits what the codec reads and writes. What Qt
// cannot show is carried along: groups the reader kept raw ride in each
// block's user data, the head (font, colour and style tables, head groups)
// in a property of the document, and attributes without a Qt form in
// format properties, so that an unchanged note writes back as it was read.
// Thread rule: main thread only (QTextDocument).
#pragma once

#include <QTextFormat>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtf/RtfDocument.h"

class QTextDocument;

namespace zel::widgets {

// Properties the bridge keeps in Qt's formats.
enum TRtfTextProperty {
  rtpCharset = QTextFormat::UserProperty + 1, // char: the run's \fcharset
  rtpFontNumber,                              // char: the font it was read in
  rtpColorIndex,                              // char: the colour entries it was read with
  rtpHighlightIndex,
  rtpCharStyle,    // char: \cs
  rtpParaStyle,    // block: \s
  rtpListId,       // block: \ls
  rtpListLevel,    // block: \ilvl
  rtpBorderBottom, // block: \brdrb, width, colour
  rtpBorderWidth,
  rtpBorderColor,
  rtpLineMultiple, // block: \slmult1 without a spacing
  rtpFiller,       // block: one Qt needs around a table, not the document's
  rtpCellEdge,     // cell: \cellx
  rtpPictType,     // image: the picture as read
  rtpPictTypeArg,
  rtpPictBytes,
  rtpPictWidth,
  rtpPictHeight,
  rtpPictGoalWidth,
  rtpPictGoalHeight,
  rtpPictScaleX,
  rtpPictScaleY,
};

class TRtfTextDocument {
public:
  // Replaces the content of Doc by Model. Pictures are decoded by Qt's image
  // readers only, PNG and JPEG, and only up to an allocation limit; others
  // show as a grey box of their size and are kept as read.
  static void Load(const rtf::TRtfDocument &Model, QTextDocument &Doc);

  // The model of Doc's content, with the head it was loaded with (fonts and
  // colours Doc uses that the head lacks are added).
  static rtf::TRtfDocument Save(const QTextDocument &Doc);

  // Twips per device-independent pixel of the editor (96 per inch).
  static constexpr double kTwipsPerPixel = 15.0;
  // Pictures larger than this many bytes once decoded are not decoded.
  static constexpr qint64 kMaxPictureBytes = 64ll << 20;
};

} // namespace zel::widgets
