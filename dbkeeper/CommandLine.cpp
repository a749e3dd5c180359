#include "dbkeeper/CommandLine.h"

#include "platform/DataFolders.h"
#include "platform/Text.h"

namespace zel::dbkeeper {

namespace {

bool IsOption(const std::string &Arg, const char *Name, std::optional<std::string> &Inline) {
  const std::string N = Name;
  if (Arg == N)
    return true;
  if (Arg.rfind(N + "=", 0) == 0) {
    Inline = Arg.substr(N.size() + 1);
    return true;
  }
  return false;
}

} // namespace

std::string GetParamPart(const std::string &Text, int Index) {
  std::string Rest = Text;
  while (Index > 0) {
    --Index;
    const size_t Colon = Rest.find(':');
    if (Colon == std::string::npos)
      return {};
    Rest.erase(0, Colon + 1);
  }
  const size_t Colon = Rest.find(':');
  return Colon == std::string::npos ? Rest : Rest.substr(0, Colon);
}

std::string RestAfterPart(const std::string &Text, int Index) {
  size_t From = 0;
  for (int I = 0; I < Index; ++I) {
    const size_t Colon = Text.find(':', From);
    if (Colon == std::string::npos)
      return {};
    From = Colon + 1;
  }
  return Text.substr(From);
}

TDbKeeperSwitches ParseCommandLine(int Argc, const char *const *Argv) {
  TDbKeeperSwitches S;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I] ? Argv[I] : "";
    std::optional<std::string> Inline;
    if (IsOption(Arg, "--data-dir", Inline)) {
      if (!Inline) {
        if (I + 1 >= Argc)
          throw ECommandLineError("--data-dir needs a folder");
        Inline = Argv[++I];
      }
      if (Inline->empty())
        throw ECommandLineError("--data-dir needs a folder");
      S.DataDir = *Inline;
    } else if (IsOption(Arg, "--port", Inline)) {
      if (!Inline) {
        if (I + 1 >= Argc)
          throw ECommandLineError("--port needs a number");
        Inline = Argv[++I];
      }
      try {
        S.Port = platform::ParsePortOption("--port", *Inline);
      } catch (const std::invalid_argument &E) {
        throw ECommandLineError(E.what());
      }
    } else if (Arg == "--help" || Arg == "-h" || Arg == "/?") {
      S.Help = true;
    } else if (platform::SameTextAscii(Arg, "/update")) {
      S.Update = true;
    } else if (platform::SameTextAscii(Arg, "/silent")) {
      S.Silent = true;
    } else if (platform::SameTextAscii(GetParamPart(Arg, 0), "/createdb")) {
      S.Create = true;
      S.CreateName = GetParamPart(Arg, 1);
      // the password may itself hold ":"
      S.CreatePassword = RestAfterPart(Arg, 2);
      S.PasswordFromInput = S.CreatePassword == PasswordFromInput;
      if (S.PasswordFromInput)
        S.CreatePassword.clear();
    } else if (platform::SameTextAscii(GetParamPart(Arg, 0), "/setlang")) {
      S.SetLanguage = true;
      S.Language = GetParamPart(Arg, 1);
      for (int Part = 2;; ++Part) {
        std::string Name = GetParamPart(Arg, Part);
        if (Name.empty())
          break;
        S.DatabaseNames.push_back(std::move(Name));
      }
    }
  }
  if (S.Create) {
    if (S.CreateName.empty())
      throw ECommandLineError("/createdb needs a database name: /createdb:name:password");
    if (S.CreatePassword.empty() && !S.PasswordFromInput)
      throw ECommandLineError(
          "/createdb needs the administrator's password: /createdb:name:password, or "
          "/createdb:name:- to read it from standard input");
  }
  if (S.SetLanguage && !S.Create && !S.Update) {
    if (S.Language.empty())
      throw ECommandLineError("/setlang needs a language: /setlang:language:db1[:db2...]");
    if (S.DatabaseNames.empty())
      throw ECommandLineError("/setlang needs a database name: /setlang:language:db1[:db2...]");
  }
  return S;
}

bool OpensWindow(const TDbKeeperSwitches &S) { return !S.Create && !S.Update && !S.SetLanguage; }

std::string DbKeeperUsage(const std::string &ProgramName) {
  return "Usage: " + ProgramName +
         " [--data-dir DIR] [--port N] SWITCH\n"
         "Administers the databases of the LinkService on this computer.\n"
         "\n"
         "  /update                   update every database that needs it\n"
         "                            (in a window to choose from, where there is a display)\n"
         "  /update /silent           the same without a window, showing only errors\n"
         "  /createdb:NAME:PASSWORD   create the database NAME and give its administrator\n"
         "                            PASSWORD (everything after the second \":\")\n"
         "  /createdb:NAME:-          the same, reading the password from standard input\n"
         "  /setlang:LANG:DB1[:DB2...] set the language code of the named databases\n"
         "  --data-dir DIR            the service's data folder (else $LINKSERVICE_DATA_DIR,\n"
         "                            else /var/lib/Brannoch/ZEL DB Link Service/)\n"
         "  --port N                  the service's port (else [Common] Port of its\n"
         "                            settings, else 6725)\n"
         "\n"
         "Exit codes: 0 done; 1 connecting or loading failed; 2 creating failed;\n"
         "3 storing the password failed; 4 setting a language failed; 5 updating failed;\n"
         "64 a command line that cannot run, or a window without a display.\n"
         "Without a switch (or with /silent alone) the window opens.\n";
}

} // namespace zel::dbkeeper
