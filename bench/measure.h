// Clocks and memory readings the benchmarks share.
#pragma once

#include <malloc.h>
#include <time.h>

#include <cstddef>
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
