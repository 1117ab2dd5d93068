// Where a printed PDF goes, written whole or not at all: a PDF file keeps an earlier file of its
// name until the new one is whole (a job cancelled, one with no page, one cut short by a full disk
// all leave it), and a document the PDF writer could not write whole is neither kept nor sent to a
// queue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/print/print_device.h"
#include "runtime/print/printers.h"
#include "support/file_conditions.h"
#include "support/files.h"
#include "support/print_server.h"

namespace pdf_out {

namespace fs = std::filesystem;
using rt::PrintDevice;

QPageLayout a4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// Paints `pages` pages on the device; a large page holds a picture that does not compress (some
// megabytes of PDF). False when the painter refused.
bool paint(PrintDevice& device, int pages, bool large) {
    QPainter painter;
    if (!painter.begin(device.device())) return false;
    QImage noise;
    if (large) {
        noise = QImage(1200, 1200, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    for (int p = 1; p <= pages; ++p) {
        if (p > 1 && !device.device()->newPage()) return false;
        painter.drawText(QPointF(200, 200), QStringLiteral("第 %1 页").arg(p));
        if (large) painter.drawImage(QPointF(200, 400), noise);
    }
    return painter.end();
}

bool whole_pdf(const std::optional<std::string>& bytes) {
    if (!bytes || !bytes->starts_with("%PDF-")) return false;
    std::string tail = bytes->substr(bytes->size() > 64 ? bytes->size() - 64 : 0);
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
    return tail.ends_with("%%EOF");
}

class PdfOut : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }
    std::vector<std::string> names() const { return support::names_in_folder(dir_.path().toStdString()); }
    static void put(const std::string& file, const std::string& text) {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }

    QTemporaryDir dir_;
};

// Until a job to a PDF file is finished whole, the name holds the earlier file: while pages are
// painted (a kill then would leave it), after a cancel, after a job that painted no page. A
// finished job puts the whole PDF there with the earlier file's permissions.
TEST_F(PdfOut, AnEarlierFileStaysUntilTheNewPdfIsWhole) {
    struct Case {
        const char* what;
        int pages;
        bool finished;  // finish() called (a cancelled job never calls it)
        bool replaced;
    };
    const Case cases[] = {
        {"printed", 2, true, true},
        {"cancelled after a page", 1, false, false},
        {"no page painted", 0, true, false},
        {"failed before any page", 0, false, false},
    };
    const std::string file = path("report.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(file, "the earlier report");
        ::chmod(file.c_str(), 0600);
        std::string failure;
        auto device = PrintDevice::open(std::string(rt::kPdfPrinter), file, a4(), "报表", failure);
        ASSERT_NE(device, nullptr) << failure;
        EXPECT_FALSE(device->to_queue());
        if (c.pages > 0) {
            ASSERT_TRUE(paint(*device, c.pages, false));
        }
        EXPECT_EQ(support::read_file(file), "the earlier report");
        if (c.finished) {
            EXPECT_TRUE(device->finish(c.pages > 0, failure)) << failure;
        }
        device.reset();
        if (c.replaced) {
            EXPECT_TRUE(whole_pdf(support::read_file(file)));
        } else {
            EXPECT_EQ(support::read_file(file), "the earlier report");
        }
        EXPECT_EQ(support::mode_of(file), 0600u);
        EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});
    }
}

// A PDF file that cannot be written is refused before the job starts, with the system's reason.
TEST_F(PdfOut, AFileThatCannotBeWrittenIsRefusedBeforeTheJob) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(support::make_socket_file(path("socket")));
    struct Case {
        const char* what;
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        {"a missing folder", path("missing/report.pdf"), "文件夹不存在"},
        {"a folder", path("folder"), "Is a directory"},
        {"a socket", path("socket"), "这个名称不是普通文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string failure;
        EXPECT_EQ(PrintDevice::open(std::string(rt::kPdfPrinter) + c.file, {}, a4(), "报表", failure),
                  nullptr);
        EXPECT_EQ(failure, "文件“" + c.file + "”无法写入：" + c.reason);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "socket"}));
}

// The PDF writer does not tell of a write that failed: a disk that fills under a job (a limit on
// file sizes stands in for it) would leave a PDF without its end. finish() finds the document
// short, says so, keeps the earlier file and sends nothing to a queue.
TEST_F(PdfOut, ADocumentCutShortIsNeitherKeptNorSent) {
    const std::string file = path("report.pdf");
    put(file, "the earlier report");
    {
        std::string failure;
        auto device = PrintDevice::open({}, file, a4(), "报表", failure);
        ASSERT_NE(device, nullptr) << failure;
        bool painted = false;
        bool finished = true;
        {
            support::FileSizeLimit full(256 * 1024);
            painted = paint(*device, 2, true);
            finished = device->finish(true, failure);
        }
        EXPECT_TRUE(painted);  // the painter heard of nothing
        EXPECT_FALSE(finished);
        EXPECT_EQ(failure, std::string(PrintDevice::kCannotEnd) + "文件超出了允许的大小。");
    }
    EXPECT_EQ(support::read_file(file), "the earlier report");
    EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});

    support::PrintServer server({"office"});
    ASSERT_TRUE(server.running()) << "the test's print server did not start: " << server.failure();
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "a full temporary folder" : "room enough");
        std::string failure;
        auto device = PrintDevice::open("office", {}, a4(), "报表", failure);
        ASSERT_NE(device, nullptr) << failure;
        ASSERT_TRUE(device->to_queue());
        bool finished = false;
        {
            std::optional<support::FileSizeLimit> limit;
            if (full) limit.emplace(256 * 1024);
            ASSERT_TRUE(paint(*device, 2, true));
            finished = device->finish(true, failure);
        }
        EXPECT_EQ(finished, !full) << failure;
        const auto jobs = server.jobs();
        if (full) {
            EXPECT_TRUE(jobs.empty());
            EXPECT_EQ(failure, std::string(PrintDevice::kCannotEnd) + "文件超出了允许的大小。");
        } else {
            ASSERT_EQ(jobs.size(), 1u);
            EXPECT_TRUE(whole_pdf(jobs[0].document));
            EXPECT_GT(jobs[0].document.size(), 256u * 1024u);
        }
    }
}

}  // namespace pdf_out
