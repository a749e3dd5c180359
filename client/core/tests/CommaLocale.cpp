#include "CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zel::client::testing {

namespace {

struct TCommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// A German locale compiled once per user into the temporary folder, when the
// system has none installed.
bool UseCompiledGermanLocale() {
  namespace fs = std::filesystem;
  const char *Tmp = std::getenv("TMPDIR");
  fs::path Base =
      fs::path(Tmp && *Tmp ? Tmp : "/tmp") / ("zel-locales-" + std::to_string(getuid()));
  fs::path Target = Base / "de_DE.UTF-8";
  std::error_code Ec;
  if (!fs::exists(Target / "LC_NUMERIC", Ec)) {
    fs::create_directories(Base, Ec);
    fs::path Work = Base / ("build-" + std::to_string(getpid()));
    std::string Cmd = "localedef -i de_DE -f UTF-8 '" + Work.string() + "' >/dev/null 2>&1";
    if (std::system(Cmd.c_str()) == -1 || !fs::exists(Work / "LC_NUMERIC", Ec)) {
      fs::remove_all(Work, Ec);
      return false;
    }
    fs::rename(Work, Target, Ec);
    fs::remove_all(Work, Ec);
  }
  setenv("LOCPATH", Base.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

} // namespace

TCommaLocale::TCommaLocale()
    : FOld(std::locale::global(std::locale(std::locale::classic(), new TCommaPunct))) {
  FCLibrary = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || UseCompiledGermanLocale();
  if (FCLibrary)
    FCLibrary = *std::localeconv()->decimal_point == ',';
}

TCommaLocale::~TCommaLocale() {
  std::setlocale(LC_ALL, "C");
  std::locale::global(FOld);
}

} // namespace zel::client::testing
