// Letting Qt finish what windows left behind between the steps of a test.
#pragma once

#include <QCoreApplication>
#include <QEvent>

#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"

namespace support {

// Runs posted events and deferred deletions, a few rounds: a deletion may post more.
inline void flush_events() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Closes every window still open in `app`, then lets the closes finish.
inline void close_windows(rt::AppContext& app) {
    for (rt::Window* w : app.open_windows()) rt::Close(w);
    flush_events();
}

}  // namespace support
