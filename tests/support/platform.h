// What the window system under a GUI test can do. The tests run on Qt's offscreen platform (the
// test main's default, and CTest's), which activates windows, gives the keyboard focus and puts the
// pointer where it is put: there a test that finds one of these not done has found a fault of the
// program, and fails. Another platform (a developer's display) may refuse them, and there such a
// test is skipped.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLatin1String>

namespace support {

inline bool offscreen_platform() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

}  // namespace support

// In a test, its SetUp or a lambda it runs: unless `done`, fails on the offscreen platform and
// skips elsewhere, `why` saying what the platform did not do.
#define SUPPORT_PLATFORM_DID(done, why)                                                \
    do {                                                                               \
        if (done) break;                                                               \
        if (support::offscreen_platform())                                             \
            FAIL() << "the program's fault, as the offscreen platform can: " << (why); \
        GTEST_SKIP() << (why);                                                         \
    } while (false)
