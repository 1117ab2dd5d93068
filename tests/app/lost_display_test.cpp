// The program's display goes away under it while it writes a file: the X server ends (a terminal's
// Ctrl+C under xvfb-run reaches the server too, a session's display closes). The window system's
// library then ends the program from inside its events, with no unwinding: the program tells the
// clerk on stderr in Chinese, names the file it had not finished, leaves none of its temporary
// files behind and the earlier file under that name as it was, and ends with its status for a lost
// display.
//
// The program plays its part in a process of its own on a desktop of the test's own: this test
// program run again for this case alone (its QApplication then on that desktop), with the
// program's classes and launch, its frame, the licence alarm listing many suppliers and the export
// of that list to Excel, begun from the program's event loop. Once the export is under way (its
// temporary file and scratch folder beside the workbook) the X server is ended, and the export's
// next step waits until the display has hung up, so the export is still under way when the window
// system's library finds it gone, however busy the machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGlobal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_classes.h"
#include "app/started_program.h"
#include "dataobjects/dataobjects.h"
#include "host/display_lost.h"
#include "host/f_export_excel.h"
#include "host/host_context.h"
#include "host/host_dataobjects.h"
#include "host/launcher.h"
#include "host/program_end.h"
#include "queries/w_master_query_quov.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/job_guard.h"
#include "runtime/ui/window.h"
#include "shell/sp_m_frame.h"
#include "shell/w_main_quov.h"
#include "support/file_conditions.h"
#include "support/files.h"
#include "support/job_dialogs.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;

// What makes this program the case's other process: the case's folder, and the X server to end
// once the export is under way.
constexpr const char* kLostDisplayFolder = "QUOVANE_TEST_LOST_DISPLAY_FOLDER";
constexpr const char* kLostDisplayServer = "QUOVANE_TEST_LOST_DISPLAY_SERVER";
// The exit status of that process when it could not play its part (it says why on stderr).
constexpr int kPartNotPlayed = 90;
// Suppliers in the alarm's list: many steps of the export's job.
constexpr int kSuppliers = 20000;

// The workbook in the case's folder, and what stood under its name before.
std::string workbook_in(const std::string& folder) {
    return folder + "/export/卫生许可证报警.xlsx";
}
constexpr const char* kEarlierWorkbook = "the workbook of an earlier export";

[[noreturn]] void part_not_played(const std::string& why) {
    std::fprintf(stderr, "the program's part: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(kPartNotPlayed);
}

// The temporary files and scratch folders of replacements in `folder`.
struct Temporaries {
    int files = 0;
    int folders = 0;
};
Temporaries temporaries_in(const std::string& folder) {
    Temporaries found;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
        if (!e.path().filename().string().ends_with(".quovane-tmp")) continue;
        ++(e.is_directory() ? found.folders : found.files);
    }
    return found;
}

// Whether the connection on `socket` was hung up by its other end within `most`.
bool hung_up(int socket, std::chrono::milliseconds most) {
    const auto until = std::chrono::steady_clock::now() + most;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{socket, POLLRDHUP, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0 &&
            (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return true;
    }
}

// The program's part, in the process of its own: the export under way when the display goes. It
// never returns: the program ends it, or it ends saying what went otherwise.
[[noreturn]] void export_while_the_display_goes(const std::string& folder, pid_t server) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) part_not_played("not on an X display");
    const int x_socket = xcb_get_file_descriptor(x11->connection());
    support::JobDialogs dialogs;
    rt::ClassRegistry registry;
    app::register_program_classes(registry);
    rt::AppContext app(dialogs, registry);
    app.add_library(dataobjects::library());
    app.add_library(host::dataobjects_library());
    host::LaunchOptions options;
    if (auto e = host::complete_options(options, folder + "/data")) part_not_played(e->message);
    rt::Transaction sqlca;
    std::unique_ptr<host::Context> context;
    rt::Window* frame = nullptr;
    if (auto e = host::launch(options, "/opt/quovane", sqlca, app, context, frame))
        part_not_played(e->message);
    if (sqlca.execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO sp_t_supcust_info (supc_no, supc_name) SELECT printf('S%06d', i), '供应商' "
            "FROM n",
            {rt::Value(static_cast<std::int32_t>(kSuppliers))}) != 0 ||
        sqlca.commit() != 0)
        part_not_played(sqlca.SQLErrText);
    auto* main = dynamic_cast<w_main_quov*>(frame);
    if (!main) part_not_played("the frame is not the module's");
    static_cast<sp_m_frame*>(main->menu())->m_rp_wss->action()->trigger();
    auto* sheet = dynamic_cast<queries::w_master_query_quov*>(main->GetActiveSheet());
    if (!sheet || sheet->dw_2->RowCount() != kSuppliers)
        part_not_played("the alarm's list did not open whole");

    const std::string workbook = workbook_in(folder);
    dialogs.scripted.file_answers.push_back(rt::FileChoice{workbook, fs::path(workbook).filename().string()});
    // Each time events run: once the export is under way, its server is ended and the display
    // waited for until it has hung up.
    QTimer under_way;
    QObject::connect(&under_way, &QTimer::timeout, &under_way, [&] {
        const Temporaries now = temporaries_in(fs::path(workbook).parent_path().string());
        if (!rt::job_running() || now.files != 1 || now.folders != 1) return;
        under_way.stop();
        ::kill(server, SIGTERM);
        if (!hung_up(x_socket, support::kGiveUp))
            part_not_played("the display stayed after its server ended");
        // From here on the window system's library ends the program at the next events.
        QTimer::singleShot(support::kGiveUp, &under_way,
                           [] { part_not_played("the program went on without its display"); });
    });
    under_way.start(0);
    QTimer::singleShot(0, main, [sheet] { f_export_excel(*sheet->dw_2); });
    (void)host::run_program(*context, *frame);
    part_not_played("the program's end came without the display's loss");
}

TEST(TheProgramLosingItsDisplay, LeavesNoTemporaryFileOfAnExportUnderWayAndSaysSo) {
    if (const QByteArray folder = qgetenv(kLostDisplayFolder); !folder.isEmpty())
        export_while_the_display_goes(folder.toStdString(), qEnvironmentVariableIntValue(kLostDisplayServer));

    app_test::OwnDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string workbook = workbook_in(folder);
    fs::create_directories(fs::path(workbook).parent_path());
    std::ofstream(workbook) << kEarlierWorkbook;

    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    app_test::Environment env = desktop.environment();
    // What the process leaves in the temporary folder as the program ends it (its settings'
    // folder) goes with the case's.
    fs::create_directories(folder + "/tmp");
    env["TMPDIR"] = folder + "/tmp";
    env[kLostDisplayFolder] = folder;
    env[kLostDisplayServer] = std::to_string(desktop.server());
    // This case alone, whatever shards a runner dealt this process's cases into.
    env["GTEST_TOTAL_SHARDS"] = std::nullopt;
    env["GTEST_SHARD_INDEX"] = std::nullopt;
    app_test::StartedProgram program(
        dir,
        app_test::Command{{QCoreApplication::applicationFilePath().toStdString(),
                           std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name()}},
        env);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.ends_by_itself()) << program.told();
    EXPECT_TRUE(program.exited_with(host::kExitDisplayLost)) << program.told();
    EXPECT_THAT(program.said(), testing::HasSubstr("quovane: 与显示“" + desktop.display() +
                                                   "”的连接已断开，程序无法再显示窗口，已退出。\n"));
    EXPECT_THAT(program.said(), testing::HasSubstr("quovane: 文件“" + workbook +
                                                   "”没有写完，未保存；该名称下原有的文件未作任何改动。\n"));
    EXPECT_EQ(support::names_in_folder(fs::path(workbook).parent_path()),
              std::vector<std::string>{fs::path(workbook).filename().string()});
    EXPECT_EQ(support::read_file(workbook), kEarlierWorkbook);
}

// Before the frame's loop too (the box of a start that failed, the sign-in): the display that goes
// while the box stands is told in the clerk's words, and the program ends with its status for a
// lost display, not with the library's own line alone.
TEST(TheProgramLosingItsDisplay, WhileAFailedStartsBoxStandsSaysSo) {
    app_test::OwnDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    app_test::StartedProgram program(dir, {"--db", "mysql:quovane"}, desktop.environment());
    ASSERT_TRUE(program.started());
    ASSERT_NE(desktop.shown(program, host::kDefaultAppTitle), 0u) << "no box showed\n" << program.told();
    ::kill(desktop.server(), SIGTERM);
    ASSERT_TRUE(program.ends_by_itself()) << program.told();
    EXPECT_TRUE(program.exited_with(host::kExitDisplayLost)) << program.told();
    EXPECT_THAT(program.said(), testing::HasSubstr("quovane: 与显示“" + desktop.display() +
                                                   "”的连接已断开，程序无法再显示窗口，已退出。\n"));
}

}  // namespace
