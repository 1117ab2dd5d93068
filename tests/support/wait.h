// Waiting for something another thread or process brings about (a server's answer, a job's end),
// bounded by the clock, instead of sleeping for a time that may be too short on a busy machine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace support {

// How long a test waits for what the program does at once (a box on the screen, an event loop's
// end, a server of the test's own starting) before it gives up and fails: never reached while the
// program does what it should, however busy the machine or slow the build; it only ends a wait
// that would otherwise last until the test run's own limit.
inline constexpr std::chrono::seconds kGiveUp{60};

// Polls `done` until it holds, `within` at most; whether it did.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > within) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace support
