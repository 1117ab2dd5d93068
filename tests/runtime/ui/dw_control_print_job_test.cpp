// A print job and the report it prints while its events run: a change that would leave the
// remaining pages pointing at instances, definitions or rows that are gone ends the job before
// the next page, with nothing sent; a property set goes on. And the preview that started a job
// shows its pages again, at the same place, once the job is over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dw_fixture.h"
#include "print_event_report.h"
#include "runtime/print/printers.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/print_server.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

class ChangedWhilePrinting : public UiTest {
protected:
    void SetUp() override {
        server = std::make_unique<support::PrintServer>(std::vector<std::string>{"office"});
        ASSERT_TRUE(server->running()) << "the test's print server did not start: " << server->failure();
        add_control_fixtures();
    }
    void TearDown() override {
        delete holder;
        server.reset();
    }
    // A composite report of three pages, its nested report's rows flowing over them.
    void make_report() {
        delete holder;
        holder = new Response();
        holder->Title = String("商品报表");
        make_three_page_report(holder, &log, report, body);
    }

    std::unique_ptr<support::PrintServer> server;
    Log log;
    Response* holder = nullptr;
    PrintEventReport* report = nullptr;
    dw::DataWindow* body = nullptr;
};

// What the remaining pages point at: the report's and the nested report's instances (by
// address), their definitions (objects by position, the nested report's definition) and their
// rows (by number). A change that frees or replaces any of them ends the job; a property of an
// object that is there, which the painter reads as each page is painted, does not.
TEST_F(ChangedWhilePrinting, AChangeThePagesCannotFollowEndsTheJobWithNothingSent) {
    struct Case {
        const char* what;
        std::function<void(PrintEventReport& r, dw::DataWindow& body)> change;
        bool ends;
    };
    const Case cases[] = {
        {"another data object",
         [](PrintEventReport& r, dw::DataWindow&) { r.SetDataObject("ctl_print_report"); }, true},
        {"the nested report given another data object, then reached",
         [](PrintEventReport& r, dw::DataWindow&) {
             r.Modify("rep_detail.DataObject='ctl_goods_grid'");
             dw::DataWindow* fresh = nullptr;
             r.GetChild("rep_detail", fresh);
         },
         true},
        {"the nested report's own data object set, then reached",
         [](PrintEventReport& r, dw::DataWindow& b) {
             b.SetDataObject("ctl_print_body");
             dw::DataWindow* fresh = nullptr;
             r.GetChild("rep_detail", fresh);
         },
         true},
        {"the nested rows reset", [](PrintEventReport&, dw::DataWindow& b) { b.Reset(); }, true},
        {"a nested row deleted", [](PrintEventReport&, dw::DataWindow& b) { b.DeleteRow(1); }, true},
        {"a nested item changed",
         [](PrintEventReport&, dw::DataWindow& b) { b.SetItem(100, "item_name", Value("改了")); }, true},
        {"an object destroyed", [](PrintEventReport& r, dw::DataWindow&) { r.Modify("destroy t_end"); },
         true},
        {"a text set", [](PrintEventReport& r, dw::DataWindow&) { r.Modify("report_name.Text='商品清单'"); },
         false},
        {"a nested heading hidden",
         [](PrintEventReport&, dw::DataWindow& b) { b.Modify("item_no_t.Visible='0'"); }, false},
    };
    for (const Case& c : cases)
        for (const bool in_step : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (in_step ? ", at the progress step" : ", in printpage"));
            make_report();
            const std::size_t sent = server->jobs().size();
            const auto change = [this, &c] { c.change(*report, *body); };
            if (in_step)
                dialogs.job_drivers.push_back([change](int done) {
                    if (done == 1) change();
                });
            else
                report->at_printpage = [change](long page) {
                    if (page == 2) change();
                };
            log.clear();
            if (c.ends) {
                EXPECT_EQ(report->Print(true), -1);
                EXPECT_EQ(report->print_failure(), "报表在打印时被修改，没有打印。");
                EXPECT_FALSE(report->print_cancelled());
                const Log before_page_two{"printstart 3", "printpage 1 1", "printend 0"};
                const Log at_page_two{"printstart 3", "printpage 1 1", "printpage 2 1", "printend 0"};
                EXPECT_EQ(log, in_step ? before_page_two : at_page_two);
                EXPECT_EQ(server->jobs().size(), sent);
            } else {
                EXPECT_EQ(report->Print(true), 1);
                EXPECT_EQ(report->print_failure(), "");
                EXPECT_EQ(log.back(), "printend 3");
                EXPECT_EQ(server->jobs().size(), sent + 1);
            }
            dialogs.job_drivers.clear();
        }
}

// A sheet with a report that starts a page for every one of its thousands of rows: laying its
// pages out takes long enough for the progress display.
class PreviewSheet : public Sheet {
public:
    PreviewSheet() {
        Title = "逐行分页";
        report = new PrintEventReport(this);
        report->Width = 1800;
        report->Height = 1100;
    }
    PrintEventReport* report = nullptr;
};

// What the window system shows of a widget: its window's backing store, not a fresh paint.
QImage on_screen(const QWidget* w) {
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return w->screen()
        ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

class LongPreviewJob : public UiTest {
protected:
    void SetUp() override {
        add_control_fixtures();
        Open(frame);
        ASSERT_EQ(OpenSheet(sheet, frame), 1);
        report = sheet->report;
        ASSERT_EQ(report->SetDataObject("ctl_page_per_row"), 1);
        for (long i = 1; i <= kRows; ++i)
            report->SetItem(report->InsertRow(0), "no", Value(static_cast<std::int32_t>(i)));
        const std::string file = dir.filePath(QStringLiteral("pages.pdf")).toStdString();
        report->Modify("DataWindow.Print.Filename='" + dw::escape_text(file) +
                       "' DataWindow.Print.Page.Range='1-3' DataWindow.Print.Preview=yes");
        flush();
        ASSERT_TRUE(report->print_document().complete());
        ASSERT_EQ(report->print_document().page_count(), kRows);
        dialogs.clear();
        set_pdf_default_printer({});
    }
    void TearDown() override { set_pdf_default_printer({}); }

    static constexpr long kRows = 5000;
    QTemporaryDir dir;
    QPointer<Frame> frame;
    QPointer<PreviewSheet> sheet;
    PrintEventReport* report = nullptr;
};

// The preview is scrolled into its pages; a job starts whose printstart sets a property (as the
// module's preview hides a text), so the pages are laid out again behind the progress display,
// whose event processing runs the view's paints and scroll-bar updates meanwhile. Once the job
// is over, printed or cancelled, the view shows what it showed before, from the same point on.
TEST_F(LongPreviewJob, ThePreviewShowsItsPagesAtTheSamePlaceAfterAJob) {
    struct Case {
        const char* what;
        std::optional<int> cancel_after;  // steps of the print job before the person cancels it
        int rc;
    };
    const Case cases[] = {
        {"printed", std::nullopt, 1},
        {"cancelled", 1, -1},
    };
    QScrollBar* bar = report->verticalScrollBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Into page 38, a little below its top.
        bar->setValue(37 * bar->pageStep() + 40);
        flush();
        const int value = bar->value();
        const long page = report->preview_page();
        ASSERT_EQ(page, 37);
        const QImage before = on_screen(report->viewport());

        report->at_printstart = [this] { report->Modify("DataWindow.Print.DocumentName='逐行分页'"); };
        // Both displays run the events that came meanwhile, as the real one does at every step; the
        // person cancels the print once the pages are laid out.
        bool laid_out = false;
        dialogs.job_drivers.push_back([&](int) {
            if (!std::exchange(laid_out, true)) dialogs.cancel_job_after = c.cancel_after;
            QCoreApplication::processEvents();
        });
        dialogs.job_drivers.push_back([](int) { QCoreApplication::processEvents(); });
        EXPECT_EQ(report->Print(true), c.rc);
        EXPECT_TRUE(laid_out);
        flush();

        EXPECT_EQ(report->preview_page(), page);
        EXPECT_EQ(bar->value(), value);
        EXPECT_GT(bar->maximum(), value);
        EXPECT_TRUE(on_screen(report->viewport()) == before);
        dialogs.job_drivers.clear();
    }
}

// The pages are laid out again for the job (its printstart set a property) behind the progress
// display, and an event there gives the report another data object: that layout is abandoned,
// and the job ends as one whose report changed, not as one the person cancelled.
TEST_F(LongPreviewJob, AReportChangedWhileItsPagesAreLaidOutForTheJobPrintsNothing) {
    report->at_printstart = [this] { report->Modify("DataWindow.Print.DocumentName='逐行分页'"); };
    int steps = 0;
    dialogs.job_drivers.push_back([&](int) {
        if (++steps == 1) report->SetDataObject("ctl_page_per_row");
    });
    bool painted = false;
    report->at_printpage = [&](long) { painted = true; };
    EXPECT_EQ(report->Print(true), -1);
    EXPECT_EQ(report->print_failure(), "报表在打印时被修改，没有打印。");
    EXPECT_FALSE(report->print_cancelled());
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(painted);
    // The preview lays out the pages of the report as it is now.
    flush();
    EXPECT_TRUE(report->print_document().complete());
    EXPECT_EQ(report->print_document().page_count(), 1);
}

}  // namespace
}  // namespace rt::test
