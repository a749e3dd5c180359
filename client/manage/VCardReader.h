// A small reader of vCard files (versions 2.1, 3.0 and 4.0) for the
// mail-items import: folded lines, groups, parameters (quoted or bare),
// escapes, and 2.1's quoted-printable values. No network, no files but the
// text it is given. Pure functions, safe from any thread.
#pragma once

#include "client/manage/MailItems.h"

#include <string>
#include <utility>
#include <vector>

namespace zel::client {

struct TVCardProperty {
  std::string Group;
  std::string Name; // upper case
  // Parameter names upper case; a bare 2.1 parameter ("HOME") is TYPE.
  std::vector<std::pair<std::string, std::string>> Params;
  // Decoded from quoted-printable and, from a Latin-1 or Windows-1252
  // CHARSET, to UTF-8; still escaped.
  std::string Value;

  // Whether a TYPE parameter (any of its comma-separated values, without
  // regard to case) is Type; "PREF" also matches a PREF parameter.
  bool HasType(const std::string &Type) const;
};

struct TVCard {
  std::vector<TVCardProperty> Properties;
  // The card's unfolded lines, for an id when it has no UID.
  std::string Text;
  // The first property of that name; nullptr when none.
  const TVCardProperty *Find(const std::string &Name) const;
};

// Every BEGIN:VCARD ... END:VCARD of Text, in order. Lines that do not
// parse are skipped; a card without END ends with the text.
std::vector<TVCard> ParseVCards(const std::string &Text);
// "\n" and "\N" to a line break, "\," "\;" "\\" to the character.
std::string UnescapeVCardText(const std::string &Value);
// The components between unescaped Separator characters, each unescaped.
std::vector<std::string> SplitVCardValue(const std::string &Value, char Separator);
// A group card (KIND:group, or the address-book extension's kind).
bool IsGroupCard(const TVCard &Card);
// The contact's fields from a card.
void VCardToContact(const TVCard &Card, TBrnOutlookContact &Contact);
// SHA-256 of Bytes as lower-case hexadecimal.
std::string Sha256Hex(const std::string &Bytes);

} // namespace zel::client
