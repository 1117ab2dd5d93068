// The designer's opening by report type, its buttons' answers, the splitter switch and a
// parameter that names nothing.
#include <QFile>
#include <QScrollBar>
#include <algorithm>

#include "layout_designer_fixture.h"

namespace {

// Opens the designer for each report type with title, footer and logo master rows and a stored row
// height, then checks which of them are applied and in what order.
TEST_F(LayoutDesignerTest, OpeningTextsByReportType) {
    // The title text holds a quote and a tilde; below it is expected escaped as ~' and ~~.
    master_row("默认", "t_title", "店's ~报表", "t_title.X='900' ");
    // The upper-case code T_TITLE2 still applies to t_title2, but only for the type where
    // second_title is true.
    master_row("默认", "T_TITLE2", "副标题", "t_title2.Y='120' ");
    // The footer rows have a null or empty title text, yet their fragments still reach c_total_qty
    // when footers is true.
    master_row("默认", "rep_footer1", rt::Value(), "c_total_qty.Height='70' ");
    master_row("默认", "rep_footer2", "", "c_total_qty.Font.Height='-12' ");
    master_row("默认", "t_logo", rt::Value(), "", "1", "1");
    // The quote in the logo file name is expected escaped as logo~'s.bmp in the create bitmap
    // text.
    host_->gvar.customerlogo = "logo's.bmp";
    // Writes em_rowsize=80 after 22 filler items in the print_set entry for this sheet.
    settings_line_row_height("80");
    struct Case {
        const char* type;
        long upper_height;
        bool second_title, footers, row_height;
    };
    // Per type: the upper pane's height, whether the second title applies, whether the footers
    // apply and whether the row height applies.
    const Case cases[] = {
        {"单据", 600, false, true, true},
        {"报表", 350, true, false, false},
        {"档案", 0, false, false, false},
    };
    const std::string logo =
        "create bitmap(band=Background pointer='bitmap\\hand.cur' x='70' y='50' height='150' width='200' "
        "filename='logo~'s.bmp' invert='0' name=t_logo tag=' ')";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        clear_log();
        long height = -1;
        std::string title, title_x, selected;
        const std::string answer = run(parm("lay_head", "lay_body", "默认", c.type), [&](Designer& d) {
            height = d.dw_1->Height;
            title = d.Title().str();
            title_x = d.dw_1->Describe("t_title.x");
            selected = d.ddplb_tempname->Text().str();
            EXPECT_EQ(d.is_sheetname.str(), kSheet);
            EXPECT_EQ(d.is_old_tempname.str(), "默认");
            EXPECT_EQ(d.dw_1->RowCount(), 1);
            EXPECT_EQ(d.dw_2->RowCount(), 3);
            EXPECT_EQ(d.dw_2->Describe("datawindow.readonly"), "yes");
            EXPECT_NEAR(d.Width, 3400, 4);
            EXPECT_EQ(d.il_maxw(), 3380);
            EXPECT_EQ(d.il_minh(), 1500);
        });
        // The opener's parameter is still in StringParm, so the window closed without writing an
        // answer.
        EXPECT_EQ(answer, parm("lay_head", "lay_body", "默认", c.type)) << "closed without an answer";
        EXPECT_NEAR(height, c.upper_height, 4);
        EXPECT_EQ(title, std::string("布局设计：") + kSheet);
        EXPECT_EQ(title_x, "900");
        EXPECT_EQ(selected, "默认");
        ASSERT_FALSE(upper_.empty());
        // The first upper-pane Modify always sets t_title's text to the sheet name.
        EXPECT_EQ(upper_.front().text, "t_title.text = '进货单' ");
        EXPECT_TRUE(has(upper_, "t_title.text='店~'s ~~报表' t_title.Visible = '1' t_title.X='900' "));
        EXPECT_EQ(has(upper_, "t_title2.text='副标题' t_title2.Visible = '1' t_title2.Y='120' "),
                  c.second_title);
        EXPECT_EQ(has(lower_, "c_total_qty.Height='70' "), c.footers);
        EXPECT_EQ(has(lower_, "c_total_qty.Font.Height='-12' "), c.footers);
        EXPECT_TRUE(has(upper_, "destroy t_logo"));
        EXPECT_TRUE(has(upper_, logo));
        // The old logo is destroyed before the new one is created.
        EXPECT_LT(index_of(upper_, "destroy t_logo"), index_of(upper_, logo));
        EXPECT_EQ(has(lower_, "zelmo_no.Height='80'"), c.row_height);
        EXPECT_EQ(has(lower_, "datawindow.Detail.Height='80'"), c.row_height);
        EXPECT_EQ(has(lower_, "datawindow.Summary.Height='80'"), c.row_height);
        // Stored texts only through the layout-only Modify; nothing painted until the read-only
        // switch, everything after it painted.
        for (const PaneLog* log : {&upper_, &lower_}) {
            const long readonly = index_of(*log, "datawindow.readonly=yes");
            ASSERT_GE(readonly, 0);
            for (long i = 0; i < static_cast<long>(log->size()); ++i) {
                const PaneCall& call = (*log)[static_cast<std::size_t>(i)];
                EXPECT_EQ(call.redraw, i >= readonly) << call.text;
                if (call.text.find("Visible = '") != std::string::npos) {
                    EXPECT_EQ(call.kind, "layout");
                }
            }
        }
    }
    EXPECT_TRUE(messages().empty());
    // No statement in the log contains COMMIT.
    for (const std::string& s : log_) EXPECT_EQ(s.find("COMMIT"), std::string::npos) << s;
}

TEST_F(LayoutDesignerTest, TitleRowsThatApplyNothing) {
    struct Case {
        const char* name;
        rt::Value title, other, display;
    };
    // Each case is a t_title row that applies nothing: a blank title, a null fragment, or a null
    // title.
    const Case cases[] = {
        {"blank title", "  ", "t_title.X='900' ", "1"},
        {"null fragment", "新标题", rt::Value(), "1"},
        {"null title", rt::Value(), "t_title.X='900' ", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sys_t_sheet_master_info");
        exec(
            "INSERT INTO sys_t_sheet_master_info (main_name, template_name, title_code, title_text, "
            "other_property, display_flag) VALUES (?, '默认', 't_title', ?, ?, ?)",
            {kSheet, c.title, c.other, c.display});
        // Opened with no body; only the Modify log is inspected.
        run(parm());
        // The opening's own title text is "t_title.text='…' t_title.Visible = …"; none was applied.
        for (const PaneCall& call : upper_) EXPECT_EQ(call.text.find("t_title.text='"), std::string::npos);
    }
}

TEST_F(LayoutDesignerTest, ParameterWithMissingPartsOrUnknownObjects) {
    struct Case {
        const char* parm;
        const char* sheet;
    };
    // The cases are an unknown body with only three parts, an empty parameter, and an unknown
    // upper name with a quote and a tilde in the sheet name.
    const Case cases[] = {
        {"lay_head/nothing_here/销售报表", "销售报表"},
        {"", ""},
        {"no_such/lay_body/x'y~z/模板", "x'y~z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        long height = -1;
        std::string title;
        run(c.parm, [&](Designer& d) {
            height = d.dw_1->Height;
            title = d.Title().str();
            // None of these parameters has a fifth part, so the type is empty.
            EXPECT_EQ(d.is_type.str(), "");
            // The save is also run on these panes; its result is not checked.
            d.wf_save_curr_temp();
        });
        EXPECT_EQ(height, 0) << "the plain kind";
        EXPECT_EQ(title, std::string("布局设计：") + c.sheet);
        if (!upper_.empty()) {
            // The sheet name goes through escape_text, so the quote and tilde in x'y~z are
            // escaped.
            EXPECT_EQ(upper_.front().text, "t_title.text = '" + rt::dw::escape_text(c.sheet) + "' ");
        }
    }
}

TEST_F(LayoutDesignerTest, OkAnswersOneCancelAndEscAnswerNothing) {
    module_row("默认", "lay_body", "item_no");
    struct Case {
        const char* name;
        std::function<void(Designer&)> act;
        std::string answer;
    };
    // OK writes "1" as the answer; Cancel and Esc leave the parameter in StringParm.
    const Case cases[] = {
        {"OK", [](Designer& d) { d.cb_2->TriggerEvent("clicked"); }, "1"},
        {"Cancel", [](Designer& d) { d.cb_3->TriggerEvent("clicked"); }, parm()},
        {"Esc", [](Designer& d) { d.TriggerEvent("ue_close"); }, parm()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_log();
        EXPECT_EQ(run(parm(), c.act), c.answer);
        const bool committed = std::find(log_.begin(), log_.end(), "COMMIT") != log_.end();
        // Only the OK case logs an exact "COMMIT" statement.
        EXPECT_EQ(committed, c.answer == "1");
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(LayoutDesignerTest, SplitterSwitchAndTheUpperPaneShownOnlyForATitleBlockOfItsOwn) {
    // header_height carries the upper pane's height, 420, in its title text.
    master_row("默认", "header_height", "420", rt::Value());
    struct Case {
        const char* ini;  // "app_env" scrollpanel, nullptr: missing
        const char* upper;
        bool splitter, upper_shown;
        long upper_height;
    };
    // A missing setting or "1" shows the splitter with height 420; "0" or "yes" hides it and keeps
    // 600; lay_body as the upper pane hides it but keeps 420.
    const Case cases[] = {
        {nullptr, "lay_head", true, true, 420},
        {"1", "lay_head", true, true, 420},
        {"0", "lay_head", false, false, 600},
        {"yes", "lay_head", false, false, 600},
        // The header height was applied while the splitter still showed.
        {nullptr, "lay_body", false, false, 420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini ? c.ini : "missing") + " " + c.upper);
        // Removing the INI file means each case sees only its own setting.
        QFile::remove(QString::fromStdString(ini_));
        if (c.ini) rt::SetProfileString(rt::String(ini_), "app_env", "scrollpanel", rt::String(c.ini));
        run(parm(c.upper, "lay_body"), [&](Designer& d) {
            EXPECT_EQ(d.uo_hpanel->Visible, c.splitter);
            EXPECT_EQ(d.dw_1->Visible, c.upper_shown);
            EXPECT_NEAR(d.dw_1->Height, c.upper_height, 4);
            if (c.splitter) {
                // Layout units pass through pixels: positions agree within a unit or two.
                EXPECT_NEAR(d.uo_hpanel->Y, d.dw_1->Y + d.dw_1->Height + 5, 2);
                EXPECT_NEAR(d.dw_2->Y, d.uo_hpanel->Y + d.uo_hpanel->Height + 5, 2);
                const long bottom = d.dw_2->Y + d.dw_2->Height;
                const long before = d.dw_1->Height;
                // Moving the splitter up by 100 shrinks the upper pane by that amount, while the
                // body's bottom edge stays put.
                d.uo_hpanel->uf_move(-100);
                EXPECT_NEAR(d.dw_1->Height, before - 100, 4);
                EXPECT_NEAR(d.dw_2->Y + d.dw_2->Height, bottom, 2) << "the body keeps its bottom edge";
            } else if (c.ini) {
                // A hidden splitter with a setting has height 0; the lay_body case has no setting
                // and is not checked here.
                EXPECT_EQ(d.uo_hpanel->Height, 0);
            }
        });
    }
}

TEST_F(LayoutDesignerTest, TheTitleBlockFollowsTheBodyScrolledSideways) {
    run(parm(), [](Designer& d) {
        d.Width = 1200;
        d.dw_1->Width = 300;
        d.dw_2->Width = 300;
        QCoreApplication::processEvents();
        // With both panes narrowed to 300 the body can scroll sideways, so setting the bar to 40
        // moves it.
        d.dw_2->horizontalScrollBar()->setValue(40);
        QCoreApplication::processEvents();
        ASSERT_NE(d.dw_2->HorizontalScrollPosition(), 0) << "the body did not scroll";
        // The upper pane takes the same sideways position as the body.
        EXPECT_EQ(d.dw_1->HorizontalScrollPosition(), d.dw_2->HorizontalScrollPosition());
    });
}

}  // namespace
