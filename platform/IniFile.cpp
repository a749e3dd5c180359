#include "platform/IniFile.h"
#include "platform/Text.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zel::platform {

namespace {

// Names and values are trimmed of spaces and tabs only.
constexpr std::string_view kSpaceTab = " \t";

bool HasLineBreak(const std::string &S) { return S.find_first_of("\r\n") != std::string::npos; }

std::string SystemError(const std::string &What, const std::string &Path) {
  return What + " \"" + Path + "\": " + std::strerror(errno);
}

} // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {
  std::ifstream In(FFileName, std::ios::binary);
  if (!In) {
    if (access(FFileName.c_str(), F_OK) == 0)
      throw EIniError(SystemError("Cannot read the settings file", FFileName));
    SetText({});
    return;
  }
  std::ostringstream Buf;
  Buf << In.rdbuf();
  if (In.bad())
    throw EIniError(SystemError("Cannot read the settings file", FFileName));
  SetText(Buf.str());
}

void TIniFile::SetText(const std::string &Text) {
  FSections.clear();
  FSections.push_back(TSection{});
  size_t Pos = 0;
  FBom = Text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (FBom)
    Pos = 3;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    std::string Line = Text.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos);
    Pos = End == std::string::npos ? Text.size() : End + 1;
    if (!Line.empty() && Line.back() == '\r')
      Line.pop_back();

    std::string T = Trim(Line, kSpaceTab);
    if (T.size() >= 2 && T.front() == '[' && T.back() == ']') {
      TSection S;
      S.Name = Trim(T.substr(1, T.size() - 2), kSpaceTab);
      S.Header = Line;
      FSections.push_back(std::move(S));
      continue;
    }
    TLine L;
    size_t Eq = Line.find('=');
    bool Comment = !T.empty() && (T[0] == ';' || T[0] == '#');
    if (!Comment && Eq != std::string::npos && !Trim(Line.substr(0, Eq), kSpaceTab).empty()) {
      L.Kind = TLineKind::lkEntry;
      L.Key = Trim(Line.substr(0, Eq), kSpaceTab);
      L.Value = Line.substr(Eq + 1);
    }
    L.Raw = Line; // kept as it stands until the entry is written

    FSections.back().Lines.push_back(std::move(L));
  }
}

std::string TIniFile::GetText() const {
  std::string Out;
  if (FBom)
    Out += "\xEF\xBB\xBF";
  for (const TSection &S : FSections) {
    if (&S != &FSections.front())
      Out += (S.Header.empty() ? "[" + S.Name + "]" : S.Header) + "\n";
    for (const TLine &L : S.Lines)
      Out += (L.Kind == TLineKind::lkEntry && L.Raw.empty() ? L.Key + "=" + L.Value : L.Raw) + "\n";
  }
  return Out;
}

const TIniFile::TSection *TIniFile::FindSection(const std::string &Name) const {
  for (size_t I = 1; I < FSections.size(); ++I)
    if (SameTextAscii(FSections[I].Name, Name))
      return &FSections[I];
  return nullptr;
}

TIniFile::TSection *TIniFile::FindSection(const std::string &Name) {
  return const_cast<TSection *>(std::as_const(*this).FindSection(Name));
}

const TIniFile::TLine *TIniFile::FindLine(const TSection &S, const std::string &Key) {
  for (const TLine &L : S.Lines)
    if (L.Kind == TLineKind::lkEntry && SameTextAscii(L.Key, Key))
      return &L;
  return nullptr;
}

TIniFile::TLine *TIniFile::FindLine(TSection &S, const std::string &Key) {
  return const_cast<TLine *>(FindLine(std::as_const(S), Key));
}

bool TIniFile::SectionExists(const std::string &Section) const {
  return FindSection(Section) != nullptr;
}

bool TIniFile::ValueExists(const std::string &Section, const std::string &Key) const {
  const TSection *S = FindSection(Section);
  return S && FindLine(*S, Key);
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> Names;
  for (size_t I = 1; I < FSections.size(); ++I) {
    bool Seen = false;
    for (const std::string &N : Names)
      Seen = Seen || SameTextAscii(N, FSections[I].Name);
    if (!Seen)
      Names.push_back(FSections[I].Name);
  }
  return Names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string &Section) const {
  std::vector<std::string> Keys;
  if (const TSection *S = FindSection(Section))
    for (const TLine &L : S->Lines)
      if (L.Kind == TLineKind::lkEntry)
        Keys.push_back(L.Key);
  return Keys;
}

std::string TIniFile::ReadString(const std::string &Section, const std::string &Key,
                                 const std::string &Default) const {
  const TSection *S = FindSection(Section);
  const TLine *L = S ? FindLine(*S, Key) : nullptr;
  return L ? L->Value : Default;
}

long long TIniFile::ReadInteger(const std::string &Section, const std::string &Key,
                                long long Default) const {
  std::string V = Trim(ReadString(Section, Key, {}), kSpaceTab);
  long long Result = 0;
  const char *B = V.data(), *E = V.data() + V.size();
  if (!V.empty() && *B == '+')
    ++B;
  auto [P, Ec] = std::from_chars(B, E, Result);
  if (V.empty() || Ec != std::errc() || P != E)
    return Default;
  return Result;
}

bool TIniFile::ReadBool(const std::string &Section, const std::string &Key, bool Default) const {
  if (!ValueExists(Section, Key))
    return Default;
  constexpr long long Unreadable = -0x7fffffffffffffffLL;
  long long V = ReadInteger(Section, Key, Unreadable);
  return V == Unreadable ? Default : V != 0;
}

void TIniFile::WriteString(const std::string &Section, const std::string &Key,
                           const std::string &Value) {
  if (HasLineBreak(Section) || HasLineBreak(Key) || HasLineBreak(Value))
    throw EIniError("A settings value cannot hold a line break: [" + Section + "] " + Key);
  if (Trim(Key, kSpaceTab).empty() || Key.find('=') != std::string::npos)
    throw EIniError("Invalid settings key \"" + Key + "\" in [" + Section + "]");
  if (Section.find(']') != std::string::npos || Trim(Section, kSpaceTab) != Section)
    throw EIniError("Invalid settings section \"" + Section + "\"");
  TSection *S = FindSection(Section);
  if (!S) {
    FSections.push_back(TSection{Section, {}, {}});
    S = &FSections.back();
  }
  if (TLine *L = FindLine(*S, Key)) {
    L->Value = Value;
    L->Raw.clear();
    return;
  }
  TLine L;
  L.Kind = TLineKind::lkEntry;
  L.Key = Trim(Key, kSpaceTab);
  L.Value = Value;
  // New keys go after the last entry, ahead of trailing blank lines.
  auto It = S->Lines.end();
  while (It != S->Lines.begin() && std::prev(It)->Kind == TLineKind::lkOther &&
         Trim(std::prev(It)->Raw, kSpaceTab).empty())
    --It;
  S->Lines.insert(It, std::move(L));
}

void TIniFile::WriteInteger(const std::string &Section, const std::string &Key, long long Value) {
  WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string &Section, const std::string &Key, bool Value) {
  WriteString(Section, Key, Value ? "1" : "0");
}

void TIniFile::DeleteKey(const std::string &Section, const std::string &Key) {
  TSection *S = FindSection(Section);
  if (!S)
    return;
  std::erase_if(S->Lines, [&](const TLine &L) {
    return L.Kind == TLineKind::lkEntry && SameTextAscii(L.Key, Key);
  });
}

void TIniFile::EraseSection(const std::string &Section) {
  for (size_t I = FSections.size(); I-- > 1;)
    if (SameTextAscii(FSections[I].Name, Section))
      FSections.erase(FSections.begin() + I);
}

void TIniFile::UpdateFile(mode_t Mode) const {
  if (FFileName.empty())
    throw EIniError("The settings have no file name");
  SaveToFile(FFileName, Mode);
}

void TIniFile::SaveToFile(const std::string &Path, mode_t Mode) const {
  WriteFileAtomic(Path, GetText(), Mode);
}

void WriteFileAtomic(const std::string &Path, const std::string &Data, mode_t Mode) {
  std::string Tmp = Path + ".XXXXXX";
  int Fd = mkstemp(Tmp.data());
  if (Fd < 0)
    throw EIniError(SystemError("Cannot write the file", Path));
  auto Fail = [&](const char *What) {
    int Saved = errno;
    close(Fd);
    unlink(Tmp.c_str());
    errno = Saved;
    throw EIniError(SystemError(What, Path));
  };
  if (fchmod(Fd, Mode) != 0)
    Fail("Cannot set the mode of the file");
  size_t Done = 0;
  while (Done < Data.size()) {
    ssize_t N = write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0)
      Fail("Cannot write the file");
    Done += size_t(N);
  }
  if (fsync(Fd) != 0)
    Fail("Cannot write the file");
  if (close(Fd) != 0) {
    unlink(Tmp.c_str());
    throw EIniError(SystemError("Cannot write the file", Path));
  }
  if (rename(Tmp.c_str(), Path.c_str()) != 0) {
    int Saved = errno;
    unlink(Tmp.c_str());
    errno = Saved;
    throw EIniError(SystemError("Cannot replace the file", Path));
  }
}

} // namespace zel::platform
