// Shared test fixtures: temporary folders now; the temporary embedded
// database, the LinkService on a loopback port and the recording fake of the
// connection module join here. Test code only; never linked into a program.
#pragma once

#include <string>

namespace zel::testing {

// A fresh folder under $TMPDIR (else /tmp), removed with everything in it
// when the object dies. Path() ends with "/". One owner; not thread-safe.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir &) = delete;
  TTempDir &operator=(const TTempDir &) = delete;

  const std::string &Path() const { return FPath; }
  // Path() + Name.
  std::string File(const std::string &Name) const { return FPath + Name; }

private:
  std::string FPath;
};

// Writes Data to Path (test helper; throws std::runtime_error on failure).
void WriteTextFile(const std::string &Path, const std::string &Data);
// Reads the whole of Path (test helper; throws std::runtime_error on failure).
std::string ReadTextFile(const std::string &Path);

} // namespace zel::testing
