// How a print command's outcome is told to the clerk: a failure with its reason under the one
// message; a job the server may still print in the server's own words, not as a failure; the
// server's word on a job it holds, or on a cancelled one it did not answer the take-back of, as an
// information; a cancel without one, nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/preview/print_failure.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"

namespace {

TEST(PrintOutcome, EachOutcomeIsToldAsWhatItIs) {
    const std::string failed = "打印失败，报表没有打印完成。请检查打印机后重试。";
    const std::string may_print =
        "打印服务器“printhost”没有应答，打印任务 42 可能仍会在打印机“office”上打印。";
    const std::string held =
        "打印任务已送到打印机“office”，但打印机已暂停，任务在队列中等待打印机恢复：Paused";
    const std::string later = "打印服务器“printhost”没有应答，打印任务 42 将在它应答后撤回。";
    struct Case {
        const char* what;
        preview::PrintOutcome outcome;
        rt::Icon icon;  // of the one box; None: no box
        std::string text;
    };
    const Case cases[] = {
        {"printed", {true, false, false, "", ""}, rt::Icon::None, ""},
        {"printed on a paused printer", {true, false, false, "", held}, rt::Icon::Information, held},
        {"cancelled", {false, true, false, "", ""}, rt::Icon::None, ""},
        {"cancelled, its take-back not heard", {false, true, false, "", later}, rt::Icon::Information, later},
        {"may still print", {false, false, true, may_print, ""}, rt::Icon::Exclamation, may_print},
        {"failed",
         {false, false, false, "无法连接打印服务器“printhost”。", ""},
         rt::Icon::Exclamation,
         failed + "\n无法连接打印服务器“printhost”。"},
        {"failed without a reason", {false, false, false, "", ""}, rt::Icon::Exclamation, failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt::ScriptedDialogs dialogs;
        rt::AppContext app(dialogs);
        preview::tell_print_outcome("食品安全台账", c.outcome);
        if (c.icon == rt::Icon::None) {
            EXPECT_TRUE(dialogs.calls().empty());
            continue;
        }
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.calls()[0].kind, "messagebox");
        EXPECT_EQ(dialogs.calls()[0].title, "食品安全台账");
        EXPECT_EQ(dialogs.calls()[0].icon, c.icon);
        EXPECT_EQ(dialogs.calls()[0].text, c.text);
    }
}

}  // namespace
