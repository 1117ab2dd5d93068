// The program as built (app/quovane), started on a data folder of its own, without a display or on
// a desktop of the test's own (Xvfb):
//   - ended by the signals a logout, a shutdown, `kill` or a terminal's Ctrl+C sends, it catches
//     them once its frame is open, runs its end and ends as the signal that asked the end ends a
//     program;
//   - closed by the clerk through the window system, it ends with 0;
//   - a start that fails says why, and on a desktop in a box that it waits for; without a display
//     it shows none and ends at once;
//   - --help lists its options in Chinese and ends with 0, with a display or without.
// What its end does (the frame's close, the take-back of the print jobs) is host::run_program's,
// tested in tests/host/program_end_test.cpp. The program is waited for as long as it lives and
// works, however slowly a busy machine starts it; its end, once asked, within several times the
// end's own bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/started_program.h"
#include "host/launcher.h"

namespace {

using app_test::kEndBound;
using app_test::OwnDesktop;
using app_test::StartedProgram;

TEST(TheProgramAsBuilt, EndsAsTheSignalThatAskedItsEndDid) {
    struct Case {
        const char* name;
        std::vector<int> sent;
        // The signals it may end by: of two pending at once, the system hands the lower-numbered
        // one over first, whichever was sent first, and that one asked the end.
        std::vector<int> ends_by;
    };
    const Case cases[] = {
        {"SIGTERM (a shutdown, kill)", {SIGTERM}, {SIGTERM}},
        {"SIGHUP (its terminal or session gone)", {SIGHUP}, {SIGHUP}},
        {"SIGINT (a terminal's Ctrl+C)", {SIGINT}, {SIGINT}},
        {"SIGTERM and SIGHUP at once, as systemd ends a session", {SIGTERM, SIGHUP}, {SIGTERM, SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        StartedProgram program(dir);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.while_it_works([&program] { return program.catches_end_signals(); }))
            << "it did not catch the end's signals\n"
            << program.told();
        for (int signal : c.sent) program.send(signal);
        ASSERT_TRUE(program.ends_within(kEndBound)) << program.told();
        EXPECT_TRUE(WIFSIGNALED(program.status())) << program.told();
        EXPECT_THAT(c.ends_by, testing::Contains(WTERMSIG(program.status())));
    }
}

// On a desktop: the frame's close box, through the window system, ends the program with 0 (no
// signal asked the end).
TEST(TheProgramAsBuilt, ClosedByTheClerkItEndsWithZero) {
    OwnDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StartedProgram program(dir, std::vector<std::string>{}, desktop.environment());
    ASSERT_TRUE(program.started());
    const xcb_window_t frame =
        desktop.shown(program, "Selbrin", [&] { return program.catches_end_signals(); });
    ASSERT_NE(frame, 0u) << "its frame did not show\n" << program.told();
    desktop.ask_to_close(frame);
    ASSERT_TRUE(program.ends_within(kEndBound)) << program.told();
    ASSERT_TRUE(WIFEXITED(program.status())) << program.told();
    EXPECT_EQ(WEXITSTATUS(program.status()), 0) << program.told();
}

// A start that fails (a wrong option, an option without its value, a wrong --db) says why on
// stderr and ends with its code; on a desktop it says so in a box too, titled 食品安全台账, and ends
// once the clerk has closed the box. Where nobody can answer a box (a display that shows nothing, or
// none at all) it shows none and ends at once.
TEST(TheProgramAsBuilt, SaysWhyItCouldNotStartInABoxOnADesktopOnly) {
    struct Case {
        std::vector<std::string> options;
        std::string why;
    };
    const Case cases[] = {
        {{"--db", "mysql:quovane"}, "quovane: --db 应为 sqlite:路径 或 odbc:连接串，而不是 mysql:quovane\n"},
        {{"--no-such-option"}, "quovane: 未知选项：--no-such-option（--help 列出选项）\n"},
        {{"--oper"}, "quovane: 选项 --oper 缺少值（--help 列出选项）\n"},
    };
    OwnDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    const app_test::Environment nowhere[] = {
        {{"QT_QPA_PLATFORM", "offscreen"}},
        app_test::kNoDisplay,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        for (const app_test::Environment& env : nowhere) {
            SCOPED_TRACE(env.at("QT_QPA_PLATFORM") ? "a display that shows nothing" : "without a display");
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            StartedProgram program(dir, c.options, env);
            ASSERT_TRUE(program.started());
            EXPECT_TRUE(program.ends_by_itself()) << "it did not end by itself (a box nobody can see?)\n"
                                                  << program.told();
            EXPECT_TRUE(program.exited_with(host::kExitUsage)) << program.told();
            EXPECT_THAT(program.said(), testing::HasSubstr(c.why));
        }
        SCOPED_TRACE("on a desktop");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        StartedProgram program(dir, c.options, desktop.environment());
        ASSERT_TRUE(program.started());
        const xcb_window_t box = desktop.shown(program, host::kDefaultAppTitle);
        ASSERT_NE(box, 0u) << "no box showed\n" << program.told();
        EXPECT_THAT(program.said(), testing::HasSubstr(c.why));
        desktop.ask_to_close(box);
        ASSERT_TRUE(program.ends_within(kEndBound)) << program.told();
        EXPECT_TRUE(program.exited_with(host::kExitUsage)) << program.told();
    }
}

// --help lists the options in the clerk's language, on a desktop or without a display (a
// maintainer's terminal), and ends with 0 at once, showing no window.
TEST(TheProgramAsBuilt, HelpListsTheOptionsInChinese) {
    const std::string help =
        "零售门店的食品安全台账。\n"
        "\n"
        "选项：\n"
        "  -h, --help\n"
        "      显示本说明。\n"
        "  --data-dir <文件夹>\n"
        "      数据文件夹，没有时新建；默认为用户的应用数据文件夹。\n"
        "  --db <数据库>\n"
        "      数据库：sqlite:路径（默认为数据文件夹中的 quovane.db）或 odbc:连接串。\n"
        "      服务器的密码可不写在连接串中，而放在环境变量 QUOVANE_DB_PASSWORD 中。\n"
        "  --ini <路径>\n"
        "      主程序的 INI 文件；默认为数据文件夹中的 quovane.ini。\n"
        "  --oper <操作员编码>\n"
        "      以该操作员身份使用；默认为系统管理员。\n"
        "  --pdf-printer <路径>\n"
        "      打印服务器没有默认打印机时，报表打印到这个 PDF 文件。\n"
        "  --line-print <方式>\n"
        "      行式打印任务：rendered（默认，画在默认打印机上）、raw 或 raw:队列名\n"
        "      （GBK 纯文本送到打印服务器的默认队列或该队列，供针式打印机用）。\n"
        "  --set-password <操作员编码>\n"
        "      两次询问该操作员的新密码并保存，不打开窗口，不需要显示。\n"
        "\n"
        "退出码：\n"
        "  0    正常结束\n"
        "  2    选项有误\n"
        "  3    数据库无法打开或已损坏\n"
        "  4    无法建立主程序的表\n"
        "  5    操作员不存在或取消了登录\n"
        "  6    主窗口无法打开（包括找不到显示）\n"
        "  7    密码没有保存\n"
        "  8    运行中与显示的连接断开了\n"
        "  129、130、143\n"
        "       因 SIGHUP、SIGINT、SIGTERM 结束\n";
    OwnDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    const std::pair<const char*, app_test::Environment> places[] = {
        {"on a desktop", desktop.environment()},
        {"without a display", app_test::kNoDisplay},
    };
    for (const auto& [where, env] : places) {
        SCOPED_TRACE(where);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        StartedProgram program(dir, {"--help"}, env);
        ASSERT_TRUE(program.started());
        EXPECT_TRUE(program.ends_by_itself()) << program.told();
        EXPECT_TRUE(program.exited_with(0)) << program.told();
        EXPECT_EQ(program.printed(), std::string("用法：") + QUOVANE_PROGRAM + " [选项]\n" + help);
    }
}

}  // namespace
