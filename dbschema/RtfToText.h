// A small reader of rich text (RTF) that gives the text a rich-text control
// shows: paragraphs joined by CR LF, no formatting, fields by their shown
// result, pictures and objects left out.
#pragma once

#include <string>

namespace zel::db {

// The plain text of an RTF document, as UTF-8. Bytes written as \'hh are
// read in the code page of their font (\fcharset) or of the document
// (\ansicpg, default 1252); \uN gives the character N. A text that is no
// RTF (not starting with "{\rtf") is returned unchanged. Never fails: a
// damaged document gives the text read up to the damage.
std::string RtfToText(const std::string &Rtf);

} // namespace zel::db
