// The transaction object (`sqlca`) and embedded SQL.
//
// One Transaction is one database connection with autocommit off. The launcher owns the instance
// called `sqlca` and passes it to every window; tests make their own.
//
// Status rule (kept in the public members after every operation, as scripts read them):
//   SQLCode   0 success; 100 no row (select_into, fetch); -1 error
//   SQLNRows  rows changed by an INSERT/UPDATE/DELETE, rows returned by select_into/fetch (0/1)
//   SQLDBCode the database's own error number when SQLCode is -1, else 0
//   SQLErrText the database's message when SQLCode is -1, else empty; the embedded database's
//             in the clerk's words (refusal_words.h), its own text on the last line
// A select_into that finds no row or fails leaves its targets unchanged; one that finds more than
// one row is -1. A DML statement that touches no row is 0 with SQLNRows 0. Every call also returns
// its SQLCode.
//
// Transactions: a transaction begins with the first statement after connect, COMMIT or ROLLBACK
// and only commit() or rollback() end it; commit/rollback with nothing pending succeed. On the
// embedded database a statement that only reads runs outside a write transaction and sees
// committed data (the server's default isolation); the first statement that writes begins the
// transaction, which holds the database's write lock until commit or rollback.
//
// Statement texts are written in the server dialect. The embedded backend translates them (see
// dialect.h); the ODBC backend sends them unchanged to a server and translated to a SQLite file
// reached through its driver. Values always travel as bound parameters
// (`?` in the text), never spliced into it.
//
// Connection strings: "sqlite:PATH" (the file is created when missing; ":memory:" for tests) or
// "odbc:CONNECTION-STRING" (for example "odbc:DSN=ledger;UID=sa;PWD=..."). A failed connect
// leaves SQLCode -1 and a readable SQLErrText; the connection string itself is never logged.
//
// Values: parameters and results are rt::Value. Text is UTF-8; datetimes travel as DateTime (on
// the embedded database they are stored as canonical text, see DateTime::to_canonical); decimal
// columns read as Decimal; char(n) values come back without trailing blanks.
//
// Typical use:
//   sqlca.select_into("select item_name from sp_t_item_info where item_no = ?", {no}, {ls_name});
//   rt::Cursor cur(sqlca, "select x, width from t where main_name = ?");
//   cur.open({title}); while (cur.fetch_into({x, w}) == 0) { ... } cur.close();
//   // DataWindow retrieve: one statement, columns read by position in their declared types
//   rt::Statement q = sqlca.prepare(select_text);          // q.column(i): name, decl_type, type
//   if (q.execute(args) == 0) while (q.next()) for (int c = 0; c < q.column_count(); ++c) row[c] = q.get(c);
//   // DataWindow update: one prepared statement per kind of change, run once per row
//   rt::Statement ins = sqlca.prepare("insert into t (a, b) values (?, ?)");
//   ins.execute({a, b}); auto id = sqlca.last_insert_id();   // identity key of the new row
//
// Threads: a Transaction and its statements are used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/sql/column.h"
#include "runtime/sql/item.h"
#include "runtime/sql/refusal_words.h"
#include "runtime/value/value.h"

namespace rt {

namespace sql {
class Backend;
class BackendStatement;
struct DbError;
}  // namespace sql

class Transaction;

// A target of select_into / fetch_into: a script string or a typed value. A String receives the
// column as text (datetimes in canonical text, numbers in their plain text form). A Value keeps its
// type and receives the column converted to it; a Value of type Any takes the column's declared
// type. A NULL column sets the target to null.
class Into {
public:
    Into(String& s) : str_(&s) {}
    Into(Value& v) : val_(&v) {}
    void assign(const sql::BackendStatement& st, int column) const;
    void set(Value v) const;  // v already has the wanted type (or is null)
    ValueType wanted() const;

private:
    String* str_ = nullptr;
    Value* val_ = nullptr;
};

// A prepared statement on a transaction: dynamic SQL, and the row-reading interface of the
// DataWindow retrieve and update. Move-only; it must not outlive its Transaction's connection
// (disconnect() invalidates it: every call then answers -1).
//
// Queries:   st.execute(params) → SQLCode 0 (or -1); then `while (st.next()) { st.get(c) ... }`.
//            next() leaves SQLCode 100 at the end, -1 on an error.
// DML:       st.execute(params) → SQLCode 0 with SQLNRows; execute again with new values to reuse.
class Statement {
public:
    Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool valid() const { return st_ != nullptr; }
    int param_count() const;

    // Binds params (1 to n, in order) and runs the statement: a query up to its first row, any
    // other statement to completion. Returns SQLCode. A refusal of the embedded database names a
    // field as `heading` does (a DataWindow's names for the fields it writes), and only for this
    // run; without it the refusal names no field (refusal_words.h).
    int execute(std::span<const Value> params = {}, const sql::FieldHeading& heading = {});
    int execute(std::initializer_list<Value> params) {
        return execute(std::span<const Value>(params.begin(), params.size()));
    }
    // Advances to the next row of a query: true with a row; false at the end (SQLCode 100) or on
    // an error (SQLCode -1). The first call after execute() gives the first row.
    bool next();

    int column_count() const;
    const ColumnInfo& column(int i) const;  // 0-based
    // The current row's value of column i (0-based) in the column's type, or converted to t.
    Value get(int i) const;
    Value get(int i, ValueType t) const;
    // The same item read without a Value where the backend can (see runtime/sql/item.h); when
    // `out` comes back as sql::Item::Kind::Other, get(i, t) gives it.
    void read(int i, ValueType t, sql::Item& out) const;
    // Columns 0 .. types.size() - 1 of the current row at once, as read() reads each.
    void read_row(std::span<const ValueType> types, std::span<sql::Item> out) const;

private:
    friend class Transaction;
    friend class Cursor;
    Statement(Transaction* t, std::unique_ptr<sql::BackendStatement> st, std::string text);

    Transaction* txn_ = nullptr;
    std::unique_ptr<sql::BackendStatement> st_;
    std::string text_;
    unsigned connection_ = 0;   // the connection it was prepared on (Transaction::connection_)
    bool pending_row_ = false;  // execute() stepped onto the first row, next() has not returned it
    bool done_ = true;
};

// An embedded cursor: DECLARE (construct), OPEN, FETCH INTO while SQLCode is 0, CLOSE.
class Cursor {
public:
    Cursor(Transaction& t, std::string sql) : txn_(&t), sql_(std::move(sql)) {}
    int open(std::span<const Value> params = {});
    int open(std::initializer_list<Value> params) {
        return open(std::span<const Value>(params.begin(), params.size()));
    }
    // 0 with the targets set; 100 after the last row (targets unchanged); -1 on an error or when
    // the cursor is not open.
    int fetch_into(std::initializer_list<Into> targets);
    int close();

private:
    Transaction* txn_;
    std::string sql_;
    Statement st_;
};

class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    long SQLCode = 0;
    long SQLNRows = 0;
    long SQLDBCode = 0;
    std::string SQLErrText;
    std::string DBMS;  // "SQLite" or the ODBC driver's DBMS name

    // Connects (an open connection is closed first, rolling back what is pending). Returns SQLCode.
    int connect(std::string_view connection);
    // Rolls back what is pending and closes the connection. Returns SQLCode.
    int disconnect();
    bool connected() const { return backend_ != nullptr; }

    int commit();
    int rollback();

    // EXECUTE IMMEDIATE: a statement without parameters and without a result (DDL, DML).
    int execute_immediate(std::string_view sql);
    // Dynamic SQL with `?` parameters: prepare + execute in one call (no result rows).
    int execute(std::string_view sql, std::span<const Value> params);
    int execute(std::string_view sql, std::initializer_list<Value> params) {
        return execute(sql, std::span<const Value>(params.begin(), params.size()));
    }
    // Single-row SELECT … INTO targets (the text has no INTO clause; the targets are listed here
    // in the order of the select list).
    int select_into(std::string_view sql, std::span<const Value> params, std::initializer_list<Into> targets);
    int select_into(std::string_view sql, std::initializer_list<Value> params,
                    std::initializer_list<Into> targets) {
        return select_into(sql, std::span<const Value>(params.begin(), params.size()), targets);
    }
    // Prepares a statement for repeated execution (dynamic SQL, DataWindow retrieve and update).
    // An invalid Statement with SQLCode -1 when the text does not prepare.
    Statement prepare(std::string_view sql);

    // UPDATEBLOB: sets `column` of `table` to bytes in the rows matching `where` (a condition with
    // `?` parameters, bound from where_params). table and column are program constants and must
    // be plain identifiers; anything else is refused with -1.
    int update_blob(std::string_view table, std::string_view column, const Blob& bytes,
                    std::string_view where, std::span<const Value> where_params);
    int update_blob(std::string_view table, std::string_view column, const Blob& bytes,
                    std::string_view where, std::initializer_list<Value> where_params) {
        return update_blob(table, column, bytes, where,
                           std::span<const Value>(where_params.begin(), where_params.size()));
    }

    // The identity value given by the last INSERT on this connection (nullopt with SQLCode -1 when
    // unavailable).
    std::optional<std::int64_t> last_insert_id();

    // A damaged database file: from now on every statement that writes and every COMMIT fails
    // with `why` (what is pending is rolled back), so nothing more goes into the file; reads go on.
    // The first call also tells the damage handler. An embedded connection marks itself when a
    // statement reports the file corrupt or not a database.
    void mark_damaged(std::string why);
    bool damaged() const { return !damage_.empty(); }
    // Called once, with the reason, when the connection is first marked damaged.
    void set_damage_handler(std::function<void(const std::string&)> handler) {
        on_damage_ = std::move(handler);
    }

    // Statement log: when set, called with every statement text as the caller wrote it, just
    // before it runs, and with "COMMIT" / "ROLLBACK". Off by default.
    void set_statement_log(std::function<void(std::string_view)> log) { log_ = std::move(log); }

private:
    friend class Statement;
    friend class Cursor;

    void set_ok(long nrows = 0);
    void set_code(long code);
    // `own` is the database's own text where `message` tells more than it.
    void set_error(long dbcode, std::string message, std::string_view own = {});
    // A failure of the backend; a refusal of the embedded database names fields as `heading` does.
    void set_error(const sql::DbError& err, const sql::FieldHeading& heading = {});
    void log(std::string_view text) const {
        if (log_) log_(text);
    }
    // Begins the transaction when a statement needs one. False (status set) on failure.
    bool before_statement(bool read_only);
    // A statement after which the caller continues; nullptr with the status set on failure.
    std::unique_ptr<sql::BackendStatement> prepare_backend(std::string_view sql);
    bool require_connection();

    std::unique_ptr<sql::Backend> backend_;
    unsigned connection_ = 0;  // counts connects, so that a statement of an old one is refused
    bool in_transaction_ = false;
    bool embedded_ = false;  // a SQLite file opened by this program, not through a driver
    std::string damage_;     // why writes are refused; empty while the file is sound
    std::function<void(const std::string&)> on_damage_;
    std::function<void(std::string_view)> log_;
};

}  // namespace rt
