// Where the program's windows go, found from the command line and the environment before any
// window system is reached: Qt's own command-line options kept apart from the program's (Qt takes
// them out of the command line only as its application object connects to the display), whether
// anything names a display at all, and whether the X display named answers. So the options are
// read, and --help and a usage error answered, before a display is touched; a display that cannot
// be reached is told in the clerk's words and ends the start with kExitFrame, where Qt would end
// the program with an abort and its own lines in English.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/launcher.h"

namespace host {

struct WindowSystem {
    // The command line without Qt's own options (-platform X, --platform X, -display X, -style X,
    // -style=X, -reverse, …), the program's name first: what parse_arguments reads.
    std::vector<std::string> program_args;
    // Qt's platform as the last -platform or else QT_QPA_PLATFORM names it; "" for Qt's default.
    std::string platform;
    // The X display as the last -display or else DISPLAY names it; "" for none.
    std::string x_display;
    // Whether anything names where the windows go: QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY, or a
    // -platform or -display option. Without that no window can open.
    bool named = false;
    // Whether WAYLAND_DISPLAY is set: with Qt's default platform the windows may then go there.
    bool wayland = false;
};

// The command line `args` (the program first) and this process's environment read as above.
WindowSystem window_system(const std::vector<std::string>& args);

// Why the windows cannot open where `windows` names, in the clerk's words: an X display that does
// not answer a connection (ended, never there), or none named for Qt's X platform. nullopt when it
// answers, or when the windows go to another platform, whose start the PlatformStartWatch watches.
std::optional<std::string> display_unreachable(const WindowSystem& windows);

// For the time it lives (while the QApplication is made), Qt's fatal message that its platform
// cannot start (the display gone since display_unreachable asked, a platform Qt does not have, a
// Wayland display that does not answer) ends the program with kExitFrame after saying on stderr,
// in the clerk's words, that the main window cannot open, naming the display, instead of Qt's
// abort. A usage error found before, `instead`, is said in its place and ends the program with its
// code, as where no display answers. Qt's other messages go on as before. One at a time.
class PlatformStartWatch {
public:
    explicit PlatformStartWatch(const WindowSystem& windows, const std::optional<LaunchError>& instead);
    ~PlatformStartWatch();
    PlatformStartWatch(const PlatformStartWatch&) = delete;
    PlatformStartWatch& operator=(const PlatformStartWatch&) = delete;
};

}  // namespace host
