// Writes a TRtfDocument as RTF that our reader and the common word
// processors open: "{\rtf1\ansi\ansicpg<code page>\deff<font>", the font,
// colour and style tables, the kept head groups, then the body. Text outside
// ASCII is written as \uN? so that no 8-bit byte depends on a code page;
// lines end in CR LF. Thread rule: safe from any thread.
#pragma once

#include <string>

#include "platform/rtf/RtfDocument.h"

namespace zel::rtf {

class TRtfWriter {
public:
  // The RTF of Doc. A run whose Charset differs from its font's is written
  // in a font of the same name with that charset, added to the font table
  // when the document has none. Never fails.
  static std::string Write(const TRtfDocument &Doc);
};

} // namespace zel::rtf
