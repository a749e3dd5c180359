#pragma once

#include <optional>
#include <string>

namespace zel::platform {

// Where the programs keep their files. Each folder is resolved in this order:
// the command-line option (when the caller passes one), the environment
// variable, the fixed default. Results always end with "/". Safe from any thread.

inline constexpr const char *ServiceDataDirEnv = "LINKSERVICE_DATA_DIR";
inline constexpr const char *ClientUserDirEnv = "OVDESK_USER_DIR";
inline constexpr const char *ServiceDataDirDefault = "/var/lib/Brannoch/ZEL DB Link Service/";
inline constexpr const char *ClientUserSubFolder = "Orvane Professional";

// The service's data folder ("DBRegInfo.ini", "BridgeServer.log", ...):
// Option (from --data-dir), else $LINKSERVICE_DATA_DIR, else ServiceDataDirDefault.
std::string ServiceDataDir(const std::optional<std::string> &Option = std::nullopt);

// The desktop client's per-user folder: Option (from --user-dir), else
// $OVDESK_USER_DIR, else $XDG_DATA_HOME/Orvane Professional/, else
// ~/.local/share/Orvane Professional/ ($HOME, else the password database).
std::string ClientUserDir(const std::optional<std::string> &Option = std::nullopt);

// Path with exactly one trailing "/" (an empty path stays empty).
std::string IncludeTrailingSlash(const std::string &Path);

// Creates Path and its missing parents with the given mode for new folders.
// Returns false, with errno set, when a part cannot be created or is not a folder.
bool ForceDirectories(const std::string &Path, unsigned Mode = 0755);

// Reads "--name DIR" or "--name=DIR" from a command line; nullopt when absent.
// Throws std::invalid_argument when the option is last and has no value.
std::optional<std::string> FindOption(int Argc, const char *const *Argv, const std::string &Name);

// The port number Value given to the option Option ("--port"): decimal
// digits only, from Min to 65535. Throws std::invalid_argument "The option
// --port needs a number from Min to 65535, not 'Value'" otherwise.
int ParsePortOption(const std::string &Option, const std::string &Value, int Min = 1);

} // namespace zel::platform
