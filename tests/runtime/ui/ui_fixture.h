// A runtime context with scripted dialogs for every UI test, and helpers to flush posted events.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "support/events.h"

namespace rt::test {

class UiTest : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    ClassRegistry registry;
    AppContext ctx{dialogs, registry};

    ~UiTest() override { support::close_windows(ctx); }
    // Runs posted events and deferred deletions.
    static void flush() { support::flush_events(); }
};

// A log that event scripts append to.
using Log = std::vector<std::string>;

}  // namespace rt::test
