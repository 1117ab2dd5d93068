// A runtime context with scripted dialogs for every UI test, and helpers to flush posted events.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"

namespace rt::test {

class UiTest : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    ClassRegistry registry;
    AppContext ctx{dialogs, registry};

    ~UiTest() override {
        for (Window* w : ctx.open_windows()) Close(w);
        flush();
    }
    // Runs posted events and deferred deletions.
    static void flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

// A log that event scripts append to.
using Log = std::vector<std::string>;

}  // namespace rt::test
