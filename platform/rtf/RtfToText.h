// RTF to plain text: the text a rich-text control shows, for searching and
// for the service's plain copy of a note. Thread rule: safe from any thread.
#pragma once

#include <string>

#include "platform/rtf/RtfDocument.h"

namespace zel::rtf {

// The plain text of an RTF document, as UTF-8: paragraphs and table rows
// joined by CR LF, line breaks as CR LF, cells of a row joined by tabs,
// fields by their shown result, no pictures, objects or other kept groups.
// A text that is no RTF (not starting with "{\rtf") is returned unchanged.
// Never fails: a damaged document gives the text read up to the damage.
std::string RtfToText(const std::string &Rtf);

// The same for a document already read.
std::string PlainTextOf(const TRtfDocument &Doc);

} // namespace zel::rtf
