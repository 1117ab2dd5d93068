// The program as built, started where its display cannot be reached: DISPLAY names an X display no
// server has (an ended remote session, an ended xvfb-run, a terminal left open past a logout), or
// Qt's own options name one, or a platform Qt cannot start. The options are read before any display
// is touched: --help answers, a wrong option is told on stderr only (no box can show) with exit 2,
// and a start says in the clerk's words that its main window cannot open, naming the display, and
// ends with kExitFrame. Never an abort.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "app/started_program.h"
#include "app/x_display.h"
#include "host/launcher.h"

namespace {

TEST(TheProgramAsBuilt, WhereItsDisplayCannotBeReachedSaysSoAndNeverAborts) {
    const std::string gone = x_display::unused_display();
    ASSERT_FALSE(gone.empty()) << "every display number looked at is taken";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        app_test::Environment env;  // over DISPLAY naming the display that has gone
        int code;
        std::string said;  // on stderr; for --help, the first line on stdout
    };
    const Case cases[] = {
        {"--help",
         {"--help"},
         {},
         0,
         std::string("用法：") + QUOVANE_PROGRAM + " [选项]\n零售门店的食品安全台账。\n"},
        {"a wrong option",
         {"--no-such-option"},
         {},
         host::kExitUsage,
         "quovane: 未知选项：--no-such-option（--help 列出选项）\n"},
        {"a start", {}, {}, host::kExitFrame, "quovane: 无法连接显示“" + gone + "”，无法打开主窗口。\n"},
        {"a start on Qt's -display",
         {"-display", gone},
         {{"DISPLAY", std::nullopt}},
         host::kExitFrame,
         "quovane: 无法连接显示“" + gone + "”，无法打开主窗口。\n"},
        {"Qt's X platform without any display",
         {},
         {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}},
         host::kExitFrame,
         "quovane: 找不到显示（DISPLAY 没有设置），无法打开主窗口。\n"},
        {"a platform Qt cannot start",
         {"-platform", "no-such-platform"},
         {},
         host::kExitFrame,
         "quovane: 无法使用显示平台“no-such-platform”，无法打开主窗口。\n"},
        // Qt tries the Wayland display named, then the X display: neither answers.
        {"a wrong option, Wayland named too",
         {"--no-such-option"},
         {{"WAYLAND_DISPLAY", "wayland-gone"}},
         host::kExitUsage,
         "quovane: 未知选项：--no-such-option（--help 列出选项）\n"},
        {"a start, Wayland named too",
         {},
         {{"WAYLAND_DISPLAY", "wayland-gone"}},
         host::kExitFrame,
         "quovane: 无法连接显示“" + gone + "”，无法打开主窗口。\n"},
        // Qt's own options are Qt's: the program reads those after them, on the platform they name.
        {"Qt's options before the program's",
         {"--platform", "offscreen", "-style", "Fusion", "--db", "mysql:x"},
         {},
         host::kExitUsage,
         "quovane: --db 应为 sqlite:路径 或 odbc:连接串，而不是 mysql:x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_test::Environment env{
            {"DISPLAY", gone}, {"QT_QPA_PLATFORM", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
        for (const auto& [name, value] : c.env) env[name] = value;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        app_test::StartedProgram program(dir, c.options, env);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.ends_by_itself()) << program.told();
        EXPECT_TRUE(program.exited_with(c.code)) << program.told();
        EXPECT_THAT(c.code == 0 ? program.printed() : program.said(), testing::HasSubstr(c.said))
            << program.told();
    }
}

}  // namespace
