// Opening an embedded database file: the one place that decides how the program's SQLite
// connections are set up (flags, locking, caches, the server functions), so that whatever else
// opens the same kind of connection (a measurement's baseline, a tool) opens it the same way.
#pragma once

#include <chrono>
#include <string>

struct sqlite3;

namespace rt::sql {

// How long a call waits for another program's hold on a database file before it gives up: the
// program's connections, and the damage check of a file (integrity.h).
inline constexpr std::chrono::milliseconds kConnectionBusyWait{10000};
inline constexpr std::chrono::milliseconds kCheckBusyWait{5000};

// The wait in force for a call whose own wait is `usual`: it, or the tests' shorter one
// (busy_wait.h).
std::chrono::milliseconds busy_wait(std::chrono::milliseconds usual);

// Opens (creating when missing) the database file at `path` as the program's connections are
// opened. nullptr on failure, with SQLite's error code in `code` and the reason in `why`: the
// clerk's words, then SQLite's own text on a line of its own.
sqlite3* open_sqlite_connection(const std::string& path, long& code, std::string& why);

}  // namespace rt::sql
