#include "host/window_system.h"

#include <xcb/xcb.h>

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "host/launcher.h"

namespace host {
namespace {

// Qt's own options, as its application object takes them out of the command line, with one dash or
// two: those that take the next argument as their value, its X platform's among them (which are
// Qt's on another platform too, never the program's), those without a value, and those whose value
// follows '=' in the same argument.
constexpr std::string_view kQtWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                             "style", "stylesheet", "qmljsdebugger",
                                             // the X platform's
                                             "display", "name", "visual", "geometry", "title", "icon"};
constexpr std::string_view kQtSwitches[] = {"reverse", "testability", "widgetcount", "qdevel",
                                            "qdebug",  "nograb",      "dograb"};
constexpr std::string_view kQtJoined[] = {"style=", "stylesheet=", "qmljsdebugger="};

bool one_of(std::string_view name, const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Whether the windows go to an X display: Qt's X platform named, or Qt's default (its X platform
// here) with nothing naming another.
bool goes_to_x(const WindowSystem& windows) {
    const std::string_view platform = windows.platform;
    return platform.empty() || platform.substr(0, platform.find(':')) == "xcb";
}

// Why the main window cannot open where `windows` names, in the clerk's words.
std::string cannot_open_words(const WindowSystem& windows) {
    if (!goes_to_x(windows)) return "无法使用显示平台“" + windows.platform + "”，无法打开主窗口。";
    if (windows.x_display.empty()) return "找不到显示（DISPLAY 没有设置），无法打开主窗口。";
    return "无法连接显示“" + windows.x_display + "”，无法打开主窗口。";
}

// Whether the X server of `display` takes a connection ("": none named, which none does).
bool x_display_answers(const std::string& display) {
    if (display.empty()) return false;
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// What the PlatformStartWatch living now says and ends with, and the message handler it stands in
// for.
LaunchError& start_failure() {
    static LaunchError failure;
    return failure;
}
QtMessageHandler& handler_before_watch() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

void on_start_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (QtMessageHandler before = handler_before_watch())
            before(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    // Qt's own words here would send the clerk to reinstall the program; the lines before them
    // name the cause for a maintainer.
    std::fprintf(stderr, "quovane: %s\n", start_failure().message.c_str());
    std::fflush(nullptr);
    std::_Exit(start_failure().exit_code);
}

}  // namespace

WindowSystem window_system(const std::vector<std::string>& args) {
    WindowSystem found;
    found.platform = environment("QT_QPA_PLATFORM");
    found.x_display = environment("DISPLAY");
    found.wayland = !environment("WAYLAND_DISPLAY").empty();
    found.named = !found.platform.empty() || !found.x_display.empty() || found.wayland;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (i > 0 && arg.starts_with("--")) arg.remove_prefix(1);
        const std::string_view name = i > 0 && arg.starts_with('-') ? arg.substr(1) : std::string_view();
        const std::size_t equals = name.find('=');
        if (one_of(name, kQtSwitches) ||
            (equals != std::string_view::npos && one_of(name.substr(0, equals + 1), kQtJoined)))
            continue;
        if (!one_of(name, kQtWithValue)) {
            found.program_args.push_back(args[i]);
            continue;
        }
        const std::string value = i + 1 < args.size() ? args[++i] : std::string();
        if (name == "platform") found.platform = value;
        if (name == "display") found.x_display = value;
        if (name == "platform" || name == "display") found.named = true;
    }
    return found;
}

std::optional<std::string> display_unreachable(const WindowSystem& windows) {
    // With Qt's default platform and a Wayland display named, Qt may start on the Wayland display.
    if (!goes_to_x(windows) || (windows.platform.empty() && windows.wayland)) return std::nullopt;
    if (x_display_answers(windows.x_display)) return std::nullopt;
    return cannot_open_words(windows);
}

PlatformStartWatch::PlatformStartWatch(const WindowSystem& windows,
                                       const std::optional<LaunchError>& instead) {
    start_failure() = instead.value_or(LaunchError{kExitFrame, cannot_open_words(windows)});
    handler_before_watch() = qInstallMessageHandler(on_start_message);
}

PlatformStartWatch::~PlatformStartWatch() {
    qInstallMessageHandler(handler_before_watch());
    handler_before_watch() = nullptr;
}

}  // namespace host
