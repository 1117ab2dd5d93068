// Host documents printed in their own layouts (wf_sheet_print), played by a harness document over
// the embedded database: the load per data object, the 15-line order form, the empty document,
// the page grid and its filler rows, filter and sort, the customer variant, the logo band, the
// person, time, memo and company texts; and the stamps a document draws with wf_mark.
#include <QImage>
#include <QPixmap>

#include "document_fixture.h"

using preview::pub_w_report_preview_quov;

namespace {

// Fixture that lays out host documents. print builds the caller list for a data object, opens the
// preview with that list as dw_2 and runs wf_sheet_print; close must follow each print before the
// next one.
class SheetPrint : public DocumentTest {
protected:
    pub_w_report_preview_quov* w_ = nullptr;

    // Opens the preview for a document of `object` and lays it out.
    pub_w_report_preview_quov* print(const char* object, const char* sheettype = "PI",
                                     bool notinsertrow = false, const char* filter = "",
                                     const char* sort = "", pub_s_report_quov r = pub_s_report_quov{}) {
        document_list(object);
        // A default record, one with an empty rep_type, is replaced by the fixture's document; a
        // record passed in is used as it is.
        if (text(r.rep_type).empty()) r = document();
        r.dw_2 = list_;
        w_ = open_preview(r);
        // If the preview did not open, wf_sheet_print is skipped and null is returned.
        if (!w_) return nullptr;
        w_->wf_sheet_print(rt::String(sheettype), notinsertrow, rt::String(filter), rt::String(sort));
        return w_;
    }
    // The preview is closed first and then the caller. list_ belonged to the caller's sheet, so it
    // is only cleared here, never closed.
    void close() {
        rt::Close(w_);
        flush();
        w_ = nullptr;
        if (caller_) rt::Close(caller_);
        flush();
        caller_ = nullptr;
        list_ = nullptr;  // went with its sheet
    }
    static std::string text(const rt::String& s) { return s.is_null() ? std::string() : s.str(); }
    // Leaves at most one print_line row, keyed PI. A null value leaves none, so the default lines
    // per page apply.
    void per_page(const char* value) {
        exec("DELETE FROM sys_t_sheet_no");
        if (value)
            exec("INSERT INTO sys_t_sheet_no (sheet_id, print_line) VALUES ('PI', ?)", {rt::Value(value)});
    }
    std::string body(const std::string& property) const { return w_->dwc2->Describe(property); }
};

TEST_F(SheetPrint, EachDataObjectIsLoadedItsOwnWay) {
    // PI0001 has three lines and PI0002 has two. Only the query object copies all five of the
    // caller's rows; the others load the three lines of PI0001.
    lines("PI0001", 3);
    lines("PI0002", 2);
    struct Case {
        const char* object;
        long rows;
        const char* amount_words;  // t_amt_chinese afterwards
        const char* oper;          // t_oper afterwards
    };
    const Case cases[] = {
        {"rp_d_check_supsheet_query", 5, "layout amount", "layout oper"},  // the caller's rows, copied
        {"ac_dw_supjxc_sheetsum_prn", 3, "layout amount", "layout oper"},
        {"rp_recpay_record_print", 3, "壹元整", "李四"},
        {"ic_d_form_order_print_prc2_dawo_pirt2", 3, "壹元整", "李四"},
        {"ic_d_form_order_print_tuvak_ss", 3, "layout amount", "layout oper"},
        {"sm_dw_plain_sheet", 3, "layout amount", "layout oper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        pub_s_report_quov r = document();
        r.idt_from = rt::Date{2026, 1, 1};
        r.idt_to = rt::Date{2026, 1, 31};
        r.is_create = rt::String("zhang");
        ASSERT_NE(print(c.object, "PI", true, "", "", r), nullptr);
        EXPECT_EQ(w_->dwc2->DataObject(), c.object);
        EXPECT_EQ(w_->dwc2->RowCount(), c.rows);
        EXPECT_EQ(body("t_amt_chinese.text"), c.amount_words);
        EXPECT_EQ(body("t_oper.text"), c.oper);
        if (std::string(c.object) == "ac_dw_supjxc_sheetsum_prn") {
            // The sum object also takes the creator and the date range from the record into row 1.
            EXPECT_EQ(text(w_->dwc2->GetItemString(1, "creator")), "zhang");
            EXPECT_EQ(text(w_->dwc2->GetItemString(1, "d_from")).substr(0, 10), "2026-01-01");
            EXPECT_EQ(text(w_->dwc2->GetItemString(1, "d_to")).substr(0, 10), "2026-01-31");
        }
        close();
    }
}

TEST_F(SheetPrint, AnEmptyDocumentPrintsOneEmptyRowAndNoFiller) {
    per_page("10");
    for (bool notinsert : {false, true}) {
        SCOPED_TRACE(notinsert);
        ASSERT_NE(print("rp_recpay_record_print", "PI", notinsert), nullptr);
        EXPECT_EQ(w_->dwc2->RowCount(), 1);
        // One empty row is printed whether or not filler is allowed, and data_rowcnt reports that
        // single row.
        EXPECT_EQ(body("t_amt_chinese.text"), "layout amount");  // no row 1 to read the amount from
        EXPECT_EQ(body("data_rowcnt.expression"), "1");
        close();
    }
}

TEST_F(SheetPrint, FillerRowsRunToTheMiddleOrTheEndOfThePage) {
    struct Case {
        const char* print_line;  // nullptr: no row for the type
        int lines;
        const char* veskar;
        bool notinsert;
        long rows;
        const char* per_page;
    };
    // Filler follows this rule: leftover rows up to half a page, using integer halves, fill to the
    // middle of the page, and more fill to its end. With 10 per page, 13 gives 15 and 17 gives 20;
    // with 15 per page, 4 gives 7 and 8 gives 15. A print_line of 0, a missing one or -5 falls
    // back to 10. VESKAR_OTHER1 "YES" (not "yes") always fills to the page end, and notinsert adds
    // nothing.
    const Case cases[] = {
        {"10", 13, "", false, 15, "10"},    {"10", 13, "YES", false, 20, "10"},
        {"10", 17, "", false, 20, "10"},    {"10", 3, "", false, 5, "10"},
        {"10", 5, "", false, 5, "10"},      {"10", 20, "", false, 20, "10"},
        {"15", 4, "", false, 7, "15"},      {"15", 7, "", false, 7, "15"},
        {"15", 8, "", false, 15, "15"},     {"0", 13, "", false, 15, "10"},
        {nullptr, 13, "", false, 15, "10"}, {"-5", 3, "", false, 5, "10"},
        {"10", 13, "yes", false, 15, "10"}, {"10", 13, "", true, 13, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.print_line ? c.print_line : "<none>") + " lines " +
                     std::to_string(c.lines) + " " + c.veskar + (c.notinsert ? " notinsert" : ""));
        exec("DELETE FROM doc_line");
        lines("PI0001", c.lines);
        per_page(c.print_line);
        set_ini("app_env", "VESKAR_OTHER1", c.veskar);
        // The row keyed PI sets the lines per page for the sheet type "PI01" as well.
        ASSERT_NE(print("sm_dw_plain_sheet", "PI01", c.notinsert), nullptr);
        EXPECT_EQ(w_->dwc2->RowCount(), c.rows);
        EXPECT_EQ(body("data_rowcnt.expression"), std::to_string(c.rows));
        EXPECT_EQ(body("nub_onerow.expression"), c.per_page);
        close();
    }
}

TEST_F(SheetPrint, TheOrderFormFillsWholePagesOfFifteenAndGetsNoOtherFiller) {
    per_page("10");
    struct Case {
        int lines;
        const char* space;
        bool notinsert;
        long rows;
    };
    // With sheetprint_ss_space set to "1" the order form rounds up to whole pages of 15, so 20
    // gives 30, even with notinsert. With "0" or empty it gets no filler; the 10 per page never
    // applies to it.
    const Case cases[] = {
        {20, "1", false, 30}, {30, "1", false, 30}, {20, "1", true, 30},
        {20, "0", false, 20}, {13, "", false, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " space " + c.space + (c.notinsert ? " notinsert" : ""));
        exec("DELETE FROM doc_line");
        lines("PI0001", c.lines);
        set_ini("app_env", "sheetprint_ss_space", c.space);
        ASSERT_NE(print("ic_d_form_order_print_tuvak_ss", "PI", c.notinsert), nullptr);
        EXPECT_EQ(w_->dwc2->RowCount(), c.rows);
        EXPECT_EQ(body("data_rowcnt.expression"), std::to_string(c.rows));
        close();
    }
}

TEST_F(SheetPrint, FilterAndSortComeBeforeTheFillerWhichCountsTheLoadedRows) {
    per_page("10");
    lines("PI0001", 13);
    ASSERT_NE(print("sm_dw_plain_sheet", "PI", false, "line_no <= 4", "line_no D"), nullptr);
    // 13 loaded rows ask for 2 filler rows; the 4 rows the filter lets through come first.
    EXPECT_EQ(w_->dwc2->RowCount(), 6);
    EXPECT_EQ(w_->dwc2->FilteredCount(), 9);
    EXPECT_EQ(body("data_rowcnt.expression"), "6");
    EXPECT_EQ(w_->dwc2->GetItemNumber(1, "line_no").value_or(0), 4);
    EXPECT_EQ(w_->dwc2->GetItemNumber(4, "line_no").value_or(0), 1);
    EXPECT_FALSE(w_->dwc2->GetItemNumber(5, "line_no").has_value());
}

TEST_F(SheetPrint, TheCompositeCollapsesAroundTheDocumentLayout) {
    lines("PI0001", 2);
    pub_s_report_quov r = document();
    r.is_master_modi_str = rt::String("t_title.text='主表'");
    r.is_detail_modi_str = rt::String("item_name_t.text='品名'");
    r.is_detail_modi_str1 = rt::String("amt_t.text='金额(元)'");
    ASSERT_NE(print("sm_dw_plain_sheet", "PI", false, "", "", r), nullptr);
    // Every band of the composite around the document collapses to zero height, and the report
    // name is hidden, leaving only rep_detail at y 5.
    const std::pair<const char*, const char*> report[] = {
        {"report_name.visible", "0"},
        {"DataWindow.Header.Height", "0"},
        {"DataWindow.Summary.Height", "0"},
        {"DataWindow.Footer.Height", "0"},
        {"rep.height", "0"},
        {"rep_detail.y", "5"},
    };
    for (const auto& [property, value] : report)
        EXPECT_EQ(w_->dw_report->Describe(property), value) << property;
    // The master title moves to x 300 without a border, and each of the three modify strings
    // reaches its own part.
    EXPECT_EQ(w_->dwc1->Describe("t_title.x"), "300");
    EXPECT_EQ(w_->dwc1->Describe("t_title.border"), "0");
    EXPECT_EQ(w_->dwc1->Describe("t_title.text"), "主表");
    EXPECT_EQ(body("item_name_t.text"), "品名");
    EXPECT_EQ(body("amt_t.text"), "金额(元)");
}

TEST_F(SheetPrint, TheCustomerVariantTakesTheStoresTelephoneAddressAndAMarkedTitle) {
    lines("PI0001", 2);
    struct Case {
        const char* key;
        const char* value;
        const char* transno;
        bool variant;
    };
    // The variant applies when the key for the code contains sobk, with "xsobkx" counting: ro with
    // RO, pi with PI or P, and ri with RI. "SOBK", an empty code and meru under io do not trigger
    // it.
    const Case cases[] = {
        {"sheetprint_ro", "xsobkx", "RO", true}, {"sheetprint_ro", "sobk", "PI", false},
        {"sheetprint_pi", "sobk", "PI", true},   {"sheetprint_pi", "sobk", "P", true},
        {"sheetprint_ri", "sobk", "RI", true},   {"sheetprint_so", "SOBK", "SO", false},
        {"sheetprint_pi", "sobk", "", false},    {"sheetprint_io", "meru", "IO", false},
    };
    // The doubled quote in the SQL stores a single apostrophe, which then shows in t_order_tel.
    exec(
        "INSERT INTO sys_t_customer_i (name, address, zip, tel) VALUES ('本店', '人民路1号', '200000', "
        "'021-5555''6')");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value + " " + c.transno);
        // Every variant key is emptied before each case, so only the key under test is set.
        for (const char* key : {"sheetprint_pi", "sheetprint_ro", "sheetprint_io", "sheetprint_ss",
                                "sheetprint_so", "sheetprint_ri"})
            set_ini("app_env", key, "");
        set_ini("app_env", c.key, c.value);
        ASSERT_NE(print("sm_dw_plain_sheet", "PI", false, "", "", document("O'K订单", "PI0001", c.transno)),
                  nullptr);
        EXPECT_EQ(body("t_title.text"), c.variant ? "<Corvelle>O'K订单" : "单据标题");
        EXPECT_EQ(body("t_order_tel.text"), c.variant ? "021-5555'6" : "layout tel");
        EXPECT_EQ(body("t_order_addr.text"), c.variant ? "人民路1号" : "layout addr");
        close();
    }
    // A second customer row: telephone and address stay as laid out, the title is still marked.
    exec("INSERT INTO sys_t_customer_i (name, address, tel) VALUES ('分店', '南路2号', '1')");
    set_ini("app_env", "sheetprint_pi", "sobk");
    ASSERT_NE(print("sm_dw_plain_sheet"), nullptr);
    EXPECT_EQ(body("t_title.text"), "<Corvelle>采购订单");
    EXPECT_EQ(body("t_order_tel.text"), "layout tel");
}

TEST_F(SheetPrint, TheLogoGoesIntoTheFirstGroupHeaderOrElseTheDetailBand) {
    lines("PI0001", 2);
    // The apostrophe in the file name must survive into t_logo.filename.
    const QString logo = dir_.filePath(QStringLiteral("logo's.png"));
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(logo));
    host_->gvar.customerlogo = rt::String(logo.toStdString());
    struct Case {
        const char* object;
        const char* wqlogo;
        const char* band;  // "!" when no logo
    };
    // Only the exact value "true" adds the logo. The order form has a group header, so the logo
    // goes to header.1; the plain sheet has none and takes it in the detail band.
    const Case cases[] = {
        {"ic_d_form_order_print_prc2_dawo_pirt2", "true", "header.1"},
        {"sm_dw_plain_sheet", "true", "detail"},
        {"sm_dw_plain_sheet", "TRUE", "!"},
        {"sm_dw_plain_sheet", "false", "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.wqlogo);
        set_ini("app_env", "pring_wqlogo", c.wqlogo);
        ASSERT_NE(print(c.object), nullptr);
        EXPECT_EQ(body("t_logo.band"), c.band);
        if (std::string(c.band) != "!") {
            EXPECT_EQ(body("t_logo.x"), "50");
            EXPECT_EQ(body("t_logo.y"), "30");
            EXPECT_EQ(body("t_logo.width"), "200");
            EXPECT_EQ(body("t_logo.height"), "150");
            EXPECT_EQ(body("t_logo.filename"), logo.toStdString());
            // A second call leaves one logo.
            w_->wf_sheet_print(rt::String("PI"), false, rt::String(""), rt::String(""));
            // The object list is wrapped in tabs so that only whole names match. The first and
            // last matches being equal means the logo appears once.
            const std::string objects = "\t" + w_->dwc2->Describe("DataWindow.Objects") + "\t";
            EXPECT_EQ(objects.find("\tt_logo\t"), objects.rfind("\tt_logo\t"));
        }
        close();
    }
    // A logo file that is gone: no logo.
    host_->gvar.customerlogo = rt::String(dir_.filePath(QStringLiteral("gone.png")).toStdString());
    rt::SetProfileString(host_->gvar.initfile, rt::String("app_env"), rt::String("pring_wqlogo"),
                         rt::String("true"));
    ASSERT_NE(print("sm_dw_plain_sheet"), nullptr);
    // A logo file that no longer exists gives no logo, even with pring_wqlogo set to true.
    EXPECT_EQ(body("t_logo.band"), "!");
}

TEST_F(SheetPrint, PersonTimeMemoAndCompany) {
    lines("PI0001", 2);
    // The clock is pinned so that the printed time can be checked; the fraction of a second is
    // dropped from the text.
    rt::Clock::pin(rt::DateTime{rt::Date{2026, 12, 14}, rt::Time{9, 5, 7, 250000}});
    host_->gvar.operinfo.operid = rt::String("1001");
    host_->gvar.customername = rt::String("O'Brien超市");
    struct Case {
        const char* memo;  // the template's title row: nullptr memo
        bool row;
        const char* footer;
    };
    // The footer comes from the template row: a memo replaces the layout text, a null memo keeps
    // it, and no row at all leaves it empty.
    const Case cases[] = {
        {"谢谢惠顾, 请保留'小票'", true, "谢谢惠顾, 请保留'小票'"},
        {nullptr, true, "layout footer"},  // a null memo leaves the layout's text
        {nullptr, false, ""},              // no row empties it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.footer);
        exec("DELETE FROM sys_t_sheet_master_info");
        if (c.row)
            exec(
                "INSERT INTO sys_t_sheet_master_info (main_name, template_name, title_code, footermemo) "
                "VALUES "
                "('采购订单', '默认', 'T_Title', ?)",
                {c.memo ? rt::Value(c.memo) : rt::Value::null(rt::ValueType::String)});
        ASSERT_NE(print("sm_dw_plain_sheet"), nullptr);
        EXPECT_EQ(body("t_footer.text"), c.footer);
        EXPECT_EQ(body("t_printer.text"), "1001");
        EXPECT_EQ(body("t_printdatetime.text"), "2026-12-14 09:05:07");
        // The customer name fills both company texts, apostrophe included.
        EXPECT_EQ(body("t_company.text"), "O'Brien超市");
        EXPECT_EQ(body("t_company_t.text"), "O'Brien超市");
        close();
    }
    // Unpinned so that later tests run on the real clock.
    rt::Clock::pin(std::nullopt);
}

TEST_F(SheetPrint, AnOffscreenPictureOfALaidOutDocument) {
    per_page("10");
    lines("PI0001", 6);
    exec(
        "INSERT INTO sys_t_sheet_master_info (main_name, template_name, title_code, footermemo) VALUES "
        "('采购订单', '默认', 't_title', '货物验收后请签字')");
    host_->gvar.customername = rt::String("示范超市");
    host_->gvar.operinfo.operid = rt::String("1001");
    ASSERT_NE(print("rp_recpay_record_print"), nullptr);
    // Switches to preview mode and gives the widget a size, and the flush lets it lay out before
    // the grab. The test only checks that a picture was made and written.
    w_->dw_report->Modify("DataWindow.Print.Preview=yes");
    w_->dw_report->QWidget::resize(900, 700);
    flush();
    const QPixmap shot = w_->dw_report->grab();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/quovane_sheet_print.png")));
}

// ---- stamps as a document draws them ----------------------------------------------------------------

TEST_F(SheetPrint, AStampDrawnByADocumentTakesItsColourAndFalseRemovesIt) {
    // The system row markflag=1 is present for every stamp drawn below.
    exec("INSERT INTO sys_t_system (sys_var_id, sys_var_value) VALUES ('markflag', '1')");
    lines("PI0001", 2);
    ASSERT_NE(print("sm_dw_plain_sheet"), nullptr);
    struct Case {
        const char* type;
        const char* colour;
    };
    // Each stamp type gives its own colour, both to the text and to the band's pen. The text
    // "已作废的单" is shown as its first four characters.
    for (const Case& c : {Case{"2", "4227072"}, Case{"3", "16728128"}, Case{"1", "8421631"}}) {
        SCOPED_TRACE(c.type);
        w_->wf_mark(true, rt::String("已作废的单"), rt::String(c.type));
        EXPECT_EQ(w_->dw_report->Describe("wq_mark.color"), c.colour);
        EXPECT_EQ(w_->dw_report->Describe("wq_mark_band.pen.color"), c.colour);
        EXPECT_EQ(w_->dw_report->Describe("wq_mark.text"), "已作废的");
    }
    // Drawing with false removes both the stamp text and its band, so Describe answers "!" for
    // each.
    w_->wf_mark(false, rt::String("已作废"), rt::String("2"));
    EXPECT_EQ(w_->dw_report->Describe("wq_mark.x"), "!");
    EXPECT_EQ(w_->dw_report->Describe("wq_mark_band.x"), "!");
}

}  // namespace
