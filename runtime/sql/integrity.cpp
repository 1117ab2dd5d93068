#include "runtime/sql/integrity.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace rt::sql {

FileCheck quick_check_file(std::string_view path) {
    const std::string p(path);
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return {true, {}};
    sqlite3* db = nullptr;
    // Read-write without create: a read-only open of a file in WAL mode can fail for want of its
    // shared-memory file; nothing here writes.
    int rc = sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        FileCheck r{false, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return r;
    }
    sqlite3_busy_timeout(db, 5000);
    FileCheck result{true, {}};
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        result = {false, sqlite3_errmsg(db)};
    } else {
        std::string lines;
        int found = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string line = text ? text : "";
            if (line == "ok") continue;
            if (++found > 5) continue;  // the first few say enough
            if (!lines.empty()) lines += '\n';
            lines += line;
        }
        if (rc != SQLITE_DONE) {
            result = {false, sqlite3_errmsg(db)};
        } else if (!lines.empty()) {
            result = {false, lines};
        }
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return result;
}

}  // namespace rt::sql
