// The preview of a long list, opened from a maximised sheet as the module's sheets open: a list
// whose rows are so tall that two fill a page, so that a few thousand rows make a layout long
// enough for its progress display while their copy is too short for one, and some ten thousand
// make a copy with its own display.
#pragma once

#include <string>
#include <vector>

#include "preview_fixture.h"

inline constexpr const char* kTallRows = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
detail(height=1500 color="536870912" )
table(column=(type=char(15) name=item_no dbname="item_no" )
 retrieve="SELECT item_no FROM sp_t_item_info ORDER BY item_no" )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=item_no )
)srd";

class LongPreviewTest : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
            if (name == "preview_tall_rows") return std::string(kTallRows);
            return std::nullopt;
        }));
    }

    // A maximised sheet with `rows` tall rows retrieved (the goods table holds just those).
    void maximised_caller(long rows) { maximised_list("preview_tall_rows", rows); }

    // The progress displays shown since the dialogs were last cleared.
    std::vector<rt::ScriptedDialogs::Call> jobs() const {
        std::vector<rt::ScriptedDialogs::Call> out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "job") out.push_back(c);
        return out;
    }

    // No preview is open, and the caller's sheet is in front, maximised, with all its rows.
    void expect_sheet_back(long rows) {
        for (rt::Window* open : app_.open_windows())
            EXPECT_EQ(dynamic_cast<preview::pub_w_report_preview_quov*>(open), nullptr);
        EXPECT_EQ(frame_->GetActiveSheet(), caller_);
        EXPECT_EQ(caller_->WindowState(), rt::WindowState::Maximized);
        EXPECT_TRUE(caller_->Visible());
        EXPECT_EQ(list_->RowCount(), rows);
    }
};
