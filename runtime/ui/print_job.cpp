// Line print jobs: the job table and the three back ends (see print_job.h).
#include "runtime/ui/print_job.h"

#include <cups/cups.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <map>
#include <memory>

#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/dw_control.h"
#include "runtime/value/gbk.h"

namespace rt {

namespace {

// Margin on every side of rendered pages, turned into device pixels when painting starts.
constexpr double kMarginMm = 10.0;

// Base of the three back ends: it keeps the job's numbered font definitions and the selected
// number, while printing and closing differ per back end.
class Job {
public:
    virtual ~Job() = default;
    // Defining a number again replaces the earlier definition.
    virtual bool define_font(int font, const PrintJobFont& f) {
        fonts_[font] = f;
        return true;
    }
    bool set_font(int font) {
        // Only a number already defined on this job can be selected; on failure the current font
        // stays.
        if (!fonts_.contains(font)) return false;
        font_ = font;
        return true;
    }
    virtual bool print(const std::string& text) = 0;
    virtual bool close() = 0;

protected:
    std::map<int, PrintJobFont> fonts_;
    int font_ = 0;  // 0: none selected yet, the device's own font
};

// ---- capture ------------------------------------------------------------------------------------

std::vector<PrintJobCall>& capture_log() {
    static std::vector<PrintJobCall> log;
    return log;
}

// Logs only while the Capture back end is set, checked at call time rather than per job.
void record(PrintJobCall c) {
    if (print_job_settings().backend == PrintJobBackend::Capture) capture_log().push_back(std::move(c));
}

// Prints nothing; the call log is its output, and font() lets Print record the font each line
// used.
class CaptureJob : public Job {
public:
    bool print(const std::string&) override { return true; }
    bool close() override { return true; }
    int font() const { return font_; }
};

// ---- rendered -----------------------------------------------------------------------------------

class RenderedJob : public Job {
public:
    // Opens the default printer, or the PDF file standing in for it; false when there is neither.
    bool open() {
        const std::string printer = DataWindowControl::default_printer();
        // An empty default printer name means there is no printer, and PrintOpen returns -1.
        if (printer.empty()) return false;
        const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                             QPageLayout::Millimeter);
        if (printer.starts_with(DataWindowControl::kPdfPrinter)) {
            // The text after the PDF prefix is the file path. Opening it for writing checks that
            // it is writable, and this creates or truncates the file before the writer takes it.
            const QString file = qs(std::string_view(printer).substr(DataWindowControl::kPdfPrinter.size()));
            QFile probe(file);
            if (!probe.open(QIODevice::WriteOnly)) return false;
            probe.close();
            pdf_ = std::make_unique<QPdfWriter>(file);
            pdf_->setResolution(600);
            pdf_->setCreator(QStringLiteral("quovane"));
            pdf_->setPageLayout(a4);
            return true;
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(qs(printer));
        if (info.isNull()) return false;
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (!printer_->isValid()) return false;
        // Full page puts the origin at the paper corner, as the PDF's zero-margin A4 layout does,
        // so kMarginMm alone sets the margin.
        printer_->setFullPage(true);
        return true;
    }

    bool print(const std::string& text) override {
        // Painting begins on the first Print. At 600 dpi, mm is 600 / 25.4 ≈ 23.6 px, which makes
        // the margin about 236 px.
        if (!painter_.isActive()) {
            if (!painter_.begin(device())) return false;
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
        // Draws the text gathered since the last break at x, starting a new page first when the
        // line would reach past bottom_.
        auto flush = [&]() -> bool {
            if (piece.isEmpty()) return true;
            if (y_ + line > bottom_ && !new_page()) return false;
            painter_.drawText(QPointF(margin_ + x, y_ + m.ascent()), piece);
            x += m.horizontalAdvance(piece);
            piece.clear();
            return true;
        };
        for (const QChar c : qs(text)) {
            // CR goes back to the left without advancing, so later text overprints the line; LF
            // advances without resetting x. CR LF therefore starts a fresh line at the left.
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
        // Each Print call ends with one line feed, and x starts again at 0 on the next call.
        if (!flush()) return false;
        y_ += line;
        return true;
    }

    // Ending the painter finishes the last page. A job that never printed has nothing to end and
    // succeeds.
    bool close() override { return !painter_.isActive() || painter_.end(); }

private:
    QPagedPaintDevice* device() const {
        return pdf_ ? static_cast<QPagedPaintDevice*>(pdf_.get())
                    : static_cast<QPagedPaintDevice*>(printer_.get());
    }
    // The lines run on to the next sheet where the paper ends; a line never starts past the bottom.
    bool new_page() {
        if (!device()->newPage()) return false;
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
        if (!d.face.empty()) f.setFamily(qs(d.face));
        // A negative height is points (-12 gives 12 pt) and a positive one is pixels; 0, or no
        // definition at all, falls back to 10 pt.
        if (d.height < 0)
            f.setPointSizeF(-d.height);
        else if (d.height > 0)
            f.setPixelSize(d.height);
        else
            f.setPointSizeF(10);
        // Weights above 1000 are clamped into QFont's range; 0 or less keeps the default weight.
        if (d.weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight, 1, 1000)));
        f.setItalic(d.italic);
        f.setUnderline(d.underline);
        if (d.pitch == 1) f.setFixedPitch(true);
        // Family codes 1 to 5 pick a style hint; any other code leaves Qt's default.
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

    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    double margin_ = 0, bottom_ = 0, y_ = 0;
};

// ---- raw ----------------------------------------------------------------------------------------

class RawJob : public Job {
public:
    // Finds the queue (the default destination when none is named); false when CUPS knows none.
    bool open(const std::string& queue) {
        // A null name asks CUPS for the default destination. The name is copied before the
        // destination is freed.
        cups_dest_t* dest =
            cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr);
        if (!dest) return false;
        name_ = dest->name ? dest->name : "";
        cupsFreeDests(1, dest);
        return !name_.empty();
    }
    bool print(const std::string& text) override {
        // Bytes only build up here; nothing reaches the queue until close.
        data_ += raw_print_bytes(text);
        return true;
    }
    bool close() override {
        // Sends the collected bytes as one raw job: create, start, write, finish. Any failing step
        // makes close return false, and an empty job still creates and finishes a document.
        const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.c_str(), "quovane", 0, nullptr);
        if (id <= 0) return false;
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name_.c_str(), id, "quovane", CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE)
            return false;
        const bool written = data_.empty() || cupsWriteRequestData(CUPS_HTTP_DEFAULT, data_.data(),
                                                                   data_.size()) == HTTP_STATUS_CONTINUE;
        const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str()) == IPP_STATUS_OK;
        return written && finished;
    }

private:
    std::string name_;
    std::string data_;
};

// ---- the job table -------------------------------------------------------------------------------

struct Jobs {
    // Open jobs by number. last only grows, so the first job is 1 and no number is reused while
    // the process runs.
    std::map<long, std::unique_ptr<Job>> open;
    long last = 0;
};

Jobs& jobs() {
    static Jobs j;
    return j;
}

// Null for numbers that were never opened or are already closed.
Job* find(long job) {
    const auto it = jobs().open.find(job);
    return it == jobs().open.end() ? nullptr : it->second.get();
}

}  // namespace

static PrintJobSettings& settings() {
    static PrintJobSettings s;
    return s;
}

void set_print_job_settings(const PrintJobSettings& s) {
    // Replaces every setting at once; jobs already open keep the back end they were made with.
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

// Pairs each captured Print call's text with the font current at that call, in call order.
std::vector<std::pair<int, std::string>> captured_print_lines() {
    std::vector<std::pair<int, std::string>> lines;
    for (const PrintJobCall& c : capture_log())
        if (c.kind == PrintJobCall::Kind::Print) lines.emplace_back(c.font, c.text);
    return lines;
}

std::string raw_print_bytes(std::string_view utf8) {
    // Each Print call becomes one GBK-encoded line ended by CR LF.
    return utf8_to_gbk(utf8) + "\r\n";
}

long PrintOpen() {
    std::unique_ptr<Job> job;
    switch (print_job_settings().backend) {
        case PrintJobBackend::Capture: job = std::make_unique<CaptureJob>(); break;
        case PrintJobBackend::Rendered: {
            auto r = std::make_unique<RenderedJob>();
            // A back end that cannot open fails before a number is taken, so a failure leaves no
            // gap in the numbering.
            if (!r->open()) return -1;
            job = std::move(r);
            break;
        }
        case PrintJobBackend::Raw: {
            auto r = std::make_unique<RawJob>();
            if (!r->open(print_job_settings().queue)) return -1;
            job = std::move(r);
            break;
        }
    }
    const long n = ++jobs().last;
    jobs().open.emplace(n, std::move(job));
    PrintJobCall c;
    c.kind = PrintJobCall::Kind::Open;
    c.job = n;
    record(c);
    return n;
}

long PrintDefineFont(long job, int font, const std::string& face, int height, int weight, int pitch,
                     int family, bool italic, bool underline) {
    Job* j = find(job);
    // Font 0 stands for none selected, so defined numbers start at 1.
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
    // Only capture jobs report their font; for the other back ends the record keeps the field's
    // default.
    if (auto* cj = dynamic_cast<CaptureJob*>(j)) c.font = cj->font();
    c.text = text;
    record(c);
    return 1;
}

long PrintClose(long job) {
    auto it = jobs().open.find(job);
    if (it == jobs().open.end()) return -1;
    // The job leaves the table even when closing fails, so its number is dead either way; a
    // failure only turns the result into -1.
    const bool ok = it->second->close();
    jobs().open.erase(it);
    PrintJobCall c;
    c.kind = PrintJobCall::Kind::Close;
    c.job = job;
    record(c);
    return ok ? 1 : -1;
}

}  // namespace rt
