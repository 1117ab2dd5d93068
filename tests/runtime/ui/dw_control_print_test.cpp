// Pages of the DataWindow control: print properties, the composite's nested report as one
// instance, page counts, preview paging and printing to PDF files read back with poppler.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>
#include <regex>
#include <tuple>

#include "dw_fixture.h"
#include "pdf_text.h"
#include "print_event_report.h"
#include "runtime/print/printers.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/real_input.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

class DwPrint : public UiTest {
protected:
    void SetUp() override {
        add_control_fixtures();
        holder = new Response();
        holder->Width = 2400;
        holder->Height = 1800;
        report = new PrintEventReport(holder, &log);
        ASSERT_EQ(report->SetDataObject("ctl_print_report"), 1);
        ASSERT_EQ(report->GetChild("rep_detail", body), 1);
        set_pdf_default_printer({});
    }
    void TearDown() override {
        delete holder;
        set_pdf_default_printer({});
    }
    void rows(int n) {
        for (int i = 1; i <= n; ++i) {
            const long r = body->InsertRow(0);
            char no[16];
            std::snprintf(no, sizeof no, "item-%04d", i);
            body->SetItem(r, "item_no", Value(std::string(no)));
            body->SetItem(r, "item_name", Value("商品" + std::to_string(i)));
        }
    }
    std::string pdf(const std::string& name) {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // The page numbers the footers of a PDF's pages show, in file order.
    static std::vector<int> footer_pages(const std::string& file) {
        std::vector<int> out;
        const int n = pdf_pages(file);
        for (int p = 1; p <= n; ++p) {
            std::smatch m;
            const std::string text = pdf_page_text(file, p);
            if (std::regex_search(text, m, std::regex("第 ([0-9]+)页 共 ([0-9]+)页")))
                out.push_back(std::stoi(m[1].str()));
            else
                out.push_back(0);
        }
        return out;
    }

    QTemporaryDir dir;
    Log log;
    Response* holder = nullptr;
    PrintEventReport* report = nullptr;
    dw::DataWindow* body = nullptr;
};

TEST_F(DwPrint, PrintPropertiesAreSetAndAnsweredThroughModifyAndDescribe) {
    const struct {
        const char* modify;
        const char* path;
        const char* answer;
    } cases[] = {
        {"DataWindow.Print.Copies=3", "DataWindow.Print.Copies", "3"},
        {"DataWindow.Print.Page.Range='1-3,5'", "DataWindow.Print.Page.Range", "1-3,5"},
        {"DataWindow.Print.Collate=no", "DataWindow.Print.Collate", "no"},
        {"DataWindow.Print.Margin.Left=200", "DataWindow.Print.Margin.Left", "200"},
        {"DataWindow.Print.Paper.Size=8", "DataWindow.Print.Paper.Size", "8"},
        {"DataWindow.Print.Orientation=1", "DataWindow.Print.Orientation", "1"},
        {"DataWindow.Print.Columns=2", "DataWindow.Print.Columns", "2"},
        {"DataWindow.Print.Columns.Width=0", "DataWindow.Print.Columns.Width", "0"},
        {"DataWindow.Print.DocumentName='商品报表'", "DataWindow.Print.DocumentName", "商品报表"},
        {"DataWindow.Print.Preview.Zoom=50", "DataWindow.Print.Preview.Zoom", "50"},
        {"DataWindow.Print.Preview.Rulers=yes", "DataWindow.Print.Preview.Rulers", "yes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report->Modify(c.modify), "") << c.modify;
        EXPECT_EQ(report->Describe(c.path), c.answer) << c.modify;
    }
    // Defaults of the new ones, and a copy count that is no count.
    DataWindowControl fresh(holder, "dw_fresh");
    fresh.SetDataObject("ctl_print_report");
    EXPECT_EQ(fresh.Describe("DataWindow.Print.Copies"), "1");
    EXPECT_EQ(fresh.Describe("DataWindow.Print.Collate"), "yes");
    EXPECT_NE(fresh.Modify("DataWindow.Print.Copies=0"), "");
    EXPECT_EQ(fresh.Describe("DataWindow.Print.Copies"), "1");
    // The paper and the orientation decide the sheet the pages are laid out on.
    EXPECT_EQ(report->print_document().setup().paper, (dw::PaperMm{420, 297}));
}

TEST_F(DwPrint, TheNestedReportAndItsChildAreOneInstance) {
    rows(3);
    // A change through the child is seen through the composite …
    EXPECT_EQ(body->Modify("item_no_t.Text='编码'"), "");
    EXPECT_EQ(report->Describe("rep_detail.Object.item_no_t.Text"), "编码");
    // … and the other way round, with the child's rows kept.
    EXPECT_EQ(report->Modify("rep_detail.Object.item_name_t.Text='名称'"), "");
    dw::DataWindow* again = nullptr;
    ASSERT_EQ(report->GetChild("rep_detail", again), 1);
    EXPECT_EQ(again, body);
    EXPECT_EQ(body->Describe("item_name_t.Text"), "名称");
    EXPECT_EQ(body->RowCount(), 3);
    EXPECT_EQ(report->Modify("rep_detail.Object.DataWindow.Color=255"), "");
    EXPECT_EQ(body->Describe("DataWindow.Color"), "255");
    // The child's sort criteria stay its own through a later look-up.
    EXPECT_EQ(body->SetSort("item_no D"), 1);
    ASSERT_EQ(report->GetChild("rep_detail", again), 1);
    EXPECT_EQ(body->Describe("DataWindow.Table.Sort"), "item_no D");
    // A new data object replaces the child.
    EXPECT_EQ(report->Modify("rep_detail.DataObject='ctl_goods_grid'"), "");
    ASSERT_EQ(report->GetChild("rep_detail", again), 1);
    EXPECT_EQ(again->Describe("DataWindow.Table.Select").find("item_no"), std::string::npos);
}

TEST_F(DwPrint, PageCountIsThePrintedOneAlsoForAControlNeverShown) {
    ASSERT_FALSE(report->isVisible());
    EXPECT_EQ(report->Describe("evaluate('pagecount()',1)"), "1");
    rows(120);
    const long pages = report->print_document().page_count();
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(report->Describe("evaluate('pagecount()',1)"), std::to_string(pages));
    // A narrower sheet gives more pages, and the answer follows.
    report->Modify("DataWindow.Print.Orientation=1");
    EXPECT_GT(report->print_document().page_count(), pages);
    EXPECT_EQ(report->Describe("evaluate('pagecount()',1)"),
              std::to_string(report->print_document().page_count()));
}

TEST_F(DwPrint, ThePrinterIsTheOneSetElseTheDefault) {
    EXPECT_EQ(report->Describe("DataWindow.Printer"), "");
    set_pdf_default_printer("/tmp/default.pdf");
    EXPECT_EQ(report->Describe("DataWindow.Printer"), "PDF:/tmp/default.pdf");
    report->Modify("DataWindow.Printer='财务室'");
    EXPECT_EQ(report->Describe("DataWindow.Printer"), "财务室");
}

TEST_F(DwPrint, APdfHoldsThePagesWithTheirHeadingsAndFooters) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    rows(120);
    const std::string file = pdf("report.pdf");
    report->Modify("DataWindow.Print.Filename='" + dw::escape_text(file) + "'");
    ASSERT_EQ(report->Print(false), 1);
    const long pages = report->print_document().page_count();
    ASSERT_EQ(pdf_pages(file), pages);
    // Page 2: its rows under the repeated headings, and its footer.
    long first = 0, last = 0;
    for (const dw::PageBand& b : report->print_document().pages()[1].bands)
        if (b.dw == body && b.band == "detail") {
            if (first == 0) first = b.row;
            last = b.row;
        }
    ASSERT_GT(first, 0);
    const std::string text = pdf_page_text(file, 2);
    const auto heading = text.find("商品编码");
    const auto first_row = text.find(body->GetItemString(first, "item_no").str());
    const auto last_row = text.find(body->GetItemString(last, "item_no").str());
    ASSERT_NE(heading, std::string::npos) << text;
    ASSERT_NE(first_row, std::string::npos) << text;
    ASSERT_NE(last_row, std::string::npos) << text;
    EXPECT_LT(heading, first_row);
    EXPECT_LT(first_row, last_row);
    EXPECT_NE(text.find("第 2页 共 " + std::to_string(pages) + "页"), std::string::npos) << text;
    EXPECT_NE(text.find("报表标题"), std::string::npos);
    EXPECT_EQ(text.find("Marlevo"), std::string::npos);  // hidden by its expression
    // The summary of the body and of the report after the last row only.
    EXPECT_EQ(text.find("报表结束"), std::string::npos);
    EXPECT_NE(pdf_page_text(file, static_cast<int>(pages)).find("合计 120 行"), std::string::npos);
    EXPECT_NE(pdf_page_text(file, static_cast<int>(pages)).find("报表结束"), std::string::npos);
}

TEST_F(DwPrint, CopiesRangesSkippedPagesAndACancelGiveTheirPages) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    rows(120);  // three pages
    struct Case {
        const char* name;
        std::string props;
        long skip;
        std::optional<int> cancel_after;
        int rc;
        std::vector<int> pages;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"every page once",
         "",
         0,
         std::nullopt,
         1,
         {1, 2, 3},
         {"printstart 3", "printpage 1 1", "printpage 2 1", "printpage 3 1", "printend 3"}},
        {"two copies collated", "DataWindow.Print.Copies=2", 0, std::nullopt, 1, {1, 2, 3, 1, 2, 3}, {}},
        {"two copies not collated",
         "DataWindow.Print.Copies=2 DataWindow.Print.Collate=no",
         0,
         std::nullopt,
         1,
         {1, 1, 2, 2, 3, 3},
         {"printstart 3", "printpage 1 1", "printpage 1 2", "printpage 2 1", "printpage 2 2", "printpage 3 1",
          "printpage 3 2", "printend 6"}},
        {"a range", "DataWindow.Print.Page.Range='1,3'", 0, std::nullopt, 1, {1, 3}, {}},
        {"a range of copies",
         "DataWindow.Print.Page.Range='2-3' DataWindow.Print.Copies=2 DataWindow.Print.Collate=no",
         0,
         std::nullopt,
         1,
         {2, 2, 3, 3},
         {}},
        {"printpage skips a page",
         "",
         2,
         std::nullopt,
         1,
         {1, 3},
         {"printstart 3", "printpage 1 1", "printpage 2 1", "printpage 3 1", "printend 2"}},
        // Nothing of a cancelled job is written.
        {"cancelled after two pages",
         "",
         0,
         2,
         -1,
         {},
         {"printstart 3", "printpage 1 1", "printpage 2 1", "printend 0"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report->Modify(
            "DataWindow.Print.Copies=1 DataWindow.Print.Collate=yes DataWindow.Print.Page.Range=''");
        if (!c.props.empty()) {
            ASSERT_EQ(report->Modify(c.props), "");
        }
        const std::string file = pdf("job" + std::to_string(++n) + ".pdf");
        report->Modify("DataWindow.Print.Filename='" + dw::escape_text(file) + "'");
        report->skip = c.skip;
        dialogs.cancel_job_after = c.cancel_after;
        log.clear();
        EXPECT_EQ(report->Print(true), c.rc);
        EXPECT_EQ(footer_pages(file), c.pages);
        if (!c.events.empty()) {
            EXPECT_EQ(log, c.events);
        }
    }
    // The cancel dialog was shown for each job.
    long jobs = 0;
    for (const auto& call : dialogs.calls()) jobs += call.kind == "job";
    EXPECT_EQ(jobs, static_cast<long>(cases.size()));
}

// A print to a file keeps an earlier file of that name until the new one is whole: a cancel, and
// a job whose printpage skipped every page, leave it as it was.
TEST_F(DwPrint, APrintToAFileKeepsTheEarlierFileUntilTheNewOneIsWhole) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    rows(120);  // three pages
    const std::string file = pdf("kept.pdf");
    struct Case {
        const char* name;
        std::string range;
        long skip;
        std::optional<int> cancel_after;
        int rc;
        long printed;
        bool replaced;
    };
    const Case cases[] = {
        {"cancelled after a page", "", 0, 1, -1, 0, false},
        {"printpage skips the only page", "2", 2, std::nullopt, 1, 0, false},
        {"printed", "2", 0, std::nullopt, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile earlier(QString::fromStdString(file));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
            earlier.write("the earlier report");
        }
        ASSERT_EQ(report->Modify("DataWindow.Print.Filename='" + dw::escape_text(file) +
                                 "' DataWindow.Print.Page.Range='" + c.range + "'"),
                  "");
        report->skip = c.skip;
        dialogs.cancel_job_after = c.cancel_after;
        log.clear();
        EXPECT_EQ(report->Print(true), c.rc);
        EXPECT_EQ(log.back(), "printend " + std::to_string(c.printed));
        QFile after(QString::fromStdString(file));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        const QByteArray bytes = after.readAll();
        if (c.replaced) {
            EXPECT_EQ(footer_pages(file), std::vector<int>{2});
        } else {
            EXPECT_EQ(bytes, QByteArray("the earlier report"));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("kept.pdf")});
    }
}

TEST_F(DwPrint, PortraitAndLandscapeA4Sheets) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    rows(5);
    for (const auto& [orientation, w, h] :
         {std::tuple{2, 595.3, 841.9}, std::tuple{1, 841.9, 595.3}, std::tuple{0, 595.3, 841.9}}) {
        const std::string file = pdf("a4_" + std::to_string(orientation) + ".pdf");
        report->Modify("DataWindow.Print.Orientation=" + std::to_string(orientation) +
                       " DataWindow.Print.Filename='" + dw::escape_text(file) + "'");
        ASSERT_EQ(report->Print(false), 1);
        const QSizeF size = pdf_page_size(file, 1);
        EXPECT_NEAR(size.width(), w, 1.5) << orientation;
        EXPECT_NEAR(size.height(), h, 1.5) << orientation;
    }
}

TEST_F(DwPrint, EveryFailureAnswersMinusOne) {
    rows(5);
    struct Case {
        const char* name;
        std::string modify;
        bool starts;  // printstart raised
    };
    std::vector<Case> cases = {
        {"a file that cannot be written", "DataWindow.Print.Filename='/no/such/folder/x.pdf'", false},
        {"a bad range",
         "DataWindow.Print.Filename='" + dw::escape_text(pdf("r.pdf")) +
             "' DataWindow.Print.Page.Range='3-1'",
         false},
        {"margins that leave no room", "DataWindow.Print.Page.Range='' DataWindow.Print.Margin.Top=9000",
         false},
    };
    cases.push_back(
        {"no printer at all", "DataWindow.Print.Margin.Top=96 DataWindow.Print.Filename=''", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(report->Modify(c.modify), "");
        log.clear();
        EXPECT_EQ(report->Print(false), -1);
        EXPECT_EQ(!log.empty(), c.starts);
    }
    // No room: the preview shows one empty page.
    report->Modify("DataWindow.Print.Margin.Top=9000");
    EXPECT_EQ(report->print_document().page_count(), 1);
    EXPECT_FALSE(report->print_document().fits());
}

TEST_F(DwPrint, TheLauncherPdfPrinterTakesTheJob) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    rows(60);
    const std::string file = pdf("default.pdf");
    set_pdf_default_printer(file);
    EXPECT_EQ(report->Print(false), 1);
    EXPECT_EQ(pdf_pages(file), report->print_document().page_count());
}

TEST_F(DwPrint, PreviewPagesMoveWithTheScrollCalls) {
    rows(120);
    holder->show();
    report->resize(900, 700);
    report->Modify("DataWindow.Print.Preview=yes");
    flush();
    ASSERT_TRUE(report->preview());
    const long last = report->print_document().page_count() - 1;
    ASSERT_EQ(last, 2);
    struct Step {
        const char* name;
        std::function<long()> call;
        long page;  // 0-based page at the top afterwards
    };
    const Step steps[] = {
        {"next", [&] { return report->ScrollNextPage(); }, 1},
        {"next again", [&] { return report->ScrollNextPage(); }, 2},
        {"next on the last page", [&] { return report->ScrollNextPage(); }, 2},
        {"prior", [&] { return report->ScrollPriorPage(); }, 1},
        {"row 0: the first page", [&] { return static_cast<long>(report->ScrollToRow(0)); }, 0},
        {"prior on the first page", [&] { return report->ScrollPriorPage(); }, 0},
        {"past the last row: the last page",
         [&] { return static_cast<long>(report->ScrollToRow(report->RowCount() + 1)); }, 2},
    };
    for (const Step& s : steps) {
        s.call();
        EXPECT_EQ(report->preview_page(), s.page) << s.name;
    }
    EXPECT_EQ(report->ScrollNextPage(), -1);
    report->ScrollToRow(0);
    EXPECT_EQ(report->ScrollNextPage(), 2);  // the page number now shown
    // The scroll bar goes through the pages as well.
    report->verticalScrollBar()->setValue(report->verticalScrollBar()->maximum());
    EXPECT_EQ(report->preview_page(), last);
    // Another zoom keeps the page in view.
    report->ScrollPriorPage();
    report->Modify("DataWindow.Print.Preview.Zoom=50");
    report->Modify("DataWindow.Print.Preview.Zoom=70");
    flush();
    EXPECT_EQ(report->preview_page(), 1);
}

TEST_F(DwPrint, ACompositeShowsItsNestedReportsInTheNormalViewScreenByScreen) {
    rows(120);
    holder->show();
    report->resize(900, 600);
    flush();
    ASSERT_FALSE(report->preview());
    const QImage first = report->viewport()->grab().toImage();
    first.save(QStringLiteral("/tmp/i17_normal_composite.png"));
    // The body's rows are drawn: dark text pixels where the first rows stand.
    const Units u;
    int dark = 0;
    for (int x = u.px_x_round(60); x < u.px_x_round(400); ++x)
        for (int y = u.px_y_round(300); y < u.px_y_round(500); ++y)
            dark += first.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(report->preview_page(), 0);
    EXPECT_EQ(report->ScrollNextPage(), 2);
    EXPECT_EQ(report->preview_page(), 1);
    EXPECT_EQ(report->ScrollPriorPage(), 1);
    EXPECT_EQ(report->preview_page(), 0);
}

TEST_F(DwPrint, PreviewClicksNameTheObjectUnderThePointer) {
    rows(10);
    holder->show();
    report->resize(1200, 900);
    report->Modify("DataWindow.Print.Preview=yes DataWindow.Print.Preview.Zoom=100");
    flush();
    std::vector<std::string> seen;
    report->extend_event("clicked", [&] {
        seen.push_back(report->event_args().dwo.name);
        return 0L;
    });
    const Units u;
    // The title: 110 + 553 across, 96 + 44 down, and a little inside; the page 16 pixels in.
    const QPoint title(16 + u.px_x_round(110 + 700), 16 + u.px_y_round(96 + 80));
    const QPoint body_row(16 + u.px_x_round(110 + 41 + 100), 16 + u.px_y_round(96 + 188 + 4 + 72 + 30));
    for (const QPoint& at : {title, body_row}) {
        QMouseEvent press(QEvent::MouseButtonPress, at, report->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(report->viewport(), &press);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"report_name", "rep_detail"}));
    EXPECT_EQ(report->edit_widget(), nullptr);  // nothing is edited in the preview
}

TEST_F(DwPrint, PreviewScreenshotsAtTwoZooms) {
    rows(120);
    holder->show();
    report->resize(1000, 800);
    report->Modify(
        "DataWindow.Print.Preview=yes DataWindow.Print.Preview.Rulers=yes DataWindow.Print.Preview.Zoom=100");
    flush();
    const QImage at100 = report->viewport()->grab().toImage();
    at100.save(QStringLiteral("/tmp/i17_preview_100_rulers.png"));
    report->Modify("DataWindow.Print.Preview.Rulers=no DataWindow.Print.Preview.Zoom=50");
    report->ScrollNextPage();
    flush();
    const QImage at50 = report->viewport()->grab().toImage();
    at50.save(QStringLiteral("/tmp/i17_preview_50.png"));
    // Rulers on top, the grey ground beside the page, the white sheet.
    EXPECT_NE(at100.pixelColor(300, 5), QColor(128, 128, 128));
    EXPECT_EQ(at50.pixelColor(5, 300), QColor(128, 128, 128));
    const Units half(48, 48);
    EXPECT_EQ(at50.pixelColor(16 + half.px_x_round(50), 16 + half.px_y_round(50)), QColor(Qt::white));
}

// A sheet in a frame with a report whose group starts a page for every row: a layout of
// thousands of pages, long enough to show its progress display.
class LongLayoutSheet : public Sheet {
public:
    LongLayoutSheet() {
        Title = "逐行分页";
        report = new PrintEventReport(this, &log);
        report->Width = 1800;
        report->Height = 1100;
    }
    Log log;
    PrintEventReport* report = nullptr;
};

class DwLongLayout : public UiTest {
protected:
    void SetUp() override {
        add_control_fixtures();
        Open(frame);
        ASSERT_EQ(OpenSheet(sheet, frame), 1);
        report = sheet->report;
        ASSERT_EQ(report->SetDataObject("ctl_page_per_row"), 1);
        for (long i = 1; i <= kRows; ++i)
            report->SetItem(report->InsertRow(0), "no", Value(static_cast<std::int32_t>(i)));
        flush();
        dialogs.clear();
        set_pdf_default_printer({});
    }
    void TearDown() override { set_pdf_default_printer({}); }

    // The progress displays shown so far.
    std::vector<ScriptedDialogs::Call> jobs() const {
        std::vector<ScriptedDialogs::Call> out;
        for (const auto& c : dialogs.calls())
            if (c.kind == "job") out.push_back(c);
        return out;
    }
    // The pages counted in a progress display's last text.
    static long counted(const ScriptedDialogs::Call& job) {
        std::smatch m;
        if (!std::regex_search(job.text, m, std::regex("^正在分页… 已排 ([0-9]+) 页$"))) return -1;
        return std::stol(m[1].str());
    }

    static constexpr long kRows = 5000;
    QPointer<Frame> frame;
    QPointer<LongLayoutSheet> sheet;
    PrintEventReport* report = nullptr;
    QTemporaryDir dir;
};

// The preview of thousands of pages lays them out behind a progress display that counts them
// (never within painting: the first paint shows the grey ground and the layout follows from the
// event loop). Cancelled, the preview shows no page (none numbered wrongly), lays nothing out by
// itself again, and printing lays the pages out anew before anything prints: cancelled again,
// nothing prints. Once a layout runs to its end every page is there.
TEST_F(DwLongLayout, ACancelledLayoutShowsNoPageAndPrintsNothing) {
    const std::string file = dir.filePath(QStringLiteral("pages.pdf")).toStdString();
    report->Modify("DataWindow.Print.Filename='" + dw::escape_text(file) + "'");
    dialogs.cancel_job_after = 3000;
    report->Modify("DataWindow.Print.Preview=yes");
    // Painted before the event loop runs: the layout stops within painting, without a display.
    const QImage first = report->viewport()->grab().toImage();
    EXPECT_EQ(first.pixelColor(first.width() / 2, 60), QColor(128, 128, 128));
    EXPECT_TRUE(jobs().empty());
    flush();
    ASSERT_EQ(jobs().size(), 1u);
    const ScriptedDialogs::Call job = jobs()[0];
    EXPECT_EQ(job.title, "分页");
    const long laid_out = counted(job);
    EXPECT_GE(laid_out, 3000) << job.text;
    EXPECT_LT(laid_out, kRows);
    EXPECT_LT(job.answer, 3000);  // the steps done before the cancel
    const dw::PrintDocument& partial = report->print_document();
    EXPECT_FALSE(partial.complete());
    EXPECT_EQ(partial.page_count(), laid_out);

    // Nothing shown, nothing to page through; the view paints its ground.
    EXPECT_EQ(report->ScrollNextPage(), -1);
    EXPECT_EQ(report->preview_page(), 0);
    const QImage shot = report->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 60), QColor(128, 128, 128));
    flush();
    EXPECT_EQ(jobs().size(), 1u);

    dialogs.clear();
    dialogs.cancel_job_after = 200;
    EXPECT_EQ(report->Print(false), -1);
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(sheet->log.empty());  // not even printstart
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));

    // Another zoom lays the pages out again (the print job's properties alone would not).
    report->Modify("DataWindow.Print.Filename='' DataWindow.Print.Preview.Zoom=90");
    flush();
    const dw::PrintDocument& whole = report->print_document();
    EXPECT_TRUE(whole.complete());
    EXPECT_EQ(whole.page_count(), kRows);
    EXPECT_EQ(whole.pages().back().count, kRows);
    EXPECT_EQ(report->ScrollNextPage(), 2);
}

// A print of the laid-out preview leaves its pages shown: neither the print nor the preview after it
// lays the thousands of pages out again. An event of the job that changes the report has them
// laid out anew, for the report as it is now.
TEST_F(DwLongLayout, APrintKeepsThePreviewsPagesUnlessTheJobChangedTheReport) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    report->Modify("DataWindow.Print.Preview=yes");
    flush();
    ASSERT_EQ(jobs().size(), 1u);
    ASSERT_TRUE(report->print_document().complete());
    report->Modify("DataWindow.Print.Page.Range='1-2'");
    flush();
    const std::string file = dir.filePath(QStringLiteral("two.pdf")).toStdString();
    set_pdf_default_printer(file);

    dialogs.clear();
    ASSERT_EQ(report->print_document().page_count(), kRows);  // every page, whatever the range
    dialogs.clear();
    EXPECT_EQ(report->Print(false), 1);
    EXPECT_EQ(pdf_pages(file), 2);
    report->viewport()->grab();
    flush();
    EXPECT_TRUE(jobs().empty()) << jobs().front().text;
    EXPECT_EQ(report->ScrollNextPage(), 2);

    // The job's printend moves the top margin: the pages shown next are laid out for that.
    sheet->report->at_printend = [this] { report->Modify("DataWindow.Print.Margin.Top=200"); };
    EXPECT_EQ(report->Print(false), 1);
    report->viewport()->grab();
    flush();
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(report->print_document().complete());
    EXPECT_EQ(report->Describe("DataWindow.Print.Margin.Top"), "200");
    EXPECT_EQ(sheet->log.back(), "printend 2");
    EXPECT_EQ(report->print_document().setup().margin_top, 200);
}

// The print job's properties (printer, file, copies, range, collation), as the print options
// window or printstart set them, keep the preview's thousands of pages: neither the change nor the
// print lays them out again, and the print follows what they say now. Any other property, the
// zoom of the preview among them, has the pages laid out again.
TEST_F(DwLongLayout, ThePrintJobsPropertiesKeepThePreviewsPagesAndPrintAsTheySayNow) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    const auto path = [this](const std::string& name) {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    };
    const std::string other = path("other.pdf");
    struct Case {
        const char* name;
        std::string modify;
        bool at_printstart;
        bool laid_out_again;
        std::vector<std::string> printed;  // "PAGE COPY" in the order printed
        std::string file;                  // "" the file set before the change
    };
    const std::vector<Case> cases = {
        {"copies", "DataWindow.Print.Copies=2", false, false, {"1 1", "2 1", "1 2", "2 2"}, ""},
        {"copies not collated",
         "DataWindow.Print.Copies=2 DataWindow.Print.Collate=no",
         false,
         false,
         {"1 1", "1 2", "2 1", "2 2"},
         ""},
        {"a range", "DataWindow.Print.Page.Range='4999,3'", false, false, {"4999 1", "3 1"}, ""},
        {"another file",
         "DataWindow.Print.Filename='" + dw::escape_text(other) + "'",
         false,
         false,
         {"1 1", "2 1"},
         other},
        {"a printer",
         "DataWindow.Print.Filename='' DataWindow.Printer='" +
             dw::escape_text(std::string(kPdfPrinter) + other) + "'",
         false,
         false,
         {"1 1", "2 1"},
         other},
        {"the print options window's choice",
         "DataWindow.Printer='' DataWindow.Print.Filename='" + dw::escape_text(other) +
             "' DataWindow.Print.Copies=2 DataWindow.Print.Page.Range='2-3' DataWindow.Print.Collate=no",
         false,
         false,
         {"2 1", "2 2", "3 1", "3 2"},
         other},
        {"set by printstart",
         "DataWindow.Print.Copies=3 DataWindow.Print.Page.Range='7'",
         true,
         false,
         {"7 1", "7 2", "7 3"},
         ""},
        {"orientation", "DataWindow.Print.Orientation=1", false, true, {"1 1", "2 1"}, ""},
        {"paper", "DataWindow.Print.Paper.Size=8", false, true, {"1 1", "2 1"}, ""},
        {"a margin", "DataWindow.Print.Margin.Top=200", false, true, {"1 1", "2 1"}, ""},
        {"the preview's zoom", "DataWindow.Print.Preview.Zoom=50", false, true, {"1 1", "2 1"}, ""},
        {"a text", "t_title.Text='逐行分页（续）'", false, true, {"1 1", "2 1"}, ""},
        {"copies and a margin",
         "DataWindow.Print.Copies=2 DataWindow.Print.Margin.Left=200",
         false,
         true,
         {"1 1", "2 1", "1 2", "2 2"},
         ""},
        {"a margin set by printstart", "DataWindow.Print.Margin.Bottom=150", true, true, {"1 1", "2 1"}, ""},
    };
    report->Modify("DataWindow.Print.Preview=yes");
    flush();
    ASSERT_EQ(jobs().size(), 1u);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One copy of the first two pages into a file of the case's own.
        const std::string file = path("job" + std::to_string(++n) + ".pdf");
        QFile::remove(QString::fromStdString(other));
        report->Modify(
            "DataWindow.Printer='' DataWindow.Print.Filename='" + dw::escape_text(file) +
            "' DataWindow.Print.Copies=1 DataWindow.Print.Page.Range='1-2' DataWindow.Print.Collate=yes");
        report->viewport()->grab();
        flush();
        ASSERT_TRUE(report->print_document().complete());
        dialogs.clear();
        sheet->log.clear();
        report->at_printstart = [&] {
            if (c.at_printstart) report->Modify(c.modify);
        };
        if (!c.at_printstart) report->Modify(c.modify);
        report->viewport()->grab();
        flush();
        EXPECT_EQ(report->Print(false), 1) << report->print_failure();
        report->viewport()->grab();
        flush();
        EXPECT_EQ(jobs().size(), c.laid_out_again ? 1u : 0u);
        std::vector<std::string> expected = {"printstart " + std::to_string(kRows)};
        for (const std::string& page : c.printed) expected.push_back("printpage " + page);
        expected.push_back("printend " + std::to_string(c.printed.size()));
        EXPECT_EQ(sheet->log, expected);
        EXPECT_EQ(pdf_pages(c.file.empty() ? file : c.file), static_cast<int>(c.printed.size()));
        if (!c.file.empty()) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
        }
    }
    report->at_printstart = nullptr;

    // A range that is none is told from the report as it is now, nothing laid out for it.
    dialogs.clear();
    report->Modify("DataWindow.Print.Page.Range='3-1'");
    EXPECT_EQ(report->Print(false), -1);
    EXPECT_EQ(report->print_failure(), "页码范围“3-1”不正确。");
    report->viewport()->grab();
    flush();
    EXPECT_TRUE(jobs().empty());
}

// While the pages are laid out the person acts on the preview: the view paints (no page yet); the
// keys, Page Down and Ctrl+F4 among them, reach nothing while the job runs; the frame's close box
// (a close request from the window system) stops the layout at once, and the frame and its sheet
// close once the layout has unwound, not under it.
TEST_F(DwLongLayout, ClosingTheSheetWhileItsPagesAreLaidOutClosesItOnceTheLayoutStopped) {
    QPointer<PrintEventReport> control(report);
    int steps = 0;
    bool there_after_keys = false;
    bool there_after_close = false;
    bool painted_ground = false;
    dialogs.job_drivers.push_back([&](int) {
        if (++steps > 2) return;
        if (steps == 1) {
            const QImage shot = control->viewport()->grab().toImage();
            painted_ground = shot.pixelColor(shot.width() / 2, 60) == QColor(128, 128, 128);
            support::key_click(control, Qt::Key_PageDown);
            support::key_click(control, Qt::Key_F4, Qt::ControlModifier);
            there_after_keys = !sheet.isNull() && !control.isNull();
            return;
        }
        support::close_request(frame);
        there_after_close = !sheet.isNull() && !control.isNull() && !frame.isNull();
    });
    report->Modify("DataWindow.Print.Preview=yes");
    flush();
    EXPECT_TRUE(painted_ground);
    EXPECT_TRUE(there_after_keys);
    EXPECT_TRUE(there_after_close);
    EXPECT_EQ(steps, 2);  // no step after the close
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_LT(counted(jobs()[0]), kRows);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(control.isNull());
    EXPECT_TRUE(frame.isNull());
}

// While the pages are laid out, a script run by an event behind the progress display changes the
// definition: another data object (whose objects are fewer, and whose nested reports are gone), a
// nested report or a text destroyed, or an object destroyed in the nested report through its child.
// Each report row starts a page and its nested report runs over two more, so the progress display
// (from page 2000 on) first lets events run while the nested report is laid out. The objects the
// layout held are gone: it stops at that step, and the pages are laid out again for the definition
// as it is now.
TEST_F(DwLongLayout, ADefinitionChangedWhileThePagesAreLaidOutIsLaidOutAgain) {
    constexpr long kReportRows = 800, kNestedRows = 140;
    struct Case {
        const char* what;
        std::function<void(PrintEventReport&)> change;
        long pages;  // once laid out again; 0: as many as before the change
    };
    const Case cases[] = {
        {"another data object", [](PrintEventReport& r) { r.SetDataObject("ctl_page_per_row"); }, 1},
        {"the nested report destroyed", [](PrintEventReport& r) { r.Modify("destroy rep_body"); },
         kReportRows},
        {"a text destroyed", [](PrintEventReport& r) { r.Modify("destroy t_title"); }, 0},
        {"a text of the nested report destroyed",
         [](PrintEventReport& r) {
             dw::DataWindow* body = nullptr;
             ASSERT_EQ(r.GetChild("rep_body", body), 1);
             body->Modify("destroy item_no_t");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(report->SetDataObject("ctl_page_per_row_nested"), 1);
        for (long i = 1; i <= kReportRows; ++i)
            report->SetItem(report->InsertRow(0), "no", Value(static_cast<std::int32_t>(i)));
        dw::DataWindow* body = nullptr;
        ASSERT_EQ(report->GetChild("rep_body", body), 1);
        for (long i = 1; i <= kNestedRows; ++i)
            body->SetItem(body->InsertRow(0), "item_no", Value("n" + std::to_string(i)));
        const long whole = report->print_document().page_count();
        ASSERT_EQ(whole, 3 * kReportRows);
        flush();
        dialogs.clear();
        int steps = 0;
        dialogs.job_drivers.push_back([&](int) {
            if (++steps == 1) c.change(*report);
        });
        report->Modify("DataWindow.Print.Preview=yes");
        flush();
        EXPECT_EQ(steps, 1);  // no step after the change
        const dw::PrintDocument& again = report->print_document();
        EXPECT_TRUE(again.complete());
        EXPECT_EQ(again.page_count(), c.pages ? c.pages : whole);
        const auto shown = jobs();
        ASSERT_FALSE(shown.empty());
        EXPECT_LT(counted(shown.front()), whole);
    }
}

}  // namespace
}  // namespace rt::test
