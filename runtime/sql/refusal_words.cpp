#include "runtime/sql/refusal_words.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "runtime/value/strings.h"

namespace rt::sql {

namespace {

// The fields a constraint's text names after its colon ("t.a, t.b"), each told as `heading`
// names it. Empty when the text names none (a unique index on an expression is named by the
// index) or when the clerk has no name for one of them: the words then name no field at all,
// for the database's own names mean nothing to the clerk.
std::vector<std::string> named_fields(std::string_view message, const FieldHeading& heading) {
    std::vector<std::string> out;
    const std::size_t colon = message.find(": ");
    if (colon == std::string_view::npos || !heading) return out;
    std::string_view rest = message.substr(colon + 2);
    if (rest.starts_with("index ")) return out;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(", ");
        const std::string_view one = rest.substr(0, comma);
        const std::size_t dot = one.rfind('.');
        const std::string_view table =
            dot == std::string_view::npos ? std::string_view() : one.substr(0, dot);
        const std::string_view column = dot == std::string_view::npos ? one : one.substr(dot + 1);
        const std::string shown = heading(table, column);
        if (shown.empty()) return {};
        out.push_back("“" + shown + "”");
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 2);
    }
    return out;
}

std::string unique_words(std::string_view message, const FieldHeading& heading) {
    const std::vector<std::string> fields = named_fields(message, heading);
    if (fields.empty()) return "已有相同的记录，不能重复。";
    if (fields.size() == 1) return "已有" + fields[0] + "相同的记录，不能重复。";
    std::string list;
    for (const std::string& f : fields) list += (list.empty() ? "" : "、") + f;
    return "已有" + list + "都相同的记录，不能重复。";
}

std::string constraint_words(const SqliteFailure& f, const FieldHeading& heading) {
    switch (f.code) {
        case SQLITE_CONSTRAINT_NOTNULL: {
            const std::vector<std::string> fields = named_fields(f.message, heading);
            return (fields.empty() ? std::string("必填的内容") : fields[0]) + "不能为空。";
        }
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY: return unique_words(f.message, heading);
        case SQLITE_CONSTRAINT_CHECK: return "内容不符合数据库的检查规则。";
        case SQLITE_CONSTRAINT_FOREIGNKEY: return "这条记录引用的资料不存在，或者还有别的记录引用着它。";
        default: return {};  // a trigger's own text, say, is already what it means to say
    }
}

// Why this user may not write what the database needs of the file's place: the file itself, its
// folder (where the database makes its journal) or a journal another user left; "" when nothing
// there refuses a write.
std::string write_refused(const std::string& file) {
    if (file.empty()) return {};
    auto refused = [](const std::string& path, int mode) {
        return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
    };
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists) {
        if (const int e = refused(file, W_OK))
            return "无法写入数据库文件 " + file + "：" + file_error_reason(e) + "。";
    }
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : file.substr(0, slash);
    if (const int e = refused(folder, W_OK | X_OK)) {
        if (!exists) return "无法在文件夹 " + folder + " 中建立数据库文件：" + file_error_reason(e) + "。";
        return "无法在数据库文件所在的文件夹 " + folder + " 中写入：" + file_error_reason(e) +
               "。数据库要在那里建立它的日志文件。";
    }
    for (const char* ending : {"-wal", "-shm", "-journal"}) {
        const std::string journal = file + ending;
        if (::access(journal.c_str(), F_OK) != 0) continue;
        if (const int e = refused(journal, W_OK))
            return "无法写入数据库的日志文件 " + journal + "：" + file_error_reason(e) + "。";
    }
    return {};
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the limit the system sets on the size of every file this process writes (ulimit -f)
// stopped a write of the database: the system said so (EFBIG), or, where SQLite kept no reason, one
// of the database's files stands at the limit. A write cut short at the limit is reported by SQLite
// as a full disk, or as a failed write whose reason is lost by the time it is asked for.
bool stopped_by_size_limit(const SqliteFailure& f) {
    if (f.system_error == EFBIG) return true;
    if (f.system_error != 0 || f.file.empty()) return false;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    for (const char* ending : {"", "-wal", "-journal", "-shm"}) {
        struct stat st {};
        if (::stat((f.file + ending).c_str(), &st) == 0 && static_cast<rlim_t>(st.st_size) >= limit.rlim_cur)
            return true;
    }
    return false;
}

constexpr const char* kOutOfMemory = "内存不足，数据库无法完成这项操作。请关闭一些窗口后再试。";

// Told as a full disk is: `database` names the file, with a space after it.
std::string size_limit_words(const std::string& database) {
    return "文件超出了系统允许的大小，" + database +
           "无法写入。请解除系统对文件大小的限制（ulimit -f）后再试。";
}

}  // namespace

SqliteFailure failure_of(sqlite3* db, std::chrono::milliseconds wait) {
    SqliteFailure f;
    f.code = sqlite3_extended_errcode(db);
    f.message = sqlite3_errmsg(db);
    f.system_error = sqlite3_system_errno(db);
    if (const char* name = sqlite3_db_filename(db, "main")) f.file = name;
    f.wait = wait;
    return f;
}

SqliteFailure failure_of(sqlite3* db, int opened, const std::string& path, std::chrono::milliseconds wait) {
    SqliteFailure f =
        db ? failure_of(db, wait) : SqliteFailure{opened, sqlite3_errstr(opened), 0, path, wait};
    if (f.file.empty()) f.file = path;
    return f;
}

std::string clerk_words(const SqliteFailure& f, const FieldHeading& heading) {
    const bool in_file = !f.file.empty();
    // Named inside a sentence, and at a sentence's end.
    const std::string named = in_file ? "数据库文件 " + f.file : std::string("数据库");
    const std::string database = in_file ? named + " " : named;
    switch (f.code & 0xFF) {
        case SQLITE_CONSTRAINT: return constraint_words(f, heading);
        case SQLITE_BUSY:
            if (f.wait.count() > 0)
                return database + "正被另一个程序使用，等待 " + seconds_text(f.wait) +
                       " 秒后仍未轮到本程序。请稍后再试。";
            return database + "正被另一个程序使用。请稍后再试。";
        case SQLITE_LOCKED: return "数据库中的表正被使用，请稍后再试。";
        case SQLITE_READONLY: {
            if (f.code == SQLITE_READONLY_DBMOVED)
                return database + "在程序使用期间被移动或删除了，程序不能再向其中写入。请重新启动程序。";
            // A writer ended in the middle of a transaction, and this connection may not undo it.
            if (f.code == SQLITE_READONLY_ROLLBACK)
                return (in_file ? named + " 有一次没有完成的写入，留下了日志文件 " + f.file + "-journal"
                                : std::string("数据库有一次没有完成的写入")) +
                       "：要先用日志把文件恢复到那次写入之前，才能读取它。";
            std::string why = write_refused(f.file);
            return why.empty() ? "程序不能向" + database + "写入。" : why;
        }
        case SQLITE_FULL:
            if (stopped_by_size_limit(f)) return size_limit_words(database);
            return "磁盘已满，" + database + "无法写入。请腾出磁盘空间后再试。";
        case SQLITE_CANTOPEN: {
            if (std::string why = write_refused(f.file); !why.empty()) return why;
            if (is_folder(f.file)) return f.file + " 是一个文件夹，不是数据库文件。";
            return "无法打开" + named +
                   (f.system_error != 0 ? "：" + file_error_reason(f.system_error) + "。"
                                        : std::string("。"));
        }
        case SQLITE_IOERR: {
            if (f.code == SQLITE_IOERR_NOMEM) return kOutOfMemory;
            const int e = f.system_error;
            if (stopped_by_size_limit(f)) return size_limit_words(database);
            if (e == EACCES || e == EPERM || e == EROFS)
                if (std::string why = write_refused(f.file); !why.empty()) return why;
            return "读写" + database + "时系统出错" +
                   (e != 0 ? "：" + file_error_reason(e) + "。" : std::string("。"));
        }
        case SQLITE_NOMEM: return kOutOfMemory;
        case SQLITE_CORRUPT: return database + "已损坏。";
        case SQLITE_NOTADB:
            return in_file ? "文件 " + f.file + " 不是数据库文件，或者已经损坏。"
                           : std::string("数据库已损坏。");
        default: return {};
    }
}

std::string told(const SqliteFailure& f, const FieldHeading& heading) {
    const std::string words = clerk_words(f, heading);
    return words.empty() ? f.message : words + "\n" + f.message;
}

bool says_damaged(int code) {
    return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB;
}

}  // namespace rt::sql
