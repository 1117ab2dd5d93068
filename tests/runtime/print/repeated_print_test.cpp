// A print later in a process costs what the first one did: the PDF writer takes and frees the
// buffers it compresses each page through, and the memory under them stays in place from page to
// page and from one print to the next instead of going back to the system after every page.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "runtime/print/print_device.h"
#include "runtime/print/printers.h"

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's own heap maps every large block afresh
namespace repeated_print {

using rt::PrintDevice;

constexpr int kPages = 30;

// Page faults of the calling thread so far: memory it touched that the system had to give it.
long thread_faults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// Prints a ledger of kPages pages (some hundred kilobytes of drawing each, as a long list's pages
// hold) into `file`; the page faults the print took.
long print_ledger(const std::string& file) {
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                         QPageLayout::Millimeter);
    std::string failure;
    auto device = PrintDevice::open(std::string(rt::kPdfPrinter), file, a4, "台账", failure);
    EXPECT_NE(device, nullptr) << failure;
    if (!device) return -1;
    const long before = thread_faults();
    QPainter painter;
    EXPECT_TRUE(painter.begin(device->device()));
    for (int p = 0; p < kPages; ++p) {
        if (p > 0) {
            EXPECT_TRUE(device->device()->newPage());
        }
        for (int line = 0; line < 80; ++line)
            for (int column = 0; column < 24; ++column) {
                const QPointF at(100 + column * 180, 200 + line * 80);
                painter.drawText(
                    at, QStringLiteral("PI2024%1 %2.%3").arg(p * 10000 + line).arg(column).arg(line));
                painter.drawLine(at, at + QPointF(170, 0));
            }
    }
    EXPECT_TRUE(painter.end());
    EXPECT_TRUE(device->finish(true, failure)) << failure;
    return thread_faults() - before;
}

// Each page's drawing fills some hundred kilobytes of the writer's buffers: had they gone back to
// the system after the page, a print would fault them in again for every page (20 to 150 faults a
// page here). Prints after the first find them in place; the first may still take memory the
// process never had.
TEST(RepeatedPrint, ALaterPrintFindsThePdfWritersBuffersInPlace) {
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("ledger.pdf")).toStdString();
    const long first = print_ledger(file);
    ASSERT_GE(first, 0);
    for (const char* which : {"second", "third"}) {
        SCOPED_TRACE(which);
        const long faults = print_ledger(file);
        EXPECT_LT(faults, 3 * kPages) << "the first print took " << first;
    }
}

}  // namespace repeated_print
#endif
