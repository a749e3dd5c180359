#include "platform/DataFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::platform {

namespace {

std::optional<std::string> NonEmptyEnv(const char *Name) {
  const char *V = std::getenv(Name);
  if (V && *V)
    return std::string(V);
  return std::nullopt;
}

std::string HomeDir() {
  if (auto Home = NonEmptyEnv("HOME"))
    return *Home;
  if (const passwd *Pw = getpwuid(getuid()); Pw && Pw->pw_dir)
    return Pw->pw_dir;
  return "/tmp";
}

} // namespace

std::string IncludeTrailingSlash(const std::string &Path) {
  if (Path.empty())
    return Path;
  std::string P = Path;
  while (P.size() > 1 && P.back() == '/')
    P.pop_back();
  return P == "/" ? P : P + "/";
}

std::string ServiceDataDir(const std::optional<std::string> &Option) {
  if (Option && !Option->empty())
    return IncludeTrailingSlash(*Option);
  if (auto Env = NonEmptyEnv(ServiceDataDirEnv))
    return IncludeTrailingSlash(*Env);
  return ServiceDataDirDefault;
}

std::string ClientUserDir(const std::optional<std::string> &Option) {
  if (Option && !Option->empty())
    return IncludeTrailingSlash(*Option);
  if (auto Env = NonEmptyEnv(ClientUserDirEnv))
    return IncludeTrailingSlash(*Env);
  std::string Base;
  if (auto Xdg = NonEmptyEnv("XDG_DATA_HOME"); Xdg && Xdg->front() == '/')
    Base = *Xdg;
  else
    Base = HomeDir() + "/.local/share";
  return IncludeTrailingSlash(Base) + ClientUserSubFolder + "/";
}

bool ForceDirectories(const std::string &Path, unsigned Mode) {
  if (Path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string Part;
  size_t Pos = 0;
  while (Pos != std::string::npos) {
    size_t Next = Path.find('/', Pos + 1);
    Part = Path.substr(0, Next);
    Pos = Next;
    if (Part.empty() || Part == "/")
      continue;
    struct stat St;
    if (stat(Part.c_str(), &St) == 0) {
      if (!S_ISDIR(St.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
      continue;
    }
    if (mkdir(Part.c_str(), Mode) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

std::optional<std::string> FindOption(int Argc, const char *const *Argv, const std::string &Name) {
  const std::string Flag = "--" + Name;
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    if (A == Flag) {
      if (I + 1 >= Argc)
        throw std::invalid_argument("Option " + Flag + " needs a value");
      return std::string(Argv[I + 1]);
    }
    if (A.rfind(Flag + "=", 0) == 0)
      return A.substr(Flag.size() + 1);
  }
  return std::nullopt;
}

int ParsePortOption(const std::string &Option, const std::string &Value, int Min) {
  long Port = -1;
  // digits only: no sign, no blanks, no "8080x"
  if (!Value.empty() && Value.size() <= 5 &&
      Value.find_first_not_of("0123456789") == std::string::npos)
    Port = std::stol(Value);
  if (Port < Min || Port > 65535)
    throw std::invalid_argument("The option " + Option + " needs a number from " +
                                std::to_string(Min) + " to 65535, not '" + Value + "'");
  return static_cast<int>(Port);
}

} // namespace zel::platform
