// The page set-up dialog over the real preview: loading from the stored line and from the report,
// applying on OK (the report's properties and the stored line), Cancel, Esc and Default, the grid,
// border and outlook bar after opening, the paper page's picks and "设为缺省", the header page's
// set-up step and its "设为缺省", what the user is told when the settings file does not take what a
// button keeps, and the printed sheet after a change.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTabBar>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>

#include "framework/report_settings_line.h"
#include "host/default_paper.h"
#include "preview/preview_fixture.h"
#include "report/pagesetup/pagesetup.h"
#include "report/pagesetup/pub_m_preview_quov.h"
#include "report/pagesetup/pub_w_report_page_set_quov.h"
#include "runtime/ini/lock_wait.h"
#include "runtime/ui/pdf_text.h"
#include "runtime/value/strings.h"
#include "support/file_conditions.h"
#include "support/input.h"

using pagesetup::pub_w_report_page_set_quov;
using preview::pub_w_report_preview_quov;

namespace {

class PageSetTest : public PreviewTest {
protected:
    void SetUp() override {
        // The operator's paper goes to this test process's own settings folder (see the test main).
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        pagesetup::register_classes(registry_);
        host::set_default_paper(105, 0, 0);
    }
    void TearDown() override {
        host::set_default_paper(105, 0, 0);
        PreviewTest::TearDown();
    }

    pub_w_report_preview_quov* report(const char* type = "报表") {
        goods(3);
        caller_list();
        pub_w_report_preview_quov* w = open_preview(record(type, "商品档案"));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Opens the dialog over `w` as the menu does; `act` works on it as a person would, once the
    // posted ue_postopen has run (or, with `settle` false, right after the open event). A dialog
    // still open afterwards is closed as by the window's close box.
    void with_dialog(pub_w_report_preview_quov* w, std::function<void(pub_w_report_page_set_quov&)> act,
                     bool settle = true) {
        auto ran = std::make_shared<bool>(false);
        dialogs_.response_drivers.push_back([act, settle, ran](rt::Window& win) {
            auto* d = dynamic_cast<pub_w_report_page_set_quov*>(&win);
            ASSERT_NE(d, nullptr);
            *ran = true;
            if (settle) QCoreApplication::processEvents();
            act(*d);
        });
        pagesetup::open_page_set_dialog(w);
        flush();
        EXPECT_TRUE(*ran) << "the page set-up did not open";
    }

    rt::String ini() const { return host_->gvar.initfile; }
    std::string stored(pub_w_report_preview_quov* w) const {
        return rt::ProfileString(ini(), "print_set", w->Title(), "WQ_TECH").str();
    }
    void store(pub_w_report_preview_quov* w, const std::string& line) {
        rt::SetProfileString(ini(), "print_set", w->Title(), rt::String(line));
    }
    std::string app_env(const char* key) const {
        return rt::ProfileString(ini(), "app_env", key, "<missing>").str();
    }
};

std::string s(const rt::String& v) {
    return v.is_null() ? "NULL" : v.str();
}

// ---- loading ----------------------------------------------------------------------------------

TEST_F(PageSetTest, WithoutALineTheControlsShowTheReport) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    w->dw_report->Modify(
        "DataWindow.Print.Margin.Top=120 DataWindow.Print.Margin.Bottom=110 DataWindow.Print.Margin.Left=90 "
        "DataWindow.Print.Margin.Right=80 DataWindow.Print.Paper.Size=9 DataWindow.Print.Orientation=1 "
        "DataWindow.Print.Columns=2");
    w->dw_report->Modify("t_print_man.Visible='0'");
    const std::string zoom = w->dw_report->Describe("DataWindow.Print.Preview.Zoom");
    const std::string rows = w->dwc2->Describe("datawindow.Detail.Height");
    const bool row_numbers = w->dwc2->Describe("zelmo_no.Visible") == "1";
    const std::string title = w->dwc1->Describe("t_title.text");
    // No key, the key emptied by "缺省", and the sentinel stored as a value all mean "no line".
    for (const char* state : {"<none>", "", "WQ_TECH"}) {
        SCOPED_TRACE(state);
        if (std::string(state) != "<none>") store(w, state);
        set_ini("app_env", "pring_wqlogo", std::string(state) == "" ? "false" : "true");
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            EXPECT_EQ(d.iw_rep_win, w);
            EXPECT_EQ(d.idw, w->dw_report);
            EXPECT_EQ(s(d.is_type), "报表");
            auto& g = *d.tabpage_general;
            auto& p = *d.tabpage_page;
            auto& h = *d.tabpage_header;
            EXPECT_EQ(s(g.em_zoom->Text()), zoom);
            EXPECT_EQ(s(g.em_columns->Text()), "2");
            EXPECT_EQ(s(g.em_rowsize->Text()), rows);
            EXPECT_EQ(g.cbx_1->Checked(), row_numbers);
            EXPECT_EQ(s(p.em_t->Text()), "120");
            EXPECT_EQ(s(p.em_b->Text()), "110");
            EXPECT_EQ(s(p.em_r->Text()), "80");
            EXPECT_EQ(s(p.em_l->Text()), "90");
            // The bare code 9 selects the A4 item.
            EXPECT_EQ(s(p.ddlb_page_zise->Text()), "9   A4 210 x 297 毫米");
            EXPECT_TRUE(p.rb_c->Checked());
            EXPECT_FALSE(p.rb_i->Checked());
            EXPECT_EQ(s(p.st_size->Text()), "");
            EXPECT_EQ(s(h.sle_title->Text()), title);
            EXPECT_TRUE(h.cbx_comp_name->Checked());
            EXPECT_FALSE(h.cbx_print_man->Checked());
            EXPECT_EQ(h.cbx_logo->Checked(), std::string(state) != "");
        });
    }
}

TEST_F(PageSetTest, AReportWithPrinterDefaultOrientationOpensInPortrait) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    for (const char* orientation : {"0", "2"}) {
        w->dw_report->Modify(std::string("DataWindow.Print.Orientation=") + orientation);
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            EXPECT_TRUE(d.tabpage_page->rb_i->Checked()) << orientation;
            EXPECT_FALSE(d.tabpage_page->rb_c->Checked()) << orientation;
        });
    }
}

TEST_F(PageSetTest, AStoredLineLoadsItemByNameLaterItemsWinAndTheReportGivesGridAndBorder) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    w->wf_gridline("2");
    w->wf_border("2");
    framework::ReportSettingsLine title;
    title.set(framework::ReportSettingsLine::Item::sle_title, "Sales Report a^b=c");
    const std::string title_item = title.build().str().substr(title.build().str().find("sle_title="));
    const std::string line =
        "EM_T=100^em_t=120^page_size=10 ^rb_c=false^rb_i=false^" +
        title_item.substr(0, title_item.find('^') + 1) +
        "CBX_1=TRUE^cbx_title=yes^comp_name=^ddlb_grid=3^ddplb_border=6^em_zoom=150^unknown=1^^"
        "em_rowsize=9";  // cut short: the last item has no closing "^"
    store(w, line);
    with_dialog(
        w,
        [&](pub_w_report_page_set_quov& d) {
            auto& g = *d.tabpage_general;
            auto& p = *d.tabpage_page;
            auto& h = *d.tabpage_header;
            EXPECT_EQ(s(p.em_t->Text()), "120");
            EXPECT_EQ(s(p.ddlb_page_zise->Text()), "10  A4 小号 210 x 297 毫米");
            EXPECT_TRUE(p.rb_c->Checked());  // the later rb_i=false decides
            EXPECT_FALSE(p.rb_i->Checked());
            EXPECT_EQ(s(h.sle_title->Text()), "Sales Report a^b=c");  // capitals and marks kept
            EXPECT_TRUE(g.cbx_1->Checked());
            EXPECT_FALSE(g.cbx_title->Checked());
            EXPECT_FALSE(h.cbx_comp_name->Checked());
            EXPECT_EQ(s(g.em_zoom->Text()), "150");
            EXPECT_EQ(s(g.em_rowsize->Text()), "9");
            // Items the line lacks keep the designed values.
            EXPECT_EQ(s(g.em_columns->Text()), "1");
            EXPECT_TRUE(h.cbx_logo->Checked());
            EXPECT_EQ(s(p.st_size->Text()), "size");
            EXPECT_TRUE(p.em_long->Enabled());  // set by code: no pick, the boxes stay enabled
            // Before ue_postopen the lists show the line's positions …
            EXPECT_EQ(s(g.ddlb_grid->Text()), "只有打印有");
            EXPECT_EQ(s(g.ddplb_border->Text()), "上凸");
            QCoreApplication::processEvents();
            // … after it, the report's own grid and border.
            EXPECT_EQ(s(g.ddlb_grid->Text()), "只有显示有");
            EXPECT_EQ(s(g.ddplb_border->Text()), "边框");
        },
        false);
}

TEST_F(PageSetTest, AfterOpeningTheOutlookBarMirrorsThePagesAndItsClickSelectsOne) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        const auto& items = d.dw_3->items();
        ASSERT_EQ(items.size(), 3u);
        const char* texts[] = {"一般设置", "页面和纸张", "表头和页脚"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s(items[i].group), "页面设置");
            EXPECT_EQ(s(items[i].text), texts[i]);
            EXPECT_EQ(s(items[i].picture), "bitmap\\" + std::to_string(i + 1) + ".bmp");
            EXPECT_EQ(items[i].iconid, i + 1);
        }
        EXPECT_FALSE(d.dw_3->Visible());
        EXPECT_FALSE(d.cb_3->Visible());
        EXPECT_EQ(d.tab_1->SelectedTab(), 1);
        EXPECT_FALSE(d.tabpage_header->constructed());
        d.dw_3->click_item(3);
        EXPECT_EQ(d.tab_1->SelectedTab(), 3);
        EXPECT_TRUE(d.tabpage_header->constructed());
    });
}

TEST_F(PageSetTest, OpenedWithoutAPreviewItClosesWithoutTouchingAnything) {
    bool closed = false;
    dialogs_.response_drivers.push_back([&](rt::Window& win) {
        QPointer<rt::Window> guard(&win);
        QCoreApplication::processEvents();
        closed = !rt::IsValid(guard);
    });
    QPointer<framework::w_response_qv> d;
    rt::OpenWithParm(d, rt::String("no preview"), pub_w_report_page_set_quov::rt_class);
    flush();
    EXPECT_TRUE(closed);
    EXPECT_EQ(rt::ProfileString(ini(), "print_set", "[打印预览]", "WQ_TECH").str(), "WQ_TECH");
}

// ---- applying ---------------------------------------------------------------------------------

TEST_F(PageSetTest, OkAppliesEveryChoiceToThePreviewAndStoresTheWholeLine) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->dw_report->Describe("report_name.text"), "it's ~ Q^=");
    bool closed = false;
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        auto& g = *d.tabpage_general;
        auto& p = *d.tabpage_page;
        auto& h = *d.tabpage_header;
        p.em_t->Text = "150";
        p.em_b->Text = "130.4";
        p.em_r->Text = "110";
        p.em_l->Text = "90.5";
        p.ddlb_page_zise->SelectItem(rt::String("8   A3 297 x 420 毫米"));
        p.rb_c->Checked = true;
        p.em_long->Text = "297";
        p.em_width->Text = "210";
        h.sle_title->Text = "it's ~ Q^=";
        h.cbx_logo->Checked = false;
        h.cbx_comp_name->Checked = false;
        h.cbx_print_date->Checked = true;
        g.em_columns->Text = "2";
        g.cbx_title->Checked = true;
        g.ddlb_grid->SelectItem(3);
        g.ddplb_border->SelectItem(7);
        g.cbx_1->Checked = false;
        g.em_zoom->Text = "150";
        g.em_rowsize->Text = "100";
        QPointer<rt::Window> guard(&d);
        d.cb_1->click();
        closed = !rt::IsValid(guard);
    });
    EXPECT_TRUE(closed);
    rt::DataWindowControl& r = *w->dw_report;
    EXPECT_EQ(r.Describe("DataWindow.Print.Margin.Top"), "150");
    EXPECT_EQ(r.Describe("DataWindow.Print.Margin.Bottom"), "130");
    EXPECT_EQ(r.Describe("DataWindow.Print.Margin.Right"), "110");
    EXPECT_EQ(r.Describe("DataWindow.Print.Margin.Left"), "91");
    EXPECT_EQ(r.Describe("DataWindow.Print.Paper.Size"), "8");
    EXPECT_EQ(r.Describe("DataWindow.Print.Orientation"), "1");
    EXPECT_EQ(r.Describe("DataWindow.Print.Columns"), "2");
    EXPECT_EQ(r.Describe("DataWindow.Print.Preview.Zoom"), "150");
    EXPECT_EQ(r.Describe("DataWindow.Header.Height"), "20");
    // The quote and the tilde reach the title as typed, in the title block and in the report name
    // that a module sheet's report prints.
    EXPECT_EQ(w->dwc1->Describe("t_title.text"), "it's ~ Q^=");
    EXPECT_EQ(r.Describe("report_name.text"), "it's ~ Q^=");
    EXPECT_EQ(r.Describe("t_comp_name.Visible"), "0");
    EXPECT_EQ(r.Describe("t_comp_address.Visible"), "1");
    EXPECT_EQ(r.Describe("t_print_date.Visible"), "1");
    EXPECT_EQ(w->dwc2->Describe("Datawindow.Grid.Lines"), "2");
    EXPECT_EQ(r.Describe("rep.Border"), "6");
    EXPECT_NE(w->dwc2->Describe("zelmo_no.Visible"), "1");
    EXPECT_EQ(w->dwc2->Describe("datawindow.Detail.Height"), "100");
    EXPECT_EQ(w->dwc2->Describe("datawindow.Summary.Height"), "100");
    EXPECT_EQ(stored(w),
              "em_t=150^em_b=130.4^em_r=110^em_l=90.5^page_size=8  ^rb_c=true^rb_i=false^em_long=297^"
              "em_width=210^sle_title=it's ~ Q%5E%3D^cbx_logo=false^comp_name=false^comp_address=true^"
              "print_date=true^print_man=true^page_number=true^em_columns=2^cbx_title=true^ddlb_grid=2^"
              "ddplb_border=6^cbx_1=false^em_zoom=150^em_rowsize=100^");
}

TEST_F(PageSetTest, TheTitleGoesToTheTitleBlockAndToTheReportNameForEveryReportType) {
    for (const char* type : {"报表", "单据", "清单"}) {
        SCOPED_TRACE(type);
        pub_w_report_preview_quov* w = report(type);
        ASSERT_NE(w, nullptr);
        const bool block = std::string(type) != "清单";
        EXPECT_EQ(w->dwc1 != nullptr, block);
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            d.tabpage_header->sle_title->Text = "新标题 'x'";
            d.cb_1->click();
        });
        EXPECT_EQ(w->dw_report->Describe("report_name.text"), "新标题 'x'");
        if (w->dwc1) {
            EXPECT_EQ(w->dwc1->Describe("t_title.text"), "新标题 'x'");
        }
        framework::ReportSettingsLine::clear(ini(), w->Title());
        rt::Close(w);
        flush();
        exec("DELETE FROM sp_t_item_info");
    }
}

TEST_F(PageSetTest, TheHeaderBandFollowsTheTitleSwitchAndTheSheetsHeader) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    const std::string designed = w->dw_report->Describe("DataWindow.Header.Height");
    ASSERT_NE(designed, "20");
    auto* sheet_header = new rt::DataWindowControl(caller_, "dw_head");
    sheet_header->Height = 500;
    // Without a sheet header, clearing the switch gives back the band the switch had shrunk, not
    // a band of its own making.
    const struct {
        bool no_title;
        bool sheet_dw;
        std::string height;
    } cases[] = {
        {false, false, designed}, {true, true, "20"}, {false, false, designed}, {false, true, "500"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        w->str_report.dw_1 = c.sheet_dw ? sheet_header : nullptr;
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            d.tabpage_general->cbx_title->Checked = c.no_title;
            d.cb_1->click();
        });
        EXPECT_EQ(w->dw_report->Describe("DataWindow.Header.Height"), c.height);
    }
}

TEST_F(PageSetTest, UnreadableNumbersCountAsNoughtAndValuesTheReportRefusesLeaveItAsItWas) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    w->dw_report->Modify(
        "DataWindow.Print.Margin.Top=77 DataWindow.Print.Columns=3 DataWindow.Print.Columns.Width=777 "
        "DataWindow.Print.Paper.Size=9");
    ASSERT_EQ(w->ll_repwidth, 0);
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        d.tabpage_page->em_t->Text = "";
        d.tabpage_general->em_columns->Text = "0";
        d.tabpage_page->ddlb_page_zise->Text = "abc";  // matches no item and starts with no code
        d.cb_1->click();
    });
    EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Margin.Top"), "0");
    EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Columns"), "3");  // no report prints 0 columns
    EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Paper.Size"), "0");
    // The width is kept while the preview has not measured its report, and set once it has.
    EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Columns.Width"), "777");
    w->ll_repwidth = 3000;
    with_dialog(w, [&](pub_w_report_page_set_quov& d) { d.cb_1->click(); });
    EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Columns.Width"), "3000");
}

// ---- closing without applying -------------------------------------------------------------------

TEST_F(PageSetTest, CancelEscAndOkWithoutApplyChangeNothingAndDefaultOnlyEmptiesTheLine) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* how;
        std::function<void(pub_w_report_page_set_quov&)> close;
        const char* line_after;
    } cases[] = {
        {"cancel", [](pub_w_report_page_set_quov& d) { d.cb_2->click(); }, "em_zoom=150^"},
        {"esc",
         [](pub_w_report_page_set_quov& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&d, &esc);
         },
         "em_zoom=150^"},
        {"ok while apply is disabled",
         [](pub_w_report_page_set_quov& d) {
             d.cb_3->Enabled = false;
             d.cb_1->click();
         },
         "em_zoom=150^"},
        {"default", [](pub_w_report_page_set_quov& d) { d.cb_4->click(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        store(w, "em_zoom=150^");
        const std::string zoom = w->dw_report->Describe("DataWindow.Print.Preview.Zoom");
        const std::string top = w->dw_report->Describe("DataWindow.Print.Margin.Top");
        bool closed = false;
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            d.tabpage_general->em_zoom->Text = "300";
            d.tabpage_page->em_t->Text = "555";
            QPointer<rt::Window> guard(&d);
            c.close(d);
            flush();
            closed = !rt::IsValid(guard);
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(stored(w), c.line_after);
        EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Preview.Zoom"), zoom);
        EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Margin.Top"), top);
    }
}

// ---- paper page -------------------------------------------------------------------------------

TEST_F(PageSetTest, APaperPickShowsItsSizeAndEnablesTheSizeBoxesOnlyForTheCustomPaper) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        auto& p = *d.tabpage_page;
        ASSERT_EQ(p.ddlb_page_zise->TotalItems(), 43);
        EXPECT_EQ(s(p.ddlb_page_zise->text_of(1)), "0   系统默认");
        EXPECT_EQ(s(p.ddlb_page_zise->text_of(3)), "2   小号信纸 8 1/2 x 11 英寸");
        EXPECT_EQ(s(p.ddlb_page_zise->text_of(23)), "22  12 号信封 4 3/4 x 11 英寸");
        EXPECT_EQ(s(p.ddlb_page_zise->text_of(43)), "256 自定义大小纸张");
        // The papers go by their Chinese names: no English word is left, only the series names
        // of the standard sizes (A4, B5, C65, DL) and the "x" between the two sides.
        for (int i = 1; i <= 43; ++i) {
            const std::string item = s(p.ddlb_page_zise->text_of(i)) + " ";
            std::string word;
            for (char c : item) {
                if (std::isalpha(static_cast<unsigned char>(c))) {
                    word += c;
                    continue;
                }
                if (!word.empty()) {
                    EXPECT_TRUE(word == "x" || word == "DL" ||
                                (word.size() == 1 && word[0] >= 'A' && word[0] <= 'E'))
                        << item << ": " << word;
                }
                word.clear();
            }
        }
        p.em_long->Text = "297";
        p.em_width->Text = "210";
        auto pick = [&](int index) {  // as a person picks: the list's activation
            p.ddlb_page_zise->setCurrentIndex(index - 1);
            emit p.ddlb_page_zise->activated(index - 1);
        };
        const struct {
            int index;
            const char* size;
            bool boxes;
        } cases[] = {
            {6, "8 1/2 x 14 英寸", false},
            {2, "8 1/2 x 11 英寸", false},
            {43, "自定义大小纸张", true},
            {10, "A4 210 x 297 毫米", false},
            {1, "", false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.index);
            pick(c.index);
            EXPECT_EQ(s(p.st_size->Text()), c.size);
            EXPECT_EQ(p.em_long->Enabled(), c.boxes);
            EXPECT_EQ(p.em_width->Enabled(), c.boxes);
            EXPECT_EQ(s(p.em_long->Text()), "297");  // contents are never cleared
        }
        // Text set by code is no pick.
        p.ddlb_page_zise->Text = "256";
        EXPECT_FALSE(p.em_long->Enabled());
    });
}

TEST_F(PageSetTest, PaperMakeDefaultWritesTheKeysAndSetsTheOperatorsPaper) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    const std::optional<host::PaperSize> earlier = host::PaperSize{1000, 1500};
    const struct {
        const char* item;
        const char* length;
        const char* width;
        std::optional<host::PaperSize> paper;  // the operator's paper afterwards
        const char* keys_length;
        const char* keys_width;
        bool failure;
    } cases[] = {
        // Millimetres in the boxes, tenths of a millimetre to the paper function.
        {"256 自定义大小纸张", "297", "210", host::PaperSize{2100, 2970}, "297", "210", false},
        {"256 自定义大小纸张", "297.5", "210", host::PaperSize{2100, 2975}, "297.5", "210", false},
        // A4 takes the A4 keys (their defaults here); the boxes are still written.
        {"9   A4 210 x 297 毫米", "100", "50", host::PaperSize{2100, 2970}, "100", "50", false},
        {"0   系统默认", "100", "50", std::nullopt, "100", "50", false},
        // Any other paper: the keys only.
        {"8   A3 297 x 420 毫米", "100", "50", earlier, "100", "50", false},
        // Empty boxes hand over 0, which the paper function refuses.
        {"256 自定义大小纸张", "", "", earlier, "0", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.length);
        host::set_default_paper(256, earlier->width, earlier->length);
        dialogs_.clear();
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            auto& p = *d.tabpage_page;
            p.ddlb_page_zise->SelectItem(rt::String(c.item));
            p.em_long->Text = c.length;
            p.em_width->Text = c.width;
            p.cb_setup->click();
        });  // closed afterwards as by Cancel: nothing is undone
        EXPECT_EQ(app_env("print_type"), c.item);
        EXPECT_EQ(app_env("page_long"), c.keys_length);
        EXPECT_EQ(app_env("page_width"), c.keys_width);
        const auto paper = host::default_paper();
        EXPECT_EQ(paper.has_value(), c.paper.has_value());
        if (paper && c.paper) {
            EXPECT_EQ(paper->width, c.paper->width);
            EXPECT_EQ(paper->length, c.paper->length);
        }
        int messages = 0;
        for (const auto& call : dialogs_.calls()) {
            if (call.kind != "messagebox") continue;
            ++messages;
            EXPECT_EQ(call.title, "食品安全台账");
            EXPECT_EQ(call.text, "在当前默认的打印机上设置纸张大小时失败!");
        }
        EXPECT_EQ(messages, c.failure ? 1 : 0);
        EXPECT_EQ(stored(w), "WQ_TECH");  // the report's line is not touched
    }
}

// ---- header page ------------------------------------------------------------------------------

TEST_F(PageSetTest, TheHeaderPageTakesTheUsersDefaultsOnFirstShowOnlyWhenNoLineIsStored) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    set_ini("app_env", "page_comaddr", "false");
    set_ini("app_env", "page_prtdate", "TRUE");
    set_ini("app_env", "page_prtman", "1");
    set_ini("app_env", "page_pageno", "");
    set_ini("app_env", "pring_wqlogo", "false");
    // No line: the loading gives the report's switches (all shown), the first showing the defaults.
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        auto& h = *d.tabpage_header;
        EXPECT_TRUE(h.cbx_comp_address->Checked());
        EXPECT_FALSE(h.cbx_logo->Checked());
        d.tab_1->SelectTab(3);
        EXPECT_TRUE(h.cbx_comp_name->Checked());  // key missing
        EXPECT_FALSE(h.cbx_comp_address->Checked());
        EXPECT_FALSE(h.cbx_print_date->Checked());  // "TRUE" is not "true" here
        EXPECT_FALSE(h.cbx_print_man->Checked());
        EXPECT_FALSE(h.cbx_page_number->Checked());
        EXPECT_FALSE(h.cbx_logo->Checked());  // as loaded
        // Showing the page again runs nothing.
        h.cbx_comp_address->Checked = true;
        d.tab_1->SelectTab(1);
        d.tab_1->SelectTab(3);
        EXPECT_TRUE(h.cbx_comp_address->Checked());
    });
    // A stored line, also an emptied one: the switches stay as loaded.
    for (const char* line : {"em_zoom=150^", ""}) {
        SCOPED_TRACE(line);
        store(w, line);
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            d.tab_1->SelectTab(3);
            EXPECT_TRUE(d.tabpage_header->cbx_comp_address->Checked());
            EXPECT_TRUE(d.tabpage_header->cbx_page_number->Checked());
        });
    }
}

TEST_F(PageSetTest, HeaderMakeDefaultWritesTheSixSwitchesAndNothingElse) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        d.tab_1->SelectTab(3);
        auto& h = *d.tabpage_header;
        h.cbx_logo->Checked = false;
        h.cbx_print_man->Checked = false;
        h.sle_title->Text = "不存的标题";
        h.cb_printoption->click();
        d.cb_2->click();
    });
    const std::pair<const char*, const char*> expected[] = {
        {"print_company", "true"}, {"page_comaddr", "true"}, {"page_prtdate", "true"},
        {"page_prtman", "false"},  {"page_pageno", "true"},  {"pring_wqlogo", "false"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(app_env(key), value) << key;
    EXPECT_EQ(stored(w), "WQ_TECH");
}

// ---- a settings file that does not take what a button keeps ------------------------------------

// The user's words for `what` not kept in the settings file, and why.
std::string not_saved(const std::string& what, const rt::String& file, const std::string& why) {
    return "食品安全台账: " + what + "没有保存到文件“" + file.str() + "”：\n" + why;
}

// Another copy of the program holds the settings file (hung while writing it): each "设为缺省"
// waits for it once, however many keys it keeps, then tells the user nothing was kept and why.
// A shorter wait stands in for the program's own: a second, which a wait for a second key doubles,
// while what the button does besides the wait takes a small part of it, however busy the machine.
TEST_F(PageSetTest, MakeDefaultWithTheFileHeldElsewhereWaitsOnceAndTellsTheUser) {
    using namespace std::chrono_literals;
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    set_ini("app_env", "page_pageno", "true");
    QFile file(QString::fromStdString(ini().str()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    constexpr std::chrono::milliseconds kWait = 1s;
    const struct ShortWait {
        ShortWait() { rt::detail::set_profile_lock_wait(kWait); }
        ~ShortWait() { rt::detail::set_profile_lock_wait(0ms); }
    } short_wait;
    const support::HeldEditLock held(ini().str());
    ASSERT_TRUE(held.held());
    const struct {
        const char* what;
        std::function<void(pub_w_report_page_set_quov&)> click;
        const char* told;
    } cases[] = {
        {"the paper's three keys",
         [](pub_w_report_page_set_quov& d) {
             auto& p = *d.tabpage_page;
             p.ddlb_page_zise->SelectItem(rt::String("256 自定义大小纸张"));
             p.em_long->Text = "297";
             p.em_width->Text = "210";
             p.cb_setup->click();
         },
         "缺省纸张"},
        {"the header's six keys",
         [](pub_w_report_page_set_quov& d) {
             d.tab_1->SelectTab(3);
             d.tabpage_header->cbx_logo->Checked = false;
             d.tabpage_header->cb_printoption->click();
         },
         "缺省的表头和页脚设置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_.clear();
        std::chrono::steady_clock::duration took{};
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            const auto begun = std::chrono::steady_clock::now();
            c.click(d);
            took = std::chrono::steady_clock::now() - begun;
        });
        EXPECT_GE(took, kWait);
        EXPECT_LT(took, 2 * kWait);  // one wait, not one per key
        EXPECT_THAT(messages(), testing::ElementsAre(
                                    not_saved(c.told, ini(), "文件正被另一个程序修改，等待 1 秒后仍未完成")));
        ASSERT_FALSE(dialogs_.calls().empty());
        EXPECT_EQ(dialogs_.calls().back().icon, rt::Icon::Exclamation);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
    EXPECT_FALSE(host::default_paper().has_value());  // set from what the file keeps: nothing
}

// Every button that writes the settings file tells the user, with the reason, when the file does
// not take what it keeps (here a folder lies under the name of the file's lock).
TEST_F(PageSetTest, EveryButtonThatWritesTheFileTellsWhyItWasNotKept) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    set_ini("app_env", "page_pageno", "true");
    QDir folder(dir_.path());
    folder.remove(QStringLiteral(".host.ini.quovane-lock"));  // made by the write above
    ASSERT_TRUE(folder.mkdir(QStringLiteral(".host.ini.quovane-lock")));
    const struct {
        const char* what;
        std::function<void(pub_w_report_page_set_quov&)> click;
        const char* told;
    } cases[] = {
        {"OK", [](pub_w_report_page_set_quov& d) { d.cb_1->click(); }, "页面设置"},
        {"缺省", [](pub_w_report_page_set_quov& d) { d.cb_4->click(); }, "缺省打印设置"},
        {"the paper's 设为缺省", [](pub_w_report_page_set_quov& d) { d.tabpage_page->cb_setup->click(); },
         "缺省纸张"},
        {"the header's 设为缺省",
         [](pub_w_report_page_set_quov& d) {
             d.tab_1->SelectTab(3);
             d.tabpage_header->cb_printoption->click();
         },
         "缺省的表头和页脚设置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_.clear();
        with_dialog(w, c.click);
        EXPECT_THAT(messages(), testing::ElementsAre(
                                    not_saved(c.told, ini(), "锁文件“.host.ini.quovane-lock”是一个文件夹")));
    }
    EXPECT_EQ(stored(w), "WQ_TECH");
    EXPECT_EQ(app_env("page_pageno"), "true");
}

// ---- end to end -------------------------------------------------------------------------------

TEST_F(PageSetTest, ChangedSettingsShowInThePreviewComeBackNextTimeAndReachThePrintedSheet) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo) must be installed";
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    w->dw_report->resize(900, 700);
    flush();
    w->grab().save(QStringLiteral("/tmp/q23b_preview_before.png"));
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        d.show();
        for (int page = 1; page <= 3; ++page) {
            d.tab_1->SelectTab(page);
            d.grab().save(QStringLiteral("/tmp/q23b_pagesetup_%1.png").arg(page));
        }
        auto& g = *d.tabpage_general;
        auto& p = *d.tabpage_page;
        p.ddlb_page_zise->SelectItem(rt::String("11  A5 148 x 210 毫米"));
        p.rb_c->Checked = true;
        p.em_t->Text = "200";
        p.em_l->Text = "200";
        g.em_zoom->Text = "60";
        g.em_columns->Text = "2";
        g.em_rowsize->Text = "120";
        d.cb_1->click();
    });
    flush();
    w->grab().save(QStringLiteral("/tmp/q23b_preview_after.png"));
    EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Preview.Zoom"), "60");
    EXPECT_EQ(w->dwc2->Describe("datawindow.Detail.Height"), "120");
    // The next opening starts from the stored line.
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        EXPECT_EQ(s(d.tabpage_page->ddlb_page_zise->Text()), "11  A5 148 x 210 毫米");
        EXPECT_TRUE(d.tabpage_page->rb_c->Checked());
        EXPECT_EQ(s(d.tabpage_page->em_t->Text()), "200");
        EXPECT_EQ(s(d.tabpage_general->em_zoom->Text()), "60");
        EXPECT_EQ(s(d.tabpage_general->em_columns->Text()), "2");
        EXPECT_EQ(s(d.tabpage_general->em_rowsize->Text()), "120");
    });
    // Printed: A5 landscape, 210 x 148 mm.
    ASSERT_EQ(w->dw_report->Print(false), 1);
    const QSizeF size = rt::test::pdf_page_size(pdf_, 1);
    EXPECT_NEAR(size.width(), 210 / 25.4 * 72, 2.0);
    EXPECT_NEAR(size.height(), 148 / 25.4 * 72, 2.0);
}

// ---- titles that cannot be a key ---------------------------------------------------------------

// The user picks landscape on the paper page with the mouse.
void choose_landscape_only(pub_w_report_page_set_quov& d) {
    d.show();
    QTabBar* tabs = d.tab_1->tabBar();
    support::click(tabs, tabs->tabRect(1).center());
    ASSERT_TRUE(d.tabpage_page->rb_c->isVisible());
    support::click(d.tabpage_page->rb_c);
    ASSERT_TRUE(d.tabpage_page->rb_c->Checked());
}

// ... and confirms with OK.
void choose_landscape(pub_w_report_page_set_quov& d) {
    choose_landscape_only(d);
    support::click(d.cb_1);
}

TEST_F(PageSetTest, ASetupIsKeptWhateverTheReportIsCalledAndAFileThatCannotBeWrittenIsReported) {
    goods(3);
    caller_list();
    for (const char* name : {"", "[月报]", "毛利=售价-进价"}) {
        SCOPED_TRACE(name);
        pub_w_report_preview_quov* w = open_preview(record("报表", name));
        ASSERT_NE(w, nullptr);
        with_dialog(w, choose_landscape);
        EXPECT_TRUE(messages().empty());
        const auto line = framework::ReportSettingsLine::read(ini(), w->Title());
        ASSERT_EQ(line.state, framework::ReportSettingsLine::KeyState::Line);
        EXPECT_EQ(s(*framework::ReportSettingsLine::value_of(line.raw, "rb_c")), "true");
        // The next opening shows what was stored.
        with_dialog(w, [](pub_w_report_page_set_quov& d) { EXPECT_TRUE(d.tabpage_page->rb_c->Checked()); });
        rt::Close(w);
        flush();
    }
    // A settings file that is a folder cannot take the line: the user is told.
    host_->gvar.initfile = rt::String(dir_.path().toStdString());
    pub_w_report_preview_quov* w = open_preview(record("报表", "商品档案"));
    ASSERT_NE(w, nullptr);
    dialogs_.clear();
    with_dialog(w, choose_landscape);
    EXPECT_THAT(messages(),
                testing::ElementsAre(not_saved("页面设置", ini(), rt::file_error_reason(EISDIR))));
}

// ---- the set-up over a restart --------------------------------------------------------------------

// OK and the next opening of the preview apply one and the same line in one and the same way: a
// margin with a fraction, a paper text that starts with no code and the title switch left clear
// give the same report either way.
TEST_F(PageSetTest, WhatOkShowsIsWhatThePreviewShowsAfterARestart) {
    goods(3);
    caller_list();
    const struct {
        const char* what;
        std::function<void(pub_w_report_page_set_quov&)> choose;
        const char* property;
        std::string expected;  // "" for the report's own value as it opens
    } cases[] = {
        {"margin rounds up", [](auto& d) { d.tabpage_page->em_t->Text = "12.6"; },
         "DataWindow.Print.Margin.Top", "13"},
        {"margin rounds down", [](auto& d) { d.tabpage_page->em_l->Text = "12.4"; },
         "DataWindow.Print.Margin.Left", "12"},
        {"paper without a code", [](auto& d) { d.tabpage_page->ddlb_page_zise->Text = "abc"; },
         "DataWindow.Print.Paper.Size", "0"},
        {"title switch clear", [](auto& d) { d.tabpage_general->cbx_title->Checked = false; },
         "DataWindow.Header.Height", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pub_w_report_preview_quov* w = open_preview(record("清单", "商品档案"));
        ASSERT_NE(w, nullptr);
        const std::string expected = c.expected.empty() ? w->dw_report->Describe(c.property) : c.expected;
        w->dw_report->Modify("DataWindow.Print.Paper.Size=9");  // a paper the report had before OK
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            c.choose(d);
            d.cb_1->click();
        });
        EXPECT_EQ(w->dw_report->Describe(c.property), expected) << "after OK";
        rt::Close(w);
        flush();
        w = open_preview(record("清单", "商品档案"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->dw_report->Describe(c.property), expected) << "after a restart";
        framework::ReportSettingsLine::clear(ini(), w->Title());
        rt::Close(w);
        flush();
    }
}

// The user turns the paper to landscape and types a title, then confirms with OK.
void landscape_with_title(pub_w_report_page_set_quov& d, const QString& title) {
    choose_landscape_only(d);
    QTabBar* tabs = d.tab_1->tabBar();
    support::click(tabs, tabs->tabRect(2).center());
    ASSERT_TRUE(d.tabpage_header->sle_title->isVisible());
    support::click(d.tabpage_header->sle_title);
    support::type_over(d.tabpage_header->sle_title, title);
    support::click(d.cb_1);
}

// What a module sheet and a query sheet print after a restart: the stored set-up is applied as the
// preview opens, so the page is landscape and carries the typed title, on screen, in the page
// set-up and on paper through "打印并返回".
TEST_F(PageSetTest, ALandscapeSetupWithATitleSurvivesARestartAndPrintsSo) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    goods(3);
    caller_list();
    for (const char* type : {"单据", "报表"}) {
        SCOPED_TRACE(type);
        pub_w_report_preview_quov* w = open_preview(record(type, "商品档案"));
        ASSERT_NE(w, nullptr);
        with_dialog(w, [](pub_w_report_page_set_quov& d) {
            landscape_with_title(d, QStringLiteral("商品证件月报"));
        });
        rt::Close(w);
        flush();

        // After a restart nothing but the settings file remembers the set-up.
        w = open_preview(record(type, "商品档案"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Orientation"), "1");
        EXPECT_EQ(w->dw_report->Describe("report_name.text"), "商品证件月报");
        with_dialog(w, [](pub_w_report_page_set_quov& d) {
            EXPECT_TRUE(d.tabpage_page->rb_c->Checked());
            EXPECT_EQ(s(d.tabpage_header->sle_title->Text()), "商品证件月报");
        });
        auto* menu = dynamic_cast<pagesetup::pub_m_preview_quov*>(w->preview_menu());
        ASSERT_NE(menu, nullptr);
        QFile::remove(QString::fromStdString(pdf_));
        menu->ms_printandreturn->action()->trigger();
        flush();
        ASSERT_TRUE(QFile::exists(QString::fromStdString(pdf_)));
        const QSizeF size = rt::test::pdf_page_size(pdf_, 1);
        EXPECT_GT(size.width(), size.height());
        const std::string text = rt::test::pdf_page_text(pdf_, 1);
        EXPECT_THAT(text, testing::HasSubstr("商品证件月报"));
        EXPECT_THAT(text, testing::Not(testing::HasSubstr("商品档案")));
        EXPECT_THAT(text, testing::HasSubstr("69000003"));  // the rows print as before
    }
}

// A centred title stands in the middle of the sheet as it prints, whichever way the paper is
// turned.
TEST_F(PageSetTest, TheTitleIsCentredOnThePrintedWidthInEitherOrientation) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdftotext) must be installed";
    goods(3);
    caller_list();
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        pub_w_report_preview_quov* w = open_preview(record("清单", "商品档案"));
        ASSERT_NE(w, nullptr);
        with_dialog(w, [&](pub_w_report_page_set_quov& d) {
            if (landscape) choose_landscape_only(d);
            d.tabpage_header->sle_title->Text = "QTITLE";
            support::click(d.cb_1);
        });
        ASSERT_EQ(w->dw_report->Describe("DataWindow.Print.Orientation"), landscape ? "1" : "0");
        // The printed word stands in the middle of the sheet (the report's margins left and right
        // are alike).
        QFile::remove(QString::fromStdString(pdf_));
        ASSERT_EQ(w->dw_report->Print(false), 1);
        const QSizeF sheet = rt::test::pdf_page_size(pdf_, 1);
        EXPECT_EQ(sheet.width() > sheet.height(), landscape);
        const QRectF word = rt::test::pdf_word_box(pdf_, 1, QStringLiteral("QTITLE"));
        ASSERT_FALSE(word.isEmpty());
        EXPECT_NEAR(word.center().x(), sheet.width() / 2, sheet.width() * 0.01);
        framework::ReportSettingsLine::clear(ini(), w->Title());
        rt::Close(w);
        flush();
    }
}

// ---- keyboard ----------------------------------------------------------------------------------

using Names = std::vector<std::string>;

// Each page is filled from the keyboard alone: Tab walks its controls in the designed order, then
// 缺省, OK, Cancel and Help, back to the page tabs; the arrow keys on the tabs choose the page.
TEST_F(PageSetTest, TabWalksEachPageInTheDesignedOrder) {
    pub_w_report_preview_quov* w = report();
    ASSERT_NE(w, nullptr);
    const Names buttons{"cb_4", "cb_1", "cb_2", "cb_help"};
    const auto with_buttons = [&](Names page) {
        page.insert(page.begin(), "tab_1");
        page.insert(page.end(), buttons.begin(), buttons.end());
        return page;
    };
    with_dialog(w, [&](pub_w_report_page_set_quov& d) {
        support::activate(&d);
        EXPECT_EQ(support::focus_name().toStdString(), "tab_1") << "the page tabs come first";
        EXPECT_EQ(support::tab_round(),
                  with_buttons({"ddlb_grid", "em_columns", "em_zoom", "ddplb_border", "em_rowsize"}));
        support::key_click(Qt::Key_Right);
        EXPECT_EQ(d.tab_1->SelectedTab(), 2);
        Names paper{"em_t", "em_b", "em_l", "ddlb_page_zise", "em_r", "cb_setup"};
        // The custom size boxes take input only for the custom paper.
        if (d.tabpage_page->em_long->Enabled()) paper.push_back("em_long");
        if (d.tabpage_page->em_width->Enabled()) paper.push_back("em_width");
        EXPECT_EQ(support::tab_round(), with_buttons(paper));
        support::key_click(Qt::Key_Right);
        EXPECT_EQ(d.tab_1->SelectedTab(), 3);
        EXPECT_EQ(support::tab_round(), with_buttons({"sle_title", "cb_printoption"}));
        rt::Close(&d);
    });
}

}  // namespace
