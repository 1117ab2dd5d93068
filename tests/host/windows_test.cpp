// The host's modal windows: pick list, date picker, print options, sign-in; and the progress display.
#include <QCalendarWidget>
#include <QMouseEvent>
#include <QPointer>
#include <stdexcept>

#include "host/host_dataobjects.h"
#include "host/operator_sign_in.h"
#include "host/password.h"
#include "host/progress_display.h"
#include "host/pub_w_choose_code.h"
#include "host/pub_w_getdate.h"
#include "host/pub_w_print_options.h"
#include "host/sys_w_login.h"
#include "host/uo_cb.h"
#include "host_fixture.h"
#include "runtime/print/printers.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"
#include "support/real_input.h"

namespace {

class PickListWindow : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Three suppliers, S001 to S003, give every pick-list test a known list; tests that sort
        // by supcust_no see them in this order.
        exec("insert into bi_t_supcust_info (supcust_no, sup_name) values (?, ?)", {"S001", "甲食品公司"});
        exec("insert into bi_t_supcust_info (supcust_no, sup_name) values (?, ?)", {"S002", "乙副食店"});
        exec("insert into bi_t_supcust_info (supcust_no, sup_name) values (?, ?)", {"S003", "丙蔬菜批发"});
    }
    // Opens the pick list; `act` plays the person. Answers Message.StringParm afterwards.
    rt::String choose(const char* select, const char* code, const char* name, const char* filter,
                      const char* modify, std::function<void(pub_w_choose_code&)> act) {
        // The driver is queued before the call because pub_f_choose_code returns only after the
        // window has closed. The dynamic_cast throws std::bad_cast if some other kind of window
        // comes up.
        dialogs_.response_drivers.push_back(
            [act](rt::Window& w) { act(dynamic_cast<pub_w_choose_code&>(w)); });
        // The return code is kept for the tests to check: 1 after a pick, 0 after a cancel, and -1
        // when a pick list is already open.
        last_rc_ = gfunc().pub_f_choose_code("供应商", "grid", select, code, name, "N", filter, modify);
        // The answer is read back as "code^name". For example, picking row 2 of the fixture's list
        // gives "S002^乙副食店".
        return app_.message().StringParm;
    }
    // Reset only by the next call to choose, so a test reads it right after its own call.
    int last_rc_ = 0;  // what the last call answered
};

TEST_F(PickListWindow, APickAnswersCodeThenName) {
    std::vector<std::string> shown;
    const rt::String answer = choose("select supcust_no, sup_name from bi_t_supcust_info order by supcust_no",
                                     "supcust_no", "sup_name", "", "", [&](pub_w_choose_code& w) {
                                         // DataWindow rows are numbered from 1, so the loop runs
                                         // from 1 to RowCount inclusive.
                                         for (long r = 1; r <= w.dw_1->RowCount(); ++r)
                                             shown.push_back(w.dw_1->GetItemString(r, "supcust_no").str());
                                         w.dw_1->SetRow(2);
                                         w.cb_ok->click();
                                     });
    // The row chosen by SetRow is the one OK answers.
    EXPECT_EQ(answer, "S002^乙副食店");
    EXPECT_EQ(last_rc_, 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"S001", "S002", "S003"}));
    // instance() is null once the window has closed, so a later pick list is free to open.
    EXPECT_EQ(pub_w_choose_code::instance(), nullptr);
}

TEST_F(PickListWindow, ADoubleClickOnARowPicksIt) {
    const rt::String answer =
        choose("select supcust_no, sup_name from bi_t_supcust_info order by supcust_no", "supcust_no",
               "sup_name", "", "", [](pub_w_choose_code& w) {
                   // The control is made large enough that row 3 is laid out. object_point gives
                   // no value for a row it cannot place, and the ASSERT then leaves only this
                   // lambda.
                   w.dw_1->resize(800, 400);
                   const auto at = w.dw_1->object_point("sup_name", 3);
                   ASSERT_TRUE(at);
                   // The full sequence of a real double click is sent: press, release, then
                   // double-click. It goes to the viewport, where the control's mouse events
                   // arrive, and carries both the local point and its global mapping.
                   for (QEvent::Type t :
                        {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
                       QMouseEvent e(t, QPointF(*at), w.dw_1->viewport()->mapToGlobal(QPointF(*at)),
                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                       QCoreApplication::sendEvent(w.dw_1->viewport(), &e);
                   }
               });
    EXPECT_EQ(answer, "S003^丙蔬菜批发");
}

TEST_F(PickListWindow, QualifiedColumnsAndTheSameColumnTwice) {
    // The supplier chooser's form: table-qualified columns, a pattern with a blank after its closing
    // percent sign, and the code column answered as the name too.
    const rt::String answer = choose(
        "select bi_t_supcust_info.supcust_no, bi_t_supcust_info.sup_name from bi_t_supcust_info "
        "where bi_t_supcust_info.sup_name like '%副食% '",
        "supcust_no", "supcust_no", "", "", [](pub_w_choose_code& w) {
            // The LIKE pattern, blank after the percent sign included, leaves a single row.
            EXPECT_EQ(w.dw_1->RowCount(), 1);
            w.cb_ok->click();
        });
    // With the code column named for both pieces, the code appears on each side of the caret.
    EXPECT_EQ(answer, "S002^S002");
}

TEST_F(PickListWindow, NumbersAndNullsAnswerAsText) {
    const rt::String answer = choose("select 12 as n, cast(null as varchar(10)) as nm", "n", "nm", "", "",
                                     [](pub_w_choose_code& w) { w.cb_ok->click(); });
    // The number 12 is answered as the text "12", and the null name as an empty piece after the
    // caret.
    EXPECT_EQ(answer, "12^");
}

TEST_F(PickListWindow, EveryWayOfCancellingAnswersEmpty) {
    const std::function<void(pub_w_choose_code&)> cancels[] = {
        [](pub_w_choose_code& w) { w.cb_cancel->click(); },
        [](pub_w_choose_code&) {},  // closed by the person without choosing
    };
    for (const auto& cancel : cancels) {
        // A stale answer is planted first, so the test proves that cancelling overwrites it rather
        // than leaving it.
        app_.message().StringParm = "S009^上次的答案";
        const rt::String answer = choose("select supcust_no, sup_name from bi_t_supcust_info", "supcust_no",
                                         "sup_name", "", "", cancel);
        // A cancel answers the empty string, not null.
        EXPECT_FALSE(answer.is_null());
        EXPECT_EQ(answer, "");
        EXPECT_EQ(last_rc_, 0);
    }
}

TEST_F(PickListWindow, FilterAndHeadingModifyApply) {
    std::vector<std::string> codes, headings;
    const rt::String answer = choose(
        "select supcust_no, sup_name, flag1 = case when supcust_no = 'S002' then '不显示' else '显示' end "
        "from bi_t_supcust_info order by supcust_no",
        "supcust_no", "", "flag1 = '显示'", "flag1_t.text='显示状态' sup_name_t.text='名称~'s'",
        [&](pub_w_choose_code& w) {
            for (long r = 1; r <= w.dw_1->RowCount(); ++r)
                codes.push_back(w.dw_1->GetItemString(r, "supcust_no").str());
            for (const char* heading : {"supcust_no_t", "sup_name_t", "flag1_t"})
                headings.push_back(w.dw_1->Describe(std::string(heading) + ".text"));
            // wf_pick counts rows after the filter, so row 2 is S003: S002 is hidden.
            w.wf_pick(2);
        });
    EXPECT_EQ(codes, (std::vector<std::string>{"S001", "S003"}));
    EXPECT_EQ(headings, (std::vector<std::string>{"supcust_no", "名称's", "显示状态"}));
    // The name column argument is empty, so the answer ends with the caret and an empty piece.
    EXPECT_EQ(answer, "S003^");  // no name column: an empty second piece
}

// Nothing to choose from, by the SELECT or by the filter: no window opens and the answer is "".
TEST_F(PickListWindow, AnEmptyListOpensNoWindowAndAnswersEmpty) {
    struct Case {
        const char* name;
        const char* select;
        const char* filter;
    };
    const Case cases[] = {
        {"no row", "select supcust_no, sup_name from bi_t_supcust_info where supcust_no = 'none'", ""},
        {"every row filtered out", "select supcust_no, sup_name from bi_t_supcust_info",
         "supcust_no = 'none'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty record, so calls() holds only what this case caused.
        dialogs_.clear();
        app_.message().StringParm = "S009^上次的答案";
        bool opened = false;
        const rt::String answer = choose(c.select, "supcust_no", "sup_name", c.filter, "",
                                         [&](pub_w_choose_code&) { opened = true; });
        // No window opened, so the driver never ran; it is dropped here so that the next case does
        // not consume it.
        dialogs_.response_drivers.clear();
        EXPECT_FALSE(opened);
        EXPECT_EQ(answer, "");
        EXPECT_TRUE(dialogs_.calls().empty());
        EXPECT_EQ(pub_w_choose_code::instance(), nullptr);
    }
}

TEST_F(PickListWindow, ABadSelectIsSaidAndAnswersEmpty) {
    const rt::String answer = choose("select code from no_such_table", "a", "b", "", "",
                                     [](pub_w_choose_code& w) { w.cb_ok->click(); });
    // A SELECT that fails answers the empty string. The first dialog call is the message box whose
    // text names the missing table.
    EXPECT_EQ(answer, "");
    ASSERT_FALSE(dialogs_.calls().empty());
    EXPECT_EQ(dialogs_.calls()[0].kind, "messagebox");
    EXPECT_NE(dialogs_.calls()[0].text.find("no_such_table"), std::string::npos) << dialogs_.calls()[0].text;
}

TEST_F(PickListWindow, NoSecondPickListWhileOneIsOpen) {
    int inner = 0;
    const rt::String answer =
        choose("select supcust_no, sup_name from bi_t_supcust_info order by supcust_no", "supcust_no",
               "sup_name", "", "", [&](pub_w_choose_code& w) {
                   // While the window is open, instance() points at it; this is what makes the
                   // nested call refuse.
                   EXPECT_EQ(pub_w_choose_code::instance(), &w);
                   // The nested call is refused with -1 and opens nothing, since no driver is
                   // queued for it. The outer window then picks row 1 as usual.
                   inner = gfunc().pub_f_choose_code("x", "grid", "select 1", "a", "b", "N", "", "");
                   w.wf_pick(1);
               });
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(answer, "S001^甲食品公司");
}

using DatePicker = HostFixture;

TEST_F(DatePicker, AnswersThePickedDateOrNull) {
    rt::Date started;
    dialogs_.response_drivers.push_back([&](rt::Window& w) {
        auto& d = dynamic_cast<pub_w_getdate&>(w);
        // shown() reports the date the calendar opened on, which is the argument given to
        // pub_f_getdate.
        started = d.shown();
        // The picked date differs from the starting one, so the answer must come from the calendar
        // and not from the argument.
        d.show_date(rt::Date{2024, 2, 29});
        d.cb_ok->click();
    });
    EXPECT_EQ(gfunc().pub_f_getdate(rt::Date{2023, 12, 31}), (rt::Date{2024, 2, 29}));
    EXPECT_EQ(started, (rt::Date{2023, 12, 31}));

    dialogs_.response_drivers.push_back([](rt::Window& w) {
        auto& d = dynamic_cast<pub_w_getdate&>(w);
        d.show_date(rt::Date{2024, 3, 1});
        // A cancel answers nullopt even after the shown date was changed.
        d.cb_cancel->click();
    });
    EXPECT_EQ(gfunc().pub_f_getdate(rt::Date{2023, 12, 31}), std::nullopt);

    EXPECT_EQ(gfunc().pub_f_getdate(rt::Date{2023, 12, 31}), std::nullopt);  // closed without a choice
}

TEST_F(DatePicker, NullStartsOnToday) {
    // The clock is pinned so that "today" is a fixed date the test can expect.
    rt::Clock::pin(rt::DateTime{rt::Date{2025, 6, 18}, rt::Time{}});
    rt::Date started;
    dialogs_.response_drivers.push_back([&](rt::Window& w) {
        started = dynamic_cast<pub_w_getdate&>(w).shown();
        // The calendar's activated signal picks the date and closes the window without OK.
        dynamic_cast<pub_w_getdate&>(w).cal_1->activated(QDate(2025, 6, 20));  // a double-click
    });
    EXPECT_EQ(gfunc().pub_f_getdate(std::nullopt), (rt::Date{2025, 6, 20}));
    // The pin is released so that later tests run on the real clock.
    rt::Clock::pin(std::nullopt);
    EXPECT_EQ(started, (rt::Date{2025, 6, 18}));
}

using Progress = HostFixture;

TEST_F(Progress, OpensAdvancesAndCloses) {
    EXPECT_EQ(gfunc().progress_display(), nullptr);
    // Without a prior pub_f_process_init, pub_f_process creates no display.
    gfunc().pub_f_process("before", rt::Decimal(1));  // nothing open: nothing happens
    EXPECT_EQ(gfunc().progress_display(), nullptr);

    gfunc().pub_f_process_init("系统正在初始化:商品档案...");
    host::ProgressDisplay* d = gfunc().progress_display();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->text(), QStringLiteral("系统正在初始化:商品档案..."));
    // A freshly opened display shows the text it was given and 0 percent.
    EXPECT_EQ(d->percent(), 0);

    struct Step {
        const char* done;
        int percent;
    };
    // Each step is a fraction done and the percent it shows: 0.26 shows 26, 0.5 shows 50, 1.4 is
    // held at 100, and -1 is held at 0.
    const Step steps[] = {{"0.26", 26}, {"0.5", 50}, {"1.4", 100}, {"-1", 0}};
    for (const Step& s : steps) {
        // The first argument replaces the display's text, as the check after the loop shows.
        gfunc().pub_f_process("item_no_t", *rt::Decimal::parse(s.done));
        EXPECT_EQ(d->percent(), s.percent) << s.done;
    }
    EXPECT_EQ(d->text(), QStringLiteral("item_no_t"));
    // A close the window system asks for leaves it on the screen: it goes with its work alone.
    EXPECT_FALSE(support::close_request(d));
    EXPECT_TRUE(d->isVisible());

    gfunc().pub_f_process_stop();
    // Stopping removes the display, so progress_display() is null again.
    EXPECT_EQ(gfunc().progress_display(), nullptr);
    gfunc().pub_f_process_stop();  // closing twice is harmless
}

// A script that opens the display and leaves its event without closing it, by an early return or an
// exception: the display closes as the event ends, and the person's input reaches the windows again.
TEST_F(Progress, ClosesWithTheEventThatOpenedIt) {
    struct Case {
        const char* what;
        bool throws;
    };
    // The two cases share one script. They differ only in whether the event throws after opening
    // the display.
    for (const Case& c : {Case{"an early return", false}, Case{"an exception", true}}) {
        SCOPED_TRACE(c.what);
        QPointer<rt::Sheet> w;
        ASSERT_EQ(rt::Open(w), 1);
        // A visible button on the sheet is the target of the later click; it shows whether input
        // reaches the window again.
        auto* cb = new rt::CommandButton(w, "cb_import");
        cb->place(20, 20, 400, 100);
        cb->Visible = true;
        int clicks = 0;
        cb->extend_event("clicked", [&] { ++clicks; });
        // The event opens the display and never stops it. It either returns or throws, according
        // to the case.
        w->declare_event("ue_import", [&] {
            gfunc().pub_f_process_init("正在导入商品档案，请稍候...");
            if (c.throws) throw std::runtime_error("导入失败");
        });
        // The sheet is activated and pending events run so that the simulated click lands on an
        // active window.
        w->outer()->activateWindow();
        flush();
        try {
            // In the throwing case the exception leaves TriggerEvent and is caught here. Either
            // way the display must already be closed.
            w->TriggerEvent("ue_import");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(gfunc().progress_display(), nullptr);
        support::mouse_click(cb);
        // A single counted click proves the window takes input again once the display is gone.
        EXPECT_EQ(clicks, 1);
        // The sheet is closed and events flushed, so each case starts with no window left open.
        rt::Close(w);
        flush();
    }
}

using PrintOptions = HostFixture;

TEST_F(PrintOptions, AnswersOneOnlyWhenThePersonChoosesToPrint) {
    struct Case {
        const char* name;
        std::function<void(pub_w_print_options&)> act;
        double answer;
    };
    const Case cases[] = {
        {"ok", [](pub_w_print_options& w) { w.cb_ok->click(); }, 1},
        {"ok with pages",
         [](pub_w_print_options& w) {
             w.sle_range->Text = rt::String("1-3, 5");
             w.cb_ok->click();
         },
         1},
        {"cancel", [](pub_w_print_options& w) { w.cb_cancel->click(); }, 0},
        {"closed", [](pub_w_print_options&) {}, 0},
        {"bad range stays open, then closed",
         [](pub_w_print_options& w) {
             // "3-1" is a descending range. OK refuses it and keeps the window open, and the
             // driver then returns without choosing.
             w.sle_range->Text = rt::String("3-1");
             w.cb_ok->click();
             EXPECT_TRUE(w.is_open());
         },
         0},
    };
    QObject report;  // stands for the report's DataWindow control
    for (const Case& c : cases) {
        // DoubleParm is preset to 1 so that a window that left it untouched would fail the cases
        // expecting 0.
        app_.message().DoubleParm = 1;  // an earlier answer must not print
        dialogs_.response_drivers.push_back(
            [&c](rt::Window& w) { c.act(dynamic_cast<pub_w_print_options&>(w)); });
        QPointer<pub_w_print_options> w;
        // The report object is passed as the window's parameter; the window writes the chosen
        // settings to it.
        rt::OpenWithParm(w, rt::PowerObjectRef(&report));
        EXPECT_EQ(app_.message().DoubleParm, c.answer) << c.name;
    }
}

TEST_F(PrintOptions, TheChosenPrinterGoesToTheReport) {
    rt::Response holder;
    auto* report = new rt::DataWindowControl(&holder, "dw_report");
    report->SetDefinition(rt::dw::Definition::parse(host::find_dataobject("pub_dw_dummy")).definition);
    // The default printer is pointed at a PDF path. Choosing the default entry then shows as
    // "PDF:" followed by that path.
    rt::set_pdf_default_printer("/tmp/默认.pdf");
    // A printer by name, then the default printer again: the name chosen before does not stay.
    const struct {
        const char* chosen;
        const char* printer;
    } cases[] = {{"财务室'打印机", "财务室'打印机"}, {"默认打印机", "PDF:/tmp/默认.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs_.response_drivers.push_back([&c](rt::Window& w) {
            auto& d = dynamic_cast<pub_w_print_options&>(w);
            // The named printer is added to the list inside the driver, so that it can be selected
            // by its text. The quote in its name checks that the name reaches the report intact.
            d.ddlb_printer->AddItem(rt::String("财务室'打印机"));
            d.ddlb_printer->SelectItem(rt::String(c.chosen));
            d.cb_ok->click();
        });
        QPointer<pub_w_print_options> w;
        rt::OpenWithParm(w, rt::PowerObjectRef(static_cast<QObject*>(report)));
        EXPECT_EQ(app_.message().DoubleParm, 1);
        // The second case checks that the default entry replaces the printer named in the first
        // case.
        EXPECT_EQ(report->Describe("DataWindow.Printer"), c.printer);
    }
    // The default is reset so that no later test sees this PDF path.
    rt::set_pdf_default_printer("");
}

TEST_F(PrintOptions, CopiesRangeCollationAndAPdfFileGoToTheReport) {
    rt::Response holder;
    auto* report = new rt::DataWindowControl(&holder, "dw_report");
    report->SetDefinition(rt::dw::Definition::parse(host::find_dataobject("pub_dw_dummy")).definition);
    struct Case {
        const char* name;
        // The PDF entry asks for a file name through the save dialog, and this queued answer is
        // what that dialog returns.
        std::optional<rt::FileChoice> file;  // answer of the save dialog for the PDF entry
        double answer;
        const char* copies;
        const char* range;
        const char* collate;
        const char* filename;
    };
    const Case cases[] = {
        {"a PDF file", rt::FileChoice{"/tmp/报表'1.pdf", "报表'1.pdf"}, 1, "2", "1-2,4", "no",
         "/tmp/报表'1.pdf"},
        {"no file chosen: nothing changes", std::nullopt, 0, "2", "1-2,4", "no", "/tmp/报表'1.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One file answer is queued per case, before the window opens.
        dialogs_.file_answers.push_back(c.file);
        dialogs_.response_drivers.push_back([](rt::Window& w) {
            auto& d = dynamic_cast<pub_w_print_options&>(w);
            d.em_copies->Text = rt::String("2");
            d.sle_range->Text = rt::String("1-2,4");
            // An unchecked collation box shows on the report as "no".
            d.cbx_collate->Checked = false;
            d.ddlb_printer->SelectItem(rt::String(pub_w_print_options::kPdfFile));
            d.cb_ok->click();
        });
        QPointer<pub_w_print_options> w;
        rt::OpenWithParm(w, rt::PowerObjectRef(static_cast<QObject*>(report)));
        EXPECT_EQ(app_.message().DoubleParm, c.answer);
        EXPECT_EQ(report->Describe("DataWindow.Print.Copies"), c.copies);
        EXPECT_EQ(report->Describe("DataWindow.Print.Page.Range"), c.range);
        EXPECT_EQ(report->Describe("DataWindow.Print.Collate"), c.collate);
        EXPECT_EQ(report->Describe("DataWindow.Print.Filename"), c.filename);
    }
}

TEST(PrintOptionsRange, AcceptsPagesAndAscendingRanges) {
    struct Case {
        const char* range;
        bool valid;
    };
    const Case cases[] = {
        {"", true},     {"  ", true},    {"1", true},   {"1-3", true}, {"1-3,5", true}, {" 2 - 4 , 7 ", true},
        {"3-1", false}, {"0", false},    {"1,", false}, {"-3", false}, {"a", false},    {"1-", false},
        {"1;2", false}, {"1--2", false},
    };
    // Blank text is accepted, as are page numbers and ascending ranges split by commas, with
    // spaces allowed around the numbers. Descending ranges, page 0, a trailing comma, leading or
    // trailing dashes, letters, semicolons and double dashes are refused.
    for (const Case& c : cases) EXPECT_EQ(pub_w_print_options::valid_page_range(c.range), c.valid) << c.range;
}

class SignInWindow : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // R01 is a role row with null password columns. 1001 holds a password hash, 1002 holds
        // clear text, and 1003 holds a hash cut to its first 40 characters.
        add_operators({
            {"R01", "管理员", "角色", null_text(), null_text()},
            {"1001", "张三", "操作员", host::hash_password("zs-pw"), "R01"},
            {"1002", "李四", "操作员", "clear-pw", "R01"},
            {"1003", "王五", "操作员", host::hash_password("ww-pw").substr(0, 40), "R01"},
        });
        // A known current operator lets every failure case check that it is still signed in.
        gvar().operinfo = {"0000", "系统管理员", "管理员"};
    }
};

TEST_F(SignInWindow, RightPasswordSignsTheOperatorIn) {
    dialogs_.response_drivers.push_back([](rt::Window& w) {
        auto& login = dynamic_cast<sys_w_login&>(w);
        // The operator field starts with the signed-in operator's id, and the password field hides
        // what is typed.
        EXPECT_EQ(login.sle_oper->Text(), "0000");  // starts with the current operator
        EXPECT_EQ(login.sle_password->echoMode(), QLineEdit::Password);
        login.sle_oper->Text = rt::String("1001");
        login.sle_password->setText(QStringLiteral("zs-pw"));
        login.cb_ok->click();
    });
    app_.message().StringParm = "unchanged";
    QPointer<sys_w_login> w;
    rt::OpenWithParm(w, rt::String("2"));
    EXPECT_EQ(gvar().operinfo.operid, "1001");
    EXPECT_EQ(gvar().operinfo.opername, "张三");
    // The role's name is taken from R01, the role row that the operator row refers to.
    EXPECT_EQ(gvar().operinfo.operrole, "管理员");
    EXPECT_EQ(app_.message().StringParm, "2");  // nothing answered
    // The only dialog call is the window's own response; a successful sign-in shows no message
    // box.
    EXPECT_TRUE(dialogs_.calls().size() == 1 && dialogs_.calls()[0].kind == "response");
}

TEST_F(SignInWindow, WrongPasswordOrOperatorIsSaidAndKeepsTheOperator) {
    struct Case {
        const char* oper;
        const char* password;
        const char* message;
    };
    const Case cases[] = {{"1001", "nope", "密码不正确！"},
                          {"9999", "zs-pw", "没有这个操作员！"},
                          {"R01", "", "没有这个操作员！"},
                          {"1002", "clear-PW", "密码不正确！"},
                          // a digest cut short checks nothing and is never shown
                          {"1003", "ww-pw", "该操作员的密码需要重新设置，请与系统管理员联系！"}};
    for (const Case& c : cases) {
        // Calls are cleared per case, so the search for the message looks only at this case.
        dialogs_.clear();
        bool still_open = false;
        QString password_left;
        dialogs_.response_drivers.push_back([&](rt::Window& w) {
            auto& login = dynamic_cast<sys_w_login&>(w);
            login.sle_oper->Text = rt::String(c.oper);
            login.sle_password->setText(QString::fromUtf8(c.password));
            login.cb_ok->click();
            // The state is read inside the driver, while the window is still open after the
            // refused OK.
            still_open = login.is_open();
            password_left = login.sle_password->text();
        });
        QPointer<sys_w_login> w;
        rt::OpenWithParm(w, rt::String("2"));
        EXPECT_TRUE(still_open) << c.oper;
        // A refused sign-in empties the password field.
        EXPECT_TRUE(password_left.isEmpty()) << c.oper;
        EXPECT_EQ(gvar().operinfo.operid, "0000") << c.oper;
        bool said = false;
        for (const auto& call : dialogs_.calls()) {
            said |= call.kind == "messagebox" && call.text == c.message;
            // An empty password is skipped, because find of an empty string matches at 0 in any
            // text.
            if (*c.password) {
                EXPECT_EQ(call.text.find(c.password), std::string::npos);
            }
        }
        EXPECT_TRUE(said) << c.oper;
    }
}

// An administrator wrote the clear password "clear-pw" for 李四. He types a wrong one, is told so
// and types again; the right one signs him in, and the column then holds its hash. Typed with the
// keys into the window, as at the till; no message shows either password.
TEST_F(SignInWindow, AClearPasswordWrittenByTheAdministratorSignsInOnce) {
    std::vector<std::string> said;
    dialogs_.response_drivers.push_back([&](rt::Window& w) {
        auto& login = dynamic_cast<sys_w_login&>(w);
        login.sle_oper->Text = rt::String("1002");
        login.sle_password->setFocus();
        // Keys are typed into the field, and Return submits just as OK does. The first try differs
        // from the right password only in its last character.
        support::key_clicks(login.sle_password, QStringLiteral("clear-pX"));
        support::key_click(login.sle_password, Qt::Key_Return);
        EXPECT_TRUE(login.is_open());
        // Messages are collected between the two tries, so the check after the run sees only what
        // the wrong try caused.
        for (const auto& call : dialogs_.calls())
            if (call.kind == "messagebox") said.push_back(call.text);
        support::key_clicks(login.sle_password, QStringLiteral("clear-pw"));
        support::key_click(login.sle_password, Qt::Key_Return);
    });
    QPointer<sys_w_login> w;
    rt::OpenWithParm(w, rt::String("2"));
    EXPECT_EQ(said, std::vector<std::string>{"密码不正确！"});
    EXPECT_EQ(gvar().operinfo.operid, "1002");
    EXPECT_EQ(gvar().operinfo.opername, "李四");
    rt::String pw;
    ASSERT_EQ(sqlca_.select_into("select oper_pw from sa_t_operator_i where oper_id = ?", {"1002"}, {pw}), 0);
    // After a right clear password, the column holds an argon2id hash that verifies against it.
    EXPECT_EQ(pw.str().rfind("$argon2id$", 0), 0u) << pw.str();
    EXPECT_TRUE(host::verify_password(pw.str(), "clear-pw"));
    // "clear-p" is the common start of both typed passwords, so no dialog text may contain it.
    for (const auto& call : dialogs_.calls()) EXPECT_EQ(call.text.find("clear-p"), std::string::npos);
}

}  // namespace
