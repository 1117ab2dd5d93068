// A report's stored page settings applied to an open preview as a document asks for them, the
// summary band rule of some customers' documents, the page set-up opened on the preview, and the
// print dialog: what it shows, what reaches the printer (read back from the PDF) and the print
// count of supplier check sheets.

#include "framework/report_settings_line.h"
#include "preview_fixture.h"
#include "runtime/print/printers.h"
#include "runtime/ui/pdf_text.h"
#include "support/page_set_standin.h"

using framework::ReportSettingsLine;
using preview::pub_w_report_preview_quov;

namespace {

// Fixture for reading stored page settings into an open preview of three goods rows. w_ holds the
// preview opened last, and store keys its line by that preview's title, so a test must call open
// before store and the helpers.
class StoredSettings : public PreviewTest {
protected:
    pub_w_report_preview_quov* w_ = nullptr;

    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        goods(3);
        caller_list();
    }
    // Returns null when the preview did not open, so each test asserts on the result before it
    // touches w_.
    pub_w_report_preview_quov* open(const char* type = "报表", const char* transno = "") {
        pub_s_report_quov r = record(type);
        r.is_transno = rt::String(transno);
        w_ = open_preview(r);
        return w_;
    }
    // Writes a raw settings line under the current preview's title. Nothing reaches the report
    // until wf_get_existsini reads the line back, so each store is followed by that call.
    void store(const std::string& line) {
        ReportSettingsLine::store(host_->gvar.initfile, w_->Title(), rt::String(line));
    }
    // report reads the composite, and body reads its nested dwc2. The tests treat "!" from
    // Describe as an object that is absent.
    std::string report(const char* property) const { return w_->dw_report->Describe(property); }
    std::string body(const char* property) const { return w_->dwc2->Describe(property); }
};

// ll_repwidth is set before reading so that Columns.Width can be seen to come from the preview's
// own width (1234) and not from the stored em_width of 2100.
TEST_F(StoredSettings, EveryItemOfAWrittenLineReachesTheReport) {
    ASSERT_NE(open("报表"), nullptr);
    w_->ll_repwidth = 1234;
    ReportSettingsLine line;
    using I = ReportSettingsLine::Item;
    // The values are chosen to show how each is read: 12.75 rounds to 13, " 7 " is trimmed to 7,
    // "abc" becomes 0, and the title carries "^" and "=", which only survive because build escapes
    // them.
    const std::pair<I, const char*> values[] = {
        {I::em_t, "12.75"},        {I::em_b, " 7 "},
        {I::em_r, "abc"},          {I::em_l, "30"},
        {I::page_size, "9"},       {I::rb_c, "true"},
        {I::rb_i, "false"},        {I::em_long, "2970"},
        {I::em_width, "2100"},     {I::sle_title, "月报^表=1"},
        {I::cbx_logo, "false"},    {I::comp_name, "false"},
        {I::comp_address, "true"}, {I::print_date, "false"},
        {I::print_man, "true"},    {I::page_number, "false"},
        {I::em_columns, "2"},      {I::cbx_title, "true"},
        {I::ddlb_grid, "2"},       {I::ddplb_border, "3"},
        {I::cbx_1, "false"},       {I::em_zoom, "85"},
        {I::em_rowsize, "90"},
    };
    for (const auto& [item, value] : values) line.set(item, rt::String(value));
    store(line.build().str());
    // Applies the line stored above. Orientation ends at 1 because rb_i false comes after rb_c
    // true, and the header height of 20 follows cbx_title true.
    w_->wf_get_existsini();

    struct Expect {
        const char* where;  // "report", "body" or "title"
        const char* property;
        const char* value;
    };
    const Expect expected[] = {
        {"report", "DataWindow.Print.Margin.Top", "13"},    // the nearest whole number
        {"report", "DataWindow.Print.Margin.Bottom", "7"},  // blanks ignored
        {"report", "DataWindow.Print.Margin.Right", "0"},   // not a number
        {"report", "DataWindow.Print.Margin.Left", "30"},
        {"report", "DataWindow.Print.Paper.Size", "9"},
        {"report", "DataWindow.Print.Orientation", "1"},  // rb_i false after rb_c
        {"report", "DataWindow.Print.Columns", "2"},
        {"report", "DataWindow.Print.Columns.Width", "1234"},
        {"title", "t_title.text", "月报^表=1"},  // the escaped title stays whole
        {"report", "t_comp_name.visible", "0"},
        {"report", "t_comp_address.visible", "1"},
        {"report", "t_print_date.visible", "0"},
        {"report", "t_print_man.visible", "1"},
        {"report", "t_page_number.visible", "0"},
        {"report", "DataWindow.Header.Height", "20"},
        {"body", "DataWindow.Grid.Lines", "2"},
        {"report", "rep_detail.Border", "3"},
        {"body", "zelmo_no.x", "!"},  // row numbers off
        {"report", "DataWindow.Print.Preview.Zoom", "85"},
        {"body", "DataWindow.Detail.Height", "90"},
        {"body", "DataWindow.Summary.Height", "90"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(std::string(e.where) + " " + e.property);
        const std::string where = e.where;
        // "title" selects dwc1, "body" selects dwc2, and anything else falls through to the
        // composite by way of report().
        rt::dw::DataWindow* dw = where == "body" ? w_->dwc2 : where == "title" ? w_->dwc1 : nullptr;
        EXPECT_EQ(dw ? dw->Describe(e.property) : report(e.property), e.value);
    }
    // The same title also fills report_name on the composite.
    EXPECT_EQ(report("report_name.text"), "月报^表=1");  // and where a module sheet's report prints it
}

TEST_F(StoredSettings, LinesAreReadInOrderByNameWithValuesAsStored) {
    struct Case {
        const char* line;
        const char* property;  // on the report unless it starts with "body:"
        const char* expected;
    };
    // Names match without regard to case (RB_C), but values are compared exactly: "TRUE" and "yes"
    // do not count as true. A leading blank makes a name unknown, which leaves the zoom at 100. An
    // unescaped "^" inside the title ends it, so em_t=3 is still read.
    const Case cases[] = {
        {"RB_C=true^", "DataWindow.Print.Orientation", "1"},            // names in capitals
        {"rb_c=true^rb_i=true^", "DataWindow.Print.Orientation", "0"},  // the later item decides
        {"rb_c=true^rb_i=yes^", "DataWindow.Print.Orientation", "1"},
        {"rb_i=true^rb_c=true^", "DataWindow.Print.Orientation", "1"},
        {"em_zoom=80^em_zoom=120^", "DataWindow.Print.Preview.Zoom", "120"},  // later duplicate wins
        {"comp_name=TRUE^", "t_comp_name.visible", "0"},                      // values are not case-folded
        {"cbx_1=TRUE^", "body:zelmo_no.x", "!"},
        {"cbx_1=true^", "body:zelmo_no.x", "0"},
        {" em_zoom=55^", "DataWindow.Print.Preview.Zoom", "100"},         // names are not trimmed
        {"em_t^em_b=4^", "DataWindow.Print.Margin.Bottom", "4"},          // an item without "="
        {"^^em_l=6^unknown=1^", "DataWindow.Print.Margin.Left", "6"},     // empty and unknown items
        {"sle_title=A^B=C^em_t=3^", "DataWindow.Print.Margin.Top", "3"},  // a raw "^" cuts the title
        {"em_rowsize=60^", "body:DataWindow.Detail.Height", "60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NE(open("报表"), nullptr);
        store(c.line);
        w_->wf_get_existsini();
        const std::string p = c.property;
        // Strips the five-character "body:" prefix and reads the rest from dwc2.
        EXPECT_EQ(p.rfind("body:", 0) == 0 ? body(p.substr(5).c_str()) : report(c.property), c.expected);
        // Each case closes and flushes its preview so that the next case opens a fresh window with
        // no settings applied yet.
        rt::Close(w_);
        flush();
    }
}

TEST_F(StoredSettings, TheTitleGoesToTheTitleBlockAndTheReportName) {
    // "其它" is the kind without a title block; for it dwc1 is null, and the title only reaches
    // report_name.
    for (const char* type : {"报表", "单据", "其它"}) {
        SCOPED_TRACE(type);
        ASSERT_NE(open(type), nullptr);
        // Guarded because dwc1 is null for the third kind.
        const std::string before_title = w_->dwc1 ? w_->dwc1->Describe("t_title.text") : "";
        EXPECT_NE(report("report_name.text"), "O'Neil月报");
        // The apostrophe in the title must reach both texts unchanged.
        store("sle_title=O'Neil月报^cbx_logo=false^");
        w_->wf_get_existsini();
        EXPECT_EQ(report("report_name.text"), "O'Neil月报");
        if (std::string(type) == "其它") {
            EXPECT_EQ(w_->dwc1, nullptr);  // the third kind has no title block: cbx_logo is skipped
        } else {
            EXPECT_EQ(w_->dwc1->Describe("t_title.text"), "O'Neil月报");
            EXPECT_NE(before_title, "O'Neil月报");
        }
        // Removes the stored line so that the next kind, which has the same title, opens without
        // it.
        ReportSettingsLine::clear(host_->gvar.initfile, w_->Title());  // the next kind opens without it
        rt::Close(w_);
        flush();
    }
}

TEST_F(StoredSettings, TheHeaderHeightFollowsTheCallersHeaderWhenTheTitleIsOff) {
    ASSERT_NE(open(), nullptr);
    // The header height as designed, before any line is applied.
    const std::string designed = report("DataWindow.Header.Height");
    store("cbx_title=false^");
    w_->wf_get_existsini();
    EXPECT_EQ(report("DataWindow.Header.Height"), designed);  // no caller header: unchanged
    // A caller header of height 400 is attached through str_report.dw_1. With the title off, the
    // report's header then takes whatever height that control reports.
    rt::DataWindowControl header(caller_, "dw_1");
    header.Height = 400;
    w_->str_report.dw_1 = &header;
    w_->wf_get_existsini();
    EXPECT_EQ(report("DataWindow.Header.Height"), std::to_string(header.Height()));
    EXPECT_NE(report("DataWindow.Header.Height"), designed);
    store("cbx_title=true^");
    w_->wf_get_existsini();
    // With the title on, the header is 20 whether or not a caller header is attached.
    EXPECT_EQ(report("DataWindow.Header.Height"), "20");
    // Detached before the local header goes out of scope, so the preview keeps no pointer to it.
    w_->str_report.dw_1 = nullptr;
}

// ll_repwidth is never set here, so the column width is the 0 the preview knows at this point.
TEST_F(StoredSettings, NewspaperColumnsTakeTheWidthKnownSoFar) {
    ASSERT_NE(open(), nullptr);
    store("em_columns=3^");
    w_->wf_get_existsini();
    EXPECT_EQ(report("DataWindow.Print.Columns"), "3");
    EXPECT_EQ(report("DataWindow.Print.Columns.Width"), "0");
}

TEST_F(StoredSettings, NoLineChangesNothingAndAnEmptyLineOnlyRunsTheSummaryRule) {
    // With sheetprint_pi containing meru and the transaction code PI, the summary rule applies and
    // sets a height of 190.
    set_ini("app_env", "sheetprint_pi", "meru");
    ASSERT_NE(open("单据", "PI"), nullptr);
    const std::string summary = body("DataWindow.Summary.Height");
    const std::string zoom = report("DataWindow.Print.Preview.Zoom");
    ASSERT_NE(summary, "190");
    // With no line stored for the title, wf_get_existsini leaves everything as it is, the summary
    // rule included.
    w_->wf_get_existsini();  // nothing stored for the title
    EXPECT_EQ(body("DataWindow.Summary.Height"), summary);
    EXPECT_EQ(report("DataWindow.Print.Preview.Zoom"), zoom);
    // After the clear an empty line remains. Reading it runs only the summary rule, which takes
    // the summary to 190 while the zoom stays.
    ReportSettingsLine::clear(host_->gvar.initfile, w_->Title());
    w_->wf_get_existsini();
    EXPECT_EQ(body("DataWindow.Summary.Height"), "190");
    EXPECT_EQ(report("DataWindow.Print.Preview.Zoom"), zoom);
}

TEST_F(StoredSettings, TheSummaryRuleOfCustomersDocuments) {
    struct Case {
        const char* transno;
        const char* pi;
        const char* ro;
        const char* v2;
        const char* summary;  // after a line giving the rows a height of 80
    };
    // From these rows: PI needs meru inside sheetprint_pi ("xmerux" counts, "MERU" does not). RO
    // needs it inside sheetprint_ro, and "P" and "O" act like PI and RO. A "PI/" in sheetprint_v2
    // stops the rule, while "SO/" does not. An empty code or SO never triggers it, and then the
    // summary keeps the stored 80.
    const Case cases[] = {
        {"PI", "meru", "", "", "190"}, {"PI", "xmerux", "", "SO/", "190"}, {"PI", "meru", "", "PI/", "80"},
        {"RO", "meru", "", "", "80"},  {"RO", "", "meru", "", "190"},      {"P", "meru", "", "", "190"},
        {"O", "", "meru", "", "190"},  {"", "meru", "meru", "", "80"},     {"SO", "meru", "meru", "", "80"},
        {"PI", "MERU", "", "", "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transno) + " " + c.pi + " " + c.ro + " " + c.v2);
        // All three keys are rewritten in every case so that no value carries over from the case
        // before.
        set_ini("app_env", "sheetprint_pi", c.pi);
        set_ini("app_env", "sheetprint_ro", c.ro);
        set_ini("app_env", "sheetprint_v2", c.v2);
        ASSERT_NE(open("单据", c.transno), nullptr);
        store("em_rowsize=80^");
        w_->wf_get_existsini();
        // The row height always comes from the line. Only the summary height depends on the rule.
        EXPECT_EQ(body("DataWindow.Detail.Height"), "80");
        EXPECT_EQ(body("DataWindow.Summary.Height"), c.summary);
        rt::Close(w_);
        flush();
    }
}

TEST_F(StoredSettings, ThePageSetupOpensOnThisPreviewAndTheRuleRunsAfterACancel) {
    set_ini("app_env", "sheetprint_pi", "meru");
    ASSERT_NE(open("单据", "PI"), nullptr);
    ASSERT_NE(body("DataWindow.Summary.Height"), "190");
    rt::Window* seen = nullptr;
    std::string summary_while_open;
    // Runs while the set-up dialog is open. It records the preview the dialog was bound to and the
    // summary height at that moment, then closes the dialog as a cancel.
    dialogs_.response_drivers.push_back([&](rt::Window& d) {
        seen = dynamic_cast<support::page_set_standin&>(d).iw_rep_win;
        summary_while_open = body("DataWindow.Summary.Height");
        rt::Close(&d);  // the dialog's cancel
    });
    w_->wf_page_setup();
    EXPECT_EQ(seen, w_);
    // While the dialog was still open the rule had not yet run. It runs once the dialog has
    // returned, even after a cancel.
    EXPECT_NE(summary_while_open, "190");
    EXPECT_EQ(body("DataWindow.Summary.Height"), "190");
    ASSERT_FALSE(dialogs_.calls().empty());
    // The set-up window is opened as a response dialog, named by its window class.
    EXPECT_EQ(dialogs_.calls().back().kind, "response");
    EXPECT_EQ(dialogs_.calls().back().text, "pub_w_report_page_set_quov");
}

// ---- the print dialog ---------------------------------------------------------------------------------

class PrintDialog : public PreviewTest {
protected:
    pub_w_report_preview_quov* w_ = nullptr;

    // 150 goods lay out as a three-page report. The counter row DZ0001 starts at 7.
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        goods(150);
        caller_list();
        exec("INSERT INTO rp_t_check_supsheet_master (sheet_no, other3) VALUES ('DZ0001', '7')");
    }
    // By default the sheet number points at the counter row, so prints of this document raise its
    // count.
    pub_w_report_preview_quov* open(const char* transno, const char* sheet_no = "DZ0001") {
        pub_s_report_quov r = record();
        r.is_transno = rt::String(transno);
        r.is_sheetno = rt::String(sheet_no);
        w_ = open_preview(r);
        return w_;
    }
    // Reads other3 back. "<no row>" is returned when the select fails or finds nothing, and
    // "<null>" when the value is null.
    std::string counter(const char* sheet_no = "DZ0001") {
        rt::String v;
        if (sqlca_.select_into("SELECT other3 FROM rp_t_check_supsheet_master WHERE sheet_no = ?",
                               {rt::Value(sheet_no)}, {v}) != 0)
            return "<no row>";
        return v.is_null() ? "<null>" : v.str();
    }
    // The next print dialog answers pages `from` to `to` in `copies` copies.
    void choose(bool confirm, int from = 0, int to = 0, int copies = 1) {
        // Runs when the print dialog opens. With from at 0 the page range offered by the dialog is
        // left alone; the copies are always set.
        dialogs_.print_drivers.push_back([=](rt::PrintChoice& c) {
            if (from > 0) {
                c.page_range = true;
                c.from_page = from;
                c.to_page = to;
            }
            c.copies = copies;
        });
        // Paired with the driver above: false answers the dialog as a cancel.
        dialogs_.print_answers.push_back(confirm);
    }
};

TEST_F(PrintDialog, AConfirmedChoiceIsShownAndPrintedWithItsPagesAndCopies) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    ASSERT_NE(open("DZ"), nullptr);
    // Three pages, so printing pages 2 to 3 really is a smaller choice than printing all of them.
    ASSERT_EQ(w_->dw_report->print_document().page_count(), 3);
    choose(true, 2, 3, 2);
    w_->wf_print();
    // The message repeats the choice before printing; the double blank before the copy count is
    // part of the expected text.
    EXPECT_THAT(messages(), testing::ElementsAre("Message: Choose to print from page 2 to 3,  2 copies"));
    // Two pages in two copies give four PDF pages.
    ASSERT_EQ(rt::test::pdf_pages(pdf_), 4);
    // Collated: pages 2 and 3, then 2 and 3 again.
    const char* printed[] = {"第 2页 共 3页", "第 3页 共 3页", "第 2页 共 3页", "第 3页 共 3页"};
    // The page footers show the order, 2, 3, 2, 3.
    for (int page = 1; page <= 4; ++page)
        EXPECT_THAT(rt::test::pdf_page_text(pdf_, page), testing::HasSubstr(printed[page - 1])) << page;
    // One confirmed print raises the count by one (7 to 8), whatever the number of copies.
    EXPECT_EQ(counter(), "8");
    // The report's own range and copies are back for the next print.
    EXPECT_EQ(w_->dw_report->Describe("DataWindow.Print.Page.Range"), "");
    EXPECT_EQ(w_->dw_report->Describe("DataWindow.Print.Copies"), "1");

    // All pages as offered: the dialog starts on 1 to the page count.
    dialogs_.clear();
    // With no range set, the dialog offers pages 1 to 3. The PDF is written again with 3 pages,
    // and the count goes to 9.
    choose(true);
    w_->wf_print();
    EXPECT_THAT(messages(), testing::ElementsAre("Message: Choose to print from page 1 to 3,  1 copies"));
    EXPECT_EQ(rt::test::pdf_pages(pdf_), 3);
    EXPECT_EQ(counter(), "9");
}

TEST_F(PrintDialog, ACancelShowsAndPrintsNothingAndCountsNothing) {
    ASSERT_NE(open("DZ"), nullptr);
    choose(false);
    w_->wf_print();
    // A cancel shows no message, creates no PDF file and leaves the count at 7.
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf_)));
    EXPECT_EQ(counter(), "7");
}

TEST_F(PrintDialog, AJobThatFailsIsNotCounted) {
    ASSERT_NE(open("DZ"), nullptr);
    // A PDF path in a folder that does not exist makes the job fail.
    rt::set_pdf_default_printer(dir_.filePath(QStringLiteral("no/such/folder/x.pdf")).toStdString());
    choose(true);
    w_->wf_print();
    const std::string file = dir_.filePath(QStringLiteral("no/such/folder/x.pdf")).toStdString();
    // The failure message is followed by its reason on a new line.
    EXPECT_THAT(messages(),
                testing::ElementsAre("Message: Choose to print from page 1 to 3,  1 copies",
                                     "食品安全台账: 打印失败，报表没有打印完成。请检查打印机后重试。\n文件“" +
                                         file + "”无法写入：文件夹不存在"));
    // The count is not raised, because the job did not finish.
    EXPECT_EQ(counter(), "7");
}

TEST_F(PrintDialog, OnlyCodesOfTheListCountAndTheStoredCountRisesByOne) {
    struct Case {
        const char* transno;
        const char* stored;  // nullptr: null in the table
        const char* after;
    };
    // Only the codes DZ, D and Z count, with or without a trailing "/"; DZ1, SO and an empty code
    // do not. A stored null, an empty value or "x" gives 1, and "0012" is read as 12, which gives
    // 13.
    const Case cases[] = {
        {"DZ", "7", "8"},     {"D", "7", "8"},   {"Z", "7", "8"},      {"Z/", "7", "8"},
        {"DZ/", "7", "8"},    {"DZ1", "7", "7"}, {"SO", "7", "7"},     {"", "7", "7"},
        {"DZ", nullptr, "1"}, {"DZ", "", "1"},   {"DZ", "0012", "13"}, {"DZ", "x", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transno) + " " + (c.stored ? c.stored : "<null>"));
        // other3 is reset before each case so that every count starts from the stored value in the
        // table.
        exec("UPDATE rp_t_check_supsheet_master SET other3 = ? WHERE sheet_no = 'DZ0001'",
             {c.stored ? rt::Value(c.stored) : rt::Value::null(rt::ValueType::String)});
        ASSERT_NE(open(c.transno), nullptr);
        choose(true);
        w_->wf_print();
        EXPECT_EQ(counter(), c.after);
        rt::Close(w_);
        flush();
    }
    // A document without a counter row: nothing to raise, nothing added.
    ASSERT_NE(open("DZ", "DZ0404"), nullptr);
    choose(true);
    w_->wf_print();
    EXPECT_EQ(counter("DZ0404"), "<no row>");
}

}  // namespace
