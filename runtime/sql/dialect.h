// Translation of the server dialect into SQLite: token-level, one statement per text.
//
// What is translated: bracketed names; N'…' literals; the dbo. owner prefix; CREATE TABLE with
// bracketed types, IDENTITY (1, 1) on an int key (→ an auto-numbered rowid key), PRIMARY KEY
// CLUSTERED / NONCLUSTERED, ON [PRIMARY], TEXTIMAGE_ON [PRIMARY], image → BLOB, text columns given
// the RTRIM collation; CREATE INDEX with CLUSTERED and ON [PRIMARY]; DROP TABLE | VIEW | TRIGGER |
// INDEX (also "table.index" and "index ON table"); function calls isnull → ifnull,
// left/right (keywords in SQLite), convert(type, x[, style]) and dateadd/datediff(part, …) whose
// type or date part becomes a text argument; `alias = expression` select items; TOP n (→ LIMIT);
// `+` between texts (an operand that is a text literal or a text function) → `||`;
// UPDATE t SET … FROM t (the FROM naming only the updated table); DELETE t without FROM.
//
// What is refused, with a message naming the construct: stored procedures, server-dialect
// triggers, variables and system functions (@x, @@x), temporary tables (#x), EXEC, table hints
// WITH (…), TOP … PERCENT, SELECT … INTO a table, UPDATE … FROM other tables, more than one
// statement in one text.
//
// Functions the translated text relies on are registered on every connection by the SQLite
// backend (getdate, dateadd, datediff, convert, len, charindex, substring, left, right,
// object_id, and LIKE with the server's semantics).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace rt::sql {

struct Translation {
    bool ok = false;
    std::string sql;    // the SQLite text when ok
    std::string error;  // the message naming the construct when not ok
};

// Where the translated text runs. The embedded connection registers the server functions; a
// SQLite file reached through its ODBC driver has only SQLite's own, so the few the module's
// statements use are written out in SQLite terms there: getdate() as the local time, object_id(x)
// as a look-up in the catalogue view sysobjects.
enum class SqliteTarget { Embedded, OdbcDriver };

Translation translate_to_sqlite(std::string_view server_sql, SqliteTarget target = SqliteTarget::Embedded);

// Per-connection cache of translations, keyed by the statement text.
class DialectCache {
public:
    explicit DialectCache(SqliteTarget target = SqliteTarget::Embedded) : target_(target) {}
    const Translation& get(std::string_view server_sql);

private:
    SqliteTarget target_;
    std::unordered_map<std::string, Translation> cache_;
};

}  // namespace rt::sql
