// The preview's open sequence: the kinds, the data hand-over, the exits that close it while it
// opens, print-only mode and printing from the menu.
#include <QTemporaryDir>
#include <regex>

#include "host/pub_w_print_options.h"
#include "preview_fixture.h"
#include "runtime/print/printers.h"
#include "runtime/ui/pdf_text.h"
#include "sheets/w_base_browse_quov.h"

using preview::pub_w_report_preview_quov;

namespace {

// Reads one cell as text for the comparisons below; a null cell comes back as the literal "NULL",
// so an expectation can tell it apart from an empty string.
std::string item(rt::dw::DataWindow* dw, long row, const char* column) {
    const rt::String s = dw->GetItemString(row, column);
    return s.is_null() ? "NULL" : s.str();
}

TEST_F(PreviewTest, TheKindChoosesHowTheReportIsFilled) {
    goods(3);
    caller_list();
    struct Case {
        const char* type;
        bool title_block;  // dwc1 and dwc3 bound, t_title written
    };
    // Three kinds get the title block, meaning dwc1 and dwc3 are bound and t_title is written; the
    // empty kind and the last one get only the body dwc2. The window title, report name and body
    // rows are the same for every kind.
    const Case cases[] = {
        {"报表", true}, {"单据", true}, {"采购单据报表", true}, {"", false}, {"清单", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        pub_w_report_preview_quov* w = open_preview(record(c.type, "商品档案"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Title().str(), "商品档案[打印预览]");
        EXPECT_EQ(w->is_type.str(), c.type);
        EXPECT_EQ(w->dw_report->Describe("report_name.text"), "商品档案");
        EXPECT_EQ(w->dw_report->Describe("sys_name.text"), "食品安全台账");
        ASSERT_NE(w->dwc2, nullptr);
        EXPECT_EQ(w->dwc2->DataObject(), "preview_goods_list");
        EXPECT_EQ(w->dwc2->RowCount(), 3);
        // Comparing presence with title_block checks both ways: the block must exist for the three
        // kinds and must be absent for the other two.
        EXPECT_EQ(w->dwc1 != nullptr, c.title_block);
        EXPECT_EQ(w->dwc3 != nullptr, c.title_block);
        if (w->dwc1) {
            EXPECT_EQ(w->dwc1->Describe("t_title.text"), "商品档案");
        }
        // The menu acts on the report and reaches the window.
        auto* menu = w->preview_menu();
        ASSERT_NE(menu, nullptr);
        // The menu is bound both to the report control it acts on and to the window that owns it.
        EXPECT_EQ(menu->i_dw.data(), w->dw_report);
        EXPECT_EQ(menu->lw_repwin.data(), w);
        EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Preview"), "yes");
        EXPECT_EQ(w->dw_report->Describe("DataWindow.Print.Preview.Zoom"), "100");
        // Each case's preview is closed and events are flushed before the next case opens its own.
        rt::Close(w);
        flush();
    }
}

// Three orderings meet here. The caller sorts descending and filters out 69000002, and the record
// filters out 69000004. Of the five goods, the body shows 05, 03, 01 in the caller's order, holds
// 04 in its filter buffer, and never receives 02.
TEST_F(PreviewTest, TheBodyHoldsTheCallersShownRowsInItsOrderThenItsOwnFilter) {
    goods(5);
    caller_list();
    list_->SetSort("item_no D");
    list_->Sort();
    list_->SetFilter("item_no <> '69000002'");
    list_->Filter();  // the caller's own filtered-out row must not arrive
    pub_s_report_quov r = record("单据");
    r.filter_str = rt::String("item_no <> '69000004'");
    pub_w_report_preview_quov* w = open_preview(r);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> shown;
    for (long i = 1; i <= w->dwc2->RowCount(); ++i) shown.push_back(item(w->dwc2, i, "item_no"));
    EXPECT_THAT(shown, testing::ElementsAre("69000005", "69000003", "69000001"));
    // Only the record's own filtered-out row sits in the body's filter buffer. The caller's
    // filtered-out row was never copied, so it is not here either.
    EXPECT_EQ(w->dwc2->RowCount(rt::dw::Buffer::Filter), 1);
    // The caller's list is only read.
    EXPECT_EQ(list_->RowCount(), 4);
    // The caller keeps its four rows, five less its own filter, and its descending order.
    EXPECT_EQ(item(list_, 1, "item_no"), "69000005");
}

// The body's data object is switched to a crosstab over a period, so the report is filled by a
// retrieve with idt_from and idt_to as arguments instead of by copying the caller's rows.
TEST_F(PreviewTest, AReportCrosstabIsRetrievedForThePeriodInsteadOfTheCallersRows) {
    goods(2);
    caller_list();  // the caller's rows: goods; the body's data object a crosstab over a period
    list_->SetDataObject("preview_period_crosstab");
    pub_s_report_quov r = record("报表");
    r.idt_from = rt::Date{2008, 1, 1};
    r.idt_to = rt::Date{2008, 1, 31};
    // The log is cleared so that statements_with counts only what the opening issues; exactly one
    // statement carrying the period alias is expected.
    log_.clear();
    pub_w_report_preview_quov* w = open_preview(r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(statements_with("AS period_from").size(), 1u);
    // Retrieved from the database (the caller's list holds no rows after its data object changed),
    // with the period's bounds as its arguments.
    ASSERT_EQ(w->dwc2->RowCount(), 2);
    EXPECT_EQ(item(w->dwc2, 1, "period_from"), "2008-01-01 00:00:00");
    // The lower bound stays at midnight while the upper bound is expected at the end of its day,
    // 2008-01-31 23:59:59.9.
    EXPECT_EQ(item(w->dwc2, 1, "period_to"), "2008-01-31 23:59:59.900000");
    // No row numbers for a crosstab.
    EXPECT_EQ(w->dwc2->Describe("zelmo_no.expression"), "!");
}

// The name holds quotes and text shaped like a further property setting. It must come back
// verbatim in the report, the title block and the window title, as one value.
TEST_F(PreviewTest, AReportNameWithAQuoteStaysOneValue) {
    goods(1);
    caller_list();
    pub_w_report_preview_quov* w = open_preview(record("报表", "O'Neil 'x' text.visible=0"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dw_report->Describe("report_name.text"), "O'Neil 'x' text.visible=0");
    EXPECT_EQ(w->dwc1->Describe("t_title.text"), "O'Neil 'x' text.visible=0");
    EXPECT_EQ(w->Title().str(), "O'Neil 'x' text.visible=0[打印预览]");
}

// The footer's company line names the store the host knows, and stays empty when it knows none:
// never the program's name or title.
TEST_F(PreviewTest, TheCompanyLineNamesTheStoreOrNothing) {
    goods(1);
    caller_list();
    // Three stores are tried: a plain name, one with a quote, and an empty one. The empty one must
    // leave t_comp_name empty as well.
    for (const char* store : {"城东超市", "O'Neil 店", ""}) {
        SCOPED_TRACE(store);
        host_->gvar.customername = rt::String(store);
        pub_w_report_preview_quov* w = open_preview(record());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->dw_report->Describe("t_comp_name.text"), store);
        rt::Close(w);
        flush();
    }
}

// Opening the preview of a long list copies its rows behind the progress display that pages are
// laid out behind, counting the rows copied; every row arrives. Cancelled there, the preview does
// not open and the caller's list stays as it was. A short list opens without the display.
TEST_F(PreviewTest, ALongListIsCopiedBehindTheProgressDisplayWhichCancelsTheOpening) {
    // The rows come from a recursive SQL sequence, formatted with printf('%08d', i). Row 1 is
    // 00000001 and row 120000 is 00120000, which the last-row check below relies on.
    constexpr long kRows = 120000;
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO sp_t_item_info (item_no, item_name) SELECT printf('%08d', i), 'x' FROM n",
        {rt::Value(static_cast<std::int32_t>(kRows))});
    caller_list();
    ASSERT_EQ(list_->RowCount(), kRows);
    // The first job display's text must match this in full: the total is fixed at 120000 and group
    // 1 captures the count copied so far.
    const std::regex counted("^正在准备分页… 已复制 ([0-9]+) 行，共 120000 行$");
    struct Case {
        const char* name;
        std::optional<int> cancel_after;
        bool opens;
    };
    const Case cases[] = {{"to the end", std::nullopt, true}, {"cancelled", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        // nullopt lets the job display run to the end. The value 3 has the scripted dialogs cancel
        // it, and that case expects no preview.
        dialogs_.cancel_job_after = c.cancel_after;
        pub_w_report_preview_quov* w = open_preview(record());
        std::vector<rt::ScriptedDialogs::Call> jobs;
        for (const auto& call : dialogs_.calls())
            if (call.kind == "job") jobs.push_back(call);
        ASSERT_FALSE(jobs.empty());
        EXPECT_EQ(jobs[0].title, "分页");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(jobs[0].text, m, counted)) << jobs[0].text;
        const long copied = std::stol(m[1].str());
        EXPECT_GT(copied, 0);
        // A count strictly between 0 and the total shows that the display was updated while rows
        // were still being copied, not only before or after.
        EXPECT_LT(copied, kRows);
        if (c.opens) {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->dwc2->RowCount(), kRows);
            // The last row, 00120000, arriving in the body shows that the copy reached the end of
            // the list.
            EXPECT_EQ(w->dwc2->GetItemString(kRows, "item_no").str(), "00120000");
            rt::Close(w);
            flush();
        } else {
            EXPECT_EQ(w, nullptr);
            // After the cancel, the caller's sheet is still open and still holds every row.
            EXPECT_TRUE(caller_->is_open());
            EXPECT_EQ(list_->RowCount(), kRows);
        }
    }
    // A short list: no display while opening.
    exec("DELETE FROM sp_t_item_info WHERE item_no > '00000010'");
    // The caller is re-retrieved so it holds only the ten remaining rows, which is few enough that
    // no job display appears.
    list_->Retrieve();
    dialogs_.clear();
    pub_w_report_preview_quov* w = open_preview(record());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dwc2->RowCount(), 10);
    // Any job entry among the recorded calls fails this check.
    for (const auto& call : dialogs_.calls()) EXPECT_NE(call.kind, "job");
}

TEST_F(PreviewTest, DropDownChildrenOfBodyAndTitleBlockAreRetrieved) {
    goods(1);
    exec("INSERT INTO sp_t_supcust_info (supc_no, supc_name) VALUES ('S1', '甲')");
    exec("INSERT INTO sys_t_sheet_no (sheet_id, w_code, parm) VALUES ('PI', 'w_pi', '采购入库')");
    caller_list();
    log_.clear();
    pub_w_report_preview_quov* w = open_preview(record("报表"));
    ASSERT_NE(w, nullptr);
    // The operator list twice for a report (the hand-over, then the title-block pass).
    EXPECT_EQ(statements_with("FROM sa_t_operator_i").size(), 2u);
    // The sheet-kind list is read once, for the title block's dropdown.
    EXPECT_EQ(statements_with("FROM sys_t_sheet_no").size(), 1u);
    rt::dw::DataWindow* brief = nullptr;
    // GetChild returns 1 when it finds the child and fills brief. That child holds the single
    // sys_t_sheet_no row inserted above, and sup holds the single supplier.
    ASSERT_EQ(w->dwc1->GetChild("sheet_brief", brief), 1);
    EXPECT_EQ(brief->RowCount(), 1);
    rt::dw::DataWindow* sup = nullptr;
    ASSERT_EQ(w->dwc2->GetChild("supc_no", sup), 1);
    EXPECT_EQ(sup->RowCount(), 1);
}

// ---- exits --------------------------------------------------------------------------------------------

TEST_F(PreviewTest, EachExitClosesTheWindowWhileItOpens) {
    goods(3);
    caller_list();
    {
        SCOPED_TRACE("no record");
        QPointer<rt::Window> w;
        // The preview is opened with an empty parameter. flush runs pending events before the
        // QPointer is checked, and the pointer is expected to be invalid because the window closed
        // itself while opening.
        rt::OpenSheetWithParm(w, rt::PowerObjectRef(), "pub_w_report_preview_quov", frame_, 0, 1);
        flush();
        EXPECT_FALSE(rt::IsValid(w));
    }
    {
        SCOPED_TRACE("no list");
        pub_s_report_quov r = record();
        // A record whose list pointer is null ends the opening, so no preview is returned.
        r.dw_2 = nullptr;
        EXPECT_EQ(open_preview(r), nullptr);
    }
    {
        SCOPED_TRACE("a list without a data object");
        // A control created on the caller with no data object assigned ends the opening the same
        // way.
        rt::DataWindowControl empty(caller_, "dw_empty");
        pub_s_report_quov r = record();
        r.dw_2 = &empty;
        EXPECT_EQ(open_preview(r), nullptr);
    }
    {
        // No print server listens on the tests' socket: once that is known, there is no printer.
        SCOPED_TRACE("no printer, answered No");
        // Clearing the PDF default printer and waiting until the default is known is what makes
        // no_printer_known true.
        rt::set_pdf_default_printer("");
        ASSERT_TRUE(wait_for_known_default());
        ASSERT_TRUE(rt::no_printer_known());
        // The queued answer 2 stands for No, which ends the opening after the message. Further
        // down, 1 stands for Yes, which opens the preview anyway.
        dialogs_.message_answers.push_back(2);
        EXPECT_EQ(open_preview(record()), nullptr);
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().back(),
                  "食品安全台账: 当前电脑没有安装打印机, 将不能打印数据, 是否继续? \n如果需要安装打印机, "
                  "请在[控制面板]中安装打印机!");
        dialogs_.message_answers.push_back(1);
        EXPECT_NE(open_preview(record()), nullptr);  // Yes: a preview that cannot print
    }
    int previews = 0;
    // Windows left open by the earlier exits would be counted here; at most the preview opened
    // after Yes may remain.
    for (rt::Window* x : app_.open_windows()) previews += dynamic_cast<pub_w_report_preview_quov*>(x) ? 1 : 0;
    EXPECT_LE(previews, 1);  // only the preview opened after Yes
}

// ---- print-only ---------------------------------------------------------------------------------------

TEST_F(PreviewTest, PrintOnlyAsksAboveFiveHundredRowsThenFollowsThePrintOptions) {
    // There are 501 goods so that the filter below can leave 500, 501 or 3 rows.
    goods(501);
    caller_list();
    struct Case {
        const char* name;
        long rows;     // rows handed over
        int question;  // answer to the row-count question; 0: none expected
        bool nomessage;
        int options;  // 0 none expected, 1 OK, 2 Cancel
        bool printed;
        bool unwritable = false;  // the default printer a PDF file that cannot be written
    };
    // The question appears only above 500 rows. ib_nomessage false brings up the print options
    // instead. In the last case the default printer is a PDF path that cannot be written, and the
    // failure is shown as one message.
    const Case cases[] = {
        {"500 rows ask nothing", 500, 0, true, 0, true},
        {"501 rows, No", 501, 2, true, 0, false},
        {"501 rows, Yes", 501, 1, true, 0, true},
        {"options OK", 3, 0, false, 1, true},
        {"options cancelled", 3, 0, false, 2, false},
        {"a print that fails is told before the window closes", 3, 0, true, 0, false, true},
    };
    const std::string unwritable = dir_.filePath(QStringLiteral("no/such/folder/x.pdf")).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::set_pdf_default_printer(c.unwritable ? unwritable : pdf_);
        // The filter keeps goods whose last four digits are at most c.rows. For example, rows 3
        // keeps 69000001 to 69000003.
        list_->SetFilter(rt::String("long(right(item_no, 4)) <= " + std::to_string(c.rows)));
        list_->Filter();
        ASSERT_EQ(list_->RowCount(), c.rows);
        QFile::remove(QString::fromStdString(pdf_));
        dialogs_.clear();
        if (c.question) dialogs_.message_answers.push_back(c.question);
        int options_shown = 0;
        if (c.options)
            dialogs_.response_drivers.push_back([&](rt::Window& d) {
                ++options_shown;
                auto& o = dynamic_cast<pub_w_print_options&>(d);
                if (c.options == 1)
                    o.wf_print();
                else
                    rt::Close(&o);
            });
        pub_s_report_quov r = record();
        r.ib_print_only = true;
        r.ib_nomessage = c.nomessage;
        // In print-only mode the window closes whatever happens, so open_preview always yields
        // null.
        EXPECT_EQ(open_preview(r), nullptr);  // it always closes
        // Exactly one message is expected when the row-count question is asked or the print fails,
        // and none otherwise.
        EXPECT_EQ(messages().size(), c.question || c.unwritable ? 1u : 0u);
        if (c.unwritable) {
            EXPECT_THAT(
                messages(),
                testing::ElementsAre("食品安全台账: 打印失败，报表没有打印完成。请检查打印机后重试。\n文件“" +
                                     unwritable + "”无法写入：文件夹不存在"));
        }
        if (c.question) {
            EXPECT_THAT(messages()[0], testing::HasSubstr("(501条数据), 打印时可能需要较长的时间"));
        }
        EXPECT_EQ(options_shown, c.options ? 1 : 0);
        // The PDF file exists exactly when the case printed; it was removed before each case.
        EXPECT_EQ(QFile::exists(QString::fromStdString(pdf_)), c.printed);
    }
}

TEST_F(PreviewTest, TheHostsPrintOnlySwitchAppliesToDocumentsOnly) {
    goods(2);
    caller_list();
    // The host switch set to '1' makes a document print and close without showing a preview, while
    // a report still opens. ib_nomessage skips the options window.
    exec("INSERT INTO sys_t_system (sys_var_id, sys_var_value) VALUES ('sheetprint_printonly', '1')");
    for (const char* type : {"单据", "报表"}) {
        SCOPED_TRACE(type);
        QFile::remove(QString::fromStdString(pdf_));
        pub_s_report_quov r = record(type);
        r.ib_nomessage = true;
        pub_w_report_preview_quov* w = open_preview(r);
        const bool document = std::string(type) == "单据";
        EXPECT_EQ(w == nullptr, document);
        EXPECT_EQ(QFile::exists(QString::fromStdString(pdf_)), document);
        if (w) rt::Close(w);
    }
}

// ---- print start --------------------------------------------------------------------------------------

TEST_F(PreviewTest, EveryPrintJobHidesTheSystemNameAndCountsHostDocuments) {
    goods(2);
    caller_list();
    exec("INSERT INTO ic_t_inout_store_master (sheet_no, print_times) VALUES ('PI0001', NULL)");
    // PI0001 starts with null print_times and PI0002 with 5, so the count can be checked and the
    // untouched row tells whether other sheets are affected.
    exec("INSERT INTO ic_t_inout_store_master (sheet_no, print_times) VALUES ('PI0002', 5)");
    struct Case {
        const char* transno;
        int jobs;
        int times;  // print_times of PI0001 afterwards (null counts as 0)
    };
    // The counts carry over between cases. PI runs two jobs, taking null to 2. RO runs one job and
    // takes it to 3. SO and the empty transno leave it at 3.
    const Case cases[] = {{"PI", 2, 2}, {"RO", 1, 3}, {"SO", 1, 3}, {"", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transno);
        pub_s_report_quov r = record("报表");
        r.is_transno = rt::String(c.transno);
        r.is_sheetno = rt::String("PI0001");
        pub_w_report_preview_quov* w = open_preview(r);
        ASSERT_NE(w, nullptr);
        // Before any print, sys_name.Visible holds a quoted expression; after a print job it is
        // set to 0.
        EXPECT_EQ(w->dw_report->Describe("sys_name.Visible"), "\"1~t0\"");  // not drawn before
        for (int i = 0; i < c.jobs; ++i) ASSERT_EQ(w->dw_report->Print(false), 1);
        EXPECT_EQ(w->dw_report->Describe("sys_name.Visible"), "0");
        rt::String times;
        sqlca_.select_into("SELECT print_times FROM ic_t_inout_store_master WHERE sheet_no = 'PI0001'", {},
                           {times});
        EXPECT_EQ(times.str(), std::to_string(c.times));
        rt::Close(w);
        flush();
    }
    rt::String other;
    sqlca_.select_into("SELECT print_times FROM ic_t_inout_store_master WHERE sheet_no = 'PI0002'", {},
                       {other});
    // Only the sheet named in is_sheetno is counted, so PI0002 stays at 5.
    EXPECT_EQ(other.str(), "5");
}

TEST_F(PreviewTest, TheMenuPrintsAfterTheRowCountQuestionAndThePrintOptions) {
    goods(3);
    caller_list();
    pub_w_report_preview_quov* w = open_preview(record());
    ASSERT_NE(w, nullptr);
    auto* menu = dynamic_cast<support::preview_menu_standin*>(w->preview_menu());
    ASSERT_NE(menu, nullptr);
    dialogs_.response_drivers.push_back([](rt::Window& d) { rt::Close(&d); });
    // print returns 0 when the options window is closed without printing, and no PDF is written.
    // After wf_print it returns 1 and the file exists.
    EXPECT_EQ(menu->print(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf_)));
    dialogs_.response_drivers.push_back(
        [](rt::Window& d) { dynamic_cast<pub_w_print_options&>(d).wf_print(); });
    EXPECT_EQ(menu->print(), 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pdf_)));
    // The right click pops ms_report.
    dialogs_.popup_choices.push_back("");
    dialogs_.clear();
    // A right button press on the detail band must record a popup as the last call, and its text
    // must contain the expected menu entry.
    w->dw_report->rbuttondown(10, 10, 0, rt::DwObject{"datawindow", "datawindow", "detail"});
    ASSERT_FALSE(dialogs_.calls().empty());
    EXPECT_EQ(dialogs_.calls().back().kind, "popup");
    EXPECT_THAT(dialogs_.calls().back().text, testing::HasSubstr("针打(&D)"));
}

TEST_F(PreviewTest, ClosingLeavesTheSheetCounterAloneAndResizeFillsTheWindow) {
    goods(2);
    caller_list();
    pub_w_report_preview_quov* w = open_preview(record());
    ASSERT_NE(w, nullptr);
    // The window is resized to 1000 by 700, and the report is expected to fill it from the fixed
    // offset 23, 4.
    w->resize(0, 1000, 700);
    // Layout units go through whole pixels and back.
    EXPECT_NEAR(w->dw_report->Width(), 1000, 3);
    EXPECT_NEAR(w->dw_report->Height(), 700, 3);
    EXPECT_EQ(w->dw_report->X(), 23);
    EXPECT_EQ(w->dw_report->Y(), 4);
    // The sheet count read before closing must equal the count after, so closing the preview does
    // not change it.
    const int before = host_->main_frame.wf_sheetcount(0);
    EXPECT_EQ(rt::Close(w), 1);
    flush();
    EXPECT_EQ(host_->main_frame.wf_sheetcount(0), before);
}

// ---- the goods sheet ----------------------------------------------------------------------------------

TEST_F(PreviewTest, AGoodsSheetsPrintShowsThePagesAndPrintsThemToPdf) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    goods(150);
    // The parameter "B" is set on the application message as well as passed to OpenSheetWithParm.
    app_.message().set(rt::Parm(rt::String("B")));
    QPointer<rt::Window> sheet;
    ASSERT_EQ(rt::OpenSheetWithParm(sheet, rt::Parm(rt::String("B")), "w_base_browse_quov", frame_, 0, 1), 1);
    auto* goods_sheet = dynamic_cast<sheets::w_base_browse_quov*>(sheet.data());
    ASSERT_NE(goods_sheet, nullptr);
    goods_sheet->dw_grid->Retrieve();
    ASSERT_EQ(goods_sheet->dw_grid->RowCount(), 150);
    goods_sheet->TriggerEvent("ue_print");
    flush();
    pub_w_report_preview_quov* w = nullptr;
    for (rt::Window* x : app_.open_windows())
        if (auto* p = dynamic_cast<pub_w_report_preview_quov*>(x)) w = p;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title().str(), "商品档案[打印预览]");
    EXPECT_EQ(w->dwc2->RowCount(), 150);
    // The goods list numbers its rows itself: no second row-number column.
    EXPECT_EQ(w->dwc2->Describe("seq.expression"), "getrow()");
    EXPECT_EQ(w->dwc2->Describe("zelmo_no.expression"), "!");
    const long pages = w->dw_report->print_document().page_count();
    // The 150 goods lay out as exactly 3 pages, and the PDF must have the same number of pages.
    ASSERT_EQ(pages, 3);
    auto* menu = dynamic_cast<support::preview_menu_standin*>(w->preview_menu());
    ASSERT_NE(menu, nullptr);
    dialogs_.response_drivers.push_back(
        [](rt::Window& d) { dynamic_cast<pub_w_print_options&>(d).wf_print(); });
    ASSERT_EQ(menu->print(), 1);
    ASSERT_EQ(rt::test::pdf_pages(pdf_), pages);
    // Every page carries the report's name and its own page-of-total footer.
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string t = rt::test::pdf_page_text(pdf_, page);
        EXPECT_THAT(t, testing::HasSubstr("商品档案"));
        EXPECT_THAT(
            t, testing::HasSubstr("第 " + std::to_string(page) + "页 共 " + std::to_string(pages) + "页"));
    }
    EXPECT_THAT(rt::test::pdf_page_text(pdf_, 2), testing::HasSubstr("第 2页 共 3页"));
    // Row 1 is on page 1 only, and row 150 is on page 3. The row-number heading appearing once
    // confirms there is a single number column.
    EXPECT_THAT(rt::test::pdf_page_text(pdf_, 1), testing::HasSubstr("69000001"));
    EXPECT_THAT(rt::test::pdf_page_text(pdf_, 3), testing::HasSubstr("69000150"));
    EXPECT_THAT(rt::test::pdf_page_text(pdf_, 2), testing::Not(testing::HasSubstr("69000001")));
    EXPECT_THAT(rt::test::pdf_page_text(pdf_, 1), testing::HasSubstr("序号"));
    // The PDF is titled as its job is named: after the report, not the preview window.
    EXPECT_EQ(rt::test::pdf_title(pdf_), "商品档案");
}

}  // namespace
