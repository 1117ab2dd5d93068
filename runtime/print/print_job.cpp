// Line print jobs: the job table and the three back ends (see print_job.h).
#include "runtime/print/print_job.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "runtime/print/job_progress.h"
#include "runtime/print/print_device.h"
#include "runtime/print/print_progress.h"
#include "runtime/print/print_server.h"
#include "runtime/value/gbk.h"

namespace rt {

namespace {

constexpr double kMarginMm = 10.0;

class Job {
public:
    virtual ~Job() = default;
    virtual bool define_font(int font, const PrintJobFont& f) {
        fonts_[font] = f;
        return true;
    }
    bool set_font(int font) {
        if (!fonts_.contains(font)) return false;
        font_ = font;
        return true;
    }
    // False, with failure() saying why, when the text cannot be printed; the job then fails.
    virtual bool print(const std::string& text) = 0;
    // Sends the job; false, with failure() saying why, when it did not reach the printer whole.
    virtual bool close() = 0;
    const std::string& failure() const { return failure_; }
    // After an open() or close() that failed: whether the person cancelled the look-up or the
    // sending; after a close(): whether the server may still print the job.
    bool cancelled() const { return cancelled_; }
    bool may_still_print() const { return may_still_print_; }
    // After a close(): what the clerk is to be told of the job although it was sent, or cancelled.
    const std::string& notice() const { return notice_; }

protected:
    std::map<int, PrintJobFont> fonts_;
    int font_ = 0;  // 0: none selected yet, the device's own font
    std::string failure_;
    bool cancelled_ = false;
    bool may_still_print_ = false;
    std::string notice_;
};

// The progress display of the sending of the job `name` to `queue`, `note` under its texts.
struct SendingDisplay {
    SendingDisplay(const std::string& name, const std::string& queue, const std::string& note)
        : display(begin_job_progress(name, sending_text(queue, note), kSendingSteps)) {
        if (display) progress = sending_progress(*display, 0, queue, note);
    }
    std::unique_ptr<JobProgress> display;
    print_server::Progress progress;  // none without a display: the sending holds the caller
};

// The wait on the look-up of the queue of the job `name`, shown under its name.
struct LookupDisplay : LookupWait {
    explicit LookupDisplay(const std::string& name)
        : LookupWait([name] { return begin_job_progress(name, kConnectingText, 0); }) {}
};

// ---- capture ------------------------------------------------------------------------------------

std::vector<PrintJobCall>& capture_log() {
    static std::vector<PrintJobCall> log;
    return log;
}

void record(PrintJobCall c) {
    if (print_job_settings().backend == PrintJobBackend::Capture) capture_log().push_back(std::move(c));
}

class CaptureJob : public Job {
public:
    bool print(const std::string&) override { return true; }
    bool close() override { return true; }
    int font() const { return font_; }
};

// ---- rendered -----------------------------------------------------------------------------------

class RenderedJob : public Job {
public:
    // Opens the default printer, or the PDF file that stands in for it; false, with failure()
    // saying why, when there is neither.
    bool open(const std::string& name) {
        const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                             QPageLayout::Millimeter);
        name_ = name;
        LookupDisplay wait(name);
        device_ = PrintDevice::open({}, {}, a4, name, failure_, wait.waiting());
        cancelled_ = !device_ && wait.cancelled();
        return device_ != nullptr;
    }

    bool print(const std::string& text) override {
        if (!failure_.empty()) return false;
        if (!painter_.isActive()) {
            if (!painter_.begin(device())) return fail(PrintDevice::kCannotBegin);
            const double mm = painter_.device()->logicalDpiY() / 25.4;
            margin_ = kMarginMm * mm;
            bottom_ = painter_.device()->height() - margin_;
            y_ = margin_;
        }
        const QFont f = qfont();
        painter_.setFont(f);
        const QFontMetricsF m(f, painter_.device());
        const double line = m.lineSpacing();
        double x = 0;
        QString piece;
        auto flush = [&]() -> bool {
            if (piece.isEmpty()) return true;
            if (y_ + line > bottom_ && !new_page()) return false;
            painter_.drawText(QPointF(margin_ + x, y_ + m.ascent()), piece);
            x += m.horizontalAdvance(piece);
            piece.clear();
            return true;
        };
        for (const QChar c : QString::fromStdString(text)) {
            if (c == u'\r' || c == u'\n') {
                if (!flush()) return false;
                if (c == u'\r')
                    x = 0;
                else
                    y_ += line;
            } else {
                piece += c;
            }
        }
        if (!flush()) return false;
        y_ += line;
        return true;
    }

    // A job that failed on the way sends nothing to a queue.
    bool close() override {
        const bool painted = painter_.isActive();
        if (painted && !painter_.end() && failure_.empty()) fail(PrintDevice::kCannotEnd);
        if (!failure_.empty()) return false;
        std::optional<SendingDisplay> shown;
        if (painted && device_->to_queue()) shown.emplace(name_, device_->queue(), device_->paused());
        const bool sent =
            device_->finish(painted, failure_, shown ? shown->progress : print_server::Progress());
        cancelled_ = device_->cancelled();
        may_still_print_ = device_->may_still_print();
        notice_ = device_->notice();
        return sent;
    }

private:
    QPagedPaintDevice* device() const { return device_->device(); }
    bool fail(const char* why) {
        failure_ = why;
        return false;
    }
    // The lines run on to the next sheet where the paper ends; a line never starts past the bottom.
    bool new_page() {
        if (!device()->newPage()) return fail(PrintDevice::kCannotTurnPage);
        y_ = margin_;
        return true;
    }
    QFont qfont() const {
        QFont f;
        const auto it = fonts_.find(font_);
        if (it == fonts_.end()) {
            f.setPointSizeF(10);
            return f;
        }
        const PrintJobFont& d = it->second;
        if (!d.face.empty()) f.setFamily(QString::fromStdString(d.face));
        if (d.height < 0)
            f.setPointSizeF(-d.height);
        else if (d.height > 0)
            f.setPixelSize(d.height);
        else
            f.setPointSizeF(10);
        if (d.weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight, 1, 1000)));
        f.setItalic(d.italic);
        f.setUnderline(d.underline);
        if (d.pitch == 1) f.setFixedPitch(true);
        switch (d.family) {
            case 1: f.setStyleHint(QFont::Serif); break;
            case 2: f.setStyleHint(QFont::SansSerif); break;
            case 3: f.setStyleHint(QFont::TypeWriter); break;
            case 4: f.setStyleHint(QFont::Cursive); break;
            case 5: f.setStyleHint(QFont::Decorative); break;
            default: break;
        }
        return f;
    }

    std::string name_;
    std::unique_ptr<PrintDevice> device_;
    QPainter painter_;
    double margin_ = 0, bottom_ = 0, y_ = 0;
};

// ---- raw ----------------------------------------------------------------------------------------

class RawJob : public Job {
public:
    // Finds the queue (the default one when none is named); false, with failure() saying why,
    // when the print server has none or it does not take jobs.
    bool open(const std::string& queue, const std::string& name) {
        LookupDisplay wait(name);
        const print_server::Lookup found = print_server::find_queue(queue, wait.waiting());
        if (found.fault != print_server::Fault::None) {
            cancelled_ = found.fault == print_server::Fault::Cancelled;
            failure_ = cancelled_ ? std::string() : found.failure;
            return false;
        }
        queue_ = found.queue->name;
        if (found.queue->stopped) paused_ = paused_words(*found.queue);
        name_ = name;
        return true;
    }
    bool print(const std::string& text) override {
        data_ += raw_print_bytes(text);
        return true;
    }
    // A job that printed nothing sends nothing.
    bool close() override {
        if (data_.empty()) return true;
        QBuffer bytes;
        bytes.setData(data_.data(), static_cast<qsizetype>(data_.size()));
        if (!bytes.open(QIODevice::ReadOnly)) return false;
        const SendingDisplay shown(name_, queue_, paused_);
        const print_server::Submission sent =
            print_server::submit(queue_, name_, print_server::kRaw, bytes, shown.progress);
        failure_ = sent.failure;
        notice_ = sent.notice;
        cancelled_ = sent.fault == print_server::Fault::Cancelled;
        may_still_print_ = sent.fault == print_server::Fault::MayStillPrint;
        return sent.id > 0;
    }

private:
    std::string queue_;
    std::string paused_;  // what the clerk is told of a stopped queue
    std::string name_;
    std::string data_;
};

// ---- the job table -------------------------------------------------------------------------------

struct Jobs {
    std::map<long, std::unique_ptr<Job>> open;
    long last = 0;
};

Jobs& jobs() {
    static Jobs j;
    return j;
}

Job* find(long job) {
    const auto it = jobs().open.find(job);
    return it == jobs().open.end() ? nullptr : it->second.get();
}

std::string& last_failure() {
    static std::string why;
    return why;
}

std::string& last_notice() {
    static std::string said;
    return said;
}

// How the last PrintOpen or PrintClose that answered -1 ended: cancelled, or with a job the server
// may still print.
struct LastEnd {
    bool cancelled = false;
    bool may_still_print = false;
};

LastEnd& last_end() {
    static LastEnd end;
    return end;
}

// A job with no name of its own goes by the program's.
std::string job_name(const std::string& name) {
    return name.empty() ? std::string("quovane") : name;
}

}  // namespace

static PrintJobSettings& settings() {
    static PrintJobSettings s;
    return s;
}

void set_print_job_settings(const PrintJobSettings& s) {
    settings() = s;
}

const PrintJobSettings& print_job_settings() {
    return settings();
}

const std::vector<PrintJobCall>& captured_print_calls() {
    return capture_log();
}

void clear_captured_print_calls() {
    capture_log().clear();
}

std::vector<std::pair<int, std::string>> captured_print_lines() {
    std::vector<std::pair<int, std::string>> lines;
    for (const PrintJobCall& c : capture_log())
        if (c.kind == PrintJobCall::Kind::Print) lines.emplace_back(c.font, c.text);
    return lines;
}

std::string raw_print_bytes(std::string_view utf8) {
    return utf8_to_gbk(utf8) + "\r\n";
}

const std::string& print_job_failure() {
    return last_failure();
}

bool print_job_cancelled() {
    return last_end().cancelled;
}

bool print_job_may_still_print() {
    return last_end().may_still_print;
}

const std::string& print_job_notice() {
    return last_notice();
}

long PrintOpen(const std::string& name) {
    std::unique_ptr<Job> job;
    bool opened = true;
    switch (print_job_settings().backend) {
        case PrintJobBackend::Capture: job = std::make_unique<CaptureJob>(); break;
        case PrintJobBackend::Rendered: {
            auto r = std::make_unique<RenderedJob>();
            opened = r->open(job_name(name));
            job = std::move(r);
            break;
        }
        case PrintJobBackend::Raw: {
            auto r = std::make_unique<RawJob>();
            opened = r->open(print_job_settings().queue, job_name(name));
            job = std::move(r);
            break;
        }
    }
    if (!opened) {
        last_failure() = job->failure();
        last_end() = {job->cancelled(), false};
        last_notice().clear();
        return -1;
    }
    const long n = ++jobs().last;
    jobs().open.emplace(n, std::move(job));
    PrintJobCall c;
    c.kind = PrintJobCall::Kind::Open;
    c.job = n;
    c.text = name;
    record(c);
    return n;
}

long PrintDefineFont(long job, int font, const std::string& face, int height, int weight, int pitch,
                     int family, bool italic, bool underline) {
    Job* j = find(job);
    if (!j || font < 1) return -1;
    const PrintJobFont f{face, height, weight, pitch, family, italic, underline};
    if (!j->define_font(font, f)) return -1;
    PrintJobCall c;
    c.kind = PrintJobCall::Kind::DefineFont;
    c.job = job;
    c.font = font;
    c.definition = f;
    record(c);
    return 1;
}

long PrintSetFont(long job, int font) {
    Job* j = find(job);
    if (!j || !j->set_font(font)) return -1;
    PrintJobCall c;
    c.kind = PrintJobCall::Kind::SetFont;
    c.job = job;
    c.font = font;
    record(c);
    return 1;
}

long Print(long job, const std::string& text) {
    Job* j = find(job);
    if (!j || !j->print(text)) return -1;
    PrintJobCall c;
    c.kind = PrintJobCall::Kind::Print;
    c.job = job;
    if (auto* cj = dynamic_cast<CaptureJob*>(j)) c.font = cj->font();
    c.text = text;
    record(c);
    return 1;
}

long PrintClose(long job) {
    auto it = jobs().open.find(job);
    if (it == jobs().open.end()) return -1;
    // Out of the table before it is sent: the sending lets events run, and a script among them
    // that closes or prints to the same job finds none instead of the job under its sending.
    const std::unique_ptr<Job> closed = std::move(it->second);
    jobs().open.erase(it);
    const bool ok = closed->close();
    if (!ok) {
        last_failure() = closed->failure();
        last_end() = {closed->cancelled(), closed->may_still_print()};
    }
    last_notice() = closed->notice();
    PrintJobCall c;
    c.kind = PrintJobCall::Kind::Close;
    c.job = job;
    record(c);
    return ok ? 1 : -1;
}

}  // namespace rt
