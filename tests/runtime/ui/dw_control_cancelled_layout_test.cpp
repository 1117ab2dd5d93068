// The end of a long page layout as the window around the control sees it: a cancel by the person
// is told to the control once, from the event loop; a window that closes has nothing laid out; a
// layout that another job's events would begin waits for that job's end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <functional>
#include <memory>

#include "dw_fixture.h"
#include "runtime/print/job_progress.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// A report that counts the cancels it is told of (in a count that outlives it).
class CancelCountingReport : public DataWindowControl {
public:
    explicit CancelCountingReport(Container* parent) : DataWindowControl(parent, "dw_report") {}
    void layout_cancelled() override {
        if (told) ++*told;
    }
    int* told = nullptr;
};

// A maximised sheet whose report starts a page for every one of its thousands of rows.
class PageEverySheet : public Sheet {
public:
    PageEverySheet() {
        Title = "逐行分页";
        WindowState = rt::WindowState::Maximized;
        report = new CancelCountingReport(this);
        report->Width = 1800;
        report->Height = 1100;
    }
    CancelCountingReport* report = nullptr;
};

class DwLayoutEnd : public UiTest {
protected:
    void SetUp() override {
        add_control_fixtures();
        Open(frame);
        // The sheet behind, which comes to the front when the other closes.
        other = new Sheet();
        other->Title = "另一张";
        other->WindowState = rt::WindowState::Maximized;
        ASSERT_EQ(open_window(other, frame, frame, 0), 1);
    }

    // The sheet in front of the other, its report in the normal view with all its rows.
    void open_sheet() {
        ASSERT_EQ(OpenSheet(sheet, frame), 1);
        report = sheet->report;
        report->told = &told;
        ASSERT_EQ(report->SetDataObject("ctl_page_per_row"), 1);
        for (long i = 1; i <= kRows; ++i)
            report->SetItem(report->InsertRow(0), "no", Value(static_cast<std::int32_t>(i)));
        flush();
        dialogs.clear();
    }

    long jobs() const {
        long n = 0;
        for (const auto& c : dialogs.calls()) n += c.kind == "job";
        return n;
    }

    static constexpr long kRows = 5000;
    QPointer<Frame> frame;
    QPointer<Sheet> other;
    QPointer<PageEverySheet> sheet;
    CancelCountingReport* report = nullptr;
    int told = 0;  // the cancels the reports were told of
};

// Only the person's cancel is told, and once: not a layout run to its end, nor one stopped by
// the sheet's close. The count is read before the event loop has run again, then after.
TEST_F(DwLayoutEnd, OnlyThePersonsCancelIsToldAndOnce) {
    struct Case {
        const char* name;
        std::function<void()> act;  // before the layout
        int told;
    };
    const Case cases[] = {
        {"cancelled", [this] { dialogs.cancel_job_after = 0; }, 1},
        {"to its end", [] {}, 0},
        {"the sheet closed meanwhile",
         [this] {
             dialogs.job_drivers.push_back([this](int) {
                 if (sheet) Close(sheet.data());
             });
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open_sheet());
        told = 0;
        c.act();
        report->Modify("DataWindow.Print.Preview=yes");
        QCoreApplication::processEvents();  // the layout, within the event loop's round
        EXPECT_EQ(jobs(), 1);
        EXPECT_EQ(told, 0);
        flush();
        EXPECT_EQ(told, c.told);
        if (sheet) {
            // Painted and paged through again: nothing laid out, nothing told again.
            (void)report->viewport()->grab();
            report->ScrollNextPage();
            flush();
            EXPECT_EQ(told, c.told);
            EXPECT_EQ(jobs(), 1);
            Close(sheet.data());
            flush();
        }
    }
}

// The sheet closes before the pages it shows are laid out (the layout waits for the event loop,
// or a paint put it off): the other sheet comes to the front, and nothing is laid out for the one
// closing, neither as it goes nor afterwards.
TEST_F(DwLayoutEnd, ASheetThatClosesHasNoPagesLaidOut) {
    const struct {
        const char* name;
        bool painted;
    } cases[] = {{"closed at once", false}, {"closed after a paint", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open_sheet());
        report->Modify("DataWindow.Print.Preview=yes");
        if (c.painted) (void)report->viewport()->grab();
        EXPECT_EQ(Close(sheet.data()), 1);
        flush();
        EXPECT_TRUE(sheet.isNull());
        EXPECT_EQ(frame->GetActiveSheet(), other.data());
        EXPECT_EQ(jobs(), 0);
    }
}

// Another job runs events in its steps (an export, the preview's copy of a list): what they bring
// to the report, a refresh asked for before the job or a script's call that needs the pages, lays
// nothing out then, so that no job begins inside the other. The pages are laid out, behind a job
// of their own, once the other job is over.
TEST_F(DwLayoutEnd, ALayoutAskedDuringAnotherJobWaitsForItsEnd) {
    struct Case {
        const char* name;
        std::function<void()> before;  // before the other job begins
        std::function<void()> during;  // among the events of its step
    };
    const Case cases[] = {
        {"a refresh asked before the job", [this] { report->Modify("DataWindow.Print.Preview=yes"); },
         [] { QCoreApplication::processEvents(); }},
        {"a script's scroll during the job",
         [this] {
             report->Modify("DataWindow.Print.Preview=yes");
             flush();
             dialogs.clear();
         },
         [this] {
             report->Modify("t_title.Text='逐行分页（新）'");
             report->ScrollToRow(kRows / 2);
             QCoreApplication::processEvents();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open_sheet());
        c.before();
        long jobs_during = -1;
        dialogs.job_drivers.push_back([&](int) {
            c.during();
            jobs_during = jobs();
        });
        {
            std::unique_ptr<JobProgress> export_job =
                ctx.dialogs().begin_job("输出到EXCEL", "正在输出到EXCEL", 10);
            EXPECT_TRUE(export_job->step(0, 10));
        }
        EXPECT_EQ(jobs_during, 1) << "a job began inside the other";
        flush();
        EXPECT_EQ(jobs(), 2);
        const dw::PrintDocument& pages = report->print_document();
        EXPECT_TRUE(pages.complete());
        EXPECT_EQ(pages.page_count(), kRows);
        EXPECT_EQ(jobs(), 2);
        Close(sheet.data());
        flush();
    }
}

}  // namespace
}  // namespace rt::test
