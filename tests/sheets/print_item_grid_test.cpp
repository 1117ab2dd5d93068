// The goods grid printed to a PDF file over the embedded database: as many pages as the control
// counts, each with the grid's headings over its own rows.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "runtime/ui/pdf_text.h"
#include "runtime/ui/window.h"
#include "support/module_db_fixture.h"

namespace {

using PrintItemGrid = ModuleDbTest;

// Without the PDF tools the page count and page texts could not be read, so the test fails here
// instead of passing unchecked.
TEST_F(PrintItemGrid, APdfOfSeveralPagesHoldsEachPageUnderItsHeadings) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    add_module_library_to_controls();
    // The "%04d" pads i to four digits, so i = 7 gives code "69000007" and i = 150 gives
    // "69000150"; 150 rows are enough to fill the three or more pages asserted below.
    for (int i = 1; i <= 150; ++i) {
        char no[16];
        std::snprintf(no, sizeof no, "6900%04d", i);
        ASSERT_EQ(sqlca_.execute_immediate("INSERT INTO sp_t_item_info (item_no, item_name) VALUES ('" +
                                           std::string(no) + "', '商品" + std::to_string(i) + "')"),
                  0)
            << sqlca_.SQLErrText;
    }
    // The rows are committed before Retrieve so the control's transaction sees all 150 of them.
    ASSERT_EQ(sqlca_.commit(), 0);
    rt::Response holder;
    auto* dw = new rt::DataWindowControl(&holder, "dw_1");
    ASSERT_EQ(dw->SetDataObject("dw_item_info_grid"), 1);
    dw->SetTransObject(sqlca_);
    ASSERT_EQ(dw->Retrieve(), 150);
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("items.pdf")).toStdString();
    // The path sits inside a quoted Modify value, so it goes through escape_text before it is
    // spliced in.
    dw->Modify("DataWindow.Print.Filename='" + rt::dw::escape_text(file) + "'");
    ASSERT_EQ(dw->Print(false), 1);

    const rt::dw::PrintDocument& doc = dw->print_document();
    ASSERT_GE(doc.page_count(), 3);
    // Three counts must agree: the PDF file's pages, the print document's pages and the control's
    // own pagecount() expression.
    EXPECT_EQ(rt::test::pdf_pages(file), doc.page_count());
    EXPECT_EQ(dw->Describe("evaluate('pagecount()',1)"), std::to_string(doc.page_count()));
    // Only the first two pages are checked; page 2 is enough to show a page that starts after an
    // earlier one.
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const rt::dw::Page& p = doc.pages()[static_cast<std::size_t>(page - 1)];
        const std::string text = rt::test::pdf_page_text(file, page);
        const auto heading = text.find("商品编码");
        // Every code is eight characters long, so finding one code cannot match inside another
        // code.
        const auto first = text.find(dw->GetItemString(p.first_row, "item_no").str());
        const auto last = text.find(dw->GetItemString(p.last_row, "item_no").str());
        ASSERT_NE(heading, std::string::npos) << text;
        ASSERT_NE(first, std::string::npos) << text;
        ASSERT_NE(last, std::string::npos) << text;
        // The heading must come before the page's first row, which shows the headings repeat on
        // each page and not only on page 1.
        EXPECT_LT(heading, first);
        EXPECT_LE(first, last);
        // The row before the page's first one printed on the page before.
        if (page == 2) {
            EXPECT_EQ(text.find(dw->GetItemString(p.first_row - 1, "item_no").str()), std::string::npos)
                << text;
        }
    }
}

}  // namespace
