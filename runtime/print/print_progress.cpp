// What a print's progress display shows while the print waits on the print server (see
// print_progress.h).
#include "runtime/print/print_progress.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace rt {

namespace {

// Turns the print server's waits into what a progress display shows. LookupWait gives the queue
// look-up a callback that stays silent for kQuietTime, then makes one display through begin_ and
// steps it with no known end until its 取消 is pressed. sending_progress builds a callback that
// rewrites the text and moves the display through kSendingSteps past the painted pages. Sizes show
// as whole KB rounded up below 1 MiB (1500 bytes gives "2 KB"), else as truncated tenths of a MB
// (1536000 bytes gives "1.4 MB").
std::string sending_size(std::int64_t bytes) {
    if (bytes < 1024 * 1024) return std::to_string((bytes + 1023) / 1024) + " KB";
    const long tenths = static_cast<long>(bytes * 10 / (1024 * 1024));
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// Narrows a step count to the int the display takes, so a long count cannot overflow.
int clamped(long steps) {
    return static_cast<int>(std::clamp<long>(steps, 0, INT_MAX));
}

}  // namespace

LookupWait::LookupWait(Begin begin) : begin_(std::move(begin)), start_(std::chrono::steady_clock::now()) {}

LookupWait::~LookupWait() = default;

print_server::Waiting LookupWait::waiting() {
    return [this] { return step(); };
}

void LookupWait::end() {
    display_.reset();
}

bool LookupWait::step() {
    if (cancelled_) return false;
    if (!display_) {
        // begin_ is called at most once: a null display it made leaves the look-up running with
        // nothing shown.
        if (shown_ || !begin_ || std::chrono::steady_clock::now() - start_ < kQuietTime) return true;
        display_ = begin_();
        shown_ = true;
        if (!display_) return true;
    }
    // A cancel is latched, so every later call answers false without touching the display.
    if (!display_->step(0, 0)) cancelled_ = true;
    return !cancelled_;
}

std::string with_note(std::string text, const std::string& note) {
    if (!note.empty()) text += "\n" + note;
    return text;
}

std::string sending_text(const std::string& queue, const std::string& note) {
    return with_note("正在发送到打印机“" + queue + "”…", note);
}

print_server::Progress sending_progress(JobProgress& display, long steps_before, const std::string& queue,
                                        const std::string& note) {
    // Shared by every copy of the callback, starting at steps_before, so a take-back before any
    // byte has gone stands at the painted pages.
    auto done = std::make_shared<long>(steps_before);
    return [&display, steps_before, queue, note, done](std::int64_t sent, std::int64_t total) {
        const int all = clamped(steps_before + kSendingSteps);
        if (sent == print_server::kTakingBack) {
            // The answer no longer counts; the display stands at where the sending stopped.
            display.set_text(with_note(kTakingBackText, note));
            display.step(clamped(*done), all);
            return true;
        }
        // Once the whole document has gone the job waits for the server's answer, still with 取消.
        const std::string said = total > 0 && sent >= total
                                     ? "已发送到打印机“" + queue + "”，正在等待打印服务器应答…"
                                     : "正在发送到打印机“" + queue + "”… 已发送 " + sending_size(sent) +
                                           "，共 " + sending_size(total);
        display.set_text(with_note(said, note));
        // With 300 KB sent of 1200 KB, part is 250 of 1000; a total of 0 gives 0 rather than a
        // division by zero.
        const long part = total > 0 ? static_cast<long>(sent * kSendingSteps / total) : 0;
        *done = steps_before + part;
        return display.step(clamped(*done), all);
    };
}

}  // namespace rt
