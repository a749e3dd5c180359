#include "testing/service/MimeReader.h"

#include "platform/Text.h"

#include <stdexcept>

namespace zel::testing {

namespace {

// Header values are trimmed of spaces and tabs only.
constexpr std::string_view kSpaceTab = " \t";

// Splits "headers CRLF CRLF body"; headers unfolded into the map.
std::string ReadHeaders(const std::string &Text, std::map<std::string, std::string> &Headers) {
  const size_t End = Text.find("\r\n\r\n");
  if (End == std::string::npos)
    throw std::runtime_error("no blank line after the headers");
  std::string Block = Text.substr(0, End + 2), Last;
  size_t Pos = 0;
  while (Pos < Block.size()) {
    const size_t Eol = Block.find("\r\n", Pos);
    const std::string Line = Block.substr(Pos, Eol - Pos);
    Pos = Eol + 2;
    if (!Line.empty() && (Line[0] == ' ' || Line[0] == '\t')) {
      if (Last.empty())
        throw std::runtime_error("a continuation line without header");
      Headers[Last] += Line.substr(1);
      continue;
    }
    const size_t Colon = Line.find(':');
    if (Colon == std::string::npos)
      throw std::runtime_error("a header line without colon: " + Line);
    Last = platform::LowerAscii(platform::Trim(Line.substr(0, Colon), kSpaceTab));
    Headers[Last] = platform::Trim(Line.substr(Colon + 1), kSpaceTab);
  }
  return Text.substr(End + 4);
}

std::string Param(const std::string &Value, const std::string &Name) {
  const std::string L = platform::LowerAscii(Value);
  const size_t P = L.find(Name + "=");
  if (P == std::string::npos)
    return {};
  std::string R = Value.substr(P + Name.size() + 1);
  if (!R.empty() && R[0] == '"')
    return R.substr(1, R.find('"', 1) - 1);
  return platform::Trim(R.substr(0, R.find(';')), kSpaceTab);
}

void CheckLines(const std::string &Text) {
  size_t Len = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\r') {
      if (I + 1 >= Text.size() || Text[I + 1] != '\n')
        throw std::runtime_error("a bare CR");
      ++I;
      Len = 0;
    } else if (Text[I] == '\n') {
      throw std::runtime_error("a bare LF");
    } else if (++Len > 998) {
      throw std::runtime_error("a line over 998 bytes");
    }
  }
}

std::string Decode(const std::string &Encoding, const std::string &Body) {
  const std::string E = platform::LowerAscii(Encoding);
  if (E == "base64")
    return DecodeBase64(Body);
  if (E == "quoted-printable")
    return DecodeQuotedPrintable(Body);
  return Body;
}

} // namespace

std::string TMimePart::Header(const std::string &Name) const {
  const auto It = Headers.find(platform::LowerAscii(Name));
  return It == Headers.end() ? std::string() : It->second;
}

std::string TMimeMessage::Header(const std::string &Name) const {
  const auto It = Headers.find(platform::LowerAscii(Name));
  return It == Headers.end() ? std::string() : It->second;
}

std::string TMimeMessage::DecodedHeader(const std::string &Name) const {
  return DecodeEncodedWords(Header(Name));
}

std::string DecodeBase64(const std::string &Text) {
  static const std::string Alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string Out;
  uint32_t Acc = 0;
  int Bits = 0;
  for (char C : Text) {
    if (C == '=')
      break;
    const size_t V = Alphabet.find(C);
    if (V == std::string::npos)
      continue; // line breaks
    Acc = (Acc << 6) | static_cast<uint32_t>(V);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Out += static_cast<char>((Acc >> Bits) & 0xFF);
    }
  }
  return Out;
}

std::string DecodeQuotedPrintable(const std::string &Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '=') {
      Out += Text[I];
      continue;
    }
    if (Text.compare(I, 3, "=\r\n") == 0) {
      I += 2; // soft line break
      continue;
    }
    if (I + 2 < Text.size() && platform::HexDigitValue(Text[I + 1]) >= 0 &&
        platform::HexDigitValue(Text[I + 2]) >= 0) {
      Out += static_cast<char>(platform::HexDigitValue(Text[I + 1]) * 16 +
                               platform::HexDigitValue(Text[I + 2]));
      I += 2;
      continue;
    }
    throw std::runtime_error("a bad quoted-printable escape");
  }
  return Out;
}

std::string DecodeEncodedWords(const std::string &Value) {
  std::string Out;
  size_t Pos = 0;
  bool LastWasWord = false;
  while (Pos < Value.size()) {
    const size_t Start = Value.find("=?", Pos);
    if (Start == std::string::npos) {
      Out += Value.substr(Pos);
      break;
    }
    const size_t Q1 = Value.find('?', Start + 2);
    const size_t Q2 = Q1 == std::string::npos ? Q1 : Value.find('?', Q1 + 1);
    const size_t End = Q2 == std::string::npos ? Q2 : Value.find("?=", Q2 + 1);
    if (End == std::string::npos) {
      Out += Value.substr(Pos);
      break;
    }
    const std::string Between = Value.substr(Pos, Start - Pos);
    // blanks between two encoded words are not part of the text
    if (!(LastWasWord && platform::Trim(Between, kSpaceTab).empty()))
      Out += Between;
    const char Kind = platform::UpperAscii(Value[Q1 + 1]);
    const std::string Payload = Value.substr(Q2 + 1, End - Q2 - 1);
    if (Kind == 'B') {
      Out += DecodeBase64(Payload);
    } else {
      std::string P = Payload;
      for (char &C : P)
        if (C == '_')
          C = ' ';
      Out += DecodeQuotedPrintable(P);
    }
    LastWasWord = true;
    Pos = End + 2;
  }
  return Out;
}

TMimeMessage ReadMimeMessage(const std::string &Text) {
  CheckLines(Text);
  TMimeMessage M;
  const std::string Body = ReadHeaders(Text, M.Headers);
  const std::string Type = M.Header("Content-Type");
  if (!platform::LowerAscii(Type).starts_with("multipart/")) {
    TMimePart P;
    P.Headers = M.Headers;
    P.Body = Decode(M.Header("Content-Transfer-Encoding"), Body);
    M.Parts.push_back(std::move(P));
    return M;
  }
  const std::string Boundary = Param(Type, "boundary");
  if (Boundary.empty())
    throw std::runtime_error("a multipart body without boundary");
  const std::string Delim = "\r\n--" + Boundary;
  // the preamble may start right at the body: treat it as following a line end
  const std::string All = "\r\n" + Body;
  size_t Pos = All.find(Delim);
  if (Pos == std::string::npos)
    throw std::runtime_error("the boundary does not occur");
  for (;;) {
    Pos += Delim.size();
    if (All.compare(Pos, 2, "--") == 0)
      break;
    if (All.compare(Pos, 2, "\r\n") != 0)
      throw std::runtime_error("a boundary line with trailing text");
    Pos += 2;
    const size_t Next = All.find(Delim, Pos);
    if (Next == std::string::npos)
      throw std::runtime_error("a part without closing boundary");
    const std::string Raw = All.substr(Pos, Next - Pos);
    TMimePart P;
    std::string PartBody;
    if (Raw.starts_with("\r\n"))
      PartBody = Raw.substr(2); // no headers
    else
      PartBody = ReadHeaders(Raw + (Raw.find("\r\n\r\n") == std::string::npos ? "\r\n\r\n" : ""),
                             P.Headers);
    P.Body = Decode(P.Header("Content-Transfer-Encoding"), PartBody);
    M.Parts.push_back(std::move(P));
    Pos = Next;
  }
  return M;
}

} // namespace zel::testing
