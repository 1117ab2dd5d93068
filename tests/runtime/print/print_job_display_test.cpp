// What a line print job shows while it waits on the print server, in the displays the window layer
// makes (here recorded by a maker of the test's own): the sending at PrintClose, whose cancel takes
// the job back and is no failure, with a stopped queue said from its first text; the look-up at
// PrintOpen against a server that does not answer, shown after a moment, whose cancel ends the job
// unopened at once; and the take-back of a job, which keeps the display going, and what the clerk
// is told of one the server did not answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/print/job_progress.h"
#include "runtime/print/print_job.h"
#include "runtime/print/print_progress.h"
#include "runtime/print/print_server.h"
#include "support/print_server.h"
#include "support/silent_print_server.h"
#include "support/wait.h"

namespace rt::test {
namespace {

// The displays a job began, as the maker of the test's own records them.
class RecordedDisplays {
public:
    struct Shown {
        std::string title;
        std::vector<std::string> texts;  // the first is the one it began with
        int total = 0;
        int steps = 0;
    };

    RecordedDisplays() {
        set_job_progress_maker([this](const std::string& title, const std::string& text, int total) {
            shown.push_back({title, {text}, total, 0});
            return std::make_unique<Display>(*this, shown.size() - 1,
                                             std::exchange(cancel_at_step, std::nullopt));
        });
    }
    ~RecordedDisplays() { set_job_progress_maker({}); }
    RecordedDisplays(const RecordedDisplays&) = delete;
    RecordedDisplays& operator=(const RecordedDisplays&) = delete;

    std::vector<Shown> shown;
    // The next display is cancelled at its step of this number (1 for the first).
    std::optional<int> cancel_at_step;
    // Acts for the person at every step of every display, seeing it as it is; false cancels.
    std::function<bool(const Shown&)> on_step;

private:
    class Display : public JobProgress {
    public:
        Display(RecordedDisplays& all, std::size_t index, std::optional<int> cancel_at)
            : all_(all), index_(index), cancel_at_(cancel_at) {}
        bool step(int, int) override {
            const int n = ++all_.shown[index_].steps;
            if (all_.on_step && !all_.on_step(all_.shown[index_])) return false;
            return !cancel_at_ || n < *cancel_at_;
        }
        void set_text(const std::string& text) override { all_.shown[index_].texts.push_back(text); }

    private:
        RecordedDisplays& all_;
        std::size_t index_;
        std::optional<int> cancel_at_;
    };
};

class LineJobDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<support::PrintServer>(std::vector<std::string>{"office", "dotmatrix"});
        ASSERT_TRUE(server->running()) << "the test's print server did not start: " << server->failure();
    }
    void TearDown() override { set_print_job_settings({}); }

    // Opens a job of `settings` named 销售单, prints a line and closes it, its sending cancelled at
    // the display's step `cancel_at` when there is one: PrintClose's answer. The sending's display
    // is the last one shown (a slow look-up may show one of its own before).
    long print_a_line(const PrintJobSettings& settings, std::optional<int> cancel_at = std::nullopt) {
        set_print_job_settings(settings);
        displays.shown.clear();
        const long job = PrintOpen("销售单");
        if (job == -1) return -2;
        if (Print(job, "第一行") != 1) return -3;
        displays.cancel_at_step = cancel_at;
        return PrintClose(job);
    }

    RecordedDisplays displays;
    std::unique_ptr<support::PrintServer> server;
};

TEST_F(LineJobDisplayTest, TheSendingShowsInTheJobsDisplayWhoseCancelTakesTheJobBack) {
    const struct {
        PrintJobSettings settings;
        const char* queue;
    } cases[] = {{{PrintJobBackend::Raw, "dotmatrix"}, "dotmatrix"},
                 {{PrintJobBackend::Rendered, {}}, "office"}};
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        // The sending shows its display, to its end.
        EXPECT_EQ(print_a_line(c.settings), 1) << print_job_failure();
        ASSERT_EQ(server->jobs().size(), ++sent);
        ASSERT_FALSE(displays.shown.empty());
        const auto& shown = displays.shown.back();
        EXPECT_EQ(shown.title, "销售单");
        EXPECT_EQ(shown.texts.front(), std::string("正在发送到打印机“") + c.queue + "”…");
        const std::string kb = std::to_string((server->jobs().back().document.size() + 1023) / 1024) + " KB";
        // What went, then the wait for the server's answer once all of it had.
        EXPECT_NE(std::find(shown.texts.begin(), shown.texts.end(),
                            std::string("正在发送到打印机“") + c.queue + "”… 已发送 0 KB，共 " + kb),
                  shown.texts.end());
        EXPECT_EQ(shown.texts.back(),
                  std::string("已发送到打印机“") + c.queue + "”，正在等待打印服务器应答…");
        EXPECT_EQ(shown.total, kSendingSteps);
        EXPECT_GE(shown.steps, 1);
        // Cancelled as the sending starts: nothing reaches the queue, and it is no failure.
        EXPECT_EQ(print_a_line(c.settings, 1), -1);
        EXPECT_TRUE(print_job_cancelled());
        EXPECT_EQ(print_job_failure(), "");
        EXPECT_EQ(print_job_notice(), "");
        EXPECT_EQ(server->jobs().size(), sent);
    }
}

// The sending lets events run. A script among them that prints to the job being closed, or closes
// it again, finds no open job: the first close sends it once, whole, and nothing is freed under it.
TEST_F(LineJobDisplayTest, ACallOnAJobFromAnEventOfItsSendingFindsItClosed) {
    set_print_job_settings({PrintJobBackend::Raw, "dotmatrix"});
    const long job = PrintOpen("销售单");
    ASSERT_GT(job, 0) << print_job_failure();
    ASSERT_EQ(Print(job, "第一行"), 1);
    std::vector<long> answers;
    displays.on_step = [&](const RecordedDisplays::Shown&) {
        if (answers.empty()) answers = {Print(job, "又一行"), PrintSetFont(job, 1), PrintClose(job)};
        return true;
    };
    EXPECT_EQ(PrintClose(job), 1) << print_job_failure();
    displays.on_step = nullptr;
    EXPECT_EQ(answers, (std::vector<long>{-1, -1, -1}));
    ASSERT_EQ(server->jobs().size(), 1u);
    EXPECT_EQ(server->jobs()[0].document, raw_print_bytes("第一行"));
}

TEST_F(LineJobDisplayTest, AStoppedQueueIsSaidFromTheFirstTextOfTheSending) {
    ASSERT_TRUE(server->pause("dotmatrix")) << server->failure();
    EXPECT_EQ(print_a_line({PrintJobBackend::Raw, "dotmatrix"}), 1) << print_job_failure();
    ASSERT_FALSE(displays.shown.empty());
    const std::string paused = "\n打印机“dotmatrix”已暂停，打印任务将在队列中等待打印机恢复：Paused";
    for (const std::string& text : displays.shown.back().texts) EXPECT_TRUE(text.ends_with(paused)) << text;
    EXPECT_EQ(print_job_notice(),
              "打印任务已送到打印机“dotmatrix”，但打印机已暂停，任务在队列中等待打印机恢复：Paused");
}

// The server hangs while the document goes, and the clerk cancels: the display says that the job
// is being taken back and goes on (the windows paint) until the server's bound; the clerk is told
// that the job is taken back once the server answers, and so it is.
TEST_F(LineJobDisplayTest, ACancelWhileTheServerHangsKeepsTheDisplayGoingAndTellsTheTakeBack) {
    set_print_job_settings({PrintJobBackend::Raw, "dotmatrix"});
    const long job = PrintOpen("销售单");
    ASSERT_GT(job, 0) << print_job_failure();
    const std::string line(1000, '-');
    for (int n = 1; n <= 16 * 1024; ++n) ASSERT_EQ(Print(job, line), 1);  // 16 MB
    // As the sending starts the server is slowed down (it runs 2 ms of every 30), so that the
    // document is still on its way when some of it went; then it hangs, and the clerk cancels.
    std::atomic<bool> slowing{false};
    std::thread slower;
    const auto stop_slowing = [&] {
        slowing = false;
        if (slower.joinable()) slower.join();
    };
    bool hung = false;
    int after_hang = 0, taking_back = 0;
    displays.on_step = [&](const RecordedDisplays::Shown& shown) {
        const std::string& text = shown.texts.back();
        if (text == kTakingBackText) {
            ++taking_back;
            return true;
        }
        if (hung) return ++after_hang < 5;
        if (text.find("已发送 0 KB") != std::string::npos) {
            if (!slowing.exchange(true))
                slower = std::thread([&] {
                    while (slowing) {
                        server->suspend();
                        std::this_thread::sleep_for(std::chrono::milliseconds(28));
                        server->resume();
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                });
        } else if (text.find("已发送") != std::string::npos) {
            stop_slowing();
            hung = server->suspend();
        }
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PrintClose(job), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    displays.on_step = {};
    stop_slowing();
    ASSERT_TRUE(hung);
    EXPECT_TRUE(print_job_cancelled());
    EXPECT_EQ(print_job_failure(), "");
    const std::string& notice = print_job_notice();
    EXPECT_TRUE(
        notice.starts_with("打印服务器“" + server->socket() + "”没有应答，已取消的打印任务 dotmatrix-"))
        << notice;
    EXPECT_TRUE(
        notice.ends_with(" 将在打印服务器恢复应答后撤销；若到退出程序时仍未撤销，会另行提示；"
                         "程序未及提示就结束时（如注销或关机），请查看打印机“dotmatrix”的打印队列。"))
        << notice;
    EXPECT_LT(took, support::kLongestPrintWait);
    EXPECT_GE(taking_back, 10);
    ASSERT_TRUE(server->resume());
    EXPECT_TRUE(support::eventually([&] { return server->jobs().empty(); }, support::kLongestPrintWait));
}

// Against a server that never answers, the look-up shows its display after a moment; its cancel
// ends the job unopened at once, no failure; without it the job ends within the bound, told so.
TEST(LineJobLookUpDisplay, AServerThatDoesNotAnswerShowsTheLookUpWhoseCancelEndsItAtOnce) {
    const support::SilentPrintServer server(support::SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(server.listening());
    RecordedDisplays displays;
    struct Case {
        const char* what;
        PrintJobSettings settings;
        bool cancel;
    };
    const Case cases[] = {
        {"a dot-matrix job, cancelled", {PrintJobBackend::Raw, "dotmatrix"}, true},
        {"a line job on the default printer, cancelled", {PrintJobBackend::Rendered, {}}, true},
        {"a dot-matrix job, waited for", {PrintJobBackend::Raw, "dotmatrix"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_print_job_settings(c.settings);
        displays.shown.clear();
        if (c.cancel) displays.cancel_at_step = 3;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PrintOpen("销售单"), -1);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(print_job_cancelled(), c.cancel);
        EXPECT_EQ(print_job_failure(), c.cancel ? "" : "打印服务器“" + server.address() + "”没有应答。");
        // A cancel ends the look-up at once, before the bound of the answer it would wait out
        // otherwise, however busy the machine.
        EXPECT_LT(took,
                  c.cancel ? std::chrono::milliseconds(print_server::kAnswerMs) : support::kLongestPrintWait);
        ASSERT_EQ(displays.shown.size(), 1u);
        EXPECT_EQ(displays.shown[0].title, "销售单");
        EXPECT_EQ(displays.shown[0].texts.front(), kConnectingText);
        EXPECT_EQ(displays.shown[0].total, 0);
    }
    set_print_job_settings({});
}

// The display says each phase of a sending: how much has gone, the wait for the server's answer
// once all of it has, and the take-back, during which it stands where the sending stopped and goes
// on stepping (the windows paint); a note stays under every text.
TEST(SendingProgress, EachPhaseIsSaidAndTheTakeBackKeepsTheDisplayGoing) {
    RecordedDisplays displays;
    auto display = begin_job_progress("商品报表", sending_text("office", "注"), 3 + kSendingSteps);
    ASSERT_NE(display, nullptr);
    const print_server::Progress progress = sending_progress(*display, 3, "office", "注");
    EXPECT_TRUE(progress(0, 2048));
    EXPECT_TRUE(progress(1024, 2048));
    EXPECT_TRUE(progress(2048, 2048));
    EXPECT_TRUE(progress(print_server::kTakingBack, 2048));
    EXPECT_TRUE(progress(print_server::kTakingBack, 2048));
    ASSERT_EQ(displays.shown.size(), 1u);
    const std::vector<std::string> texts = {"正在发送到打印机“office”…\n注",
                                            "正在发送到打印机“office”… 已发送 0 KB，共 2 KB\n注",
                                            "正在发送到打印机“office”… 已发送 1 KB，共 2 KB\n注",
                                            "已发送到打印机“office”，正在等待打印服务器应答…\n注",
                                            "正在撤回打印任务…\n注",
                                            "正在撤回打印任务…\n注"};
    EXPECT_EQ(displays.shown[0].texts, texts);
    EXPECT_EQ(displays.shown[0].steps, 5);
}

}  // namespace
}  // namespace rt::test
