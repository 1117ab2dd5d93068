// A clerk who goes on clicking, typing and closing windows while the program works, in every kind of
// job that runs events: the pages of a long report laid out for its preview, the preview's copy of a
// long list from its sheet, a print whose box shows while the document is being sent and stays
// through the wait for the server's answer, an export to Excel and an import. The program's classes
// as the launcher registers them, the jobs and the message boxes in the program's own boxes (each
// box in its own event loop), the other dialogs scripted (support::JobDialogs).
//
// Each case plays a round with a clerk of its own seed (clerk.h): a fresh frame and sheet, the job
// begun as the program begins it, then a while of events after it, the clerk acting at random all
// along. Whatever the clerk does, nothing crashes (the sanitizer build runs these too), no job
// begins inside another, no window open as a job began goes before its end, no input reaches any
// window but the job's box, a job's box stays on the screen once shown (and the print's is on it
// through its wait), and every close asked of a held window during a job is carried out once the
// jobs are over. Every case runs with fixed seeds, among them those that once found a fault, and
// with one seed chosen at random on every run and printed; QUOVANE_CLERK_SEED=N takes the place of
// the random one, to replay a run (--gtest_filter='Random/*'), and makes the same choices (the
// moments depend on the clock).
//
// Besides the clerk, the program's own frame closed through the window system while a job a click
// began runs, a print from the preview's menu and an export from the list's menu: the job ends, its
// outcome is told with the frame still there, and the frame closes once the click's event has
// returned.
#include "app/clerk.h"

#include <cups/cups.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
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
#include "queries/w_master_query_quov.h"
#include "report/pagesetup/pub_m_preview_quov.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/print/printers.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "shell/shell.h"
#include "shell/sp_m_frame.h"
#include "shell/w_main_quov.h"
#include "support/job_dialogs.h"
#include "support/real_input.h"
#include "support/scripted_print_server.h"

namespace {

using preview::pub_w_report_preview_quov;
using ServerReply = support::ScriptedPrintServer::Reply;

// A list of short rows, many to a page: a long list copies long and lays out quickly.
constexpr const char* kShortRows = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
detail(height=64 color="536870912" )
table(column=(type=char(15) name=item_no dbname="item_no" )
 retrieve="SELECT item_no FROM sp_t_item_info ORDER BY item_no" )
column(band=detail id=1 x="9" y="4" height="56" width="300" name=item_no )
)srd";

// A print server's answers for the prints of these tests: the queue "office" (its default too),
// Create-Job answered after `create`, the document after `document` (never, for nullopt), a
// question after the job a job it does not know.
support::ScriptedPrintServer::Script office_server(std::chrono::milliseconds create,
                                                   std::optional<std::chrono::milliseconds> document) {
    auto jobs = std::make_shared<std::atomic<int>>(0);
    return [=](const support::ScriptedPrintServer::Request& r) {
        switch (r.operation) {
            case IPP_OP_CREATE_JOB: {
                ServerReply reply = ServerReply::job(++*jobs);
                reply.after = create;
                return reply;
            }
            case IPP_OP_SEND_DOCUMENT:
                return document ? ServerReply::answer(IPP_STATUS_OK, {}, *document) : ServerReply::silence();
            case IPP_OP_GET_JOB_ATTRIBUTES:
            case IPP_OP_CANCEL_JOB: return ServerReply::answer(IPP_STATUS_ERROR_NOT_FOUND);
            default: return ServerReply::queue("office");
        }
    };
}

// A print command of the preview's toolbar: a clerk's click on one would print the long report.
bool print_command(QWidget* w) {
    auto* b = qobject_cast<QToolButton*>(w);
    return b && b->defaultAction() && b->defaultAction()->text().contains(QStringLiteral("打印"));
}

// A job's box: the clerk does not cancel a print whose server holds it.
bool job_box(QWidget* w) {
    return dynamic_cast<rt::JobBox*>(w) != nullptr;
}

// The program's classes as the launcher registers them, over the preview's fixture with the jobs and
// message boxes in the program's own boxes.
class ClerkTest : public PreviewTestOver<support::JobDialogs> {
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
    }

    // The toolbar button of `item` on the preview `w`, or nullptr.
    static QWidget* button(pub_w_report_preview_quov* w, rt::MenuItem* pagesetup::pub_m_preview_quov::*item) {
        auto* menu = w ? dynamic_cast<pagesetup::pub_m_preview_quov*>(w->preview_menu()) : nullptr;
        if (!menu) return nullptr;
        const std::vector<QToolBar*> bars = menu->toolbars();
        return bars.empty() ? nullptr : bars[0]->widgetForAction((menu->*item)->tool_action());
    }
};

// The seed of a clerk: the case's parameter.
class ClerkDuringJobs : public ClerkTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        ClerkTest::SetUp();
        if (HasFatalFailure()) return;
        rules_ = std::make_unique<clerk_test::JobRules>(dialogs_);
        // Said at once: a run that crashes says nothing more.
        std::fprintf(stderr, "clerk's seed: QUOVANE_CLERK_SEED=%u\n", static_cast<unsigned>(GetParam()));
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

    // The round: `job` begins what the clerk works through, events run a while after it with the
    // clerk still at it, then every rule is checked.
    void play(const std::string& what, const std::function<void()>& job,
              const std::function<bool(QWidget*)>& spare = {}) {
        const std::uint32_t seed = GetParam();
        SCOPED_TRACE(what + ", clerk's seed " + std::to_string(seed) +
                     " (QUOVANE_CLERK_SEED=" + std::to_string(seed) + " replays it as the random case)");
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
};

// The preview of a long report lays its pages out behind its job's display as it opens, and again
// after a zoom from its toolbar.
TEST_P(ClerkDuringJobs, PagesLaidOut) {
    ASSERT_NO_FATAL_FAILURE(sheet_with(8000, "clerk_tall_rows"));
    play(
        "分页",
        [&] {
            const QPointer<pub_w_report_preview_quov> w(open_preview(record()));
            if (QWidget* zoom = button(w, &pagesetup::pub_m_preview_quov::ms_zoomin)) clerk_test::click(zoom);
        },
        print_command);
}

// The preview's copy of a long list from its sheet, behind its job's display.
TEST_P(ClerkDuringJobs, RowsCopiedForThePreview) {
    ASSERT_NO_FATAL_FAILURE(sheet_with(100000, "clerk_short_rows"));
    play(
        "复制", [&] { open_preview(record()); }, print_command);
}

// 打印并返回 on a preview, to a print server slow to create the job that answers the whole document
// only a while later: the job's box shows while the document is still to be sent, and is on the
// screen through the wait for the answer.
TEST_P(ClerkDuringJobs, APrintWaitingForTheServersAnswer) {
    rt::set_pdf_default_printer("");
    support::ScriptedPrintServer server(
        office_server(std::chrono::milliseconds(700), std::chrono::milliseconds(800)));
    ASSERT_TRUE(server.listening());
    ASSERT_NO_FATAL_FAILURE(sheet_with(80, "clerk_short_rows"));
    const QPointer<pub_w_report_preview_quov> w(open_preview(record()));
    ASSERT_FALSE(w.isNull());
    QWidget* print = button(w, &pagesetup::pub_m_preview_quov::ms_printandreturn);
    ASSERT_NE(print, nullptr);
    const std::string sending = "正在发送到打印机“office”";
    const std::string waiting = "已发送到打印机“office”，正在等待打印服务器应答…";
    rules_->shown_while = [&](const std::string& text) { return text.starts_with(waiting); };
    rules_->seen_shown.clear();
    play(
        "打印", [&] { clerk_test::click(print); }, job_box);
    rules_->shown_while = {};
    const auto seen = [&](const std::string& start) {
        for (const std::string& text : rules_->seen_shown)
            if (text.starts_with(start)) return true;
        return false;
    };
    EXPECT_TRUE(seen(sending)) << "the box did not show before the whole document had gone";
    EXPECT_TRUE(seen(waiting)) << "the box did not show while the server's answer was awaited";
    const std::vector<ipp_op_t> asked = server.operations();
    EXPECT_NE(std::find(asked.begin(), asked.end(), IPP_OP_SEND_DOCUMENT), asked.end())
        << "the print did not reach the server";
}

// An export to Excel of a list long enough for its job's display.
TEST_P(ClerkDuringJobs, AnExportToExcel) {
    const std::string path = dir_.filePath(QStringLiteral("商品档案.xlsx")).toStdString();
    ASSERT_NO_FATAL_FAILURE(sheet_with(host::kExportProgressRows * 4, "clerk_short_rows"));
    play("输出到EXCEL", [&] {
        dialogs_.scripted.file_answers.push_back(rt::FileChoice{path, "商品档案.xlsx"});
        f_export_excel(*list_);
    });
}

// An import from the import window, under the host's progress display, with a sheet open behind.
TEST_P(ClerkDuringJobs, AnImport) {
    // The import notes its flags in a file of the current folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder.path().toStdString());
    ASSERT_NO_FATAL_FAILURE(sheet_with(100, "clerk_short_rows"));
    QPointer<rt::Window> opened;
    ASSERT_EQ(rt::Open(opened, "w_interface_quov"), 1);
    const QPointer<import_quov::import_window> w(dynamic_cast<import_quov::import_window*>(opened.data()));
    ASSERT_FALSE(w.isNull());
    play("导入", [&] {
        // The goods, all of them: it asks before it deletes the ledger's.
        for (int i = 0; i < 4 && w && w->cb_2->isVisible(); ++i) {
            dialogs_.scripted.message_answers.push_back(1);
            clerk_test::click(w->cb_2);
        }
    });
    std::filesystem::current_path(was);
}

// Seeds that once found a fault (11 and 3333: a layout begun inside the preview's copy).
INSTANTIATE_TEST_SUITE_P(Fixed, ClerkDuringJobs, testing::Values(11u, 3333u),
                         [](const testing::TestParamInfo<std::uint32_t>& seed) {
                             return "seed_" + std::to_string(seed.param);
                         });

// A seed of its own for every run, the same for every case (the suite's values are asked for once a
// case), or the one QUOVANE_CLERK_SEED names.
std::uint32_t clerk_seed_of_the_run() {
    static const std::uint32_t seed = [] {
        const char* fixed = std::getenv("QUOVANE_CLERK_SEED");
        return fixed ? static_cast<std::uint32_t>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    }();
    return seed;
}

INSTANTIATE_TEST_SUITE_P(Random, ClerkDuringJobs, testing::Values(clerk_seed_of_the_run()),
                         [](const testing::TestParamInfo<std::uint32_t>&) { return std::string("random"); });

// The program's own frame and sheets: the hygiene licence alarm listing suppliers, opened from the
// frame's menu.
class FrameClosedDuringAJob : public ClerkTest {
protected:
    void SetUp() override {
        ClerkTest::SetUp();
        if (HasFatalFailure()) return;
        support::close_windows(app_);  // the fixture's plain frame
        host_->gvar.operinfo.operid = "1001";
        host_->gvar.operinfo.operrole = "管理员";
        dialogs_.on_message = [this](const std::string& text) {
            told_.push_back({text, main_ && main_->is_open()});
        };
    }
    void TearDown() override {
        dialogs_.on_message = {};
        dialogs_.on_begin = {};
        dialogs_.on_text = {};
        ClerkTest::TearDown();
    }

    // The frame, and in it the alarm's sheet listing `suppliers` suppliers without licence dates
    // (the alarm lists them all).
    void alarm_sheet(long suppliers) {
        exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO sp_t_supcust_info (supc_no, supc_name) SELECT printf('S%06d', i), '供应商' FROM n",
            {rt::Value(static_cast<std::int32_t>(suppliers))});
        main_ = shell::open_frame();
        ASSERT_FALSE(main_.isNull());
        main_->outer()->activateWindow();
        static_cast<sp_m_frame*>(main_->menu())->m_rp_wss->action()->trigger();
        sheet_ = dynamic_cast<queries::w_master_query_quov*>(main_->GetActiveSheet());
        ASSERT_FALSE(sheet_.isNull());
        ASSERT_EQ(sheet_->dw_2->RowCount(), suppliers);
        flush();
    }

    // The frame's close box, through the window system.
    void close_the_frame() {
        ASSERT_FALSE(main_.isNull());
        EXPECT_FALSE(support::close_request(main_)) << "the frame closed under the job";
    }

    // The outcome told with the frame still there, and the frame closed once the click that began
    // the job has returned.
    void expect_told_then_closed(const std::string& outcome) {
        ASSERT_EQ(told_.size(), 1u);
        EXPECT_EQ(told_[0].text, outcome);
        EXPECT_TRUE(told_[0].frame_open) << "the frame closed before the outcome was told";
        flush();
        EXPECT_TRUE(main_.isNull() || !main_->is_open()) << "the frame asked to close is still open";
    }

    struct Told {
        std::string text;
        bool frame_open;  // as it was answered
    };
    std::vector<Told> told_;
    QPointer<w_main_quov> main_;
    QPointer<queries::w_master_query_quov> sheet_;
};

// 打印并返回 on the preview of the list, to a server that has the whole document and does not answer:
// during the wait the frame's close box, then the box's 取消; the print may still print, which is
// told before the frame closes.
TEST_F(FrameClosedDuringAJob, APrintFromThePreviewsMenu) {
    rt::set_pdf_default_printer("");
    support::ScriptedPrintServer server(office_server(std::chrono::milliseconds(0), std::nullopt));
    ASSERT_TRUE(server.listening());
    ASSERT_NO_FATAL_FAILURE(alarm_sheet(40));
    sheet_->TriggerEvent("ue_print");
    const QPointer<pub_w_report_preview_quov> w(
        dynamic_cast<pub_w_report_preview_quov*>(main_->GetActiveSheet()));
    ASSERT_FALSE(w.isNull());
    QWidget* print = button(w, &pagesetup::pub_m_preview_quov::ms_printandreturn);
    ASSERT_NE(print, nullptr);
    flush();
    bool acted = false;
    QObject timers;  // the case's timers go with it
    dialogs_.on_text = [&](const std::string& text) {
        if (acted || !text.starts_with("已发送到打印机“office”")) return;
        // From the events of the wait's next step once the box is on the screen (half a second into
        // the job).
        QTimer::singleShot(0, &timers, [&] {
            rt::JobBox* shown = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = dynamic_cast<rt::JobBox*>(top); box && box->isVisible()) shown = box;
            if (acted || !shown) return;
            acted = true;
            close_the_frame();
            support::mouse_click(shown->cancel_button());
        });
    };
    clerk_test::click(print);
    EXPECT_TRUE(acted) << "the print did not wait for the server's answer";
    expect_told_then_closed("取消时打印任务 office-1 已全部送到打印服务器“" + server.socket() +
                            "”，可能仍会打印。请查看打印机“office”的打印队列。");
}

// 输出到EXCEL from the list's right-click menu; the frame's close box as the export begins. The
// export ends, its file whole, and says so before the frame closes.
TEST_F(FrameClosedDuringAJob, AnExportFromTheListsMenu) {
    ASSERT_NO_FATAL_FAILURE(alarm_sheet(host::kExportProgressRows + 200));
    const std::string path = dir_.filePath(QStringLiteral("卫生许可证报警.xlsx")).toStdString();
    dialogs_.scripted.file_answers.push_back(rt::FileChoice{path, "卫生许可证报警.xlsx"});
    dialogs_.scripted.popup_choices.push_back("m_dw_to_excel");
    bool acted = false;
    QObject timers;  // the case's timers go with it
    dialogs_.on_begin = [&](const std::string&, rt::JobBox*) {
        // From the events of the job's first step.
        QTimer::singleShot(0, &timers, [&] {
            acted = true;
            close_the_frame();
        });
    };
    QWidget* list = sheet_->dw_2->viewport();
    clerk_test::click(list, list->rect().center(), Qt::RightButton);
    EXPECT_TRUE(acted) << "the export's job ran no events";
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile());
    expect_told_then_closed("已输出到：" + path);
}

}  // namespace
