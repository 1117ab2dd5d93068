// What the embedded database refused or failed at, in the clerk's words: one place for the words of
// SQLite's result codes, used wherever such a failure reaches a person (a statement's SQLErrText,
// a database that does not open, the damage check of a file). The words come first; SQLite's own
// text follows on a line of its own, for a maintainer to quote. A server's texts (the ODBC
// backend) are the server's and never pass through here.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;

namespace rt::sql {

// A failure of an embedded database call, as SQLite reported it.
struct SqliteFailure {
    int code = 0;                       // SQLite's extended result code (the primary code in its low byte)
    std::string message;                // SQLite's own text
    int system_error = 0;               // errno of the system call that failed underneath, 0 when none
    std::string file;                   // the database file; "" for a database in memory
    std::chrono::milliseconds wait{0};  // how long the call waited for another program's hold
};

// The failure of the last call on `db`, which waited `wait` at most for another program's hold.
SqliteFailure failure_of(sqlite3* db, std::chrono::milliseconds wait);
// The failure of an open of the file at `path` that answered `opened`, or of the last call on its
// connection `db` where the open gave one; named by `path` where SQLite names no file.
SqliteFailure failure_of(sqlite3* db, int opened, const std::string& path, std::chrono::milliseconds wait);

// How a field that SQLite names by table and column is told to the clerk: the name a window
// shows for it, or "" where the clerk sees no name for it.
using FieldHeading = std::function<std::string(std::string_view table, std::string_view column)>;

// The clerk's words for `f`, or "" where there are none (a statement the database could not
// make sense of is the program's fault, and its text is told as it is). The words never name a
// table or column as the database knows it: a refused field is named only by what `heading`
// gives for it; a refusal whose fields it cannot all name (or without `heading`) is told without
// a name: "必填的内容不能为空。", "已有相同的记录，不能重复。".
std::string clerk_words(const SqliteFailure& f, const FieldHeading& heading = {});

// The clerk's words, then SQLite's own text on a line of its own; the text alone without words.
std::string told(const SqliteFailure& f, const FieldHeading& heading = {});

// Whether SQLite's result `code` says the file is damaged or no database at all: the only failures
// that make a file damaged.
bool says_damaged(int code);

}  // namespace rt::sql
