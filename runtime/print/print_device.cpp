// Print devices: PDF files and the print server's queues (see print_device.h).
#include "runtime/print/print_device.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <cerrno>

#include "runtime/file/replacement.h"
#include "runtime/print/print_server.h"
#include "runtime/print/printers.h"
#include "runtime/value/strings.h"

namespace rt {

// What the PDF writer writes, on its way to a file's descriptor, counted. The writer goes on past a
// write that failed and never says so: the sink keeps the first failure, and verify() compares the
// file's size with what was written.
class PrintDevice::Sink : public QIODevice {
public:
    explicit Sink(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    // 0 when every byte the writer wrote is in the file; else the errno of the write that failed,
    // or EIO for a file that does not hold what was written.
    int verify() {
        write_out();
        if (error_ != 0) return error_;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return errno;
        return st.st_size == written_ ? 0 : EIO;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        pending_.append(data, static_cast<qsizetype>(size));
        written_ += size;
        if (pending_.size() >= 256 * 1024) write_out();
        return size;
    }

private:
    void write_out() {
        qsizetype done = 0;
        while (error_ == 0 && done < pending_.size()) {
            const ssize_t n =
                ::write(fd_, pending_.constData() + done, static_cast<std::size_t>(pending_.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                error_ = n < 0 ? errno : EIO;
            else
                done += n;
        }
        pending_.clear();
    }

    int fd_;
    QByteArray pending_;
    qint64 written_ = 0;
    int error_ = 0;
};

std::string paused_words(const print_server::Queue& queue) {
    const std::string said = "打印机“" + queue.name + "”已暂停，打印任务将在队列中等待打印机恢复";
    return queue.message.empty() ? said + "。" : said + "：" + queue.message;
}

namespace {

// The PDF writer compresses every page through two buffers of 16 MiB, taken and freed again for
// each page, of which a page touches the few hundred kilobytes its drawing fills. Left to move its
// thresholds by itself, the C library's heap takes them from its top once the first one (mapped on
// its own) is freed, and hands the top back to the system as they are freed whenever no other block
// lies above them, which in a later print of a process is so after nearly every page: each page
// would fault the same memory in again (about 50 faults a page, most of a later print's extra
// time). The thresholds are set once, before any page, at the ceiling the library's own moving
// stops at (blocks of up to 32 MiB from the heap, its top handed back past twice that), so that
// the buffers stay in place from page to page and from print to print. Free memory still goes back
// where the program trims the heap (the memory of a large list gone).
void keep_page_buffers_in_place() {
    static const bool set = [] {
        constexpr int kLargestFromHeap = 32 << 20;
        ::mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
        ::mallopt(M_TRIM_THRESHOLD, 2 * kLargestFromHeap);
        return true;
    }();
    (void)set;
}

}  // namespace

std::unique_ptr<PrintDevice> PrintDevice::open(const std::string& printer, const std::string& file,
                                               const QPageLayout& layout, const std::string& title,
                                               std::string& failure, const print_server::Waiting& waiting) {
    std::unique_ptr<PrintDevice> d(new PrintDevice());
    d->title_ = title;
    std::string path = file;
    if (path.empty() && printer.starts_with(kPdfPrinter)) path = printer.substr(kPdfPrinter.size());
    // A queue is asked for now, with its state; without a default queue the PDF stand-in, if there
    // is one, takes the job (not when the person abandoned the look-up).
    print_server::Lookup found;
    if (path.empty()) {
        found = print_server::find_queue(printer, waiting);
        if (found.fault == print_server::Fault::Cancelled) {
            failure.clear();
            return nullptr;
        }
        if (!found.queue && printer.empty()) path = pdf_stand_in();
    }
    if (!path.empty()) {
        // Refused before the job starts when the file cannot be written; the earlier file is not
        // touched until the new one is whole.
        d->path_ = path;
        d->file_ = std::make_unique<file::Replacement>(path);
        if (!d->file_->ok()) {
            failure = "文件“" + path + "”无法写入：" + d->file_->reason();
            return nullptr;
        }
        d->sink_ = std::make_unique<Sink>(d->file_->descriptor());
    } else {
        // A queue that does not take jobs is told before anything is painted.
        if (found.fault != print_server::Fault::None) {
            failure = found.failure;
            return nullptr;
        }
        d->queue_ = found.queue->name;
        if (found.queue->stopped) d->paused_ = paused_words(*found.queue);
        d->spool_ =
            std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("quovane-XXXXXX.pdf")));
        if (!d->spool_->open()) {
            failure = "打印文档无法写入临时文件夹：" + d->spool_->errorString().toStdString();
            return nullptr;
        }
        d->sink_ = std::make_unique<Sink>(static_cast<int>(d->spool_->handle()));
    }
    keep_page_buffers_in_place();
    d->pdf_ = std::make_unique<QPdfWriter>(d->sink_.get());
    d->pdf_->setResolution(kDpi);
    d->pdf_->setTitle(QString::fromStdString(title));
    d->pdf_->setCreator(QStringLiteral("quovane"));
    d->pdf_->setPageLayout(layout);
    return d;
}

PrintDevice::~PrintDevice() = default;

QPagedPaintDevice* PrintDevice::device() const {
    return pdf_.get();
}

bool PrintDevice::finish(bool painted, std::string& failure, const print_server::Progress& progress) {
    if (!painted) return true;
    // The whole document, or nothing kept and nothing sent.
    if (const int error = sink_->verify(); error != 0) {
        failure = std::string(kCannotEnd) + file_error_reason(error) + "。";
        return false;
    }
    if (file_) {
        if (file_->commit() == 0) return true;
        failure = "文件“" + path_ + "”无法写入：" + file_->reason();
        return false;
    }
    if (!spool_->flush() || !spool_->seek(0)) {
        failure = "打印文档无法写入临时文件夹：" + spool_->errorString().toStdString();
        return false;
    }
    const print_server::Submission sent =
        print_server::submit(queue_, title_, print_server::kPdf, *spool_, progress);
    cancelled_ = sent.fault == print_server::Fault::Cancelled;
    may_still_print_ = sent.fault == print_server::Fault::MayStillPrint;
    notice_ = sent.notice;
    if (sent.id > 0) return true;
    failure = sent.failure;
    return false;
}

}  // namespace rt
