// What a print's progress display shows while the print waits on the print server: the look-up of
// the queue as the print starts (LookupWait), the sending of the document and the take-back of a
// job that did not get there (sending_progress). The report print of the DataWindow control and the
// line print jobs show them alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/print/job_progress.h"
#include "runtime/print/print_server.h"

namespace rt {

// What the display says while the queue is looked up, and while a job is taken back.
inline constexpr const char* kConnectingText = "正在连接打印服务器…";
inline constexpr const char* kTakingBackText = "正在撤回打印任务…";

// The wait of a print on the look-up of its queue. A server that answers within a moment
// (kQuietTime) shows nothing; after that the display `begin` makes (saying kConnectingText, its
// end not known) stands while the server is asked: the windows paint and its 取消 abandons the
// look-up, which is no print and no failure. The display goes with this object, or at end().
class LookupWait {
public:
    static constexpr std::chrono::milliseconds kQuietTime{500};
    using Begin = std::function<std::unique_ptr<JobProgress>()>;

    explicit LookupWait(Begin begin);
    ~LookupWait();
    LookupWait(const LookupWait&) = delete;
    LookupWait& operator=(const LookupWait&) = delete;

    // For the look-up (print_server::find_queue); it refers to this object.
    print_server::Waiting waiting();
    // Whether the person cancelled the look-up.
    bool cancelled() const { return cancelled_; }
    // Whether a display was shown.
    bool shown() const { return shown_; }
    // Takes the display off the screen.
    void end();

private:
    bool step();

    Begin begin_;
    std::unique_ptr<JobProgress> display_;
    std::chrono::steady_clock::time_point start_;
    bool cancelled_ = false;
    bool shown_ = false;
};

// The display's steps for the sending of a document, after the steps it counted before.
inline constexpr int kSendingSteps = 1000;

// A sending of a document to `queue` shown on `display`, after `steps_before` steps of it (the pages
// painted; the display's total is steps_before + kSendingSteps): the display says how much has gone,
// then, once all of it has, that the server's answer is awaited, and its 取消 stops the sending or
// the wait. While a job is taken back (after a cancel or a failure) it says kTakingBackText and
// keeps the windows painting. `note` (a paused queue's words, say) stands on a
// line under every text. `display` must outlive the sending.
print_server::Progress sending_progress(JobProgress& display, long steps_before, const std::string& queue,
                                        const std::string& note = {});

// `text`, and under it on a line of its own `note` when there is one (a paused queue's words, say).
std::string with_note(std::string text, const std::string& note);

// The text the display of such a sending begins with, before anything has gone.
std::string sending_text(const std::string& queue, const std::string& note = {});

}  // namespace rt
