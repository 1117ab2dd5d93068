#include "host/display_lost.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "runtime/file/replacement.h"
#include "runtime/print/print_server.h"

namespace host {
namespace {

// What an exit() finds under way. Never destroyed: read as the process exits.
struct ExitsWatched {
    std::mutex lock;
    bool looping = false;          // the frame's event loop runs (the end has not begun)
    std::function<void()> ending;  // the end's take-back is under way: waits for it, says what is left
    int starting = 0;              // DisplayWatch objects alive: the program with windows has not returned
};

ExitsWatched& exits_watched() {
    static auto* watched = new ExitsWatched;
    return *watched;
}

// Says `words` on stderr for the clerk; "" says nothing.
void tell_on_stderr(const std::string& words) {
    if (!words.empty()) std::fprintf(stderr, "quovane: %s\n", words.c_str());
}

// What the clerk reads on stderr once the display has gone: Qt's own line before it is a
// maintainer's, in English.
std::string display_lost_words() {
    const char* display = std::getenv("DISPLAY");
    const std::string named = display && *display ? std::string("“") + display + "”" : std::string();
    return "与显示" + named + "的连接已断开，程序无法再显示窗口，已退出。";
}

// At exit: the display's loss as host/display_lost.h tells it, when the exit came from inside the
// program's events (the frame's loop, the end's take-back, or a box or the sign-in before them
// while a DisplayWatch lives). The print jobs are taken back without a window (from the event
// loop), or the end's take-back under way is waited for.
void end_at_exit() {
    ExitsWatched& watched = exits_watched();
    bool looping = false;
    std::function<void()> ending;
    bool starting = false;
    {
        const std::lock_guard<std::mutex> hold(watched.lock);
        looping = std::exchange(watched.looping, false);
        ending = std::move(watched.ending);
        watched.ending = nullptr;
        starting = std::exchange(watched.starting, 0) > 0;
    }
    const bool display_lost = looping || ending || starting;
    if (display_lost) tell_on_stderr(display_lost_words());
    for (const std::string& path : rt::file::remove_writes_under_way())
        tell_on_stderr("文件“" + path + "”没有写完，未保存；该名称下原有的文件未作任何改动。");
    if (looping) tell_on_stderr(rt::print_server::finish_take_backs().words);
    if (ending) ending();
    if (!display_lost) return;
    // The rest of the exit (the library's own handlers, the destructors of static objects) would
    // work on a connection that is gone, and could only change the status.
    std::fflush(nullptr);
    std::_Exit(kExitDisplayLost);
}

// end_at_exit, registered once, whichever comes first: the watch from the start, or the frame's run.
void register_end_at_exit() {
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(end_at_exit); });
}

}  // namespace

DisplayWatch::DisplayWatch() {
    register_end_at_exit();
    const std::lock_guard<std::mutex> hold(exits_watched().lock);
    ++exits_watched().starting;
}

DisplayWatch::~DisplayWatch() {
    const std::lock_guard<std::mutex> hold(exits_watched().lock);
    --exits_watched().starting;
}

void watch_exits_in_event_loop() {
    register_end_at_exit();
    const std::lock_guard<std::mutex> hold(exits_watched().lock);
    exits_watched().looping = true;
}

void watch_exits_in_end(std::function<void()> finish) {
    const std::lock_guard<std::mutex> hold(exits_watched().lock);
    exits_watched().looping = false;
    exits_watched().ending = std::move(finish);
}

}  // namespace host
