// A print job and the report it prints while its events run: the preview that started a job
// shows its pages again, at the same place, once the job is over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>

#include "dw_fixture.h"
#include "runtime/print/printers.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// A report whose print events run the scripts a test gives them.
class ScriptedReport : public DataWindowControl {
public:
    explicit ScriptedReport(Container* parent) : DataWindowControl(parent, "dw_report") {}
    std::function<void()> at_printstart;
    std::function<void(long page)> at_printpage;
    long printstart(long) override {
        if (at_printstart) at_printstart();
        return 0;
    }
    long printpage(long pagenumber, long) override {
        if (at_printpage) at_printpage(pagenumber);
        return 0;
    }
};

// A sheet with a report that starts a page for every one of its thousands of rows: laying its
// pages out takes long enough for the progress display.
class PreviewSheet : public Sheet {
public:
    PreviewSheet() {
        Title = "逐行分页";
        report = new ScriptedReport(this);
        report->Width = 1800;
        report->Height = 1100;
    }
    ScriptedReport* report = nullptr;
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
    ScriptedReport* report = nullptr;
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

}  // namespace
}  // namespace rt::test
