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
// clerk's words, then SQLite's own text on a line of its own. A file this user may not write (see
// write_refusal) is refused before anything is read from it.
sqlite3* open_sqlite_connection(const std::string& path, long& code, std::string& why);

// Why this user cannot write the existing database file at `path`, as open_sqlite_connection
// finds it: SQLite can open the file for reading only (its bits, a file made unchangeable, a
// read-only disk), or one of its journal files that is there (-wal, -shm, -journal) is one this
// user may not write. In the clerk's words, then SQLite's own text on a line of its own; "" when
// nothing stands in the way, no file is there yet, or the file does not open at all (the
// connection then says why). Reads nothing and makes nothing beside the file.
std::string write_refusal(const std::string& path);

}  // namespace rt::sql
