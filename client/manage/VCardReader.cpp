#include "client/manage/VCardReader.h"

#include "platform/Text.h"

#include <openssl/evp.h>

#include <cstdio>

namespace zel::client {

namespace {

std::string Upper(std::string Text) { return platform::UpperAscii(Text); }

bool IsQuotedPrintable(const std::vector<std::pair<std::string, std::string>> &Params) {
  for (const auto &[Name, Value] : Params)
    if ((Name == "ENCODING" || Name == "TYPE") && Upper(Value) == "QUOTED-PRINTABLE")
      return true;
  return false;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  return -1;
}

// The code points of bytes 0x80..0x9F in Windows-1252 (0: unassigned,
// kept as in Latin-1).
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string &Out, uint32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | Code >> 6);
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xE0 | Code >> 12);
    Out += static_cast<char>(0x80 | (Code >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// Texts are kept as UTF-8: a value in one of the Western single-byte
// character sets that older cards name is converted.
std::string ToUtf8(const std::string &Value,
                   const std::vector<std::pair<std::string, std::string>> &Params) {
  std::string Charset;
  for (const auto &[Name, V] : Params)
    if (Name == "CHARSET")
      Charset = Upper(V);
  const bool Latin1 = Charset == "ISO-8859-1" || Charset == "LATIN1";
  const bool Cp1252 = Charset == "WINDOWS-1252" || Charset == "CP1252";
  if (!Latin1 && !Cp1252)
    return Value;
  std::string Out;
  for (unsigned char C : Value) {
    uint32_t Code = C;
    if (Cp1252 && C >= 0x80 && C < 0xA0 && Cp1252High[C - 0x80])
      Code = Cp1252High[C - 0x80];
    AppendUtf8(Out, Code);
  }
  return Out;
}

std::string DecodeQuotedPrintable(const std::string &Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '=' && I + 2 < Text.size() && HexValue(Text[I + 1]) >= 0 &&
        HexValue(Text[I + 2]) >= 0) {
      Out += static_cast<char>(HexValue(Text[I + 1]) * 16 + HexValue(Text[I + 2]));
      I += 2;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

// Physical lines without their line ends.
std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> Out;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos)
      End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r')
      Line.pop_back();
    Out.push_back(std::move(Line));
    Start = End + 1;
  }
  return Out;
}

// Logical lines: folded continuations joined, and quoted-printable soft
// breaks (a value ending in "=") joined with the next line.
std::vector<std::string> Unfold(const std::string &Text) {
  std::vector<std::string> Out;
  bool SoftBreak = false;
  for (const std::string &Line : Lines(Text)) {
    if (!Out.empty() && SoftBreak) {
      Out.back().pop_back();
      Out.back() += Line;
    } else if (!Out.empty() && !Line.empty() && (Line[0] == ' ' || Line[0] == '\t')) {
      Out.back() += Line.substr(1);
    } else {
      Out.push_back(Line);
    }
    const std::string &Last = Out.back();
    SoftBreak = !Last.empty() && Last.back() == '=' &&
                Upper(Last.substr(0, Last.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
  }
  return Out;
}

bool ParseLine(const std::string &Line, TVCardProperty &P) {
  // The name and parameters end at the first ":" outside double quotes.
  size_t Colon = std::string::npos;
  bool Quoted = false;
  for (size_t I = 0; I < Line.size(); ++I) {
    if (Line[I] == '"')
      Quoted = !Quoted;
    else if (Line[I] == ':' && !Quoted) {
      Colon = I;
      break;
    }
  }
  if (Colon == std::string::npos || Colon == 0)
    return false;
  std::vector<std::string> Parts;
  std::string Part;
  Quoted = false;
  for (size_t I = 0; I < Colon; ++I) {
    const char C = Line[I];
    if (C == '"')
      Quoted = !Quoted;
    else if (C == ';' && !Quoted) {
      Parts.push_back(Part);
      Part.clear();
    } else
      Part += C;
  }
  Parts.push_back(Part);
  std::string Name = Parts[0];
  if (const size_t Dot = Name.find('.'); Dot != std::string::npos) {
    P.Group = Name.substr(0, Dot);
    Name = Name.substr(Dot + 1);
  }
  P.Name = Upper(Name);
  if (P.Name.empty())
    return false;
  for (size_t I = 1; I < Parts.size(); ++I) {
    const size_t Eq = Parts[I].find('=');
    if (Eq == std::string::npos)
      P.Params.emplace_back("TYPE", Parts[I]);
    else
      P.Params.emplace_back(Upper(Parts[I].substr(0, Eq)), Parts[I].substr(Eq + 1));
  }
  P.Value = Line.substr(Colon + 1);
  if (IsQuotedPrintable(P.Params))
    P.Value = DecodeQuotedPrintable(P.Value);
  P.Value = ToUtf8(P.Value, P.Params);
  return true;
}

std::string JoinNonEmpty(const std::vector<std::string> &Parts, const std::string &Separator) {
  std::string Out;
  for (const std::string &Part : Parts) {
    const std::string Trimmed = platform::Trim(Part);
    if (Trimmed.empty())
      continue;
    if (!Out.empty())
      Out += Separator;
    Out += Trimmed;
  }
  return Out;
}

} // namespace

bool TVCardProperty::HasType(const std::string &Type) const {
  const std::string Wanted = Upper(Type);
  for (const auto &[Name, Value] : Params) {
    if (Name == "PREF" && Wanted == "PREF")
      return true;
    if (Name != "TYPE")
      continue;
    std::string Item;
    for (size_t I = 0; I <= Value.size(); ++I) {
      if (I == Value.size() || Value[I] == ',') {
        if (Upper(platform::Trim(Item)) == Wanted)
          return true;
        Item.clear();
      } else if (Value[I] != '"')
        Item += Value[I];
    }
  }
  return false;
}

const TVCardProperty *TVCard::Find(const std::string &Name) const {
  for (const TVCardProperty &P : Properties)
    if (P.Name == Name)
      return &P;
  return nullptr;
}

std::vector<TVCard> ParseVCards(const std::string &Text) {
  std::vector<TVCard> Cards;
  TVCard *Open = nullptr;
  for (const std::string &Line : Unfold(Text)) {
    TVCardProperty P;
    if (!ParseLine(Line, P))
      continue;
    const std::string Value = Upper(platform::Trim(P.Value));
    if (P.Name == "BEGIN" && Value == "VCARD") {
      Cards.emplace_back();
      Open = &Cards.back();
      continue;
    }
    if (!Open)
      continue;
    if (P.Name == "END" && Value == "VCARD") {
      Open = nullptr;
      continue;
    }
    Open->Text += Line + "\r\n";
    Open->Properties.push_back(std::move(P));
  }
  return Cards;
}

std::string UnescapeVCardText(const std::string &Value) {
  std::string Out;
  for (size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] == '\\' && I + 1 < Value.size()) {
      const char N = Value[++I];
      Out += (N == 'n' || N == 'N') ? '\n' : N;
    } else
      Out += Value[I];
  }
  return Out;
}

std::vector<std::string> SplitVCardValue(const std::string &Value, char Separator) {
  std::vector<std::string> Out(1);
  for (size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] == '\\' && I + 1 < Value.size()) {
      Out.back() += Value[I];
      Out.back() += Value[++I];
    } else if (Value[I] == Separator)
      Out.emplace_back();
    else
      Out.back() += Value[I];
  }
  for (std::string &Part : Out)
    Part = UnescapeVCardText(Part);
  return Out;
}

bool IsGroupCard(const TVCard &Card) {
  for (const char *Name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"})
    if (const TVCardProperty *P = Card.Find(Name))
      if (Upper(platform::Trim(P->Value)) == "GROUP")
        return true;
  return false;
}

void VCardToContact(const TVCard &Card, TBrnOutlookContact &Contact) {
  Contact = TBrnOutlookContact();
  const TVCardProperty *PreferredEmail = nullptr;
  const TVCardProperty *HomeAddress = nullptr;
  const TVCardProperty *HomePhone = nullptr;
  for (const TVCardProperty &P : Card.Properties) {
    const std::string Value = platform::Trim(UnescapeVCardText(P.Value));
    if (P.Name == "FN" && Contact.FullName.empty())
      Contact.FullName = Value;
    else if (P.Name == "UID" && Contact.EntryID.empty())
      Contact.EntryID = Value;
    else if (P.Name == "TITLE" && Contact.JobTitle.empty())
      Contact.JobTitle = Value;
    else if (P.Name == "ORG" && Contact.Department.empty()) {
      const auto Parts = SplitVCardValue(P.Value, ';');
      if (Parts.size() > 1)
        Contact.Department = JoinNonEmpty({Parts.begin() + 1, Parts.end()}, ", ");
    } else if (P.Name == "EMAIL") {
      std::string Address = Value;
      if (Address.rfind("mailto:", 0) == 0)
        Address = Address.substr(7);
      if (Address.empty())
        continue;
      Contact.Emails.push_back(platform::LowerAscii(Address));
      if (!PreferredEmail || (!PreferredEmail->HasType("PREF") && P.HasType("PREF"))) {
        PreferredEmail = &P;
        Contact.Email = Address;
      }
    } else if (P.Name == "ADR" && !HomeAddress && P.HasType("HOME")) {
      HomeAddress = &P;
      Contact.Address = JoinNonEmpty(SplitVCardValue(P.Value, ';'), ", ");
    } else if (P.Name == "TEL" && !HomePhone && P.HasType("HOME")) {
      HomePhone = &P;
      Contact.Phone = Value;
    }
  }
  if (Contact.EntryID.empty())
    Contact.EntryID = Sha256Hex(Card.Text);
}

std::string Sha256Hex(const std::string &Bytes) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Size = 0;
  EVP_Digest(Bytes.data(), Bytes.size(), Digest, &Size, EVP_sha256(), nullptr);
  std::string Out;
  char Hex[3];
  for (unsigned I = 0; I < Size; ++I) {
    std::snprintf(Hex, sizeof Hex, "%02x", Digest[I]);
    Out += Hex;
  }
  return Out;
}

} // namespace zel::client
