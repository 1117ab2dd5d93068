// A grid printed to a PDF file and looked at as a reader shows it (the page rasterised at screen
// resolution by poppler): the rule under every row and after every column is there.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "dw_fixture.h"
#include "pdf_text.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// Runs of ruled (not white) pixels along a line of an image, one per rule.
int rules_along(const QImage& img, QPoint from, QPoint step) {
    int runs = 0;
    bool in = false;
    for (QPoint pt = from; img.rect().contains(pt); pt += step) {
        const bool ruled = qGray(img.pixel(pt)) < 240;
        if (ruled && !in) ++runs;
        in = ruled;
    }
    return runs;
}

TEST_F(UiTest, EveryRuleOfAGridShowsInItsPdf) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftoppm) must be installed";
    add_control_fixtures();
    QTemporaryDir dir;
    auto* holder = new Response();
    holder->Width = 2400;
    holder->Height = 1800;
    auto* dw = new DataWindowControl(holder, "dw_list");
    ASSERT_EQ(dw->SetDataObject("ctl_supplier"), 1);
    // Headings without their raised frames: the only lines on the page are the rules.
    ASSERT_EQ(dw->Modify("code_t.border='0' name_t.border='0' DataWindow.Print.Margin.Top=97"), "");
    constexpr int kRows = 6;
    for (int i = 0; i < kRows; ++i) dw->InsertRow(0);
    const std::string file = dir.filePath(QStringLiteral("list.pdf")).toStdString();
    dw->Modify("DataWindow.Print.Filename='" + dw::escape_text(file) + "'");
    ASSERT_EQ(dw->Print(false), 1);

    const struct {
        const char* dpi;
        double value;
    } kViews[] = {{"96", 96}, {"72", 72}, {"150", 150}};
    for (const auto& v : kViews) {
        SCOPED_TRACE(std::string("viewed at ") + v.dpi + " dpi");
        const QString base = dir.filePath(QStringLiteral("page%1").arg(QString::fromLatin1(v.dpi)));
        run_tool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::fromLatin1(v.dpi), QStringLiteral("-singlefile"),
                  QStringLiteral("-png"), QString::fromStdString(file), base});
        const QImage page(base + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull()) << "pdftoppm wrote no page";
        const Units u(v.value, v.value);
        const long left = std::stol(dw->Describe("DataWindow.Print.Margin.Left"));
        const long top = std::stol(dw->Describe("DataWindow.Print.Margin.Top"));
        // Down through the name column past its text, across the middle of the third row.
        const int x = static_cast<int>(u.px_x(left + 318 + 560));
        EXPECT_EQ(rules_along(page, QPoint(x, 0), QPoint(0, 1)), 1 + kRows)
            << "rules under the header and rows";
        const int y = static_cast<int>(u.px_y(top + 72 + 2 * 72 + 36));
        EXPECT_EQ(rules_along(page, QPoint(0, y), QPoint(1, 0)), 2) << "rules after both columns";
    }
    delete holder;
}

}  // namespace
}  // namespace rt::test
