// Reads RTF into a TRtfDocument. The documents come from other users, so
// the reader bounds its work: nesting and control-word sizes have caps,
// past which the rest is read as plain text; \bin lengths are checked
// against the bytes left; objects and groups it does not know are kept raw,
// never interpreted. Thread rule: a reader has no state between calls; use
// one per thread or share it, either is safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/rtf/RtfDocument.h"

namespace zel::rtf {

struct TRtfReadLimits {
  int MaxDepth = 256;          // groups nested deeper end the structured read
  size_t MaxWordLength = 32;   // letters of a control word
  size_t MaxInput = 64u << 20; // bytes read at all
};

struct TRtfReadResult {
  TRtfDocument Document; // what was read, also when damaged
  bool IsRtf = false;    // the text starts (after blanks) with "{\rtf"
  bool Damaged = false;  // the reader stopped early or read part as plain text
  std::string Error;     // why, in English, empty when not damaged
  size_t ErrorOffset = 0;
};

// True when Text, after leading blanks, starts with "{\rtf".
bool LooksLikeRtf(std::string_view Text);

class TRtfReader {
public:
  explicit TRtfReader(TRtfReadLimits Limits = {}) : FLimits(Limits) {}

  // Never throws. A text that is no RTF gives IsRtf false, Damaged true and
  // an empty document; a damaged one the document read up to the damage.
  TRtfReadResult Read(std::string_view Rtf) const;

private:
  TRtfReadLimits FLimits;
};

} // namespace zel::rtf
