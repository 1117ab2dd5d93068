// Clocks and memory readings the benchmarks share.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// Processor time of `clock` in seconds. The thread's clock leaves out the time spent waiting for a
// processor, which on a shared machine would otherwise swamp the differences measured.
inline double cpu_seconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Wall time in seconds, from a clock that never goes back.
inline double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The best wall and processor times of the calls timed so far, and the system's part of the
// processor time and the page faults of the last call (memory it touched for the first time).
struct Clocks {
    double wall = 1e9, cpu = 1e9, system = 0;
    long faults = 0;
    template <class F>
    void keep_best(F&& f) {
        rusage u0{}, u1{};
        getrusage(RUSAGE_THREAD, &u0);
        const double w0 = wall_seconds(), c0 = cpu_seconds();
        f();
        const double c1 = cpu_seconds(), w1 = wall_seconds();
        getrusage(RUSAGE_THREAD, &u1);
        cpu = std::min(cpu, c1 - c0);
        wall = std::min(wall, w1 - w0);
        system = static_cast<double>(u1.ru_stime.tv_sec - u0.ru_stime.tv_sec) +
                 static_cast<double>(u1.ru_stime.tv_usec - u0.ru_stime.tv_usec) * 1e-6;
        faults = u1.ru_minflt - u0.ru_minflt;
    }
    // Takes in a call timed elsewhere (in a process of its own) as if it had been timed here.
    void keep_best_of(const Clocks& call) {
        cpu = std::min(cpu, call.cpu);
        wall = std::min(wall, call.wall);
        system = call.system;
        faults = call.faults;
    }
    bool measured() const { return wall < 1e9; }
};

// "WHAT: W s wall / C s processor, baseline W s / C s, ratio W wall / C processor (target <= T)": a
// measured side against its baseline on both clocks; a target of 0 prints none.
inline void print_ratio(const std::string& what, const Clocks& side, const Clocks& baseline, double target) {
    std::printf(
        "%s: %.3f s wall / %.3f s processor, baseline %.3f s / %.3f s, ratio %.2f wall / %.2f processor",
        what.c_str(), side.wall, side.cpu, baseline.wall, baseline.cpu, side.wall / baseline.wall,
        side.cpu / baseline.cpu);
    if (target > 0) std::printf(" (target <= %g)", target);
    std::printf("\n");
}

// Stops the benchmark with an error when the work it timed did not succeed: a ratio over work
// that was not done would measure nothing.
inline void require(bool done, const std::string& what) {
    if (done) return;
    std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
    std::fflush(stdout);
    std::exit(1);
}

// A line of /proc/self/status ("VmRSS:", "RssAnon:") in bytes; 0 when it is missing.
inline std::size_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stoul(line.substr(field.size())) * 1024;
    return 0;
}

// Anonymous resident memory, after the heap gave back what it can: what the program's own data
// holds. Pages of files mapped into the process (the database through SQLite's memory map, fonts,
// code) belong to the system's file cache and are left out.
inline std::size_t anonymous_resident() {
    malloc_trim(0);
    return status_bytes("RssAnon:");
}

}  // namespace bench
