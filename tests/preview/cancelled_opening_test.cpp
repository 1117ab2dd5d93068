// A preview of a long list whose opening the person cancels behind the progress display, while the
// rows are copied or while the pages are laid out: the preview goes, nothing more is laid out for
// it, and the sheet it was opened from is in front again as it was.
#include <regex>

#include "long_preview_fixture.h"

using preview::pub_w_report_preview_quov;

namespace {

// The first progress display of each opening is cancelled at once. Only that display was shown:
// the preview, closing, lays out no page (a layout of the copied rows would show one of its own).
TEST_F(LongPreviewTest, ACancelledOpeningLeavesTheSheetAndNoPreview) {
    struct Case {
        const char* name;
        long rows;
        const char* shown;  // the cancelled display's last text
    };
    const Case cases[] = {
        {"while the rows are copied", 60000, "^正在准备分页… 已复制 [0-9]+ 行，共 60000 行$"},
        {"while the pages are laid out", 5000, "^正在分页… 已排 [0-9]+ 页$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(maximised_caller(c.rows));
        dialogs_.clear();
        dialogs_.cancel_job_after = 0;
        pub_w_report_preview_quov* w = open_preview(record());
        flush();
        EXPECT_EQ(w, nullptr);
        expect_sheet_back(c.rows);
        const auto shown = jobs();
        EXPECT_EQ(shown.size(), 1u);
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].title, "分页");
            EXPECT_TRUE(std::regex_search(shown[0].text, std::regex(c.shown))) << shown[0].text;
        }
        rt::Close(caller_);
        flush();
    }
}

}  // namespace
