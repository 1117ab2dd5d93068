// A desktop of a test's own for the program as built: an X server without a screen (Xvfb) on a
// display number it finds free itself, stopped with the object, and what a person does there
// through the window system: find a window on the screen by its title, ask a window to close (a
// window manager's close box sends the same request). Every wait on the server is bounded by the
// clock. And a display that no server has, for a start whose display has gone.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/wait.h"

extern char** environ;

namespace x_display {

// A display that no X server has now: no server answers on it, and neither its socket nor its lock
// file is there (an ended session's, a display gone). ":N" from numbers far above those that servers
// choose for themselves, or "" when each of them is taken.
inline std::string unused_display() {
    for (int n = 700; n < 1000; ++n) {
        const std::string number = std::to_string(n);
        if (::access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) == 0 ||
            ::access(("/tmp/.X" + number + "-lock").c_str(), F_OK) == 0)
            continue;
        const std::string display = ":" + number;
        xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
        const bool answers = xcb_connection_has_error(x) == 0;
        xcb_disconnect(x);
        if (!answers) return display;
    }
    return {};
}

// Xvfb on a display of its own choosing, for as long as the object lives.
class Xvfb {
public:
    // Starts the server and waits at most `within` for it to name its display (it does so once it
    // takes clients).
    explicit Xvfb(std::chrono::milliseconds within) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        // The server writes its display's number to descriptor 3; above the standard ones here, so
        // that the copy clears close-on-exec.
        const int told = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        ::close(ends[1]);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, told, 3);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Without GLX: its software renderer takes seconds of processor time to start, and the
        // program's windows need none of it.
        std::vector<std::string> args{"Xvfb",       "-displayfd", "3",       "-nolisten", "tcp",
                                      "-extension", "GLX",        "-screen", "0",         "1280x1024x24"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (told < 0 || posix_spawnp(&pid_, "Xvfb", &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        if (told >= 0) ::close(told);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + within;
        while (pid_ > 0 && (number.empty() || number.back() != '\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd in{ends[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
            char c = 0;
            if (::read(ends[0], &c, 1) != 1) break;
            number += c;
        }
        ::close(ends[0]);
        if (!number.empty() && number.back() == '\n') display_ = ":" + number.substr(0, number.size() - 1);
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        support::reap(pid_, std::chrono::seconds(10));
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or "" when the server did not start.
    const std::string& display() const { return display_; }
    // Its process; ended (and reaped) with the object.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A connection to a display, as a person's window manager has one.
class Desktop {
public:
    // Connects to `display`; to none when it is "" (never to the one the environment names).
    explicit Desktop(const std::string& display)
        : x_(display.empty() ? nullptr : xcb_connect(display.c_str(), nullptr)) {
        if (!x_ || xcb_connection_has_error(x_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        utf8_ = atom("UTF8_STRING");
        net_wm_name_ = atom("_NET_WM_NAME");
        protocols_ = atom("WM_PROTOCOLS");
        delete_window_ = atom("WM_DELETE_WINDOW");
    }
    ~Desktop() { xcb_disconnect(x_); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool connected() const { return root_ != 0; }

    // The windows on the screen (mapped, top-level) whose title is `title` (UTF-8). A window that
    // goes between the moment it is listed and the moment it is looked at is left out.
    std::vector<xcb_window_t> shown_titled(const std::string& title) {
        std::vector<xcb_window_t> out;
        if (!connected()) return out;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_, xcb_query_tree(x_, root_), nullptr);
        if (!tree) return out;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_generic_error_t* error = nullptr;
            xcb_get_window_attributes_reply_t* seen =
                xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, children[i]), &error);
            std::free(error);
            if (seen && seen->map_state == XCB_MAP_STATE_VIEWABLE && title_of(children[i]) == title)
                out.push_back(children[i]);
            std::free(seen);
        }
        std::free(tree);
        return out;
    }

    // Asks `w` to close, as a window manager does when its close box is clicked.
    void ask_to_close(xcb_window_t w) {
        if (!connected()) return;
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = protocols_;
        e.data.data32[0] = delete_window_;
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(x_);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    std::string title_of(xcb_window_t w) {
        xcb_generic_error_t* error = nullptr;
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(x_, xcb_get_property(x_, 0, w, net_wm_name_, utf8_, 0, 1024), &error);
        std::free(error);
        std::string title;
        if (p)
            title.assign(static_cast<const char*>(xcb_get_property_value(p)),
                         static_cast<std::size_t>(xcb_get_property_value_length(p)));
        std::free(p);
        return title;
    }

    xcb_connection_t* x_;
    xcb_window_t root_ = 0;
    xcb_atom_t utf8_ = 0;
    xcb_atom_t net_wm_name_ = 0;
    xcb_atom_t protocols_ = 0;
    xcb_atom_t delete_window_ = 0;
};

}  // namespace x_display
