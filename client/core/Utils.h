// Small helpers of the whole client: command line, identifier lists and their
// stored base64 form, short display texts, durations, files and the
// autostart entry. Main thread only unless a function says otherwise.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zel::client {

using TIDList = std::vector<std::int32_t>;

// The rest of the first argument (from index 0, the program path, upward)
// that begins with Prefix, compared without regard to ASCII case; "" when
// none does.
std::string GetCmdLineParam(const std::vector<std::string> &Args, const std::string &Prefix);
// Same, on the running program's own command line (/proc/self/cmdline).
std::string GetCmdLineParam(const std::string &Prefix);
// The running program's command line, program path first; empty when unknown.
std::vector<std::string> GetCmdLineArgs();

// Empties List, then appends the identifiers of Text: "," and ";" end an
// identifier, empty ones are skipped. Throws EConvertError for an identifier
// that is not a 32-bit decimal integer (a blank inside one included).
void ParseIDList(const std::string &Text, TIDList &List);
// The identifiers joined by ",".
std::string IDListToText(const TIDList &IDs);
// The keys of the map, in key order, joined by ",".
template <class TValue> std::string MapKeysToText(const std::map<std::int32_t, TValue> &Map) {
  TIDList Keys;
  for (const auto &Entry : Map)
    Keys.push_back(Entry.first);
  return IDListToText(Keys);
}
// Appends each identifier of IDs that List does not hold yet.
void AppendMissingIDs(const TIDList &IDs, TIDList &List);
// Removes from List every identifier that IDs holds.
void RemoveIDs(const TIDList &IDs, TIDList &List);
// MIME base64 (no line breaks) of the archive image: a 32-bit little-endian
// count followed by each identifier as a 32-bit little-endian integer.
std::string IDListToBase64(const TIDList &IDs);
// The reverse: empties List and fills it; an empty text or image adds
// nothing. Returns true when List is not empty afterwards. Throws
// EConvertError for text that is not base64 and "Invalid stream size." for
// an image shorter than its count says.
bool Base64ToIDList(const std::string &Text, TIDList &List);

// MIME base64 of bytes, and back (blanks and line breaks are skipped;
// throws EConvertError for any other character or a bad length).
std::string EncodeBase64(const std::string &Bytes);
std::string DecodeBase64(const std::string &Text);

// Text without blanks and control characters at both ends; when MaxLen is
// above 3 and it is longer than MaxLen - 3 characters, its first MaxLen - 3
// characters followed by "...". Characters are UTF-8 sequences, never split.
std::string ShortenText(const std::string &Text, int MaxLen);
// Empties List and appends the non-empty pieces of Text between any of the
// Delimiters (bytes), not trimmed.
void SplitText(const std::string &Text, const std::string &Delimiters,
               std::vector<std::string> &List);

// A duration in days as text. Style 0: "1d 2h 5m" (each part only when not
// 0, hours and minutes each preceded by a blank); style 1: total hours and
// minutes, "26h 5m"; style 2: rounded to the hour, "2d 0h"; other styles
// only the sign. A negative value starts with "-". Seconds are dropped.
std::string FormatDuration(int Style, double Days);
// The value in the user's short date format, a blank, the short time format.
std::string DateTimeToText(double Value);

// Size in bytes of the file (a relative name against the current folder);
// -1 when it does not exist or is not a regular file.
long long GetFileSizeByName(const std::string &FileName);
// Appends the full name of every file of Folder matching Mask (a shell
// pattern, "*.*" meaning every file, letter case ignored), then does the same
// in every subfolder whose name does not begin with "." (depth first, in the
// order the file system lists them). Links to folders are not followed.
void FindFilesRecursive(std::vector<std::string> &List, const std::string &Folder,
                        const std::string &Mask);

// The running program's full path (from /proc/self/exe); "" when unknown.
std::string GetProgramPath();

// The autostart entry Name: a desktop entry "<Name>.desktop" in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart)
// whose Exec line is Command. SetAutoRun creates the folder when missing and
// writes the file atomically; RemoveAutoRun deletes it when present. Throw
// std::runtime_error with the reason when the folder or file cannot be
// written or removed, or when Name holds "/" or is empty.
void SetAutoRun(const std::string &Name, const std::string &Command);
bool IsAutoRun(const std::string &Name);
void RemoveAutoRun(const std::string &Name);
// Folder holding the autostart entries, with a trailing "/".
std::string AutoRunFolder();
// Command text for Exec: Path in double quotes, with the characters the
// desktop-entry format reserves inside quotes escaped.
std::string QuoteExecPath(const std::string &Path);

} // namespace zel::client
