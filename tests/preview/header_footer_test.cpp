// The header and footer texts a host document asks of an open preview (ue_init_header_footer):
// the printer line, the company name and its two-line address, and the sheet's stored template:
// which header objects print, the title block's height and the footer lines with their layout.
#include <QDir>
#include <QPainter>

#include "host_document_fixture.h"
#include "report/preview/company_address.h"

namespace {

// The seven template codes of the fixed header and footer objects; all_fixed_print stores a
// printing row for each, so a test starts with every fixed object printing and then changes only
// the rows it cares about.
const char* const kFixedCodes[] = {"t_comp_name",   "t_comp_address", "t_print_man", "t_print_date",
                                   "t_page_number", "rep_footer",     "t_logo"};

// Built on OpenDocumentTest, so each test begins with three goods lines and the sale audit sheet
// open; w_ holds the preview that open() returned.
class HeaderFooterTest : public OpenDocumentTest {
protected:
    // Reads from dwc4, the footer-lines child that ue_init_header_footer fetches; it is valid only
    // after compose has asserted that dwc4 is set.
    std::string footer(const std::string& property) const { return w_->dwc4->Describe(property); }
    // The document's usual call order: layout first, then the texts.
    void compose(const pub_s_report_quov& r) {
        // A failed ASSERT in this void helper returns from compose alone, so the calling test goes
        // on with whatever w_ holds.
        ASSERT_NE(open(r), nullptr);
        w_->wf_init_report();
        // The event runs after wf_init_report; a non-null dwc4 afterwards shows that it got past
        // its guards, since GuardsStopAfterTheTexts finds dwc4 still null when a guard stops it.
        w_->TriggerEvent("ue_init_header_footer");
        ASSERT_NE(w_->dwc4, nullptr);
    }
    // Rows are read when the event fires, so this must run before compose; each call inserts rows
    // again, and tests that loop delete the table first.
    void all_fixed_print() {
        for (const char* code : kFixedCodes) template_row(code, "1");
    }
};

TEST_F(HeaderFooterTest, PrinterLineCompanyAndTwoLineAddress) {
    // A quote and a tilde in the operator name must reach the printer line unchanged; the line is
    // the name followed by the operator id set by the fixture, 1001, in brackets.
    host_->gvar.operinfo.opername = rt::String("O'Neil~王");
    // The customer row is keyed by the host's customer name, 城东超市; the quote in the address checks
    // that it survives the lookup and the Modify text.
    customer("解放路'8号", rt::Value("100010"), "010-1234");
    compose(document_record());
    EXPECT_EQ(composite("t_print_man.text"), "打印人：O'Neil~王(1001)");
    EXPECT_EQ(composite("t_comp_name.text"), "城东超市");
    // First line: the address with the postcode in brackets, then two spaces and CRLF; second
    // line: the phone, then the postcode with its label.
    EXPECT_EQ(composite("t_comp_address.text"), "地址：解放路'8号(100010)  \r\n电话：010-1234 邮编：100010");
}

TEST_F(HeaderFooterTest, AddressOfThePartsTheStoreHasOrNoneWithoutItsRow) {
    // A null postcode drops both the bracketed part after the address and the postcode label on
    // the second line.
    customer("解放路8号", rt::Value::null(rt::ValueType::String), "010-1234");
    compose(document_record());
    EXPECT_EQ(composite("t_comp_address.text"), "地址：解放路8号  \r\n电话：010-1234");
    close();
    // A customer name with no row in sys_t_customer_i: the address comes out empty, while the
    // company name is still the host's name as it stands.
    host_->gvar.customername = rt::String("没有这家");
    compose(document_record());
    EXPECT_EQ(composite("t_comp_address.text"), "");
    EXPECT_EQ(composite("t_comp_name.text"), "没有这家");
}

// Every mix of present and missing parts: a missing part goes with its label and brackets, a line
// with nothing in it goes whole.
TEST(CompanyAddress, PrintsOnlyThePartsTheStoreHas) {
    // A null string stands for a missing part; the last two cases show that empty and
    // whitespace-only strings count as missing too, and that blanks around a part are trimmed.
    const rt::String none = rt::String::null();
    struct Case {
        const char* name;
        rt::String address, zip, tel;
        const char* text;
    };
    // For example, with no phone the second line keeps only "邮编：100010", while the first line
    // keeps the bracketed postcode after the address.
    const Case cases[] = {
        {"every part", rt::String("北京路1号"), rt::String("100010"), rt::String("010-1234"),
         "地址：北京路1号(100010)  \r\n电话：010-1234 邮编：100010"},
        {"no postcode", rt::String("北京路1号"), none, rt::String("010-1234"),
         "地址：北京路1号  \r\n电话：010-1234"},
        {"no phone", rt::String("北京路1号"), rt::String("100010"), none,
         "地址：北京路1号(100010)  \r\n邮编：100010"},
        {"no address", none, rt::String("100010"), rt::String("010-1234"), "电话：010-1234 邮编：100010"},
        {"the address alone", rt::String("北京"), none, none, "地址：北京"},
        {"the phone alone", none, none, rt::String("010-1234"), "电话：010-1234"},
        {"the postcode alone", none, rt::String("100010"), none, "邮编：100010"},
        {"nothing", none, none, none, ""},
        {"empty and blank parts count as missing", rt::String(""), rt::String("  "), rt::String(" \t"), ""},
        {"blanks around a part are not printed", rt::String(" 北京 "), rt::String("100010 "), rt::String(""),
         "地址：北京(100010)  \r\n邮编：100010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preview::company_address(c.address, c.zip, c.tel), c.text);
    }
}

// Each case breaks one guard: an empty sheet name, an empty template name, or a kind other than
// 单据. The printer line is filled anyway, and everything after it is skipped.
TEST_F(HeaderFooterTest, GuardsStopAfterTheTexts) {
    struct Case {
        const char* type;
        const char* sheetname;
        const char* tempname;
    };
    const Case cases[] = {{"单据", "", "默认"}, {"单据", "销售单", ""}, {"浏览", "销售单", "默认"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.sheetname + "/" + c.tempname);
        pub_s_report_quov r = document_record(c.type);
        r.sheetname = rt::String(c.sheetname);
        r.tempname = rt::String(c.tempname);
        ASSERT_NE(open(r), nullptr);
        w_->wf_init_report();
        // Taken before the event fires, so the check after it shows that the event left the height
        // alone rather than setting the same value again.
        const std::string rep_height = composite("rep.height");
        w_->TriggerEvent("ue_init_header_footer");
        EXPECT_EQ(composite("t_print_man.text"), "打印人：张三(1001)");
        // No template row exists, yet nothing is hidden, resized or filled.
        for (const char* o :
             {"t_comp_name", "t_comp_address", "t_print_man", "t_print_date", "t_page_number"})
            EXPECT_EQ(composite(std::string(o) + ".Visible"), "1") << o;
        EXPECT_EQ(composite("rep.height"), rep_height);
        EXPECT_EQ(w_->dwc4, nullptr);
        rt::dw::DataWindow* lines = nullptr;
        // The footer-lines child exists in the composite either way; a row count of 0 shows that
        // the stopped event never added its row.
        ASSERT_EQ(w_->dw_report->GetChild("rep_footer_1", lines), 1);
        EXPECT_EQ(lines->RowCount(), 0);
        close();
    }
}

TEST_F(HeaderFooterTest, FixedObjectsPrintOnlyWithTheirOwnFlag) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows;  // code, flag
        std::vector<const char*> hidden;
        bool logo_kept;
    };
    // Each case lists the rows to store, the objects expected hidden, and whether t_logo stays in
    // the title block; "all print" leaves rows empty and calls all_fixed_print instead.
    const Case cases[] = {
        {"all print", {}, {}, true},
        // A missing row is "do not print", whatever the row before said.
        {"no t_comp_name row",
         {{"t_comp_address", "1"},
          {"t_print_man", "1"},
          {"t_print_date", "1"},
          {"t_page_number", "1"},
          {"rep_footer", "1"},
          {"t_logo", "1"}},
         {"t_comp_name"},
         true},
        {"no t_print_date row after a printing one",
         {{"t_comp_name", "1"},
          {"t_comp_address", "1"},
          {"t_print_man", "1"},
          {"t_page_number", "1"},
          {"rep_footer", "1"},
          {"t_logo", "1"}},
         {"t_print_date"},
         true},
        {"flags 0",
         {{"t_comp_name", "0"},
          {"t_comp_address", "1"},
          {"t_print_man", "0"},
          {"t_print_date", "1"},
          {"t_page_number", "1"},
          {"rep_footer", "0"},
          {"t_logo", "0"}},
         {"t_comp_name", "t_print_man", "rep_footer"},
         false},
        {"no rows at all",
         {{"other_code", "1"}},
         {"t_comp_name", "t_comp_address", "t_print_man", "t_print_date", "t_page_number", "rep_footer"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All iterations share one template table, so earlier rows are cleared first, and close()
        // at the end of each case gives the next one a fresh preview.
        exec("DELETE FROM sys_t_sheet_master_info");
        if (std::string(c.name) == "all print")
            all_fixed_print();
        else
            for (const auto& [code, flag] : c.rows) template_row(code, flag);
        compose(document_record());
        for (const char* o :
             {"t_comp_name", "t_comp_address", "t_print_man", "t_print_date", "t_page_number"}) {
            const bool hidden = std::find_if(c.hidden.begin(), c.hidden.end(), [&](const char* h) {
                                    return std::string(h) == o;
                                }) != c.hidden.end();
            EXPECT_EQ(composite(std::string(o) + ".Visible"), hidden ? "0" : "1") << o;
        }
        const bool footer_hidden = std::find_if(c.hidden.begin(), c.hidden.end(), [](const char* h) {
                                       return std::string(h) == "rep_footer";
                                   }) != c.hidden.end();
        // When rep_footer prints, it keeps the expression "1~t0" that the layout gave it; when
        // hidden it is set to the plain "0".
        EXPECT_EQ(composite("rep_footer.Visible"), footer_hidden ? "0" : "\"1~t0\"");
        // t_logo with flag "0", or with no row at all, is removed from the title block's object
        // list rather than hidden.
        EXPECT_EQ(count_objects(*w_->dwc1, "t_logo"), c.logo_kept ? 1 : 0);
        close();
    }
}

TEST_F(HeaderFooterTest, CodesAreMatchedInLowerCase) {
    all_fixed_print();
    // A mixed-case stored code still matches t_comp_name, and the upper-case T_FOOTER_2 fills
    // t_footer_2 in the footer lines.
    exec("UPDATE sys_t_sheet_master_info SET title_code = 'T_Comp_Name' WHERE title_code = 't_comp_name'");
    template_row("T_FOOTER_2", "1", "制单：");
    compose(document_record());
    EXPECT_EQ(composite("t_comp_name.Visible"), "1");
    EXPECT_EQ(footer("t_footer_2.text"), "制单：");
}

TEST_F(HeaderFooterTest, TitleBlockTakesTheCallersHeaderHeight) {
    all_fixed_print();
    compose(document_record());
    // 400 is the Height the fixture gives head_, the record's dw_1; the composite's header band,
    // the rep object and the title block's detail band all take it.
    EXPECT_EQ(composite("DataWindow.Header.Height"), "400");
    EXPECT_EQ(composite("rep.height"), "400");
    EXPECT_EQ(w_->dwc1->Describe("DataWindow.Detail.Height"), "400");
    close();
    // Without a header control the heights stay as the layout left them.
    pub_s_report_quov r = document_record();
    // With no dw_1 in the record, the 600 that wf_init_report gave documents stays in place.
    r.dw_1 = nullptr;
    compose(r);
    EXPECT_EQ(composite("DataWindow.Header.Height"), "600");
    EXPECT_EQ(composite("rep.height"), "600");
    close();
    // The third kind has no title block: the composite still takes the height.
    r = document_record("其他");
    compose(r);
    EXPECT_EQ(w_->dwc1, nullptr);
    EXPECT_EQ(composite("rep.height"), "400");
}

TEST_F(HeaderFooterTest, FooterLinesTakeTheirFlagsAndTexts) {
    all_fixed_print();
    template_row("t_footer_1", "1", "制单人：'李四'");
    template_row("t_footer_3", "0", "审核人：");
    template_row("t_footer_7", "1", "签收：");
    compose(document_record());
    // One event call adds exactly one row to the footer lines, whatever the number of template
    // rows.
    EXPECT_EQ(w_->dwc4->RowCount(), 1);
    EXPECT_EQ(footer("t_footer_1.visible"), "1");
    EXPECT_EQ(footer("t_footer_1.text"), "制单人：'李四'");
    // Flag "0" hides the line, yet its text is still written.
    EXPECT_EQ(footer("t_footer_3.visible"), "0");
    EXPECT_EQ(footer("t_footer_3.text"), "审核人：");
    EXPECT_EQ(footer("t_footer_7.text"), "签收：");
    // Lines without a row print nothing, instead of repeating the line before.
    for (const char* o : {"t_footer_2", "t_footer_4", "t_footer_5", "t_footer_8", "t_footer_11"}) {
        EXPECT_EQ(footer(std::string(o) + ".visible"), "0") << o;
        EXPECT_EQ(footer(std::string(o) + ".text"), "") << o;
    }
}

TEST_F(HeaderFooterTest, MemoLineDecidesTheFooterLayout) {
    struct Case {
        const char* name;
        // The memo is stored in other_property, the fourth argument of template_row; its
        // title_text stays empty.
        const char* memo_flag;  // nullptr: no memo row
        const char* memo;
        bool first_row_prints;
        const char* height;
        const char* first_y;
        const char* second_y;
        const char* memo_visible;
        const char* memo_text;
    };
    const Case cases[] = {
        {"no memo row", nullptr, "", true, "160", "4", "60", "0", ""},
        {"memo flag 0", "0", "备注", true, "160", "4", "60", "0", ""},
        {"memo empty", "1", "", true, "160", "4", "60", "0", ""},
        {"memo, first row hidden", "1", "货到付款'现结'", false, "196", "4", "152", "1", "货到付款'现结'"},
        {"memo, first row prints", "1", "货到付款", true, "196", "4", "152", "1", "货到付款"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sys_t_sheet_master_info");
        all_fixed_print();
        // t_footer_2 is the only first-row line given a row, so leaving it out leaves the first
        // row with nothing to print.
        if (c.first_row_prints) template_row("t_footer_2", "1", "制单：");
        if (c.memo_flag) template_row("t_footer_6", c.memo_flag, "", c.memo);
        // The band as designed before a different height shows which layout was applied.
        compose(document_record());
        EXPECT_EQ(footer("DataWindow.Header.Height"), c.height);
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(footer("t_footer_" + std::to_string(n) + ".y"), c.first_y) << n;
        for (int n = 7; n <= 11; ++n)
            EXPECT_EQ(footer("t_footer_" + std::to_string(n) + ".y"), c.second_y) << n;
        EXPECT_EQ(footer("t_footer_6.visible"), c.memo_visible);
        EXPECT_EQ(footer("t_footer_6.text"), c.memo_text);
        close();
    }
}

TEST_F(HeaderFooterTest, MemoWithFirstRowPrintingKeepsTheDesignedBand) {
    all_fixed_print();
    template_row("t_footer_2", "1", "制单：");
    template_row("t_footer_6", "1", "", "货到付款");
    ASSERT_NE(open(document_record()), nullptr);
    w_->wf_init_report();
    rt::dw::DataWindow* lines = nullptr;
    ASSERT_EQ(w_->dw_report->GetChild("rep_footer_1", lines), 1);
    // The band is changed between the layout and the event; since both values survive, a memo with
    // a printing first row keeps the band as designed, so 196 and 152 in the test above are the
    // layout's own values.
    lines->Modify("DataWindow.Header.Height='230' t_footer_7.y='170'");
    w_->TriggerEvent("ue_init_header_footer");
    EXPECT_EQ(footer("DataWindow.Header.Height"), "230");
    EXPECT_EQ(footer("t_footer_7.y"), "170");
    EXPECT_EQ(footer("t_footer_6.text"), "货到付款");
}

TEST_F(HeaderFooterTest, EachTriggerAddsAFooterRow) {
    all_fixed_print();
    template_row("t_footer_1", "1", "制单：");
    compose(document_record());
    EXPECT_EQ(w_->dwc4->RowCount(), 1);
    w_->TriggerEvent("ue_init_header_footer");
    EXPECT_EQ(w_->dwc4->RowCount(), 2);
    EXPECT_EQ(footer("t_footer_1.text"), "制单：");
    // What an earlier call hid stays hidden.
    exec("UPDATE sys_t_sheet_master_info SET print_flag = '0' WHERE title_code = 't_print_man'");
    w_->TriggerEvent("ue_init_header_footer");
    exec("UPDATE sys_t_sheet_master_info SET print_flag = '1' WHERE title_code = 't_print_man'");
    w_->TriggerEvent("ue_init_header_footer");
    EXPECT_EQ(composite("t_print_man.Visible"), "0");
    // Four event calls in all, so four footer rows.
    EXPECT_EQ(w_->dwc4->RowCount(), 4);
}

// The composed document as a page: title block with logo, items, footer lines and page footer.
TEST_F(HeaderFooterTest, ComposedDocumentPageScreenshot) {
    all_fixed_print();
    customer("解放路8号", rt::Value("100010"), "010-1234");
    template_row("t_footer_1", "1", "制单人：李四");
    template_row("t_footer_2", "1", "审核人：王五");
    template_row("t_footer_7", "1", "客户签收：");
    template_row("t_footer_6", "1", "", "备注：货到付款");
    ASSERT_NE(open(document_record()), nullptr);
    // As the sale sheet does: its own header form as the title block, with its row, shown.
    w_->dw_report->Modify("rep.DataObject='sm_dw_saleaudit_head' rep.Visible='1'");
    w_->dwc1 = nullptr;
    ASSERT_EQ(w_->dw_report->GetChild("rep", w_->dwc1), 1);
    // Copies the header row into the new title block so that its fields have data to print.
    head_->RowsCopy(1, 1, rt::dw::Buffer::Primary, *w_->dwc1, 1, rt::dw::Buffer::Primary);
    w_->wf_init_report();
    w_->wf_modify_detail(w_->dwc2);
    w_->TriggerEvent("ue_init_header_footer");
    ASSERT_EQ(count_objects(*w_->dwc1, "t_logo"), 1);
    EXPECT_EQ(w_->dwc1->RowCount(), 1);
    // Resized and flushed first, so that the grab catches a finished paint at page size.
    w_->dw_report->resize(1000, 1250);
    flush();
    const QPixmap shot = w_->dw_report->viewport()->grab();
    // The picture is written to the temporary directory for inspection; the test checks only that
    // saving succeeds and that the picture is not empty.
    const QString path = QDir::temp().filePath(QStringLiteral("q22a_document_preview.png"));
    ASSERT_TRUE(shot.save(path));
    EXPECT_FALSE(shot.isNull());
}

}  // namespace
