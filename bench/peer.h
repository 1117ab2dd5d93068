// The baselines' own SQLite connections, opened exactly as the program opens its connections (the
// same function sets them up), so that a ratio compares the program's work with the same reads
// done bare, not with a connection that locks or caches differently.
#pragma once

#include <sqlite3.h>

#include <string>

#include "bench/measure.h"
#include "runtime/sql/sqlite_connection.h"

namespace bench {

// A new connection to the database file at `path`, set up as the program sets up its own.
inline sqlite3* program_connection(const std::string& path) {
    long code = 0;
    std::string why;
    sqlite3* db = rt::sql::open_sqlite_connection(path, code, why);
    require(db != nullptr, "the baseline's connection to " + path + ": " + why);
    return db;
}

// Copies what the write-ahead log holds into the database file and empties the log, so that the
// sides of a measurement read the file itself (through its memory map) rather than the log.
inline void checkpoint(const std::string& path) {
    sqlite3* db = program_connection(path);
    require(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK,
            "checkpoint of " + path);
    sqlite3_close(db);
}

}  // namespace bench
