// The interface between the transaction object and a database connection. Two implementations:
// the embedded SQLite backend (which translates the server dialect) and the ODBC backend (which
// sends statement texts unchanged to a server, translated to a SQLite file reached through its
// driver: the DBMS the connection reports decides). Nothing outside runtime/sql uses these classes directly.
//
// Error rule: every call that can fail returns false (or nullptr) and fills a DbError; nothing
// throws across this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/sql/column.h"
#include "runtime/sql/item.h"
#include "runtime/sql/refusal_words.h"
#include "runtime/value/value.h"

namespace rt::sql {

struct DbError {
    long code = 0;        // the database's own error number (SQLDBCode)
    std::string message;  // the database's message
    // The embedded database's failure, which the transaction tells in the clerk's words
    // (SQLErrText); none for a server's message, which is told as the server gave it.
    std::optional<SqliteFailure> embedded;
};

enum class StepResult { Row, Done, Error };

// One prepared statement. Parameters are 1-based, columns 0-based.
class BackendStatement {
public:
    virtual ~BackendStatement() = default;

    virtual int param_count() const = 0;
    virtual bool bind(int index, const Value& v, DbError& err) = 0;
    // Drops the current result and binds; the statement can then be stepped again from the start.
    virtual void reset() = 0;
    // True when the statement changes nothing (a query); the SQLite backend starts its write
    // transaction only for statements that are not read-only.
    virtual bool read_only() const = 0;

    // Runs the statement up to the first row (queries) or to completion (everything else).
    virtual StepResult step(DbError& err) = 0;
    // Rows changed by the last completed INSERT, UPDATE or DELETE.
    virtual std::int64_t changes() const = 0;

    virtual int column_count() const = 0;
    virtual const ColumnInfo& column(int i) const = 0;
    // The current row's value of column i converted to type t (ValueType::Any: the column's
    // declared type). A NULL gives Value::null(t). A value that cannot be converted gives a
    // null as well.
    virtual Value get(int i, ValueType t) const = 0;
    // The same item as get(i, t) gives it, read into `out` where its kind allows (see item.h);
    // Item::Kind::Other otherwise.
    virtual void read(int /*i*/, ValueType /*t*/, Item& out) const { out.kind = Item::Kind::Other; }
    // Columns 0 .. types.size() - 1 as read() reads them one by one, column i into out[i]: one
    // call a row for a caller that takes every column.
    virtual void read_row(std::span<const ValueType> types, std::span<Item> out) const {
        for (std::size_t i = 0; i < types.size(); ++i) read(static_cast<int>(i), types[i], out[i]);
    }
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual std::string dbms() const = 0;
    virtual std::unique_ptr<BackendStatement> prepare(std::string_view sql, DbError& err) = 0;

    // Transaction control. begin() is called by the transaction object before the first statement
    // of a transaction that needs one (see Transaction); commit/rollback end it.
    virtual bool begin(DbError& err) = 0;
    virtual bool commit(DbError& err) = 0;
    virtual bool rollback(DbError& err) = 0;
    // Whether a statement starts the transaction. SQLite: only a statement that writes (reads
    // outside a write transaction see committed data, as the server's default isolation does).
    // ODBC: every statement (the connection runs with autocommit off; begin() does nothing).
    virtual bool needs_begin_for(bool read_only) const = 0;

    // The key that the last INSERT on this connection gave an identity column.
    virtual std::optional<std::int64_t> last_insert_id(DbError& err) = 0;
};

// "sqlite:PATH" / "odbc:CONNECTION-STRING". nullptr with a readable message on failure.
std::unique_ptr<Backend> open_backend(std::string_view connection, DbError& err);
std::unique_ptr<Backend> open_sqlite(std::string_view path, DbError& err);
std::unique_ptr<Backend> open_odbc(std::string_view connection_string, DbError& err);

}  // namespace rt::sql
