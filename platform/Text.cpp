#include "platform/Text.h"

namespace zel::platform {

char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

std::string UpperAscii(std::string Text) {
  for (char &C : Text)
    C = UpperAscii(C);
  return Text;
}

std::string LowerAscii(std::string Text) {
  for (char &C : Text)
    C = LowerAscii(C);
  return Text;
}

bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size())
    return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (LowerAscii(A[I]) != LowerAscii(B[I]))
      return false;
  return true;
}

std::string Trim(std::string_view Text, std::string_view Blanks) {
  const size_t B = Text.find_first_not_of(Blanks);
  if (B == std::string_view::npos)
    return {};
  return std::string(Text.substr(B, Text.find_last_not_of(Blanks) - B + 1));
}

std::string TrimControls(std::string_view Text) {
  size_t B = 0, E = Text.size();
  while (B < E && static_cast<unsigned char>(Text[B]) <= ' ')
    ++B;
  while (E > B && static_cast<unsigned char>(Text[E - 1]) <= ' ')
    --E;
  return std::string(Text.substr(B, E - B));
}

std::string ReplaceAll(std::string Text, std::string_view From, std::string_view To) {
  if (From.empty())
    return Text;
  for (size_t P = Text.find(From); P != std::string::npos; P = Text.find(From, P + To.size()))
    Text.replace(P, From.size(), To);
  return Text;
}

int HexDigitValue(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  C = LowerAscii(C);
  return (C >= 'a' && C <= 'f') ? C - 'a' + 10 : -1;
}

std::string QuoteDoubled(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (char C : Text) {
    Out += C;
    if (C == '\'')
      Out += '\'';
  }
  return Out;
}

std::string Quoted(std::string_view Text) { return "'" + QuoteDoubled(Text) + "'"; }

} // namespace zel::platform
