#include "service/MailMessage.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/IniFile.h"
#include "platform/Text.h"

namespace zel::service {

namespace {

// Header and address pieces are trimmed of spaces and tabs only.
constexpr std::string_view kSpaceTab = " \t";

bool IsPrintableAscii(const std::string &S) {
  return std::all_of(S.begin(), S.end(), [](char C) {
    const auto U = static_cast<unsigned char>(C);
    return U >= 0x20 && U < 0x7F;
  });
}

// CR, LF and the other control characters (tab allowed) have no place in a header.
bool HasControl(const std::string &S) {
  return std::any_of(S.begin(), S.end(), [](char C) {
    const auto U = static_cast<unsigned char>(C);
    return (U < 0x20 && U != '\t') || U == 0x7F;
  });
}

void CheckHeaderText(const std::string &What, const std::string &Text) {
  if (HasControl(Text))
    throw EMailError(What + " holds a line break or a control character");
}

std::string RandomHex(int Bytes) {
  static thread_local std::mt19937_64 Gen{std::random_device{}()};
  static const char *Digits = "0123456789abcdef";
  std::string S;
  for (int I = 0; I < Bytes; ++I) {
    const auto B = static_cast<unsigned>(Gen() & 0xFF);
    S += Digits[B >> 4];
    S += Digits[B & 15];
  }
  return S;
}

bool ValidAddress(const std::string &A) {
  const size_t At = A.rfind('@');
  if (At == std::string::npos || At == 0 || At + 1 == A.size())
    return false;
  for (char C : A) {
    const auto U = static_cast<unsigned char>(C);
    if (U <= 0x20 || U == 0x7F ||
        std::string_view("\"<>(),;[]\\").find(C) != std::string_view::npos)
      return false;
  }
  return true;
}

// Pieces of the list split at "," and ";" outside quotes and angle brackets.
std::vector<std::string> SplitList(const std::string &Text) {
  std::vector<std::string> Pieces;
  std::string Cur;
  bool Quoted = false;
  int Angle = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (Quoted && C == '\\' && I + 1 < Text.size()) {
      Cur += C;
      Cur += Text[++I];
      continue;
    }
    if (C == '"')
      Quoted = !Quoted;
    else if (!Quoted && C == '<')
      ++Angle;
    else if (!Quoted && C == '>' && Angle > 0)
      --Angle;
    if (!Quoted && Angle == 0 && (C == ',' || C == ';')) {
      Pieces.push_back(platform::Trim(Cur, kSpaceTab));
      Cur.clear();
      continue;
    }
    Cur += C;
  }
  Pieces.push_back(platform::Trim(Cur, kSpaceTab));
  return Pieces;
}

std::string Unquote(const std::string &S) {
  if (S.size() < 2 || S.front() != '"' || S.back() != '"')
    return S;
  std::string R;
  for (size_t I = 1; I + 1 < S.size(); ++I) {
    if (S[I] == '\\' && I + 2 < S.size())
      ++I;
    R += S[I];
  }
  return R;
}

TMailAddress ParseItem(const std::string &Item) {
  TMailAddress A;
  bool Quoted = false;
  size_t Open = std::string::npos;
  for (size_t I = 0; I < Item.size(); ++I) {
    if (Item[I] == '"')
      Quoted = !Quoted;
    else if (!Quoted && Item[I] == '<') {
      Open = I;
      break;
    }
  }
  if (Open == std::string::npos) {
    A.Address = Item;
  } else {
    const size_t Close = Item.find('>', Open);
    if (Close == std::string::npos || !platform::Trim(Item.substr(Close + 1), kSpaceTab).empty())
      throw EMailError("'" + Item + "' is not an e-mail address");
    A.Name = Unquote(platform::Trim(Item.substr(0, Open), kSpaceTab));
    A.Address = platform::Trim(Item.substr(Open + 1, Close - Open - 1), kSpaceTab);
  }
  if (!ValidAddress(A.Address))
    throw EMailError("'" + Item + "' is not an e-mail address");
  CheckHeaderText("The name of '" + A.Address + "'", A.Name);
  return A;
}

constexpr const char *B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view Data) {
  std::string Out;
  Out.reserve((Data.size() + 2) / 3 * 4);
  size_t I = 0;
  for (; I + 2 < Data.size(); I += 3) {
    const uint32_t N = (uint32_t(uint8_t(Data[I])) << 16) | (uint32_t(uint8_t(Data[I + 1])) << 8) |
                       uint8_t(Data[I + 2]);
    Out += B64[N >> 18];
    Out += B64[(N >> 12) & 63];
    Out += B64[(N >> 6) & 63];
    Out += B64[N & 63];
  }
  if (I < Data.size()) {
    uint32_t N = uint32_t(uint8_t(Data[I])) << 16;
    if (I + 1 < Data.size())
      N |= uint32_t(uint8_t(Data[I + 1])) << 8;
    Out += B64[N >> 18];
    Out += B64[(N >> 12) & 63];
    Out += I + 1 < Data.size() ? B64[(N >> 6) & 63] : '=';
    Out += '=';
  }
  return Out;
}

// A display name as a phrase: bare atoms, a quoted string, or encoded words.
std::string FormatPhrase(const std::string &Name) {
  if (!IsPrintableAscii(Name))
    return EncodeHeaderText(Name);
  if (Name.find_first_of("()<>[]:;@\\,.\"") == std::string::npos)
    return Name;
  std::string Q = "\"";
  for (char C : Name) {
    if (C == '"' || C == '\\')
      Q += '\\';
    Q += C;
  }
  return Q + "\"";
}

std::string FormatAddress(const TMailAddress &A) {
  if (A.Name.empty())
    return "<" + A.Address + ">";
  return FormatPhrase(A.Name) + " <" + A.Address + ">";
}

// Whether data can go as it stands under "7bit" (or "8bit" with Allow8Bit):
// CR LF line ends only, lines of at most 998 bytes, no NUL.
bool FitsRaw(const std::string &Data, bool Allow8Bit) {
  size_t LineLen = 0;
  for (size_t I = 0; I < Data.size(); ++I) {
    const auto U = static_cast<unsigned char>(Data[I]);
    if (U == '\r') {
      if (I + 1 >= Data.size() || Data[I + 1] != '\n')
        return false;
      ++I;
      LineLen = 0;
      continue;
    }
    if (U == '\n' || U == 0 || (U >= 0x80 && !Allow8Bit))
      return false;
    if (++LineLen > 998)
      return false;
  }
  return true;
}

std::string FormatDate(int64_t Now) {
  static const char *Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t T = static_cast<std::time_t>(Now);
  std::tm G{};
  gmtime_r(&T, &G);
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", Days[G.tm_wday],
                G.tm_mday, Months[G.tm_mon], G.tm_year + 1900, G.tm_hour, G.tm_min, G.tm_sec);
  return Buf;
}

std::string PercentEncode(const std::string &S) {
  static const char *Digits = "0123456789ABCDEF";
  std::string R;
  for (char C : S) {
    const auto U = static_cast<unsigned char>(C);
    if (std::isalnum(U) || std::string_view("!#$&+-.^_`|~").find(C) != std::string_view::npos) {
      R += C;
    } else {
      R += '%';
      R += Digits[U >> 4];
      R += Digits[U & 15];
    }
  }
  return R;
}

// The disposition as it goes out: its type and, when it names one, the
// file name as a parameter a reader understands.
std::string FormatDisposition(const std::string &Disposition) {
  const std::string Kind = platform::Trim(Disposition.substr(0, Disposition.find(';')), kSpaceTab);
  const std::string File = DispositionFileName(Disposition);
  if (File.empty())
    return Kind;
  if (IsPrintableAscii(File) && File.find('\\') == std::string::npos)
    return Kind + "; filename=\"" + File + "\"";
  return Kind + "; filename*=UTF-8''" + PercentEncode(File);
}

} // namespace

std::vector<TMailAddress> ParseAddressList(const std::string &Text) {
  std::vector<TMailAddress> Result;
  std::string Pending;
  for (const std::string &Piece : SplitList(Text)) {
    if (Piece.empty() && Pending.empty())
      continue;
    const std::string Item = Pending.empty() ? Piece : Pending + ", " + Piece;
    if (Item.find('@') == std::string::npos) {
      Pending = Item; // a display name cut at its comma
      continue;
    }
    Pending.clear();
    Result.push_back(ParseItem(Item));
  }
  if (!Pending.empty())
    throw EMailError("'" + Pending + "' is not an e-mail address");
  return Result;
}

void TMailMimeMap::Add(const std::string &Extension, const std::string &ContentType) {
  std::string Ext = platform::LowerAscii(platform::Trim(Extension, kSpaceTab));
  Ext.erase(0, Ext.find_first_not_of('.'));
  const std::string Type = platform::Trim(ContentType, kSpaceTab);
  if (Ext.empty() || Type.empty())
    return;
  FMap.emplace(Ext, Type);
}

void TMailMimeMap::LoadFromIni(const std::string &FileName) {
  try {
    const platform::TIniFile Ini(FileName);
    for (const std::string &Key : Ini.ReadSection("MimeTypes"))
      Add(Key, Ini.ReadString("MimeTypes", Key, ""));
  } catch (const std::exception &) {
    // an unreadable map adds nothing
  }
}

void TMailMimeMap::LoadFromMimeTypes(const std::string &FileName) {
  std::ifstream In(FileName);
  std::string Line;
  while (std::getline(In, Line)) {
    if (const size_t Hash = Line.find('#'); Hash != std::string::npos)
      Line.erase(Hash);
    std::istringstream Words(Line);
    std::string Type, Ext;
    if (!(Words >> Type))
      continue;
    while (Words >> Ext)
      Add(Ext, Type);
  }
}

std::string TMailMimeMap::Lookup(const std::string &Extension) const {
  std::string Ext = platform::LowerAscii(platform::Trim(Extension, kSpaceTab));
  Ext.erase(0, Ext.find_first_not_of('.'));
  const auto It = FMap.find(Ext);
  return It == FMap.end() ? std::string() : It->second;
}

std::string DispositionFileName(const std::string &Disposition) {
  const std::string L = platform::LowerAscii(Disposition);
  const size_t P = L.find("filename=");
  if (P == std::string::npos)
    return {};
  std::string Rest = platform::Trim(Disposition.substr(P + 9), kSpaceTab);
  if (!Rest.empty() && Rest.front() == '"') {
    const size_t Close = Rest.find('"', 1);
    Rest = Rest.substr(1, Close == std::string::npos ? std::string::npos : Close - 1);
  } else {
    Rest = Rest.substr(0, Rest.find(';'));
  }
  Rest.erase(std::remove(Rest.begin(), Rest.end(), '"'), Rest.end());
  return platform::Trim(Rest, kSpaceTab);
}

std::string ResolveContentType(const TMailMessagePart &Part, const TMailMimeMap &Map) {
  if (Part.ContentType != "auto")
    return Part.ContentType;
  const std::string File = DispositionFileName(Part.ContentDisposition);
  const size_t Dot = File.rfind('.');
  const std::string Type =
      Dot == std::string::npos ? std::string() : Map.Lookup(File.substr(Dot + 1));
  return Type.empty() ? "application/octet-stream" : Type;
}

bool TMailMessage::AddPart(const TMailMessagePart &Part, const TMailMimeMap &Map) {
  TPart P;
  if (Part.Data)
    P.Data = *Part.Data;
  else if (!Part.EventDescription.empty())
    P.Data = Part.EventDescription;
  else
    return false;
  P.ContentType = platform::Trim(ResolveContentType(Part, Map), kSpaceTab);
  P.Disposition = Part.ContentDisposition;
  P.Transfer = platform::LowerAscii(platform::Trim(Part.ContentTransfer, kSpaceTab));
  // a part whose own header texts cannot stand in a header is dropped
  if (!IsPrintableAscii(P.ContentType) || P.ContentType.empty() || !IsPrintableAscii(P.Transfer) ||
      HasControl(P.Disposition))
    return false;
  if (platform::LowerAscii(P.ContentType).starts_with("text/") &&
      platform::LowerAscii(P.ContentType).find("charset") == std::string::npos)
    P.ContentType += "; charset=utf-8";
  FParts.push_back(std::move(P));
  return true;
}

std::string EncodeBase64Lines(const std::string &Data) {
  const std::string All = Base64(Data);
  std::string Out;
  for (size_t I = 0; I < All.size(); I += 76) {
    if (I)
      Out += "\r\n";
    Out.append(All, I, 76);
  }
  return Out;
}

std::string EncodeQuotedPrintable(const std::string &Data) {
  static const char *Digits = "0123456789ABCDEF";
  std::string Out, Line;
  auto Flush = [&](bool Hard) {
    Out += Line;
    Out += Hard ? "\r\n" : "=\r\n";
    Line.clear();
  };
  for (size_t I = 0; I < Data.size(); ++I) {
    const auto U = static_cast<unsigned char>(Data[I]);
    if (U == '\n' || (U == '\r' && I + 1 < Data.size() && Data[I + 1] == '\n')) {
      if (U == '\r')
        ++I;
      // blanks before a line break are encoded so that they survive
      if (!Line.empty() && (Line.back() == ' ' || Line.back() == '\t')) {
        const char B = Line.back();
        Line.pop_back();
        Line += B == ' ' ? "=20" : "=09";
      }
      Flush(true);
      continue;
    }
    std::string Enc;
    if ((U >= 33 && U <= 126 && U != '=') || U == ' ' || U == '\t') {
      Enc = static_cast<char>(U);
    } else {
      Enc = {'=', Digits[U >> 4], Digits[U & 15]};
    }
    if (Line.size() + Enc.size() > 75)
      Flush(false);
    Line += Enc;
  }
  if (!Line.empty() && (Line.back() == ' ' || Line.back() == '\t')) {
    const char B = Line.back();
    Line.pop_back();
    if (Line.size() + 3 > 75)
      Flush(false);
    Line += B == ' ' ? "=20" : "=09";
  }
  Out += Line;
  return Out;
}

std::string EncodeHeaderText(const std::string &Text) {
  CheckHeaderText("A header", Text);
  if (IsPrintableAscii(Text) && Text.size() <= 900 && Text.find("=?") == std::string::npos)
    return Text;
  // words of at most 45 bytes (60 base64 characters), never cutting a
  // UTF-8 sequence
  std::string Out;
  size_t I = 0;
  while (I < Text.size()) {
    size_t End = std::min(Text.size(), I + 45);
    while (End < Text.size() && End > I + 1 &&
           (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
      --End;
    if (!Out.empty())
      Out += "\r\n ";
    Out += "=?UTF-8?B?" + Base64(std::string_view(Text).substr(I, End - I)) + "?=";
    I = End;
  }
  return Out;
}

std::string TMailMessage::Compose(int64_t Now) const {
  CheckHeaderText("The sender's name", From.Name);
  if (!ValidAddress(From.Address))
    throw EMailError("The sender's address '" + From.Address + "' is not an e-mail address");
  if (To.empty())
    throw EMailError("The message has no recipient");
  for (const TMailAddress &A : To) {
    if (!ValidAddress(A.Address))
      throw EMailError("'" + A.Address + "' is not an e-mail address");
    CheckHeaderText("The name of '" + A.Address + "'", A.Name);
  }
  const std::string SubjectText = EncodeHeaderText(Subject);

  std::vector<TPart> Parts = FParts;
  if (Parts.empty())
    Parts.push_back({"text/plain; charset=utf-8", "", "7bit", ""});

  // bodies first, so that the boundary can be checked against them
  std::vector<std::pair<std::string, std::string>> Bodies; // encoding, text
  for (const TPart &P : Parts) {
    const bool Text = platform::LowerAscii(P.ContentType).starts_with("text/");
    std::string Enc = P.Transfer;
    if (Enc == "7bit" || Enc == "8bit") {
      if (!FitsRaw(P.Data, Enc == "8bit"))
        Enc = Text ? "quoted-printable" : "base64";
    } else if (Enc != "quoted-printable") {
      Enc = "base64";
    }
    if (Enc == "base64")
      Bodies.emplace_back(Enc, EncodeBase64Lines(P.Data));
    else if (Enc == "quoted-printable")
      Bodies.emplace_back(Enc, EncodeQuotedPrintable(P.Data));
    else
      Bodies.emplace_back(Enc, P.Data);
  }
  std::string Boundary;
  for (;;) {
    Boundary = "=_zel_" + RandomHex(16);
    if (std::none_of(Bodies.begin(), Bodies.end(),
                     [&](const auto &B) { return B.second.find(Boundary) != std::string::npos; }))
      break;
  }

  const std::string Domain = From.Address.substr(From.Address.rfind('@') + 1);
  std::string M;
  M += "Date: " + FormatDate(Now) + "\r\n";
  M += "From: " + FormatAddress(From) + "\r\n";
  M += "Sender: " + FormatAddress(From) + "\r\n";
  M += "To: ";
  for (size_t I = 0; I < To.size(); ++I)
    M += (I ? ",\r\n " : "") + FormatAddress(To[I]);
  M += "\r\n";
  M += "Subject: " + SubjectText + "\r\n";
  M += "Message-ID: <" + RandomHex(16) + "@" + Domain + ">\r\n";
  M += "MIME-Version: 1.0\r\n";
  M += "Content-Type: multipart/mixed; boundary=\"" + Boundary + "\"\r\n";
  M += "\r\nThis is a multi-part message in MIME format.\r\n";
  for (size_t I = 0; I < Parts.size(); ++I) {
    M += "\r\n--" + Boundary + "\r\n";
    M += "Content-Type: " + Parts[I].ContentType + "\r\n";
    M += "Content-Transfer-Encoding: " + Bodies[I].first + "\r\n";
    if (!platform::Trim(Parts[I].Disposition, kSpaceTab).empty())
      M += "Content-Disposition: " + FormatDisposition(Parts[I].Disposition) + "\r\n";
    M += "\r\n" + Bodies[I].second;
  }
  M += "\r\n--" + Boundary + "--\r\n";
  return M;
}

} // namespace zel::service
