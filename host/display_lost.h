// The display lost under the program: its X server ended, a session's display closed. The window
// system's library then ends the program with an exit() from inside its events (nothing of the
// program's own calls exit()), with no unwinding: no window can show anything any more, and the
// objects of whatever ran stay where they stood. Such an exit is told on stderr in the clerk's
// words (Qt's own line before it is a maintainer's, in English); the temporary files of the writes
// under way (an export's) are removed, each file named as not saved; the print jobs the clerk
// cancelled are asked once more to go (or the end's take-back under way is waited for), what is left
// is said, and the program ends with kExitDisplayLost, whatever status the library chose.
//
// That is done for an exit() while a DisplayWatch lives (the start of a program with windows, up to
// main's result: the sign-in, a failed start's box), while the frame's event loop runs, and while
// the end's take-back runs; host/program_end.cpp tells which of the last two is under way. At a plain
// exit (main has returned) there is nothing of this to do.
#pragma once

#include <functional>

namespace host {

// The exit status of a program whose display went away while it ran (the X server ended, a
// session's display closed): beside the start's codes of host/launcher.h.
inline constexpr int kExitDisplayLost = 8;

// For the time it lives, from the start of a program with windows until main has its result, an
// exit() that the window system's library makes because the display has gone (in the sign-in, in
// the box of a start that failed) is told on stderr in the clerk's words and ends the program with
// kExitDisplayLost, as one in the frame's event loop does. One in main's scope.
class DisplayWatch {
public:
    DisplayWatch();
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;
};

// For the program's end (host/program_end.cpp). The frame's event loop runs from now on: an exit()
// inside it is the display's loss, and the print jobs are then taken back without a window.
void watch_exits_in_event_loop();

// The event loop is over and the end's take-back runs: an exit() now calls `finish`, which waits for
// the take-back's answer and says what is left, before the program ends. An empty `finish`: the
// take-back is over too.
void watch_exits_in_end(std::function<void()> finish);

}  // namespace host
