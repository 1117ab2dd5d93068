// A preview of a long list whose opening the person cancels behind the progress display, while the
// rows are copied or while the pages are laid out: the preview goes, nothing more is laid out for
// it, and the sheet it was opened from is in front again as it was.
#include <regex>

#include "preview_fixture.h"

using preview::pub_w_report_preview_quov;

namespace {

// A list whose rows are so tall that two fill a page: a few thousand rows make a layout long
// enough for its progress display, with a copy too short for one.
constexpr const char* kTallRows = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
detail(height=1500 color="536870912" )
table(column=(type=char(15) name=item_no dbname="item_no" )
 retrieve="SELECT item_no FROM sp_t_item_info ORDER BY item_no" )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=item_no )
)srd";

class CancelledOpening : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
            if (name == "preview_tall_rows") return std::string(kTallRows);
            return std::nullopt;
        }));
    }

    // A maximised sheet, as the module's sheets open, with `rows` tall rows retrieved.
    void maximised_caller(long rows) {
        exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO sp_t_item_info (item_no, item_name) SELECT printf('%08d', i), 'x' FROM n",
            {rt::Value(static_cast<std::int32_t>(rows))});
        caller_ = new rt::Sheet();
        caller_->Title = rt::String("商品档案");
        caller_->WindowState = rt::WindowState::Maximized;
        list_ = new rt::DataWindowControl(caller_, "dw_grid");
        ASSERT_EQ(list_->SetDataObject("preview_tall_rows"), 1);
        list_->SetTransObject(sqlca_);
        ASSERT_EQ(rt::open_window(caller_, frame_, frame_, 0), 1);
        ASSERT_EQ(list_->Retrieve(), rows);
    }

    std::vector<rt::ScriptedDialogs::Call> jobs() const {
        std::vector<rt::ScriptedDialogs::Call> out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "job") out.push_back(c);
        return out;
    }
};

// The first progress display of each opening is cancelled at once. Only that display was shown:
// the preview, closing, lays out no page (a layout of the copied rows would show one of its own).
TEST_F(CancelledOpening, ThePreviewGoesAndTheSheetIsInFrontAsItWas) {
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
        exec("DELETE FROM sp_t_item_info");
        ASSERT_NO_FATAL_FAILURE(maximised_caller(c.rows));
        dialogs_.clear();
        dialogs_.cancel_job_after = 0;
        pub_w_report_preview_quov* w = open_preview(record());
        flush();
        EXPECT_EQ(w, nullptr);
        for (rt::Window* open : app_.open_windows())
            EXPECT_EQ(dynamic_cast<pub_w_report_preview_quov*>(open), nullptr);
        const auto shown = jobs();
        EXPECT_EQ(shown.size(), 1u);
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].title, "分页");
            EXPECT_TRUE(std::regex_search(shown[0].text, std::regex(c.shown))) << shown[0].text;
        }
        EXPECT_EQ(frame_->GetActiveSheet(), caller_);
        EXPECT_EQ(caller_->WindowState(), rt::WindowState::Maximized);
        EXPECT_TRUE(caller_->Visible());
        EXPECT_EQ(list_->RowCount(), c.rows);
        rt::Close(caller_);
        flush();
    }
}

}  // namespace
