// The switches of dbkeeper's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace zel::dbkeeper {

// A command line that cannot run; what() is the text for the user.
class ECommandLineError : public platform::Exception {
public:
  using platform::Exception::Exception;
};

// Password argument of "/createdb:name:-": read it from standard input.
inline constexpr const char *PasswordFromInput = "-";

// The switches found. A value type.
struct TDbKeeperSwitches {
  bool Update = false; // "/update"
  bool Silent = false; // "/silent"
  bool Create = false; // "/createdb:name:password"
  std::string CreateName;
  std::string CreatePassword;     // everything after the second ":"
  bool PasswordFromInput = false; // the password part was "-"
  bool SetLanguage = false;       // "/setlang:language:db1[:db2...]"
  std::string Language;
  std::vector<std::string> DatabaseNames;
  std::optional<std::string> DataDir; // --data-dir DIR
  bool Help = false;                  // --help, -h, /?
};

// Part Index (from 0) of Text split at ":"; empty when Text has fewer parts.
// "/setlang:de:Sales" gives "/setlang", "de", "Sales", then "".
std::string GetParamPart(const std::string &Text, int Index);

// Everything after the Index-th ":" (Index from 1), ":" included; empty when
// there are fewer. The password of "/createdb:n:a:b" is RestAfterPart(.., 2) = "a:b".
std::string RestAfterPart(const std::string &Text, int Index);

// Reads Argv[1..]: switches compared without regard to case, later
// "/createdb" arguments replacing earlier ones, "/setlang" names appended up
// to the first empty part (the last language counts), unknown arguments
// ignored. Throws ECommandLineError for "/createdb" without a name or
// password, "/setlang" without a language or database name, and
// "--data-dir" without a folder.
TDbKeeperSwitches ParseCommandLine(int Argc, const char *const *Argv);

// True when no run is asked for: the window would open.
bool OpensWindow(const TDbKeeperSwitches &S);

// The text of --help and of a start without switches.
std::string DbKeeperUsage(const std::string &ProgramName);

} // namespace zel::dbkeeper
