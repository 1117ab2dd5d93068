// Waiting for something another thread or process brings about (a server's answer, a job's end, a
// helper process's end), bounded by the clock, instead of sleeping for a time that may be too short
// on a busy machine; and a clock of the test's own to tell how often the program did something
// meanwhile.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <atomic>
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

// Waits for the end of the child process `child`, `within` at most; one still running then is
// killed and waited for. Its wait status; `ended` tells whether it ended before it was killed.
inline int reap(pid_t child, std::chrono::milliseconds within, bool* ended = nullptr) {
    const auto until = std::chrono::steady_clock::now() + within;
    int status = 0;
    bool by_itself = true;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            by_itself = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended) *ended = by_itself;
    return status;
}

// A clock of the test's own beside the program: from start() to stop() it counts the times a
// thread of its own woke from a sleep of `every`. A busy machine wakes it as late as it wakes the
// program's threads, so a check that the program did something at least as often as it ticked
// holds on any machine, where one that divides the time taken by an interval does not.
class Ticker {
public:
    explicit Ticker(std::chrono::milliseconds every) : every_(every) {}
    ~Ticker() { stop(); }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    void start() {
        if (thread_.joinable()) return;
        running_ = true;
        thread_ = std::thread([this] {
            for (;;) {
                std::this_thread::sleep_for(every_);
                if (!running_) return;
                ++ticks_;
            }
        });
    }
    // Stops counting; the count stays.
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    int ticks() const { return ticks_; }

private:
    const std::chrono::milliseconds every_;
    std::atomic<bool> running_{false};
    std::atomic<int> ticks_{0};
    std::thread thread_;
};

}  // namespace support
