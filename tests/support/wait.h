// Waiting for something another thread or process brings about (a server's answer, a job's end),
// bounded by the clock, instead of sleeping for a time that may be too short on a busy machine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace support {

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
