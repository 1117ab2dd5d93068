#include "runtime/sql/integrity.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "runtime/sql/refusal_words.h"
#include "runtime/sql/sqlite_connection.h"

namespace rt::sql {

FileCheck quick_check_file(std::string_view path) {
    using Verdict = FileCheck::Verdict;
    const std::string p(path);
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return {Verdict::Sound, {}};
    const std::chrono::milliseconds wait = busy_wait(kCheckBusyWait);
    sqlite3* db = nullptr;
    // Read-write without create: a read-only open of a file in WAL mode can fail for want of its
    // shared-memory file; nothing here writes.
    const int opened = sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // What the last call met: damage only when SQLite says so.
    auto failed = [&] {
        const SqliteFailure f = failure_of(db, opened, p, wait);
        return says_damaged(f.code) ? FileCheck{Verdict::Damaged, f.message}
                                    : FileCheck{Verdict::NotChecked, told(f)};
    };
    if (opened != SQLITE_OK) {
        FileCheck r = failed();
        sqlite3_close_v2(db);
        return r;
    }
    sqlite3_busy_timeout(db, static_cast<int>(wait.count()));
    FileCheck result{Verdict::Sound, {}};
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        result = failed();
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
            result = failed();
        } else if (!lines.empty()) {
            result = {Verdict::Damaged, lines};
        }
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return result;
}

}  // namespace rt::sql
