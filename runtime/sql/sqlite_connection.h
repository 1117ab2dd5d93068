// Opening an embedded database file: the one place that decides how the program's SQLite
// connections are set up (flags, locking, caches, the server functions), so that whatever else
// opens the same kind of connection (a measurement's baseline, a tool) opens it the same way.
#pragma once

#include <string>

struct sqlite3;

namespace rt::sql {

// Opens (creating when missing) the database file at `path` as the program's connections are
// opened. nullptr on failure, with SQLite's error code in `code` and the reason in `why`.
sqlite3* open_sqlite_connection(const std::string& path, long& code, std::string& why);

}  // namespace rt::sql
