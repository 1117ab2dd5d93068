// quovane launcher: plays the part of the retail application around the module. It reads the
// options, opens the database (creating the host's tables on the embedded one), fills the host's
// globals, signs the operator in and opens the module's frame w_main_quov.
//
//   --data-dir DIR   data folder (created when missing); default: the user's application data folder
//   --db DB          sqlite:PATH (default: sqlite:DIR/quovane.db) or odbc:CONNECTION-STRING
//   --ini PATH       the host INI file (default: DIR/quovane.ini)
//   --oper ID        the operator; default: the administrator
//   --set-password ID  asks twice for the operator's new password (without echo on a terminal),
//                    stores it hashed and ends; no window opens, so no display is needed
//
// The server password may come from the environment variable QUOVANE_DB_PASSWORD instead of the
// connection string.
//
// Qt's own options (-platform X, -display X, …) are set aside for Qt (host/window_system.h), and
// the program's read before any display is touched: --help shows the options and ends, a wrong
// option is told, whether or not a display answers. When it cannot start it says why (on stderr,
// and in a message box when there is a screen that answers: a wrong option too) and exits with the
// code of host/launcher.h; without a display, or with one that cannot be reached (an ended remote
// session, an X server gone), it reads its options all the same, and says that its window cannot
// open, naming the display. A connection's password never appears in either. Once its frame is
// open the program runs to its end as host/program_end.h says: closed by the clerk it exits with 0;
// asked to end by SIGTERM, SIGHUP or SIGINT it closes the frame as the clerk would, and once the
// end has run it ends as that signal ends a program (a close the clerk refused spends the signal).
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_classes.h"
#include "dataobjects/dataobjects.h"
#include "host/display_lost.h"
#include "host/host_context.h"
#include "host/host_dataobjects.h"
#include "host/launcher.h"
#include "host/program_end.h"
#include "host/window_system.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/translations.h"
#include "runtime/ui/window.h"

namespace {

// Whether the command line asks for --set-password, which runs without a display.
bool console_only(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--set-password") == 0 || std::strncmp(argv[i], "--set-password=", 15) == 0)
            return true;
    return false;
}

int set_password(host::LaunchOptions& options, const std::string& default_dir) {
    if (auto e = host::complete_options(options, default_dir)) {
        std::fprintf(stderr, "quovane: %s\n", e->message.c_str());
        return e->exit_code;
    }
    if (const char* password = std::getenv(host::kPasswordVariable))
        options.db = host::with_password(options.db, password);
    rt::Transaction sqlca;
    const auto e = host::set_operator_password(
        options, sqlca, [](const std::string& prompt) { return host::read_secret(stdin, stderr, prompt); });
    if (e) {
        std::fprintf(stderr, "quovane: %s\n", e->message.c_str());
        return e->exit_code;
    }
    std::fprintf(stderr, "操作员 %s 的密码已保存。\n", options.set_password.c_str());
    return 0;
}

// The whole program; `end_signal` is the signal that asked its end, if one did.
int run(int argc, char** argv, int& end_signal) {
    const host::WindowSystem window_system = host::window_system(std::vector<std::string>(argv, argv + argc));
    host::LaunchOptions options;
    bool help = false;
    std::string help_text;
    const auto usage = host::parse_arguments(window_system.program_args, options, help, help_text);
    if (!usage && help) {
        std::fputs(help_text.c_str(), stdout);
        return 0;
    }
    const bool console = console_only(argc, argv);
    const bool display_named = !console && window_system.named;
    // Reached only now: a display that does not answer is said in the clerk's words below.
    const std::optional<std::string> unreachable =
        display_named ? host::display_unreachable(window_system) : std::nullopt;
    const bool windows = display_named && !unreachable;
    std::unique_ptr<QCoreApplication> application;
    if (windows) {
        const host::PlatformStartWatch platform_start(window_system, usage);
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("quovane"));
    rt::install_qt_chinese();  // the standard buttons of every box in Chinese

    // A display lost from here on (in a failed start's box, the sign-in, the frame) is told so.
    std::optional<host::DisplayWatch> display_watch;
    if (windows) display_watch.emplace();
    rt::QtDialogs dialogs;
    // Why the program cannot start, on stderr, and in a box too where a display shows it, which
    // the program waits for; a display that shows nothing (offscreen), none at all, or one that does
    // not answer gets no box.
    const auto fail = [&](const host::LaunchError& e) {
        std::fprintf(stderr, "quovane: %s\n", e.message.c_str());
        const QString platform = windows ? QGuiApplication::platformName() : QString();
        if (windows && platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal"))
            dialogs.MessageBox(host::kDefaultAppTitle, e.message, rt::Icon::StopSign, rt::Buttons::OK, 1);
        return e.exit_code;
    };

    if (usage) return fail(*usage);
    const std::string default_dir =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath().toStdString();
    if (!options.set_password.empty()) return set_password(options, default_dir);
    if (console)  // "--set-password" was another option's value
        return fail({host::kExitUsage, "--set-password 需要操作员编码"});
    if (auto e = host::complete_options(options, default_dir)) return fail(*e);
    if (!display_named) return fail({host::kExitFrame, "找不到显示（DISPLAY 没有设置），无法打开主窗口。"});
    if (unreachable) return fail({host::kExitFrame, *unreachable});

    rt::AppContext context(dialogs);
    // DataWindow controls find the module's data objects first, then the host's.
    context.add_library(dataobjects::library());
    context.add_library(host::dataobjects_library());
    app::register_program_classes(context.registry());

    if (const char* password = std::getenv(host::kPasswordVariable))
        options.db = host::with_password(options.db, password);

    rt::Transaction sqlca;
    // A damaged database file is told once; from then on nothing more is written into it.
    sqlca.set_damage_handler([&dialogs](const std::string& why) {
        std::fprintf(stderr, "quovane: %s\n", why.c_str());
        dialogs.MessageBox("数据库已损坏", why, rt::Icon::StopSign, rt::Buttons::OK, 1);
    });
    std::unique_ptr<host::Context> host_context;
    rt::Window* frame = nullptr;
    if (auto e = host::launch(options, QCoreApplication::applicationDirPath().toStdString(), sqlca, context,
                              host_context, frame))
        return fail(*e);
    host::check_database_in_background(options, sqlca);
    const host::ProgramEnd end = host::run_program(*host_context, *frame);
    end_signal = end.signal;
    return end.code;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the system's limit on a file's size (ulimit -f) fails and is told, not the end.
    std::signal(SIGXFSZ, SIG_IGN);
    int end_signal = 0;
    const int code = run(argc, argv, end_signal);
    // Every object of the program is gone: the database closed, the windows freed.
    if (end_signal != 0) host::end_by_signal(end_signal);
    return code;
}
