#include "runtime/sql/integrity.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/sql/refusal_words.h"
#include "runtime/sql/sqlite_connection.h"
#include "runtime/value/strings.h"

namespace rt::sql {

namespace {

using Verdict = FileCheck::Verdict;

bool present(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// `path` as a URI with `parameters`, for SQLite's options that only a URI can carry.
std::string uri_of(const std::string& path, const char* parameters) {
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        } else {
            uri += c;
        }
    }
    return uri + "?" + parameters;
}

// Whether the database file's header says it is in WAL mode, read through the connection's own
// handle of the file: a descriptor of this process's own, once closed, would drop the locks that
// the program's connections in this process hold on the file.
bool header_says_wal(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    unsigned char header[20] = {};
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return false;
    return header[18] == 2 || header[19] == 2;
}

FileCheck verdict_of(const SqliteFailure& f) {
    return says_damaged(f.code) ? FileCheck{Verdict::Damaged, f.message}
                                : FileCheck{Verdict::NotChecked, told(f)};
}

// What SQLite's quick check on the open connection `db` finds. A failure that stops it is kept in
// `met`, named by `file`.
FileCheck run_check(sqlite3* db, const std::string& file, std::chrono::milliseconds wait,
                    std::optional<SqliteFailure>& met) {
    const auto failed = [&] {
        SqliteFailure f = failure_of(db, wait);
        f.file = file;
        met = f;
        return verdict_of(f);
    };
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
    return result;
}

// The identity and state of a file, to tell whether it changed while it was copied.
struct FileState {
    bool there = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};

    static FileState of(const std::string& path) {
        FileState s;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return s;
        s.there = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.changed = st.st_mtim;
        return s;
    }
    bool operator==(const FileState& o) const {
        return there == o.there && device == o.device && inode == o.inode && size == o.size &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// A folder of the check's own in the system's folder for temporary files, removed with what it
// holds when the object goes.
class PrivateFolder {
public:
    PrivateFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        base_ = ec ? std::string("/tmp") : base.string();
        std::string name = base_ + "/quovane-check-XXXXXX";
        if (::mkdtemp(name.data()))
            path_ = name;
        else
            error_ = errno;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& base() const { return base_; }
    const std::string& path() const { return path_; }
    int error() const { return error_; }

private:
    std::string base_;
    std::string path_;
    int error_ = 0;
};

// Copies the file `from` to the new file `to`: 0, or the errno of what failed (ENOENT when `from`
// is gone). Byte by byte through this process's own descriptors, so that a write the system refuses
// says why (a copy through the system's own shortcuts reports a file-size limit as an I/O error).
int copy_into_new(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int error = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) error = errno;
            break;
        }
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR) error = errno;
            if (put > 0) done += put;
        }
        if (error != 0) break;
    }
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    return error;
}

// The endings of the files that make up a database beside the file itself; the shared-memory
// file (-shm) holds nothing of the database's own.
constexpr const char* kContentEndings[] = {"", "-journal", "-wal"};

// The check of a file that has a hot journal: a writer ended in the middle of a transaction, and
// SQLite must roll the journal back into the file before the file can be read. The check changes
// nothing, so it reads a copy of the file and its journal in a folder of its own, where SQLite rolls
// the copy back: that is the file as the program's connection will find it once it has rolled the
// journal back itself. No other program writes the file while its journal is hot; a copy during
// which one of the files changed anyway (another program took the file up) is taken again.
FileCheck check_private_copy(const std::string& path, std::chrono::milliseconds wait,
                             const SqliteFailure& hot) {
    const PrivateFolder folder;
    const auto not_checked = [&](int error) {
        return FileCheck{Verdict::NotChecked, clerk_words(hot) + "程序无法在临时文件夹 " + folder.base() +
                                                  " 中复制它来检查：" + file_error_reason(error) + "。\n" +
                                                  hot.message};
    };
    if (folder.path().empty()) return not_checked(folder.error());
    const std::string copy = folder.path() + "/" + std::filesystem::path(path).filename().string();
    const auto states = [&] {
        std::vector<FileState> out;
        for (const char* ending : kContentEndings) out.push_back(FileState::of(path + ending));
        return out;
    };
    bool whole = false;
    for (int attempt = 0; attempt < 3 && !whole; ++attempt) {
        const std::vector<FileState> before = states();
        for (const char* ending : kContentEndings) {
            const std::string to = copy + ending;
            std::error_code ec;
            std::filesystem::remove(to, ec);
            if (!present(path + ending)) continue;
            const int error = copy_into_new(path + ending, to);
            if (error != 0 && error != ENOENT) return not_checked(error);
        }
        // Taken whole when none of the files changed, came or went meanwhile.
        whole = states() == before;
    }
    if (!whole)
        return verdict_of(
            SqliteFailure{SQLITE_BUSY, sqlite3_errstr(SQLITE_BUSY), 0, path, std::chrono::milliseconds(0)});
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    FileCheck result;
    if (opened != SQLITE_OK) {
        SqliteFailure f = failure_of(db, opened, copy, wait);
        f.file = path;
        result = verdict_of(f);
    } else {
        std::optional<SqliteFailure> met;
        result = run_check(db, path, wait, met);
    }
    sqlite3_close_v2(db);
    return result;
}

}  // namespace

FileCheck quick_check_file(std::string_view path) {
    const std::string p(path);
    if (!present(p)) return {Verdict::Sound, {}};
    const std::chrono::milliseconds wait = busy_wait(kCheckBusyWait);
    // How the file is opened so that the check leaves every file as it found it: nothing written
    // into the file, its WAL or its journal, no file of them made or removed, the shared-memory
    // file as it stands.
    const bool wal = present(p + "-wal"), shared_memory = present(p + "-shm"),
               journal = present(p + "-journal");
    std::string name = p;
    int flags = SQLITE_OPEN_NOMUTEX;
    // A WAL and its shared memory (the program's own connection, another copy of the program, or
    // what a writer that was killed left): read only, the shared memory too. Without a live
    // connection SQLite reads the WAL's frames into memory of its own instead of rebuilding that
    // file.
    const bool read_only_shared_memory = wal && shared_memory;
    // A journal beside a file without a WAL: read only, so that a hot one is not rolled back.
    const bool plain_read_only = !wal && journal;
    if (read_only_shared_memory) {
        name = uri_of(p, "readonly_shm=1");
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    } else if (plain_read_only) {
        flags |= SQLITE_OPEN_READONLY;
    } else {
        flags |= SQLITE_OPEN_READWRITE;
    }
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (opened != SQLITE_OK) {
        const FileCheck r = verdict_of(failure_of(db, opened, p, wait));
        sqlite3_close_v2(db);
        return r;
    }
    // The WAL's frames stay in the WAL: a checkpoint at the close would write them into the file.
    if (wal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (!read_only_shared_memory && !plain_read_only) {
        if (sqlite3_db_readonly(db, "main") == 1) {
            // This user may not write the file. A WAL file read so makes a WAL and a shared-memory
            // file beside it that only a writer may remove again: told as what stops the check.
            if (header_says_wal(db)) {
                const FileCheck r =
                    verdict_of(SqliteFailure{SQLITE_READONLY, sqlite3_errstr(SQLITE_READONLY), 0, p, wait});
                sqlite3_close_v2(db);
                return r;
            }
        } else if (wal != shared_memory) {
            // One of the two without the other: no live WAL connection, only what a killed one
            // left. The index of the WAL is kept in the connection's own memory, leaving the
            // shared-memory file that is there as it is; a WAL the connection makes for the check,
            // empty, goes at its close. Neither there: they are made for the read and go at the
            // close as any connection's do, the last one's to close.
            sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        }
    }
    std::optional<SqliteFailure> met;
    FileCheck result = run_check(db, p, wait, met);
    sqlite3_close_v2(db);
    if (met && met->code == SQLITE_READONLY_ROLLBACK) return check_private_copy(p, wait, *met);
    return result;
}

}  // namespace rt::sql
