// A long preview printed through its menu, as a clerk prints it: the print options and the
// preview's printstart set properties, so the pages are laid out again behind the progress display
// while the job starts. Once the job is over the preview shows its pages where it stood.
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>

#include "host/pub_w_print_options.h"
#include "preview/long_preview_fixture.h"
#include "report/pagesetup/pagesetup.h"
#include "report/pagesetup/pub_m_preview_quov.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/pdf_text.h"

namespace {

using preview::pub_w_report_preview_quov;

class PrintedLongPreview : public LongPreviewTest {
protected:
    void SetUp() override {
        LongPreviewTest::SetUp();
        if (HasFatalFailure()) return;
        pagesetup::register_classes(registry_);
    }

    // What the window system shows of the widget: its window's backing store.
    static QImage shown(const QWidget* w) {
        const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
        return w->screen()
            ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(PrintedLongPreview, ThePreviewShowsItsPagesWhereItStoodAfterThePrint) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    ASSERT_NO_FATAL_FAILURE(maximised_caller(5000));
    QPointer<pub_w_report_preview_quov> w(open_preview(record()));
    ASSERT_FALSE(w.isNull());
    rt::DataWindowControl* report = w->dw_report;
    ASSERT_GT(report->print_document().page_count(), 2000);
    auto* menu = dynamic_cast<pagesetup::pub_m_preview_quov*>(w->preview_menu());
    ASSERT_NE(menu, nullptr);
    QScrollBar* bar = report->verticalScrollBar();
    bar->setValue(37 * bar->pageStep() + 40);
    flush();
    const int value = bar->value();
    ASSERT_EQ(report->preview_page(), 37);

    // Two pages to the default printer (a PDF file here); every progress display runs the events
    // that came meanwhile at each step, as the real one does.
    dialogs_.response_drivers.push_back([](rt::Window& d) {
        auto& options = dynamic_cast<pub_w_print_options&>(d);
        options.sle_range->Text = rt::String("1-2");
        options.wf_print();
    });
    for (int i = 0; i < 4; ++i)
        dialogs_.job_drivers.push_back([](int) { QCoreApplication::processEvents(); });
    dialogs_.clear();
    menu->ms_print->action()->trigger();
    flush();
    dialogs_.job_drivers.clear();
    EXPECT_EQ(rt::test::pdf_pages(pdf_), 2);
    EXPECT_GE(jobs().size(), 2u);  // the pages laid out again, and the print

    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(report->preview_page(), 37);
    EXPECT_EQ(bar->value(), value);
    // On the screen: the pages as they are now painted, not the bare ground.
    EXPECT_TRUE(shown(report->viewport()) ==
                report->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

}  // namespace
