// The print options window (host/pub_w_print_options.h) asks the print server for its queues in the
// background as it opens: a test that chooses a queue by name lets the server's answer come first,
// as a person does.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include "host/pub_w_print_options.h"
#include "runtime/ui/controls.h"
#include "support/silent_print_server.h"

namespace support {

// Runs events until `w` has the print server's answer (its queues in the list, or why there are
// none), `bound_ms` at most. True when it came.
inline bool wait_for_queue_list(pub_w_print_options& w,
                                int bound_ms = static_cast<int>(kLongestPrintWait.count())) {
    QElapsedTimer waited;
    waited.start();
    while (w.st_queues->Text().str() == pub_w_print_options::kReadingQueues) {
        if (waited.elapsed() > bound_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace support
