#include "testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel::testing {

TTempDir::TTempDir() {
  const char *Base = std::getenv("TMPDIR");
  std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/zeltest.XXXXXX";
  if (!mkdtemp(Templ.data()))
    throw std::runtime_error("mkdtemp failed for " + Templ);
  FPath = Templ + "/";
}

TTempDir::~TTempDir() {
  std::error_code Ec;
  std::filesystem::remove_all(FPath, Ec);
}

void WriteTextFile(const std::string &Path, const std::string &Data) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Data;
  if (!Out)
    throw std::runtime_error("cannot write " + Path);
}

std::string ReadTextFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In)
    throw std::runtime_error("cannot read " + Path);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

} // namespace zel::testing
