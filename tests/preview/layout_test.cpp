// The layout a host document asks of an open preview: wf_init_report per report kind (logo,
// title block, body, footers, widths, one row each), the currency and amount of a document,
// wf_get_detailstr, and the body's width and look (wf_get_dw_width, wf_modify_detail).
#include "host_document_fixture.h"

namespace {

using LayoutTest = OpenDocumentTest;

TEST_F(LayoutTest, EachKindGetsItsLayout) {
    struct Case {
        const char* type;
        const char* master;         // the caller's master Modify text
        const char* master_lands;   // "rep" or "rep_detail": where its effect shows
        const char* report_name;    // Visible, or the text for the third kind
        const char* header_height;  // of the composite ("" = as designed)
        const char* rep_height;
        const char* detail_y;
        const char* footer_visible;  // rep_footer ("" = as designed)
        const char* footer1_y;       // rep_footer_1
        const char* footer1_height;
        const char* footer1_visible;
        const char* title_border;  // t_title in rep ("" = not laid out)
    };
    const Case cases[] = {
        {"单据", "t_title.Color='255'", "rep", "0", "600", "600", "5", "\"1~t0\"", "172", "264", "1", "0"},
        {"报表", "t_title.Color='255'", "rep", "0", "350", "350", "5", "0", "0", "264", "1", "4"},
        // Equality decides the layout: a kind that only contains "单据" is laid out as the third
        // kind even though the hand-over treated it as a document.
        {"单据(草稿)", "item_no.Color='255'", "rep_detail", "销售单", "188", "0", "0", "\"1~t0\"", "172", "0",
         "0", ""},
        {"浏览", "item_no.Color='255'", "rep_detail", "销售单", "188", "0", "0", "\"1~t0\"", "172", "0", "0",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        pub_s_report_quov r = document_record(c.type);
        r.is_master_modi_str = rt::String(c.master);
        r.is_detail_modi_str = rt::String("item_name.Color='16711680'");
        r.is_detail_modi_str1 = rt::String("unit_no.Color='65280'");
        ASSERT_NE(open(r), nullptr);
        w_->wf_init_report();
        const bool third = std::string(c.title_border).empty();
        if (third)
            EXPECT_EQ(composite("report_name.text"), c.report_name);
        else
            EXPECT_EQ(composite("report_name.Visible"), c.report_name);
        EXPECT_EQ(composite("DataWindow.Header.Height"), c.header_height);
        EXPECT_EQ(composite("rep.height"), c.rep_height);
        EXPECT_EQ(composite("rep_detail.y"), c.detail_y);
        EXPECT_EQ(composite("rep_footer.Visible"), c.footer_visible);
        EXPECT_EQ(composite("rep_footer_1.y"), c.footer1_y);
        EXPECT_EQ(composite("rep_footer_1.height"), c.footer1_height);
        EXPECT_EQ(composite("rep_footer_1.Visible"), c.footer1_visible);
        EXPECT_EQ(composite("DataWindow.Print.Preview.Rulers"), "yes");
        // Common to every kind: footers and title block as wide as the body, and their places.
        const std::string width = composite("rep_detail.width");
        for (const char* nested : {"rep", "rep_footer", "rep_footer_1"})
            EXPECT_EQ(composite(std::string(nested) + ".width"), width) << nested;
        EXPECT_EQ(composite("rep_footer.y"), "-5");
        EXPECT_EQ(composite("rep.y"), "0");
        // The caller's texts: master to the title block (or to the body), detail texts to the body.
        if (std::string(c.master_lands) == "rep") {
            ASSERT_NE(w_->dwc1, nullptr);
            EXPECT_EQ(w_->dwc1->Describe("t_title.Color"), "255");
            EXPECT_EQ(w_->dwc1->Describe("t_title.X"), "300");
            EXPECT_EQ(w_->dwc1->Describe("t_title.Border"), c.title_border);
        } else {
            EXPECT_EQ(w_->dwc2->Describe("item_no.Color"), "255");
        }
        EXPECT_EQ(w_->dwc2->Describe("item_name.Color"), "16711680");
        // The second detail text is kept for documents and the third kind only.
        EXPECT_EQ(w_->dwc2->Describe("unit_no.Color") == "65280", std::string(c.type) != "报表");
        close();
    }
}

TEST_F(LayoutTest, DocumentSplitsCurrencyAndAmountIntoTheFooterRow) {
    struct Case {
        const char* others;
        const char* currency;
        const char* amount;
    };
    const Case cases[] = {
        {"人民币/12.50", "人民币", "12.50"},
        {"US$/1/2", "US$", "0.00"},  // only the first "/" splits; "1/2" is no number
        {"8.5", "", "8.50"},         // no "/": the whole text is the amount
        {"港币/", "港币", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.others);
        pub_s_report_quov r = document_record();
        r.others = rt::String(c.others);
        ASSERT_NE(open(r), nullptr);
        // The footer report comes without a row; the amount must not be lost for want of one.
        ASSERT_NE(w_->dwc3, nullptr);
        ASSERT_EQ(w_->dwc3->RowCount(), 0);
        w_->wf_init_report();
        w_->wf_init_report();
        ASSERT_EQ(w_->dwc3->RowCount(), 1);
        EXPECT_EQ(w_->dwc3->GetItemString(1, "ls_currency").str(), c.currency);
        const auto amount = w_->dwc3->GetItemDecimal(1, "ll_amount");
        ASSERT_TRUE(amount.has_value());
        EXPECT_EQ(amount->to_string_fixed(2), c.amount);
        close();
    }
}

TEST_F(LayoutTest, DocumentFooterHiddenOnlyForPriceSheets) {
    for (const char* name : {"调价单", "报价单", "询价单", "零售特价单", "销售单"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(open(document_record("单据", name)), nullptr);
        w_->wf_init_report();
        const bool price_sheet = std::string(name) != "销售单";
        EXPECT_EQ(composite("rep_footer.Visible"), price_sheet ? "0" : "\"1~t0\"");
        EXPECT_EQ(composite("rep_footer_1.y"), price_sheet ? "0" : "172");
        close();
    }
}

TEST_F(LayoutTest, SubtotalsOnlyCollapsesTheReportBody) {
    for (bool subtotal_only : {true, false}) {
        SCOPED_TRACE(subtotal_only);
        pub_s_report_quov r = document_record("报表", "销售汇总");
        r.ib_subtotalonly = subtotal_only;
        ASSERT_NE(open(r), nullptr);
        w_->wf_init_report();
        EXPECT_EQ(w_->dwc2->Describe("DataWindow.Detail.Height"), subtotal_only ? "0" : "72");
        EXPECT_EQ(w_->dwc2->Describe("DataWindow.Detail.Height.AutoSize"), subtotal_only ? "no" : "yes");
        EXPECT_EQ(composite("rep_footer.Visible"), "0");
        close();
    }
}

TEST_F(LayoutTest, LogoFollowsFileAndSwitchAndIsMadeOnce) {
    struct Case {
        const char* type;
        const char* key;  // value of pring_wqlogo, nullptr: no key
        bool file;
        int in_title, in_composite;
    };
    const Case cases[] = {
        {"单据", nullptr, true, 1, 0}, {"报表", "true", true, 1, 0}, {"单据", "false", true, 0, 0},
        {"单据", "", true, 0, 0},      {"单据", "TRUE", true, 0, 0}, {"单据", nullptr, false, 0, 0},
        {"其他", nullptr, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.key ? c.key : "(no key)") + (c.file ? "" : " no file"));
        if (c.key) set_ini("app_env", "pring_wqlogo", c.key);
        host_->gvar.customerlogo = rt::String(c.file ? logo_ : logo_ + ".missing");
        ASSERT_NE(open(document_record(c.type)), nullptr);
        w_->wf_init_report();
        if (w_->dwc1) {
            EXPECT_EQ(count_objects(*w_->dwc1, "t_logo"), c.in_title);
        }
        EXPECT_EQ(count_objects(*w_->dw_report, "t_logo"), c.in_composite);
        if (c.in_title) {
            EXPECT_EQ(w_->dwc1->Describe("t_logo.x"), "50");
            EXPECT_EQ(w_->dwc1->Describe("t_logo.y"), "30");
            EXPECT_EQ(w_->dwc1->Describe("t_logo.filename"), logo_);
            // A second call clears the first logo before it makes one.
            w_->wf_init_report();
            EXPECT_EQ(count_objects(*w_->dwc1, "t_logo"), 1);
        }
        if (c.in_composite) {
            EXPECT_EQ(w_->dw_report->Describe("t_logo.y"), "50");
            EXPECT_EQ(w_->dw_report->Describe("t_logo.band"), "background");
        }
        close();
        set_ini("app_env", "pring_wqlogo", "true");
    }
}

TEST_F(LayoutTest, LogoPathWithQuoteStaysOneValue) {
    const std::string odd = dir_.filePath(QStringLiteral("o'brien~logo.png")).toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(logo_), QString::fromStdString(odd)));
    host_->gvar.customerlogo = rt::String(odd);
    ASSERT_NE(open(document_record()), nullptr);
    w_->wf_init_report();
    ASSERT_EQ(count_objects(*w_->dwc1, "t_logo"), 1);
    EXPECT_EQ(w_->dwc1->Describe("t_logo.filename"), odd);
    EXPECT_EQ(w_->dwc1->Describe("t_logo.width"), "200");
}

TEST_F(LayoutTest, TitleBlockAndBodyHoldAtLeastOneRow) {
    // Documents: the title block was retrieved empty, the body holds three items.
    ASSERT_NE(open(document_record()), nullptr);
    ASSERT_EQ(w_->dwc1->RowCount(), 0);
    w_->wf_init_report();
    EXPECT_EQ(w_->dwc1->RowCount(), 1);
    EXPECT_EQ(w_->dwc2->RowCount(), 3);
    EXPECT_EQ(w_->dwc2->GetItemString(1, "item_no").str(), "69010001");
    w_->wf_init_report();
    EXPECT_EQ(w_->dwc1->RowCount(), 1);
    close();
    // An empty item list ends with one empty row, for every kind.
    detail_->Reset();
    for (const char* kind : {"单据", "报表", "其他"}) {
        SCOPED_TRACE(kind);
        ASSERT_NE(open(document_record(kind)), nullptr);
        ASSERT_EQ(w_->dwc2->RowCount(), 0);
        w_->wf_init_report();
        EXPECT_EQ(w_->dwc2->RowCount(), 1);
        EXPECT_TRUE(w_->dwc2->GetItemString(1, "item_no").is_null());
        close();
    }
}

TEST_F(LayoutTest, DetailStringCopiesTheCallersWidths) {
    ASSERT_NE(open(document_record("其他")), nullptr);
    // The caller's columns as the document sized them; the line has no width and is left out.
    detail_->Modify("item_name.width='640'");
    w_->wf_get_detailstr();
    std::string expected;
    for (const char* o :
         {"item_no_t", "item_name_t", "unit_no_t", "sale_qnty_t", "real_price_t", "real_amt_t"})
        expected += " " + std::string(o) + ".width = '" + detail_->Describe(std::string(o) + ".width") + "'";
    expected +=
        " item_no.width = '300' item_name.width = '640' unit_no.width = '150' sale_qnty.width = '200'"
        " real_price.width = '200' real_amt.width = '250' sup_no.width = '900'";
    ASSERT_EQ(detail_->Describe("l_head.width"), "!");
    EXPECT_EQ(w_->is_detail_modi_str.str(), expected);
    // wf_init_report applies it to the body for the third kind.
    w_->wf_init_report();
    EXPECT_EQ(w_->dwc2->Describe("item_name.width"), "640");
    // No objects listed: an empty text.
    detail_->is_objects.assign(1, "");
    w_->wf_get_detailstr();
    EXPECT_EQ(w_->is_detail_modi_str.str(), "");
}

TEST_F(LayoutTest, DetailStringOfAPlainControlIsEmpty) {
    caller_list();  // a plain DataWindow control, not the host's class
    pub_s_report_quov r = record("其他");
    r.is_detail_modi_str = rt::String("item_no.width='10'");
    ASSERT_NE(open(r), nullptr);
    w_->wf_get_detailstr();
    EXPECT_EQ(w_->is_detail_modi_str.str(), "");
}

TEST_F(LayoutTest, ReportWidthIsTheLargestVisibleRightEdgeAndNeverFalls) {
    ASSERT_NE(open(document_record("报表", "销售汇总")), nullptr);
    w_->wf_lineno(false);
    ASSERT_EQ(w_->ll_repwidth, 0);
    w_->wf_get_dw_width();
    // real_amt ends at 1410 + 250; sup_no lies further right but is hidden.
    EXPECT_EQ(w_->ll_repwidth, 1660);
    w_->dwc2->Modify("real_amt.width='100'");
    w_->wf_get_dw_width();
    EXPECT_EQ(w_->ll_repwidth, 1660);
    w_->dwc2->Modify("sup_no.visible='1'");
    w_->wf_get_dw_width();
    EXPECT_EQ(w_->ll_repwidth, 2600);
    // A visibility that is an expression does not count as visible.
    w_->ll_repwidth = 0;
    w_->dwc2->Modify("sup_no.visible='1~tif(1=1,1,0)'");
    w_->wf_get_dw_width();
    EXPECT_EQ(w_->ll_repwidth, 1660);
}

TEST_F(LayoutTest, ModifyDetailMakesEveryBodyObjectPlain) {
    ASSERT_NE(open(document_record("报表", "销售汇总")), nullptr);
    ASSERT_EQ(w_->dwc2->Describe("item_no.Border"), "2");
    ASSERT_EQ(w_->dwc2->Describe("real_amt.Background.Mode"), "0");
    w_->wf_modify_detail(w_->dwc2);
    const std::string list = w_->dw_report->Describe("rep_detail.Object.DataWindow.Objects");
    for (const std::string name : {"item_no", "real_amt", "item_no_t", "sup_no", "zelmo_no"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(list.find(name), std::string::npos);
        EXPECT_EQ(w_->dwc2->Describe(name + ".Background.Mode"), "1");
        EXPECT_EQ(w_->dwc2->Describe(name + ".Border"), "0");
    }
    // The last object of the list is reached too.
    const std::string last = list.substr(list.rfind('\t') + 1);
    EXPECT_EQ(w_->dwc2->Describe(last + ".Border"), "0") << last;
    // A child without those objects is left as it is.
    const std::string title_border = w_->dwc1->Describe("t_title.Border");
    w_->wf_modify_detail(w_->dwc1);
    EXPECT_EQ(w_->dwc1->Describe("t_title.Border"), title_border);
    w_->wf_modify_detail(nullptr);
}

TEST_F(LayoutTest, ModifyHeaderChangesNothing) {
    ASSERT_NE(open(document_record()), nullptr);
    const std::string before = w_->dwc1->Describe("DataWindow.Syntax");
    w_->wf_modify_header(w_->dwc1);
    w_->wf_modify_header(nullptr);
    EXPECT_EQ(w_->dwc1->Describe("DataWindow.Syntax"), before);
}

}  // namespace
