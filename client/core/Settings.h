// Typed access to one INI file of the client, with its fixed text forms:
// booleans "Y"/"N", numbers with "." as the decimal separator and no
// thousands separator, dates as day numbers (day 1 is 1 January of year 1).
// One owner; not thread-safe.
#pragma once

#include "client/core/Variant.h"
#include "platform/IniFile.h"

#include <string>

namespace zel::client {

// True exactly for "Y".
bool YNToBool(const std::string &Text);
// "Y" or "N".
std::string BoolToYN(bool Value);

class TSettings {
public:
  // Loads FileName; an empty name means the client's per-user folder, the
  // program's name and ".ini". Throws platform::EIniError when the file
  // exists but cannot be read.
  explicit TSettings(const std::string &FileName = {});
  // Writes what is not yet written; a failure then is dropped (call
  // UpdateFile to see it).
  ~TSettings();
  TSettings(const TSettings &) = delete;
  TSettings &operator=(const TSettings &) = delete;

  const std::string &FileName() const { return FIni.FileName(); }

  // The value of Key converted to the type of Default; Default when the key
  // is absent. Text: the text; integer: the decimal number, 0 when it is not
  // one; float and currency: the number ("." or the user's decimal
  // separator), 0 when it is not one; date: the day number at 00:00;
  // boolean: true exactly for "Y"; null: the text when not empty. A text that
  // does not convert to a date, an empty text for a null default and an
  // empty default give an empty value. Never throws.
  TVariant Read(const std::string &Section, const std::string &Key, const TVariant &Default) const;
  std::string ReadString(const std::string &Section, const std::string &Key,
                         const std::string &Default) const;
  long long ReadInteger(const std::string &Section, const std::string &Key,
                        long long Default) const;
  bool ReadBool(const std::string &Section, const std::string &Key, bool Default) const;
  double ReadFloat(const std::string &Section, const std::string &Key, double Default) const;

  // Sets Key to the value's text form (kept in memory until UpdateFile or
  // destruction). Throws platform::EIniError for an empty or null value (the
  // message names the type number in hexadecimal, the section and the key)
  // and for a text holding a line break; nothing is written then.
  void Write(const std::string &Section, const std::string &Key, const TVariant &Value);

  // Writes the file atomically with mode 0600 (it may hold the service's
  // password). Throws platform::EIniError when it cannot be written.
  void UpdateFile();

private:
  platform::TIniFile FIni;
  bool FModified = false;
};

} // namespace zel::client
