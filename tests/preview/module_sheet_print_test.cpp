// What the module's own sheets print through the preview: the operator and the customer's
// address in the footer instead of the designed placeholders, and one row-number column for a
// list that numbers its rows itself, which the row-number switch then shows and hides.
#include "host/pub_w_print_options.h"
#include "preview_fixture.h"
#include "runtime/ui/pdf_text.h"
#include "sheets/w_base_browse_quov.h"

using preview::pub_w_report_preview_quov;
using testing::HasSubstr;
using testing::Not;

namespace {

class ModuleSheetPrint : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        host_->gvar.operinfo.opername = rt::String("张三");
        host_->gvar.operinfo.operid = rt::String("1001");
        host_->gvar.customername = rt::String("城东超市");
        goods(3);
        exec("INSERT INTO sp_t_supcust_info (supc_no, supc_name) VALUES ('S01', '鲜丰食品')");
        exec("INSERT INTO sp_t_supcust_info (supc_no, supc_name) VALUES ('S02', '绿源农场')");
    }

    // The sheet of `mode` ("B" goods, "S" suppliers) opened, retrieved and its print command run;
    // the preview it opened.
    pub_w_report_preview_quov* print_sheet(const char* mode) {
        QPointer<rt::Window> sheet;
        EXPECT_EQ(
            rt::OpenSheetWithParm(sheet, rt::Parm(rt::String(mode)), "w_base_browse_quov", frame_, 0, 1), 1);
        auto* browse = dynamic_cast<sheets::w_base_browse_quov*>(sheet.data());
        if (!browse) return nullptr;
        browse->dw_grid->Retrieve();
        browse->TriggerEvent("ue_print");
        flush();
        for (rt::Window* x : app_.open_windows())
            if (auto* p = dynamic_cast<pub_w_report_preview_quov*>(x)) return p;
        return nullptr;
    }

    // The preview's pages printed to the PDF printer; the first page's text.
    std::string printed(pub_w_report_preview_quov* w) {
        QFile::remove(QString::fromStdString(pdf_));
        EXPECT_EQ(w->dw_report->Print(false), 1);
        return rt::test::pdf_page_text(pdf_, 1);
    }

    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + what.size()))
            ++n;
        return n;
    }
};

TEST_F(ModuleSheetPrint, TheFooterNamesTheOperatorAndTheCustomersAddressOrNoAddress) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    for (const bool with_customer : {false, true}) {
        SCOPED_TRACE(with_customer ? "customer row" : "no customer row");
        if (with_customer)
            exec(
                "INSERT INTO sys_t_customer_i (name, address, zip, tel) VALUES ('城东超市', '东大街1号', "
                "'310000', '0571-1234')");
        pub_w_report_preview_quov* w = print_sheet("B");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->dw_report->Describe("t_print_man.text"), "打印人：张三(1001)");
        const std::string text = printed(w);
        EXPECT_THAT(text, HasSubstr("打印人：张三(1001)"));
        EXPECT_THAT(text, Not(HasSubstr("'打印人")));
        EXPECT_THAT(text, Not(HasSubstr("Company Address")));
        if (with_customer) {
            EXPECT_THAT(text, HasSubstr("地址：东大街1号(310000)"));
            EXPECT_THAT(text, HasSubstr("电话：0571-1234"));
        } else {
            EXPECT_EQ(w->dw_report->Describe("t_comp_address.text"), "");
        }
        support::close_windows(app_);
        ASSERT_EQ(rt::open_window(frame_ = new rt::Frame(), nullptr, nullptr, 0), 1);
    }
}

TEST_F(ModuleSheetPrint, AListThatNumbersItsRowsGetsNoSecondNumberColumnAndTheSwitchUsesItsOwn) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    for (const char* mode : {"B", "S"}) {
        SCOPED_TRACE(mode);
        pub_w_report_preview_quov* w = print_sheet(mode);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->dwc2->Describe("zelmo_no.x"), "!");
        EXPECT_EQ(w->dwc2->Describe("seq.visible"), "1");
        EXPECT_EQ(count(printed(w), "序号"), 1);
        // The switch hides and shows the list's own column and its heading.
        w->wf_lineno(false);
        EXPECT_EQ(w->dwc2->Describe("seq.visible"), "0");
        EXPECT_EQ(w->dwc2->Describe("seq_t.visible"), "0");
        EXPECT_EQ(w->dwc2->Describe("zelmo_no.x"), "!");
        EXPECT_EQ(count(printed(w), "序号"), 0);
        w->wf_lineno(true);
        EXPECT_EQ(w->dwc2->Describe("seq.visible"), "1");
        EXPECT_EQ(w->dwc2->Describe("seq_t.visible"), "1");
        EXPECT_EQ(w->dwc2->Describe("zelmo_no.x"), "!");
        support::close_windows(app_);
        ASSERT_EQ(rt::open_window(frame_ = new rt::Frame(), nullptr, nullptr, 0), 1);
    }
    // A list without a column of its own still gets the preview's.
    caller_list();
    pub_w_report_preview_quov* w = open_preview(record());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dwc2->Describe("zelmo_no.expression"), "getrow()");
    EXPECT_EQ(count(printed(w), "序号"), 1);
}

}  // namespace
