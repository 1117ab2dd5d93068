// Where a printed document goes: a PDF file, or a queue of the print server. Pages are painted on
// device() with one QPainter; finish() ends the document. The queue and its state are asked for
// when the device opens, so that a queue that does not take jobs is told before any page is
// painted. A document for a queue is painted into a PDF of its own in the temporary folder and
// handed to the server only once it is whole, so that a job the person cancels never reaches the
// printer, and the server's answer is known: a queue that refuses the job, or is gone by then,
// fails finish() with the server's reason; a stopped queue takes it and holds it (paused() says so
// from the open on, notice() once the job is sent).
//
// A PDF file is written beside its name and put in place by finish() only
// (runtime/file/replacement.h): until then an earlier file of that name stays as it was, and a job
// cancelled, failed, killed or with no page painted leaves it so. The PDF writer does not tell of a
// write that failed (a full disk): finish() checks that every byte it wrote is in the file, and a
// document cut short is neither kept nor sent.
//
// The first device opened sets the process's heap thresholds once (blocks of up to 32 MiB from the
// heap, its top handed back past 64 MiB), so that the buffers the PDF writer compresses each page
// through stay in place from page to page and from one print to the next.
#pragma once

#include <QPageLayout>
#include <memory>
#include <string>

#include "runtime/print/print_server.h"

class QPagedPaintDevice;
class QPdfWriter;
class QTemporaryFile;

namespace rt::file {
class Replacement;
}

namespace rt {

// What the clerk is told as a print to `queue`, a stopped one, starts: the job will wait in it (the
// server's message after the colon).
std::string paused_words(const print_server::Queue& queue);

class PrintDevice {
public:
    // Pixels per inch of every device.
    static constexpr int kDpi = 600;
    // Why painting on device() failed, in words for a clerk: the painter could not begin, a new page
    // could not be started, the painter could not end the document.
    static constexpr const char* kCannotBegin = "打印文档无法开始。";
    static constexpr const char* kCannotTurnPage = "打印文档无法开始新的一页。";
    static constexpr const char* kCannotEnd = "打印文档没有写完。";

    // Opens the device for `printer`: kPdfPrinter and a path for a PDF file, else a queue of the
    // print server; "" is the default printer, the server's default queue asked now, else the PDF
    // stand-in (set_pdf_default_printer). A `file` that is not empty is printed to instead. Pages
    // are laid out on `layout`; `title` names the job on the server and is the PDF's title.
    // nullptr, with `failure` saying why, when the file cannot be written, the queue is not there
    // or does not take jobs, or the server cannot be reached or does not answer; nullptr with
    // `failure` empty when `waiting` abandoned the look-up of the queue (see
    // print_server::Waiting: without one, the look-up holds the calling thread within its bounds).
    static std::unique_ptr<PrintDevice> open(const std::string& printer, const std::string& file,
                                             const QPageLayout& layout, const std::string& title,
                                             std::string& failure, const print_server::Waiting& waiting = {});
    ~PrintDevice();
    PrintDevice(const PrintDevice&) = delete;
    PrintDevice& operator=(const PrintDevice&) = delete;

    QPagedPaintDevice* device() const;
    // Whether the document goes to a queue of the print server (else to a file).
    bool to_queue() const { return !queue_.empty(); }

    // Called once the painter has ended; `painted` tells whether any page was painted (without one
    // nothing is written: a file of that name stays as it was and a queue gets no job). The
    // document is checked whole, then the file takes its name or the queue is handed it,
    // `progress` hearing how far the sending has gone and able to stop it (see
    // print_server::submit). False, with `failure` saying why, when the document was cut short
    // (kCannotEnd and the system's reason), the file could not take its name or the server did not
    // take the job; or with cancelled() when the person stopped the sending (the job is taken back).
    // For a job the server may still print (may_still_print()), `failure` is the server's word on it.
    bool finish(bool painted, std::string& failure, const print_server::Progress& progress = {});
    bool cancelled() const { return cancelled_; }
    // After a finish() that failed: whether the server may still print the job (it was created,
    // and neither its answer nor its take-back was heard), which is no plain failure.
    bool may_still_print() const { return may_still_print_; }
    // After a finish() that sent the document: what the clerk is to be told although the server
    // took the job (a stopped queue holds it); after a cancel the server did not answer the
    // take-back of: that it is taken back once the server answers; "" when nothing.
    const std::string& notice() const { return notice_; }
    // From the open on: what the clerk is to be told as the print starts of a queue that is
    // stopped (the job will wait in it), with the server's message; "" when nothing.
    const std::string& paused() const { return paused_; }
    // The queue the document goes to ("" for a file).
    const std::string& queue() const { return queue_; }

private:
    class Sink;

    PrintDevice() = default;

    std::string path_;                         // the PDF file's name
    std::unique_ptr<file::Replacement> file_;  // the PDF file, written beside its name
    std::unique_ptr<QTemporaryFile> spool_;    // the document for a queue
    std::unique_ptr<Sink> sink_;               // what the writer writes, on its way to either
    std::unique_ptr<QPdfWriter> pdf_;
    std::string queue_;
    std::string title_;
    bool cancelled_ = false;
    bool may_still_print_ = false;
    std::string notice_;
    std::string paused_;
};

}  // namespace rt
