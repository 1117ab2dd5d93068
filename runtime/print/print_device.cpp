// Print devices: PDF files and the print server's queues (see print_device.h).
#include "runtime/print/print_device.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryFile>

#include "runtime/dw/render/qt_text.h"
#include "runtime/print/print_server.h"
#include "runtime/print/printers.h"

namespace rt {

std::unique_ptr<PrintDevice> PrintDevice::open(const std::string& printer, const std::string& file,
                                               const QPageLayout& layout, const std::string& title,
                                               std::string& failure) {
    std::unique_ptr<PrintDevice> d(new PrintDevice());
    d->title_ = title;
    std::string path = file;
    if (path.empty() && printer.starts_with(kPdfPrinter)) path = printer.substr(kPdfPrinter.size());
    // A queue is asked for now, with its state; without a default queue the PDF stand-in, if there
    // is one, takes the job.
    print_server::Lookup found;
    if (path.empty()) {
        found = print_server::find_queue(printer);
        if (!found.queue && printer.empty()) path = pdf_stand_in();
    }
    if (!path.empty()) {
        // The file must be writable before the job starts.
        QFile probe(qs(path));
        if (!probe.open(QIODevice::WriteOnly)) {
            failure = "文件“" + path + "”无法写入：" + probe.errorString().toStdString();
            return nullptr;
        }
        probe.close();
        d->pdf_ = std::make_unique<QPdfWriter>(qs(path));
    } else {
        if (!found.queue) {
            failure = found.failure;
            return nullptr;
        }
        // A queue that does not take jobs is told before anything is painted.
        if (!found.queue->accepting) {
            failure = print_server::refusal(*found.queue);
            return nullptr;
        }
        d->queue_ = found.queue->name;
        d->spool_ =
            std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("quovane-XXXXXX.pdf")));
        if (!d->spool_->open()) {
            failure = "打印文档无法写入临时文件夹：" + d->spool_->errorString().toStdString();
            return nullptr;
        }
        d->pdf_ = std::make_unique<QPdfWriter>(d->spool_.get());
    }
    d->pdf_->setResolution(kDpi);
    d->pdf_->setTitle(qs(title));
    d->pdf_->setCreator(QStringLiteral("quovane"));
    d->pdf_->setPageLayout(layout);
    return d;
}

PrintDevice::~PrintDevice() = default;

QPagedPaintDevice* PrintDevice::device() const {
    return pdf_.get();
}

bool PrintDevice::finish(bool painted, std::string& failure, const print_server::Progress& progress) {
    if (!to_queue() || !painted) return true;
    if (!spool_->flush() || !spool_->seek(0)) {
        failure = "打印文档无法写入临时文件夹：" + spool_->errorString().toStdString();
        return false;
    }
    const print_server::Submission sent =
        print_server::submit(queue_, title_, print_server::kPdf, *spool_, progress);
    cancelled_ = sent.fault == print_server::Fault::Cancelled;
    notice_ = sent.notice;
    if (sent.id > 0) return true;
    failure = sent.failure;
    return false;
}

}  // namespace rt
