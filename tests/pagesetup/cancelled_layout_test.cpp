// A long preview whose pages are laid out again after a command of its menu or its page set-up,
// and the person cancels that layout behind its progress display: the preview closes, as a
// cancelled opening does, rather than stay open without pages.
#include <functional>
#include <regex>

#include "preview/long_preview_fixture.h"
#include "report/pagesetup/pagesetup.h"
#include "report/pagesetup/pub_m_preview_quov.h"
#include "report/pagesetup/pub_w_report_page_set_quov.h"

namespace {

using pagesetup::pub_m_preview_quov;
using pagesetup::pub_w_report_page_set_quov;
using preview::pub_w_report_preview_quov;

class LaterLayout : public LongPreviewTest {
protected:
    void SetUp() override {
        LongPreviewTest::SetUp();
        if (HasFatalFailure()) return;
        pagesetup::register_classes(registry_);
    }
};

// The preview opens with all its pages (laid out behind the display, not cancelled); then each
// change lays them out again, and that display is cancelled at once.
TEST_F(LaterLayout, ACancelledLayoutAfterAChangeClosesThePreview) {
    constexpr long kRows = 5000;
    struct Case {
        const char* name;
        std::function<void(pub_w_report_preview_quov&)> change;
    };
    const Case cases[] = {
        {"缩小 20%",
         [](pub_w_report_preview_quov& w) {
             auto* m = dynamic_cast<pub_m_preview_quov*>(w.preview_menu());
             ASSERT_NE(m, nullptr);
             m->ms_zoomin->action()->trigger();
         }},
        {"放大 20%",
         [](pub_w_report_preview_quov& w) {
             auto* m = dynamic_cast<pub_m_preview_quov*>(w.preview_menu());
             ASSERT_NE(m, nullptr);
             m->ms_zoomout->tool_action()->trigger();
         }},
        {"页面设置 with another top margin",
         [this](pub_w_report_preview_quov& w) {
             dialogs_.response_drivers.push_back([](rt::Window& win) {
                 auto* d = dynamic_cast<pub_w_report_page_set_quov*>(&win);
                 ASSERT_NE(d, nullptr);
                 QCoreApplication::processEvents();  // the dialog's posted ue_postopen
                 d->tabpage_page->em_t->Text = "150";
                 d->cb_1->click();
             });
             pagesetup::open_page_set_dialog(&w);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(maximised_caller(kRows));
        QPointer<pub_w_report_preview_quov> w(open_preview(record()));
        ASSERT_FALSE(w.isNull());
        const long whole = w->dw_report->print_document().page_count();
        ASSERT_TRUE(w->dw_report->print_document().complete());
        ASSERT_GT(whole, 2000);
        dialogs_.clear();
        dialogs_.cancel_job_after = 0;
        c.change(*w);
        flush();
        EXPECT_TRUE(w.isNull());
        expect_sheet_back(kRows);
        const auto shown = jobs();
        EXPECT_EQ(shown.size(), 1u);
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].title, "分页");
            EXPECT_TRUE(std::regex_search(shown[0].text, std::regex("^正在分页… 已排 [0-9]+ 页$")))
                << shown[0].text;
        }
        rt::Close(caller_);
        flush();
    }
}

}  // namespace
