// TIniFile: the settings files of every program, read and written as text
// (see platform/Platform.h for the rest of this layer).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/Exception.h"

namespace zel::platform {

// Failure of an INI operation: an unsavable value, or a file that cannot be
// read or written. what() is the text to show.
class EIniError : public Exception {
public:
  using Exception::Exception;
  const char *ClassName() const override { return "EIniError"; }
};

// An INI file held in memory: sections of "key=value" lines.
// Sections and keys are found without regard to ASCII letter case. Everything
// the class does not understand (comments, blank lines, unknown sections and
// keys, lines it cannot read) is kept as it stands and written back on save,
// so a file with one bad line loses nothing. Values are bytes (UTF-8 text);
// a value or key holding CR or LF is refused. Not thread-safe: one owner.
class TIniFile {
public:
  TIniFile() = default;
  // Loads FileName; a missing file gives an empty document (no error).
  // Throws EIniError when the file exists but cannot be read.
  explicit TIniFile(std::string FileName);

  const std::string &FileName() const { return FFileName; }

  // Replaces the content with Text, parsed as a file would be.
  void SetText(const std::string &Text);
  // The document as it would be written.
  std::string GetText() const;

  bool SectionExists(const std::string &Section) const;
  bool ValueExists(const std::string &Section, const std::string &Key) const;
  // Section names in file order; keys of one section in file order.
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string &Section) const;

  std::string ReadString(const std::string &Section, const std::string &Key,
                         const std::string &Default) const;
  // Integer read: Default when absent or not a whole number in range.
  long long ReadInteger(const std::string &Section, const std::string &Key,
                        long long Default) const;
  // Boolean read: a whole number, non-zero is true; Default when absent or unreadable.
  bool ReadBool(const std::string &Section, const std::string &Key, bool Default) const;

  // Sets a value, adding the section and key at their ends when absent.
  // Throws EIniError when Section, Key or Value holds CR or LF, when Key is
  // empty or holds "=", or when Section holds "]".
  void WriteString(const std::string &Section, const std::string &Key, const std::string &Value);
  void WriteInteger(const std::string &Section, const std::string &Key, long long Value);
  // Written as "1" or "0".
  void WriteBool(const std::string &Section, const std::string &Key, bool Value);

  void DeleteKey(const std::string &Section, const std::string &Key);
  void EraseSection(const std::string &Section);

  // Writes the document to FileName atomically (temporary file in the same
  // folder, then rename) with the given file mode. Throws EIniError on failure;
  // the old file is then left as it was.
  void UpdateFile(mode_t Mode = 0644) const;
  void SaveToFile(const std::string &Path, mode_t Mode = 0644) const;

private:
  enum class TLineKind { lkOther, lkEntry };
  struct TLine {
    TLineKind Kind = TLineKind::lkOther;
    std::string Key;   // entries: the key as written, trimmed
    std::string Value; // entries: everything after the first "="
    std::string Raw;   // the line as read, written back while unchanged
  };
  struct TSection {
    std::string Name;   // empty for the lines before the first section
    std::string Header; // the header line as read, or made on write
    std::vector<TLine> Lines;
  };

  const TSection *FindSection(const std::string &Name) const;
  TSection *FindSection(const std::string &Name);
  static const TLine *FindLine(const TSection &S, const std::string &Key);
  static TLine *FindLine(TSection &S, const std::string &Key);

  std::string FFileName;
  bool FBom = false;
  std::vector<TSection> FSections; // FSections[0] is the unnamed preamble
};

// Atomically replaces Path with Data (temporary file in the same folder,
// fsync, rename), with the given mode. Throws EIniError with the path and the
// system's reason on failure; the old file is then left as it was.
void WriteFileAtomic(const std::string &Path, const std::string &Data, mode_t Mode);

} // namespace zel::platform
