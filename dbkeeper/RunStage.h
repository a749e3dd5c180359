// How far a command-line run of dbkeeper got: the exit code of a run that
// an error ends.
#pragma once

#include <cstdint>

namespace zel::dbkeeper {

enum TRunStage : uint8_t {
  rsNone = 0,            // not started; also the exit code of a run that succeeded
  rsStarted = 1,         // connecting to the service and loading its settings
  rsCreating = 2,        // "create" sent
  rsCreated = 3,         // storing the administrator's password
  rsSettingLanguage = 4, // setting a database language
  rsBatchUpdate = 5,     // updating databases
};

// Exit code of a command line that is refused before any run (a usage
// error), and of a start without switches while there is no window.
inline constexpr int ExitUsage = 64;

// Said, with ExitUsage, by a start that would open the window where there
// is no display.
inline constexpr const char *NoDisplayText =
    "no display to open the window on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not "
    "set); give a run switch (see --help) or start it in a desktop session";

} // namespace zel::dbkeeper
