// One e-mail as the dispatcher sends it: the queued header and parts, the
// MIME composition of our own (RFC 5322 headers, RFC 2045 parts, RFC 2047
// encoded words), the address list of a queued message and the map of file
// extensions to content types.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ProtocolTypes.h"

namespace zel::service {

// A message that cannot be composed: a header text holding CR or LF, an
// address that is no address, no recipient. what() says which.
class EMailError : public protocol::Exception {
public:
  using protocol::Exception::Exception;
  const char *ClassName() const override { return "EMailError"; }
};

// One queued message: its id, its recipients (the queue's BCC text) and its subject.
struct TMailMessageHeader {
  int64_t Id = 0;
  std::string BCC;
  std::string Subject;
};

// One queued part of a message.
struct TMailMessagePart {
  int64_t Id = 0;
  std::string ContentType;        // "auto": from the file name of the disposition
  std::string ContentDisposition; // "inline", "attachment; filename=\"a.pdf\""
  std::string ContentTransfer;    // "7bit", "8bit", "base64", "quoted-printable"
  std::optional<std::string> Data;
  std::string EventDescription; // the body when there is no data
};

struct TMailAddress {
  std::string Name;    // display name, UTF-8; may be empty
  std::string Address; // local@domain
  bool operator==(const TMailAddress &) const = default;
};

// The addresses of a list such as "Ann <a@x.org>, b@y.org; \"Doe, J\" <j@z>":
// items separated by "," or ";" outside quotes and angle brackets, each a
// bare address or a display name followed by the address in angle
// brackets. A piece without "@" belongs to the display name of the next
// one ("Smith, John <j@x>"). Empty items are skipped. Throws EMailError
// for an item whose address is not "local@domain" of printable characters
// without blanks, quotes, brackets, "," or ";".
std::vector<TMailAddress> ParseAddressList(const std::string &Text);

// Extensions (lower case, no dot) to content types. The first source that
// names an extension wins. Not thread-safe once shared: fill, then only read.
class TMailMimeMap {
public:
  // Adds [MimeTypes] of the INI file FileName (key: extension, value:
  // content type; empty values are skipped). A missing or unreadable file
  // adds nothing.
  void LoadFromIni(const std::string &FileName);
  // Adds a mime.types file ("type ext ext ..." lines, "#" comments). A
  // missing or unreadable file adds nothing.
  void LoadFromMimeTypes(const std::string &FileName);
  // Adds one pair unless the extension is named already.
  void Add(const std::string &Extension, const std::string &ContentType);
  // The content type of an extension (any letter case, leading dots
  // ignored), or empty.
  std::string Lookup(const std::string &Extension) const;
  size_t Count() const { return FMap.size(); }

private:
  std::map<std::string, std::string> FMap;
};

// The file name in a content disposition: the text after "filename=" (any
// letter case), trimmed, up to the closing quote when quoted (else up to
// ";"), every double quote removed. Empty when there is none.
std::string DispositionFileName(const std::string &Disposition);

// The content type a part is sent with: its own, or for "auto" the map's
// type of its file name's extension, else "application/octet-stream".
std::string ResolveContentType(const TMailMessagePart &Part, const TMailMimeMap &Map);

// A message being composed. One owner; not thread-safe.
class TMailMessage {
public:
  TMailAddress From;
  std::vector<TMailAddress> To;
  std::string Subject;

  // Adds a part with the part's bytes, else its event description; a part
  // with neither is left out (returns false). The part's content type is
  // resolved through Map. Headers are checked when composing.
  bool AddPart(const TMailMessagePart &Part, const TMailMimeMap &Map);
  int PartCount() const { return static_cast<int>(FParts.size()); }

  // The message text with CR LF line ends, ready for SMTP DATA (dot
  // stuffing is the transport's): Date, From, Sender, To, Subject,
  // Message-ID, MIME-Version, then one multipart/mixed body holding every
  // part. Non-ASCII header texts become RFC 2047 encoded words; a non-ASCII
  // file name becomes an RFC 2231 parameter. A part's data is sent in its
  // transfer encoding; "7bit" or "8bit" data that such an encoding cannot
  // carry (8-bit bytes in 7bit, NUL, bare CR, lines over 998 bytes) and any
  // other encoding name go as quoted-printable or base64 instead, so the
  // bytes arrive unchanged. Throws EMailError when a header text holds CR,
  // LF or another control character, or when there is no recipient.
  // Boundary and Message-ID are random; Now is the Date (seconds since
  // 1970).
  std::string Compose(int64_t Now) const;

private:
  struct TPart {
    std::string ContentType;
    std::string Disposition;
    std::string Transfer;
    std::string Data;
  };
  std::vector<TPart> FParts;
};

// Encoders used by the composition (exposed for tests).
std::string EncodeBase64Lines(const std::string &Data); // 76-character lines joined by CR LF
std::string EncodeQuotedPrintable(const std::string &Data);
// Text as it may stand in a header: itself when printable ASCII, else
// RFC 2047 "=?UTF-8?B?...?=" words (no UTF-8 sequence split) joined by
// CR LF and a blank. Throws EMailError for CR, LF or control characters.
std::string EncodeHeaderText(const std::string &Text);

} // namespace zel::service
