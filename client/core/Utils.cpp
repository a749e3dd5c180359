#include "client/core/Utils.h"

#include "client/core/Convert.h"
#include "platform/DataFolders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "protocol/qt/QtDateTime.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::client {

namespace {

void PutInt32(std::string &Out, std::int32_t V) {
  auto U = static_cast<std::uint32_t>(V);
  for (int I = 0; I < 4; ++I)
    Out += static_cast<char>((U >> (8 * I)) & 0xFF);
}

std::int32_t GetInt32(const std::string &In, size_t Pos) {
  std::uint32_t U = 0;
  for (int I = 0; I < 4; ++I)
    U |= static_cast<std::uint32_t>(static_cast<unsigned char>(In[Pos + I])) << (8 * I);
  return static_cast<std::int32_t>(U);
}

const char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char C) {
  if (C >= 'A' && C <= 'Z')
    return C - 'A';
  if (C >= 'a' && C <= 'z')
    return C - 'a' + 26;
  if (C >= '0' && C <= '9')
    return C - '0' + 52;
  if (C == '+')
    return 62;
  if (C == '/')
    return 63;
  return -1;
}

// Byte length of the UTF-8 sequence that starts with C (1 for a stray byte).
size_t SequenceLength(unsigned char C) {
  if (C >= 0xF0 && C < 0xF8)
    return 4;
  if (C >= 0xE0)
    return C < 0xF0 ? 3 : 1;
  if (C >= 0xC0)
    return 2;
  return 1;
}

std::string SystemError(const std::string &What, const std::string &Path) {
  return What + " \"" + Path + "\": " + std::strerror(errno);
}

void CheckAutoRunName(const std::string &Name) {
  if (Name.empty() || Name.find('/') != std::string::npos || Name == "." || Name == "..")
    throw std::runtime_error("Invalid autostart entry name \"" + Name + "\"");
}

void FindFilesIn(std::vector<std::string> &List, const std::string &Folder,
                 const std::string &Mask) {
  DIR *D = opendir(Folder.c_str());
  if (!D)
    return;
  std::vector<std::string> Folders;
  while (dirent *E = readdir(D)) {
    std::string Name = E->d_name;
    if (Name == "." || Name == "..")
      continue;
    std::string Full = Folder + Name;
    struct stat St;
    if (lstat(Full.c_str(), &St) != 0)
      continue;
    if (S_ISDIR(St.st_mode)) {
      if (Name[0] != '.')
        Folders.push_back(Full + "/");
      continue;
    }
    // A link to a file counts as that file; a link to a folder is never entered.
    if (S_ISLNK(St.st_mode) && (stat(Full.c_str(), &St) != 0 || !S_ISREG(St.st_mode)))
      continue;
    if (fnmatch(Mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0)
      List.push_back(Full);
  }
  closedir(D);
  for (const std::string &F : Folders)
    FindFilesIn(List, F, Mask);
}

} // namespace

std::string GetCmdLineParam(const std::vector<std::string> &Args, const std::string &Prefix) {
  for (const std::string &A : Args) {
    if (A.size() < Prefix.size())
      continue;
    bool Same = true;
    for (size_t I = 0; I < Prefix.size() && Same; ++I)
      Same = platform::LowerAscii(A[I]) == platform::LowerAscii(Prefix[I]);
    if (Same)
      return A.substr(Prefix.size());
  }
  return {};
}

std::vector<std::string> GetCmdLineArgs() {
  std::vector<std::string> Args;
  std::ifstream In("/proc/self/cmdline", std::ios::binary);
  std::string Arg;
  while (std::getline(In, Arg, '\0'))
    Args.push_back(Arg);
  return Args;
}

std::string GetCmdLineParam(const std::string &Prefix) {
  return GetCmdLineParam(GetCmdLineArgs(), Prefix);
}

void ParseIDList(const std::string &Text, TIDList &List) {
  List.clear();
  std::string Item;
  auto Flush = [&] {
    if (Item.empty())
      return;
    long long V = 0;
    bool Ok = Item.find_first_of(" \t\r\n") == std::string::npos && TryTextToInt(Item, V) &&
              V >= INT32_MIN && V <= INT32_MAX;
    if (!Ok)
      throw EConvertError("'" + Item + "' is not a valid integer value");
    List.push_back(static_cast<std::int32_t>(V));
    Item.clear();
  };
  for (char C : Text) {
    if (C == ',' || C == ';')
      Flush();
    else
      Item += C;
  }
  Flush();
}

std::string IDListToText(const TIDList &IDs) {
  std::string Out;
  for (size_t I = 0; I < IDs.size(); ++I) {
    if (I > 0)
      Out += ",";
    Out += std::to_string(IDs[I]);
  }
  return Out;
}

void AppendMissingIDs(const TIDList &IDs, TIDList &List) {
  for (std::int32_t ID : IDs)
    if (std::find(List.begin(), List.end(), ID) == List.end())
      List.push_back(ID);
}

void RemoveIDs(const TIDList &IDs, TIDList &List) {
  List.erase(std::remove_if(List.begin(), List.end(),
                            [&](std::int32_t ID) {
                              return std::find(IDs.begin(), IDs.end(), ID) != IDs.end();
                            }),
             List.end());
}

std::string EncodeBase64(const std::string &Bytes) {
  std::string Out;
  Out.reserve((Bytes.size() + 2) / 3 * 4);
  for (size_t I = 0; I < Bytes.size(); I += 3) {
    std::uint32_t N = static_cast<unsigned char>(Bytes[I]) << 16;
    if (I + 1 < Bytes.size())
      N |= static_cast<unsigned char>(Bytes[I + 1]) << 8;
    if (I + 2 < Bytes.size())
      N |= static_cast<unsigned char>(Bytes[I + 2]);
    Out += Base64Chars[(N >> 18) & 63];
    Out += Base64Chars[(N >> 12) & 63];
    Out += I + 1 < Bytes.size() ? Base64Chars[(N >> 6) & 63] : '=';
    Out += I + 2 < Bytes.size() ? Base64Chars[N & 63] : '=';
  }
  return Out;
}

std::string DecodeBase64(const std::string &Text) {
  std::string Clean;
  for (char C : Text)
    if (C != ' ' && C != '\t' && C != '\r' && C != '\n')
      Clean += C;
  if (Clean.size() % 4 != 0)
    throw EConvertError("Invalid base64 text (bad length)");
  std::string Out;
  for (size_t I = 0; I < Clean.size(); I += 4) {
    int V[4];
    int Pad = 0;
    for (int K = 0; K < 4; ++K) {
      char C = Clean[I + K];
      if (C == '=' && I + 4 == Clean.size() && K >= 2) {
        V[K] = 0;
        ++Pad;
        continue;
      }
      V[K] = Pad ? -1 : Base64Value(C);
      if (V[K] < 0)
        throw EConvertError("Invalid base64 text");
    }
    std::uint32_t N = (V[0] << 18) | (V[1] << 12) | (V[2] << 6) | V[3];
    Out += static_cast<char>((N >> 16) & 0xFF);
    if (Pad < 2)
      Out += static_cast<char>((N >> 8) & 0xFF);
    if (Pad < 1)
      Out += static_cast<char>(N & 0xFF);
  }
  return Out;
}

std::string IDListToBase64(const TIDList &IDs) {
  std::string Image;
  PutInt32(Image, static_cast<std::int32_t>(IDs.size()));
  for (std::int32_t ID : IDs)
    PutInt32(Image, ID);
  return EncodeBase64(Image);
}

bool Base64ToIDList(const std::string &Text, TIDList &List) {
  List.clear();
  std::string Image = DecodeBase64(Text);
  if (Image.empty())
    return false;
  if (Image.size() < 4)
    throw EConvertError("Invalid stream size.");
  std::int32_t Count = GetInt32(Image, 0);
  // Checked against the bytes there before anything is allocated.
  if (Count < 0 || static_cast<size_t>(Count) > (Image.size() - 4) / 4)
    throw EConvertError("Invalid stream size.");
  List.reserve(static_cast<size_t>(Count));
  for (std::int32_t I = 0; I < Count; ++I)
    List.push_back(GetInt32(Image, 4 + 4 * static_cast<size_t>(I)));
  return !List.empty();
}

std::string ShortenText(const std::string &Text, int MaxLen) {
  std::string T = platform::TrimControls(Text);
  if (MaxLen <= 3)
    return T;
  const size_t Keep = static_cast<size_t>(MaxLen - 3);
  size_t Pos = 0, Chars = 0;
  while (Pos < T.size() && Chars < Keep) {
    Pos += SequenceLength(static_cast<unsigned char>(T[Pos]));
    ++Chars;
  }
  if (Pos >= T.size())
    return T; // no more than Keep characters
  return T.substr(0, Pos) + "...";
}

void SplitText(const std::string &Text, const std::string &Delimiters,
               std::vector<std::string> &List) {
  List.clear();
  std::string Piece;
  for (char C : Text) {
    if (Delimiters.find(C) != std::string::npos) {
      if (!Piece.empty())
        List.push_back(Piece);
      Piece.clear();
    } else {
      Piece += C;
    }
  }
  if (!Piece.empty())
    List.push_back(Piece);
}

std::string FormatDuration(int Style, double Days) {
  std::string Out;
  if (Days < 0) {
    Out = "-";
    Days = -Days;
  }
  if (!std::isfinite(Days) || Days > 1e9)
    return Out;
  const long long MsPerHour = 3600000, MsPerDay = platform::MSecsPerDay;
  long long Ms = std::llround(Days * MsPerDay);
  long long D = Ms / MsPerDay, H = Ms % MsPerDay / MsPerHour, M = Ms % MsPerHour / 60000;
  switch (Style) {
  case 0:
    if (D > 0)
      Out += std::to_string(D) + "d";
    if (H != 0)
      Out += " " + std::to_string(H) + "h";
    if (M != 0)
      Out += " " + std::to_string(M) + "m";
    break;
  case 1: Out += std::to_string(D * 24 + H) + "h " + std::to_string(M) + "m"; break;
  case 2: {
    long long Hours = static_cast<long long>(std::nearbyint(static_cast<double>(Ms) / MsPerHour));
    Out += std::to_string(Hours / 24) + "d " + std::to_string(Hours % 24) + "h";
    break;
  }
  default: break;
  }
  return Out;
}

std::string DateTimeToText(double Value) {
  const QDate Date = protocol::DateTimeToQDate(Value);
  if (!Date.isValid())
    throw EConvertError("Invalid date-time value " + FloatToText(Value));
  QLocale L;
  QString S = L.toString(Date, QLocale::ShortFormat) + " " +
              L.toString(protocol::DateTimeToQTime(Value), QLocale::ShortFormat);
  return S.toStdString();
}

long long GetFileSizeByName(const std::string &FileName) {
  struct stat St;
  if (FileName.empty() || stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
    return -1;
  return static_cast<long long>(St.st_size);
}

void FindFilesRecursive(std::vector<std::string> &List, const std::string &Folder,
                        const std::string &Mask) {
  FindFilesIn(List, platform::IncludeTrailingSlash(Folder), Mask == "*.*" ? "*" : Mask);
}

std::string GetProgramPath() {
  char Buf[4096];
  ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
  return N > 0 ? std::string(Buf, static_cast<size_t>(N)) : std::string();
}

std::string AutoRunFolder() {
  const char *Config = std::getenv("XDG_CONFIG_HOME");
  if (Config && *Config == '/')
    return platform::IncludeTrailingSlash(Config) + "autostart/";
  const char *Home = std::getenv("HOME");
  std::string H = Home && *Home ? Home : "";
  if (H.empty())
    if (passwd *P = getpwuid(getuid()))
      H = P->pw_dir;
  return platform::IncludeTrailingSlash(H) + ".config/autostart/";
}

std::string QuoteExecPath(const std::string &Path) {
  std::string Quoted = "\"";
  for (char C : Path) {
    if (C == '"' || C == '`' || C == '$' || C == '\\')
      Quoted += '\\';
    if (C == '%')
      Quoted += '%';
    Quoted += C;
  }
  Quoted += '"';
  // The string-level escapes of the file format apply on top of the quoting.
  std::string Out;
  for (char C : Quoted) {
    switch (C) {
    case '\\': Out += "\\\\"; break;
    case '\n': Out += "\\n"; break;
    case '\t': Out += "\\t"; break;
    case '\r': Out += "\\r"; break;
    default: Out += C;
    }
  }
  return Out;
}

void SetAutoRun(const std::string &Name, const std::string &Command) {
  CheckAutoRunName(Name);
  if (Command.find_first_of("\r\n") != std::string::npos)
    throw std::runtime_error("Invalid autostart command");
  std::string Folder = AutoRunFolder();
  if (!platform::ForceDirectories(Folder, 0700))
    throw std::runtime_error(SystemError("Cannot create the folder", Folder));
  std::string Entry = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=" +
                      Name +
                      "\n"
                      "Exec=" +
                      Command +
                      "\n"
                      "Terminal=false\n"
                      "X-GNOME-Autostart-enabled=true\n";
  try {
    platform::WriteFileAtomic(Folder + Name + ".desktop", Entry, 0644);
  } catch (const platform::EIniError &E) {
    throw std::runtime_error(E.what());
  }
}

bool IsAutoRun(const std::string &Name) {
  if (Name.empty() || Name.find('/') != std::string::npos)
    return false;
  struct stat St;
  return stat((AutoRunFolder() + Name + ".desktop").c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

void RemoveAutoRun(const std::string &Name) {
  CheckAutoRunName(Name);
  std::string File = AutoRunFolder() + Name + ".desktop";
  if (unlink(File.c_str()) != 0 && errno != ENOENT)
    throw std::runtime_error(SystemError("Cannot remove the autostart entry", File));
}

} // namespace zel::client
