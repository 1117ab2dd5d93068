// The print and column set-up commands: the report record handed to the preview, the set-up
// dialog's parameter and answer.
#include "sheets/report_handover.h"

#include <gmock/gmock.h>

#include "runtime/ui/dw_control.h"
#include "sheet_checks_fixture.h"
#include "sheets/pub_s_report_quov.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Records each layout call in layouts_ and builds the texts that print_report passes to the
// preview, so the tests can see call order and what the record took.
class ReportHandoverTest : public SheetChecksTest {
protected:
    rt::Frame* frame_ = nullptr;
    rt::Sheet* sheet_ = nullptr;
    rt::DataWindowControl* dw_freeform_ = nullptr;
    rt::DataWindowControl* dw_grid_ = nullptr;
    std::vector<std::string> layouts_;  // the layout calls, in order
    // Starts as an empty, non-null string; every "print" layout call appends "
    // supc_man.visible=0", so its length shows how many print layouts have run so far.
    rt::String master_mod_str_{""};
    // Stands in for the sheet's layout function: it logs the type and, for "print" only, extends
    // master_mod_str_.
    sheets::ApplyLayout wf_dwini_ = [this](const rt::String& as_type) {
        layouts_.push_back(as_type.str());
        if (as_type.str() == "print") master_mod_str_ = master_mod_str_ + rt::String(" supc_man.visible=0");
    };

    void SetUp() override {
        SheetChecksTest::SetUp();
        add_module_library_to_controls();
        frame_ = new rt::Frame();
        // open_window answers 1 on success; the sheets opened later need this frame as their
        // parent.
        ASSERT_EQ(rt::open_window(frame_, nullptr, nullptr, 0), 1);
    }

    // A maintenance sheet in the frame with its form and list.
    void open_sheet(const char* title, const char* form_object, const char* grid_object) {
        // Each call makes a new sheet and two new controls, and the fields then point at the
        // newest ones.
        sheet_ = new rt::Sheet();
        sheet_->Title = rt::String(title);
        dw_freeform_ = new rt::DataWindowControl(sheet_, "dw_freeform");
        dw_grid_ = new rt::DataWindowControl(sheet_, "dw_grid");
        // An empty object name leaves DataObject unset; the "list without a data object" case
        // relies on this.
        if (*form_object) dw_freeform_->DataObject = rt::String(form_object);
        if (*grid_object) dw_grid_->DataObject = rt::String(grid_object);
        ASSERT_EQ(rt::open_window(sheet_, frame_, frame_, 0), 1);
    }

    // Reads master_mod_str_ at call time, which is why print_report receives it as a lambda and
    // not as a value.
    sheets::ReportTexts texts() const {
        return {master_mod_str_, rt::String("供应商档案"), rt::String("默认"), rt::String("create text"),
                rt::String("destroy text")};
    }
};

TEST_F(ReportHandoverTest, ThePreviewGetsACopyOfTheRecordWithTheFieldsPrintFills) {
    open_sheet("供应商档案", "dw_sup_info_freeform", "dw_sup_info_grid");
    pub_s_report_quov str_report;
    // A field print_report does not fill, set here to show it passes through to the preview.
    str_report.filter_str = rt::String("kept");  // a field printing does not set
    str_report.ib_print_only = true;
    sheets::print_report(*sheet_, dw_freeform_, dw_grid_, str_report, wf_dwini_, [this] { return texts(); });

    // The print layout runs before the preview opens and the show layout runs after it.
    EXPECT_THAT(layouts_, ElementsAre("print", "show"));
    const auto previews = open_of<support::report_preview_standin>();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0]->sheet_frame(), frame_);
    ASSERT_TRUE(previews[0]->str_report.has_value());
    const pub_s_report_quov& r = *previews[0]->str_report;
    EXPECT_EQ(r.rep_type.str(), "单据");
    EXPECT_EQ(r.rep_name.str(), "供应商档案");
    // Holds one appended text, so the texts were read after the "print" layout call and not before
    // it.
    EXPECT_EQ(r.is_detail_modi_str.str(), " supc_man.visible=0");
    EXPECT_EQ(r.dw_2.data(), dw_grid_);
    EXPECT_EQ(r.pwin.data(), sheet_);
    EXPECT_EQ(r.sheetname.str(), "供应商档案");
    EXPECT_EQ(r.tempname.str(), "默认");
    // print_report clears the flag even though the sheet's record had it set.
    EXPECT_FALSE(r.ib_print_only);
    EXPECT_EQ(r.is_create.str(), "create text");
    EXPECT_EQ(r.is_destroy.str(), "destroy text");
    // Untouched fields keep what the sheet's record held.
    EXPECT_EQ(r.filter_str.str(), "kept");
    EXPECT_EQ(r.dw_1.data(), nullptr);
    EXPECT_EQ(r.is_master_modi_str.str(), "");
    EXPECT_TRUE(r.is_cre_flag.empty());
    EXPECT_EQ(previews[0]->Title().str(), "供应商档案[打印预览]");

    // The preview works on its own copy.
    str_report.rep_name = rt::String("changed");
    EXPECT_EQ(previews[0]->str_report->rep_name.str(), "供应商档案");
    EXPECT_THAT(messages(), IsEmpty());
}

// master_mod_str_ is never reset between prints, so each print's record carries one more appended
// copy than the last.
TEST_F(ReportHandoverTest, EveryPrintTakesTheExtendedPrintText) {
    open_sheet("供应商档案", "dw_sup_info_freeform", "dw_sup_info_grid");
    pub_s_report_quov str_report;
    auto texts_now = [this] { return texts(); };
    sheets::print_report(*sheet_, dw_freeform_, dw_grid_, str_report, wf_dwini_, texts_now);
    sheets::print_report(*sheet_, dw_freeform_, dw_grid_, str_report, wf_dwini_, texts_now);
    const auto previews = open_of<support::report_preview_standin>();
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0]->str_report->is_detail_modi_str.str(), " supc_man.visible=0");
    EXPECT_EQ(previews[1]->str_report->is_detail_modi_str.str(), " supc_man.visible=0 supc_man.visible=0");
}

TEST_F(ReportHandoverTest, AnInvalidControlIsReportedAndNothingElseHappens) {
    open_sheet("供应商档案", "dw_sup_info_freeform", "dw_sup_info_grid");
    pub_s_report_quov str_report;
    // Each of the two controls is null in turn, while the other one stays valid.
    for (const auto& [form, grid] : std::vector<std::pair<rt::DataWindowControl*, rt::DataWindowControl*>>{
             {nullptr, dw_grid_}, {dw_freeform_, nullptr}}) {
        // The dialog log is cleared so that each case counts only its own message.
        dialogs_.clear();
        sheets::print_report(*sheet_, form, grid, str_report, wf_dwini_, [this] { return texts(); });
        ASSERT_EQ(dialogs_.calls().size(), 1u);
        EXPECT_EQ(dialogs_.calls()[0].title, "食品安全台账");
        EXPECT_EQ(dialogs_.calls()[0].text, "无效的数据窗口！");
        EXPECT_EQ(dialogs_.calls()[0].icon, rt::Icon::StopSign);
    }
    // No layout call, an unchanged record and no preview: the check on the controls comes before
    // every other step.
    EXPECT_THAT(layouts_, IsEmpty());
    EXPECT_EQ(str_report.rep_type.str(), "");
    EXPECT_THAT(open_of<support::report_preview_standin>(), IsEmpty());
}

TEST_F(ReportHandoverTest, ColumnSetUpParameterAndAnswer) {
    struct Case {
        const char* name;
        const char* title;
        const char* grid_object;
        // Field order in each case: name, title, grid object, answer, the parameter the dialog
        // should receive, and the layout calls expected.
        std::optional<std::string> answer;  // closes the dialog with this answer; nullopt: closed without
        std::string parameter;
        std::vector<std::string> layouts;
    } cases[] = {
        {"closed without saving",
         "供应商档案",
         "dw_sup_info_grid",
         std::nullopt,
         "dw_sup_info_grid,供应商档案,默认",
         {}},
        {"saved", "供应商档案", "dw_sup_info_grid", "1", "dw_sup_info_grid,供应商档案,默认", {"show"}},
        {"another answer", "供应商档案", "dw_sup_info_grid", "0", "dw_sup_info_grid,供应商档案,默认", {}},
        {"a list without a data object", "基本档案", "", std::nullopt, " ,基本档案,默认", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layouts_.clear();
        // Passing "" as the form object leaves the form with no DataObject; only the list matters
        // for column set-up.
        open_sheet(c.title, "", c.grid_object);
        rt::String is_sheetname{""}, is_tempname{""};
        std::string parameter = "(not opened)";
        // The driver runs when the set-up dialog opens: it reads the dialog's is_parm and, if the
        // case has an answer, closes the dialog with that answer.
        dialogs_.response_drivers.push_back([&](rt::Window& w) {
            parameter = dynamic_cast<support::page_setup_standin&>(w).is_parm.str();
            if (c.answer) rt::CloseWithReturn(&w, rt::String(*c.answer));
        });
        // The sheet name and the template name are set whatever the answer is (checked at 213 and
        // 214).
        sheets::column_setup(*sheet_, dw_grid_, is_sheetname, is_tempname, wf_dwini_);
        EXPECT_EQ(parameter, c.parameter);
        // Only the answer "1" leads to the "show" layout call; "0" and closing with no answer lead
        // to none.
        EXPECT_EQ(layouts_, c.layouts);
        EXPECT_EQ(is_sheetname.str(), c.title);
        EXPECT_EQ(is_tempname.str(), "默认");
        // The sheet is closed and pending work flushed before the next case opens its own sheet.
        rt::Close(sheet_);
        flush();
    }
}

TEST(ColumnSetupParameter, MissingNamesTravelAsOneBlank) {
    EXPECT_EQ(sheets::column_setup_parameter(rt::String("dw_item_info_grid"), rt::String("商品档案")),
              "dw_item_info_grid,商品档案,默认");
    // A null data object and a null title each become a single blank, giving " , ,默认".
    EXPECT_EQ(sheets::column_setup_parameter(rt::String(), rt::String()), " , ,默认");
}

}  // namespace
