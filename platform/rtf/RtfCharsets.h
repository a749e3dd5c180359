// The character sets a font can name with \fcharsetN, and the Windows code
// page that 8-bit text in them means. Thread rule: safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace zel::rtf {

struct TRtfCharset {
  int Id;            // the \fcharset value
  const char *Ident; // its identifier, "ANSI_CHARSET", ...
  int CodePage;      // 0: the document's code page decides
};

// Every character set, in the order the platform lists them.
const std::vector<TRtfCharset> &RtfCharsets();

// The identifier of Charset, or an empty string when it has none.
std::string CharsetIdent(int Charset);

// The character set of an identifier, or -1 when it is not one.
int CharsetOfIdent(const std::string &Ident);

// The code page of a character set, 0 when the document's code page applies.
int CodePageOfCharset(int Charset);

} // namespace zel::rtf
