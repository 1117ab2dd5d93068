// A clerk who goes on clicking, typing and closing windows while the program works, in every kind of
// job that runs events: the pages of a long report laid out for its preview, the preview's copy of a
// long list from its sheet, a print whose server has the whole document and answers only after a
// while, an export to Excel and an import. The program's classes as the launcher registers them, the
// jobs in the program's own boxes, the other dialogs scripted (support::JobDialogs).
//
// Each test plays a few rounds, each with a clerk of its own seed (clerk.h): a fresh frame and sheet,
// the job begun as the program begins it, then a while of events after it, the clerk acting at
// random all along. Whatever the clerk does, nothing crashes (the sanitizer build runs these too), no
// job begins inside another, no window open as a job began goes before its end, no input reaches
// any window but the job's box, a job's box stays on the screen once shown, and every close asked of
// a held window during a job is carried out once the jobs are over. A failure names the seed; the
// same seed again, QUOVANE_CLERK_SEED=N, makes the same choices (the moments depend on the clock).
#include "app/clerk.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_classes.h"
#include "host/f_export_excel.h"
#include "import/import_window.h"
#include "preview/long_preview_fixture.h"
#include "report/pagesetup/pub_m_preview_quov.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/print/printers.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/job_dialogs.h"
#include "support/print_server.h"
#include "support/print_server_relay.h"
#include "support/real_input.h"

namespace {

using preview::pub_w_report_preview_quov;

// A list of short rows, many to a page: a long list copies long and lays out quickly.
constexpr const char* kShortRows = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
detail(height=64 color="536870912" )
table(column=(type=char(15) name=item_no dbname="item_no" )
 retrieve="SELECT item_no FROM sp_t_item_info ORDER BY item_no" )
column(band=detail id=1 x="9" y="4" height="56" width="300" name=item_no )
)srd";

// A print command of the preview's toolbar: a clerk's click on one would print the long report.
bool print_command(QWidget* w) {
    auto* b = qobject_cast<QToolButton*>(w);
    return b && b->defaultAction() && b->defaultAction()->text().contains(QStringLiteral("打印"));
}

// A job's box: the clerk does not cancel a print whose server holds it.
bool job_box(QWidget* w) {
    return dynamic_cast<rt::JobBox*>(w) != nullptr;
}

class ClerkDuringJobs : public PreviewTestOver<support::JobDialogs> {
protected:
    void SetUp() override {
        PreviewTestOver::SetUp();
        if (HasFatalFailure()) return;
        app::register_program_classes(registry_);
        rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
            if (name == "clerk_short_rows") return std::string(kShortRows);
            if (name == "clerk_tall_rows") return std::string(kTallRows);
            return std::nullopt;
        }));
        rules_ = std::make_unique<clerk_test::JobRules>(dialogs_);
        const char* fixed = std::getenv("QUOVANE_CLERK_SEED");
        seed_ = fixed ? static_cast<std::uint32_t>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
        // Said at once: a run that crashes says nothing more.
        std::fprintf(stderr, "clerk's seed: QUOVANE_CLERK_SEED=%u\n", static_cast<unsigned>(seed_));
    }
    void TearDown() override {
        PreviewTestOver::TearDown();
        rules_.reset();
    }

    // A frame of its own for the round, and in it a maximised sheet listing `rows` goods through
    // `object`.
    void sheet_with(long rows, const char* object) {
        support::close_windows(app_);
        frame_ = new rt::Frame();
        frame_->Title = rt::String("食品安全台账");
        ASSERT_EQ(rt::open_window(frame_, nullptr, nullptr, 0), 1);
        maximised_list(object, rows);
    }

    // The toolbar button of `item` on the preview `w`, or nullptr.
    static QWidget* button(pub_w_report_preview_quov* w, rt::MenuItem* pagesetup::pub_m_preview_quov::*item) {
        auto* menu = w ? dynamic_cast<pagesetup::pub_m_preview_quov*>(w->preview_menu()) : nullptr;
        if (!menu) return nullptr;
        const std::vector<QToolBar*> bars = menu->toolbars();
        return bars.empty() ? nullptr : bars[0]->widgetForAction((menu->*item)->tool_action());
    }

    // One round: `job` begins what the clerk works through, events run a while after it with the
    // clerk still at it, then every rule is checked.
    void play(const std::string& what, const std::function<void()>& job,
              const std::function<bool(QWidget*)>& spare = {}) {
        const std::uint32_t seed = seed_ + static_cast<std::uint32_t>(round_++);
        SCOPED_TRACE(what + ", clerk's seed " + std::to_string(seed) +
                     " (QUOVANE_CLERK_SEED=" + std::to_string(seed_) + " replays the test)");
        rules_->faults.clear();
        const int begun = rules_->begun;
        clerk_test::Clerk clerk(*rules_, seed);
        clerk.spare = spare;
        clerk.start();
        clerk.quiet = true;
        job();
        clerk.quiet = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        clerk.stop();
        flush();
        EXPECT_GT(rules_->begun, begun) << "no job ran";
        EXPECT_FALSE(rules_->running());
        std::string faults;
        for (const std::string& f : rules_->faults) faults += "  " + f + "\n";
        EXPECT_TRUE(faults.empty()) << faults << "what the clerk did:\n" << clerk.story();
        for (const QPointer<rt::Window>& w : clerk.closes_waiting)
            EXPECT_TRUE(!w || !w->is_open())
                << clerk_test::describe(w) << " was asked to close during a job and "
                << "is still open after it\nwhat the clerk did:\n"
                << clerk.story();
        support::close_windows(app_);
    }

    std::unique_ptr<clerk_test::JobRules> rules_;
    std::uint32_t seed_ = 0;
    int round_ = 0;
};

// The preview of a long report lays its pages out behind its job's display as it opens, and again
// after a zoom from its toolbar.
TEST_F(ClerkDuringJobs, PagesLaidOut) {
    for (int round = 0; round < 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(sheet_with(8000, "clerk_tall_rows"));
        play(
            "分页",
            [&] {
                const QPointer<pub_w_report_preview_quov> w(open_preview(record()));
                if (QWidget* zoom = button(w, &pagesetup::pub_m_preview_quov::ms_zoomin))
                    clerk_test::click(zoom);
            },
            print_command);
    }
}

// The preview's copy of a long list from its sheet, behind its job's display.
TEST_F(ClerkDuringJobs, RowsCopiedForThePreview) {
    for (int round = 0; round < 2; ++round) {
        ASSERT_NO_FATAL_FAILURE(sheet_with(100000, "clerk_short_rows"));
        play(
            "复制", [&] { open_preview(record()); }, print_command);
    }
}

// 打印并返回 on a preview, to a print server that stops once it has the whole document and goes on
// a while later: the job waits for the answer, its box up.
TEST_F(ClerkDuringJobs, APrintWaitingForTheServersAnswer) {
    rt::set_pdf_default_printer("");
    support::PrintServer server({"office"});
    ASSERT_TRUE(server.running()) << "the test's print server did not start: " << server.failure();
    support::PrintServerRelay relay(server.socket());
    ASSERT_TRUE(relay.listening());
    // Stopped once a round, as the first document is whole; resumed 800 ms later from the events
    // the job runs while it waits.
    std::atomic<bool> stop_next{false};
    std::atomic<std::int64_t> stopped_at{0};  // steady clock, ms; 0: running
    const auto now_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    relay.when_document_whole([&] {
        if (!stop_next.exchange(false)) return;
        server.suspend();
        stopped_at = now_ms();
    });
    QTimer resume;
    resume.setInterval(20);
    QObject::connect(&resume, &QTimer::timeout, [&] {
        if (stopped_at != 0 && now_ms() - stopped_at >= 800) {
            server.resume();
            stopped_at = 0;
        }
    });
    resume.start();
    for (int round = 0; round < 2; ++round) {
        ASSERT_NO_FATAL_FAILURE(sheet_with(80, "clerk_short_rows"));
        const QPointer<pub_w_report_preview_quov> w(open_preview(record()));
        ASSERT_FALSE(w.isNull());
        QWidget* print = button(w, &pagesetup::pub_m_preview_quov::ms_printandreturn);
        ASSERT_NE(print, nullptr);
        const std::size_t printed = server.jobs().size();
        stop_next = true;
        play(
            "打印", [&] { clerk_test::click(print); }, job_box);
        EXPECT_EQ(stopped_at, 0);
        EXPECT_GT(server.jobs().size(), printed) << "the print did not reach the server";
    }
    server.resume();
}

// An export to Excel of a list long enough for its job's display.
TEST_F(ClerkDuringJobs, AnExportToExcel) {
    const std::string path = dir_.filePath(QStringLiteral("商品档案.xlsx")).toStdString();
    for (int round = 0; round < 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(sheet_with(host::kExportProgressRows * 4, "clerk_short_rows"));
        play("输出到EXCEL", [&] {
            dialogs_.scripted.file_answers.push_back(rt::FileChoice{path, "商品档案.xlsx"});
            f_export_excel(*list_);
        });
    }
}

// Imports from the import window, each under the host's progress display, with a sheet open behind.
TEST_F(ClerkDuringJobs, AnImport) {
    // The import notes its flags in a file of the current folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder.path().toStdString());
    for (int round = 0; round < 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(sheet_with(100, "clerk_short_rows"));
        QPointer<rt::Window> opened;
        ASSERT_EQ(rt::Open(opened, "w_interface_quov"), 1);
        const QPointer<import_quov::import_window> w(
            dynamic_cast<import_quov::import_window*>(opened.data()));
        ASSERT_FALSE(w.isNull());
        play("导入", [&] {
            // The goods, all of them: it asks before it deletes the ledger's.
            for (int i = 0; i < 4 && w && w->cb_2->isVisible(); ++i) {
                dialogs_.scripted.message_answers.push_back(1);
                clerk_test::click(w->cb_2);
            }
        });
    }
    std::filesystem::current_path(was);
}

}  // namespace
