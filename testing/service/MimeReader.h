// A reader of the MIME messages the dispatcher composes, for asserting what
// arrived: headers unfolded, RFC 2047 words decoded, multipart bodies split
// and each part's transfer encoding undone. Test code only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zel::testing {

struct TMimePart {
  std::map<std::string, std::string> Headers; // lower-case names, raw unfolded values
  std::string Body;                           // decoded bytes
  std::string Header(const std::string &Name) const;
};

struct TMimeMessage {
  std::map<std::string, std::string> Headers; // lower-case names, unfolded values
  std::vector<TMimePart> Parts;               // the parts of a multipart body, else the body as one
  std::string Header(const std::string &Name) const;
  // A header with its encoded words decoded.
  std::string DecodedHeader(const std::string &Name) const;
};

// Throws std::runtime_error for a text that is not such a message (no blank
// line after the headers, a multipart body without its boundary, a line
// over 998 bytes, a bare CR or LF).
TMimeMessage ReadMimeMessage(const std::string &Text);

// "=?UTF-8?B?...?=" and "=?UTF-8?Q?...?=" words decoded, the rest as it is.
std::string DecodeEncodedWords(const std::string &Value);
std::string DecodeBase64(const std::string &Text);
std::string DecodeQuotedPrintable(const std::string &Text);

} // namespace zel::testing
