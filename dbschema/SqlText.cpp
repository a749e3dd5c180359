#include "dbschema/SqlText.h"

#include "platform/Text.h"

#include <cctype>

namespace zel::db {

namespace {

bool IsIdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }

bool IsIdentChar(char C) {
  return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '$';
}

char ClosingQDelimiter(char Open) {
  switch (Open) {
  case '(': return ')';
  case '[': return ']';
  case '{': return '}';
  case '<': return '>';
  default: return Open;
  }
}

} // namespace

size_t SkipLexeme(const std::string &T, size_t Pos) {
  const size_t N = T.size();
  if (Pos >= N)
    return 0;
  const char C = T[Pos];
  // q'<delimiter>...<delimiter>' with paired brackets
  if ((C == 'q' || C == 'Q') && Pos + 2 < N && T[Pos + 1] == '\'' &&
      (Pos == 0 || !IsIdentChar(T[Pos - 1]))) {
    const char Close = ClosingQDelimiter(T[Pos + 2]);
    for (size_t I = Pos + 3; I + 1 < N; ++I)
      if (T[I] == Close && T[I + 1] == '\'')
        return I + 2 - Pos;
    return N - Pos;
  }
  if (C == '\'' || C == '"') {
    size_t I = Pos + 1;
    while (I < N) {
      if (T[I] == C) {
        if (I + 1 < N && T[I + 1] == C) {
          I += 2; // doubled quote inside
          continue;
        }
        return I + 1 - Pos;
      }
      ++I;
    }
    return N - Pos;
  }
  if (C == '-' && Pos + 1 < N && T[Pos + 1] == '-') {
    const size_t E = T.find('\n', Pos);
    return (E == std::string::npos ? N : E) - Pos;
  }
  if (C == '/' && Pos + 1 < N && T[Pos + 1] == '*') {
    const size_t E = T.find("*/", Pos + 2);
    return (E == std::string::npos ? N : E + 2) - Pos;
  }
  return 0;
}

std::string NormalizedHead(const std::string &T, size_t MaxLength, bool KeepCase) {
  std::string Out;
  bool PendingBlank = false;
  for (size_t I = 0; I < T.size() && Out.size() < MaxLength;) {
    if (const size_t L = SkipLexeme(T, I)) {
      const char C = T[I];
      const bool Comment = C == '-' || C == '/';
      if (Comment) {
        PendingBlank = true;
      } else {
        if (PendingBlank && !Out.empty())
          Out += ' ';
        PendingBlank = false;
        Out += T.substr(I, L);
      }
      I += L;
      continue;
    }
    const char C = T[I++];
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n') {
      PendingBlank = true;
      continue;
    }
    if (PendingBlank && !Out.empty())
      Out += ' ';
    PendingBlank = false;
    Out += KeepCase ? C : platform::UpperAscii(C);
  }
  return Out;
}

namespace {

// Where rewriting stops: npos for the whole text, 0 for none at all.
size_t RewriteLimit(const std::string &SQL) {
  const std::string Head = NormalizedHead(SQL, 80);
  auto Starts = [&](const char *P) { return Head.rfind(P, 0) == 0; };
  for (const char *Verb : {"CREATE OR ALTER ", "RECREATE ", "CREATE ", "ALTER "}) {
    if (!Starts(Verb))
      continue;
    const std::string Rest = Head.substr(std::string(Verb).size());
    for (const char *Obj : {"PROCEDURE", "TRIGGER", "FUNCTION", "PACKAGE"})
      if (Rest.rfind(Obj, 0) == 0)
        return 0;
    break;
  }
  if (!Starts("EXECUTE BLOCK"))
    return std::string::npos;
  // the header ends at the first AS outside parentheses
  int Depth = 0;
  for (size_t I = 0; I < SQL.size();) {
    if (const size_t L = SkipLexeme(SQL, I)) {
      I += L;
      continue;
    }
    const char C = SQL[I];
    if (C == '(')
      ++Depth;
    else if (C == ')')
      --Depth;
    else if (IsIdentStart(C)) {
      size_t E = I;
      while (E < SQL.size() && IsIdentChar(SQL[E]))
        ++E;
      if (Depth == 0 && platform::UpperAscii(SQL.substr(I, E - I)) == "AS")
        return I;
      I = E;
      continue;
    }
    ++I;
  }
  return std::string::npos;
}

} // namespace

TFBParsedSQL ParseNamedParams(const std::string &SQL) {
  TFBParsedSQL R;
  const size_t Limit = RewriteLimit(SQL);
  R.SQL.reserve(SQL.size());
  size_t I = 0;
  while (I < SQL.size() && I < Limit) {
    if (const size_t L = SkipLexeme(SQL, I)) {
      R.SQL.append(SQL, I, L);
      I += L;
      continue;
    }
    const char C = SQL[I];
    if (IsIdentChar(C)) {
      // copy a whole word, so "a:b" inside a word is left alone
      size_t E = I;
      while (E < SQL.size() && IsIdentChar(SQL[E]))
        ++E;
      R.SQL.append(SQL, I, E - I);
      I = E;
      continue;
    }
    if (C == ':' && I + 1 < SQL.size() && IsIdentStart(SQL[I + 1])) {
      size_t E = I + 1;
      while (E < SQL.size() && IsIdentChar(SQL[E]))
        ++E;
      R.Names.push_back(platform::UpperAscii(SQL.substr(I + 1, E - I - 1)));
      R.SQL += '?';
      I = E;
      continue;
    }
    R.SQL += C;
    ++I;
  }
  if (I < SQL.size())
    R.SQL.append(SQL, I, std::string::npos);
  return R;
}

} // namespace zel::db
