/*
 * Carries embedded SQL from scripts onto a backend connection and keeps the SQLCode status members
 * current after each call. Transaction owns the backend and counts connects in connection_. It
 * begins a transaction lazily through before_statement, on the first statement that needs one.
 * Once damage_ is set it refuses writes and commits. Statement wraps one prepared backend
 * statement and checks on each call that the Transaction still holds the connection it was
 * prepared on. Cursor and select_into build on Statement, and Into carries each value read into a
 * script variable. Every error passes through set_error, which also marks an embedded file damaged
 * when the database's code calls for it.
 */
#include "runtime/sql/transaction.h"

#include <algorithm>
#include <cctype>

#include "runtime/sql/backend.h"
#include "runtime/value/strings.h"

namespace rt {

namespace {

// Placed above the database's own message when a damage code is first seen, and stored alone when
// mark_damaged is given an empty reason.
constexpr const char* kDamagedText =
    "数据库文件已损坏：为免损坏扩大，程序不再向其中写入任何数据。请备份该文件后修复它或换用备份。";

// Only letters, digits and underscores, not starting with a digit, because update_blob splices
// these names into the statement text: "item_no" passes, while "1st", "a.b" and the empty string
// fail.
bool plain_identifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

}  // namespace

// ---- Into ----------------------------------------------------------------------------------

ValueType Into::wanted() const {
    // The type handed to the backend's get, so conversion happens there and set() receives a value
    // already in this type.
    if (str_) return ValueType::String;
    return val_->type();
}

void Into::set(Value v) const {
    if (str_) {
        *str_ = v.is_null() || v.type() != ValueType::String ? String() : String(v.as_string());
        return;
    }
    *val_ = std::move(v);
}

// Reads the column already converted to the target's wanted type, then stores it.
void Into::assign(const sql::BackendStatement& st, int column) const {
    set(st.get(column, wanted()));
}

// ---- Statement -----------------------------------------------------------------------------

Statement::Statement(Transaction* t, std::unique_ptr<sql::BackendStatement> st, std::string text)
    : txn_(t), st_(std::move(st)), text_(std::move(text)), connection_(t->connection_) {}
Statement::Statement() = default;
// Moves carry the connection number along, so a moved statement is still checked against the
// connection it was prepared on.
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

int Statement::param_count() const {
    return st_ ? st_->param_count() : 0;
}

// The order of the checks matters. The damage check comes before before_statement, so a refused
// write never opens a transaction. reset comes before bind, so the same statement can run again
// with new values.
int Statement::execute(std::span<const Value> params, const sql::FieldHeading& heading) {
    // Until a step succeeds the statement counts as finished, so next() after any failure here
    // returns false with SQLCode 100 rather than stepping.
    pending_row_ = false;
    done_ = true;
    // connection_ differs from the Transaction's count after any disconnect or reconnect, so a
    // statement prepared earlier is refused even while a new connection is open.
    if (!st_ || !txn_ || !txn_->connected() || txn_->connection_ != connection_) {
        if (txn_) txn_->set_error(0, "The statement was prepared on a connection that is no longer open");
        return -1;
    }
    Transaction& t = *txn_;
    // Logged before the checks below, so a statement that fails binding or is refused still
    // appears in the log.
    t.log(text_);
    st_->reset();
    // The count must match exactly: two '?' with three values sets -1 with "The statement expects
    // 2 parameters, 3 given".
    if (static_cast<int>(params.size()) != st_->param_count()) {
        t.set_error(0, "The statement expects " + std::to_string(st_->param_count()) + " parameters, " +
                           std::to_string(params.size()) + " given");
        return -1;
    }
    sql::DbError err;
    for (std::size_t i = 0; i < params.size(); ++i) {
        // Backend parameters are numbered from 1.
        if (!st_->bind(static_cast<int>(i) + 1, params[i], err)) {
            t.set_error(err);
            return -1;
        }
    }
    // Only statements that write are refused on a damaged file; reads go on.
    if (!st_->read_only() && t.damaged()) {
        t.set_error(0, t.damage_);
        return -1;
    }
    if (!t.before_statement(st_->read_only())) return -1;
    switch (st_->step(err)) {
        // A query stops on its first row, and next() hands that row out through pending_row_
        // without stepping again.
        case sql::StepResult::Row:
            pending_row_ = true;
            done_ = false;
            t.set_ok(0);
            return 0;
        case sql::StepResult::Done:
            // A query that finishes at once found no rows and reports 0. Any other statement
            // reports the rows it changed, so an UPDATE touching 3 rows gives SQLNRows 3.
            t.set_ok(st_->column_count() > 0 ? 0 : static_cast<long>(st_->changes()));
            return 0;
        case sql::StepResult::Error: break;
    }
    t.set_error(err, heading);
    // Reset after an error so the statement can be executed again.
    st_->reset();
    return -1;
}

// Returns the row execute() already stepped onto, then steps once per call. Once done_ is set no
// step is taken, and every further call leaves SQLCode 100.
bool Statement::next() {
    if (!st_ || !txn_ || txn_->connection_ != connection_) return false;
    if (pending_row_) {
        pending_row_ = false;
        return true;
    }
    if (done_) {
        txn_->set_code(100);
        return false;
    }
    sql::DbError err;
    switch (st_->step(err)) {
        case sql::StepResult::Row: return true;
        case sql::StepResult::Done:
            done_ = true;
            txn_->set_code(100);
            return false;
        case sql::StepResult::Error: break;
    }
    // An error also ends the rows, so a following call gives 100 instead of stepping again.
    done_ = true;
    txn_->set_error(err);
    return false;
}

int Statement::column_count() const {
    return st_ ? st_->column_count() : 0;
}

// Unlike column_count, this does not check st_; the caller must hold a valid statement.
const ColumnInfo& Statement::column(int i) const {
    return st_->column(i);
}

Value Statement::get(int i) const {
    return st_->get(i, ValueType::Any);
}

Value Statement::get(int i, ValueType t) const {
    return st_->get(i, t);
}

void Statement::read(int i, ValueType t, sql::Item& out) const {
    st_->read(i, t, out);
}

void Statement::read_row(std::span<const ValueType> types, std::span<sql::Item> out) const {
    st_->read_row(types, out);
}

// ---- Cursor --------------------------------------------------------------------------------

int Cursor::open(std::span<const Value> params) {
    // Each open prepares afresh, replacing any statement still open on this cursor. A failed
    // prepare leaves st_ invalid, so fetch_into and close then report the cursor not open.
    st_ = txn_->prepare(sql_);
    if (!st_.valid()) return -1;
    return st_.execute(params);
}

int Cursor::fetch_into(std::initializer_list<Into> targets) {
    if (!st_.valid()) {
        txn_->set_error(0, "Cursor is not open");
        return -1;
    }
    // At the end next() has left SQLCode 100, or -1 on an error, and that becomes the return value
    // with the targets untouched.
    if (!st_.next()) return static_cast<int>(txn_->SQLCode);
    // Checked only once a row exists, so an empty result returns 100 even when the target count is
    // wrong.
    if (static_cast<int>(targets.size()) != st_.column_count()) {
        txn_->set_error(0, "FETCH INTO has " + std::to_string(targets.size()) + " targets for " +
                               std::to_string(st_.column_count()) + " columns");
        return -1;
    }
    int c = 0;
    // Each target reads its column by position straight from the backend statement.
    for (const Into& t : targets) t.assign(*st_.st_, c++);
    txn_->set_ok(1);
    return 0;
}

int Cursor::close() {
    if (!st_.valid()) {
        txn_->set_error(0, "Cursor is not open");
        return -1;
    }
    // Assigning an empty Statement destroys the backend statement.
    st_ = Statement();
    txn_->set_ok(0);
    return 0;
}

// ---- Transaction ---------------------------------------------------------------------------

Transaction::Transaction() = default;

// Destroying an object with work pending rolls the work back; any rollback error is dropped.
Transaction::~Transaction() {
    if (backend_ && in_transaction_) {
        sql::DbError err;
        backend_->rollback(err);
    }
}

void Transaction::set_ok(long nrows) {
    SQLCode = 0;
    SQLNRows = nrows;
    SQLDBCode = 0;
    SQLErrText.clear();
}

// Used for 100 at the end of rows: not an error, so there is no text and no database code.
void Transaction::set_code(long code) {
    SQLCode = code;
    SQLNRows = 0;
    SQLDBCode = 0;
    SQLErrText.clear();
}

// The status fields are set first, then the damage check runs. On an embedded connection, a code
// the backend reports as damage marks the connection once, putting the fixed text above `own` when
// given, else above SQLErrText.
void Transaction::set_error(long dbcode, std::string message, std::string_view own) {
    SQLCode = -1;
    SQLNRows = 0;
    SQLDBCode = dbcode;
    SQLErrText = std::move(message);
    // The damage has words of its own: the database's text follows them.
    if (embedded_ && !damaged() && sql::says_damaged(static_cast<int>(dbcode)))
        mark_damaged(kDamagedText + std::string("\n") + std::string(own.empty() ? SQLErrText : own));
}

void Transaction::set_error(const sql::DbError& err, const sql::FieldHeading& heading) {
    // Only an embedded refusal is reworded by told with the field heading. Its raw message goes in
    // as `own`, so the damage text keeps the database's words.
    if (!err.embedded) return set_error(err.code, err.message);
    set_error(err.code, sql::told(*err.embedded, heading), err.embedded->message);
}

// Only the first reason is kept; later calls return at once and do not call the handler again.
// Pending work is rolled back before the handler is told.
void Transaction::mark_damaged(std::string why) {
    if (damaged()) return;
    damage_ = why.empty() ? std::string(kDamagedText) : std::move(why);
    if (backend_ && in_transaction_) {
        sql::DbError err;
        backend_->rollback(err);
        in_transaction_ = false;
    }
    if (on_damage_) on_damage_(damage_);
}

bool Transaction::require_connection() {
    if (backend_) return true;
    set_error(0, "The transaction object is not connected");
    return false;
}

// connection_ is bumped whether or not the open succeeds, so statements of the old connection stay
// refused.
int Transaction::connect(std::string_view connection) {
    if (backend_) disconnect();
    // A new connection starts sound; a file that fails to open is refused, not marked damaged.
    embedded_ = false;
    damage_.clear();
    sql::DbError err;
    backend_ = sql::open_backend(connection, err);
    ++connection_;
    in_transaction_ = false;
    if (!backend_) {
        DBMS.clear();
        set_error(err);
        return -1;
    }
    DBMS = backend_->dbms();
    // Decided by the prefix alone, ignoring case: "SQLite:data.db" is embedded, "odbc:DSN=x" is
    // not.
    embedded_ = ascii_iequal(connection.substr(0, std::min<std::size_t>(connection.size(), 7)), "sqlite:");
    set_ok();
    return 0;
}

// Disconnecting with nothing open still succeeds.
int Transaction::disconnect() {
    if (!backend_) {
        set_ok();
        return 0;
    }
    sql::DbError err;
    if (in_transaction_) backend_->rollback(err);
    backend_.reset();
    // Counts the close so that statements prepared on this connection are refused from now on.
    ++connection_;
    in_transaction_ = false;
    set_ok();
    return 0;
}

bool Transaction::before_statement(bool read_only) {
    // The backend decides whether a statement needs an explicit begin. Once in_transaction_ is
    // set, later statements run inside that transaction without asking again.
    if (in_transaction_ || !backend_->needs_begin_for(read_only)) return true;
    sql::DbError err;
    if (!backend_->begin(err)) {
        set_error(err);
        return false;
    }
    in_transaction_ = true;
    return true;
}

int Transaction::commit() {
    if (!require_connection()) return -1;
    log("COMMIT");
    // On a damaged file, commit rolls back what is pending and fails with the damage reason
    // instead.
    if (damaged()) {
        if (in_transaction_) {
            sql::DbError err;
            backend_->rollback(err);
            in_transaction_ = false;
        }
        set_error(0, damage_);
        return -1;
    }
    // Nothing begun: success without calling the backend.
    if (!in_transaction_) {
        set_ok();
        return 0;
    }
    sql::DbError err;
    if (!backend_->commit(err)) {
        set_error(err);
        return -1;
    }
    in_transaction_ = false;
    set_ok();
    return 0;
}

int Transaction::rollback() {
    if (!require_connection()) return -1;
    log("ROLLBACK");
    if (!in_transaction_) {
        set_ok();
        return 0;
    }
    sql::DbError err;
    // Cleared before the call, so even a failed rollback leaves the object outside a transaction,
    // and the next statement that needs one begins a new one.
    in_transaction_ = false;
    if (!backend_->rollback(err)) {
        set_error(err);
        return -1;
    }
    set_ok();
    return 0;
}

std::unique_ptr<sql::BackendStatement> Transaction::prepare_backend(std::string_view sql) {
    if (!require_connection()) return nullptr;
    sql::DbError err;
    auto st = backend_->prepare(sql, err);
    // The error status is set here, so prepare only has to check for nullptr.
    if (!st) set_error(err);
    return st;
}

Statement Transaction::prepare(std::string_view sql) {
    auto st = prepare_backend(sql);
    if (!st) {
        log(sql);  // the failed statement still shows in the log
        return Statement();
    }
    // A successful prepare clears any earlier error status.
    set_ok();
    return Statement(this, std::move(st), std::string(sql));
}

int Transaction::execute_immediate(std::string_view sql) {
    return execute(sql, {});
}

int Transaction::execute(std::string_view sql, std::span<const Value> params) {
    Statement st = prepare(sql);
    if (!st.valid()) return -1;
    if (st.execute(params) != 0) return -1;
    if (st.column_count() > 0) {
        // A query run for its effect: the rows are discarded, as the server would send them
        // to nobody.
        while (st.next()) {
        }
        // next() ends with either 100 or -1. Only -1 is a failure; otherwise success replaces the
        // 100 with 0.
        if (SQLCode == -1) return -1;
        set_ok();
    }
    return 0;
}

int Transaction::select_into(std::string_view sql, std::span<const Value> params,
                             std::initializer_list<Into> targets) {
    Statement st = prepare(sql);
    if (!st.valid()) return -1;
    if (st.execute(params) != 0) return -1;
    if (st.column_count() == 0) {
        set_error(0, "SELECT INTO needs a statement that returns rows");
        return -1;
    }
    if (static_cast<int>(targets.size()) != st.column_count()) {
        set_error(0, "SELECT INTO has " + std::to_string(targets.size()) + " targets for " +
                         std::to_string(st.column_count()) + " columns");
        return -1;
    }
    if (!st.next()) return static_cast<int>(SQLCode);  // 100 or -1, targets unchanged
    // Read the first row before looking for a second, which moves the cursor.
    std::vector<Value> row;
    row.reserve(targets.size());
    int c = 0;
    for (const Into& t : targets) {
        // Values are read already converted to each target's type and held in row, not yet
        // assigned.
        row.push_back(st.get(c++, t.wanted()));
    }
    // A second row fails the whole call, and the targets keep their old values.
    if (st.next()) {
        set_error(0, "Select returned more than one row");
        return -1;
    }
    // next() at the end leaves 100; -1 means stepping past the first row failed.
    if (SQLCode == -1) return -1;
    // Targets are assigned only now that the statement has succeeded.
    c = 0;
    for (const Into& t : targets) t.set(std::move(row[c++]));
    set_ok(1);
    return 0;
}

int Transaction::update_blob(std::string_view table, std::string_view column, const Blob& bytes,
                             std::string_view where, std::span<const Value> where_params) {
    if (!plain_identifier(table) || !plain_identifier(column)) {
        set_error(0, "UPDATEBLOB needs a plain table and column name");
        return -1;
    }
    // Only the checked names are spliced; the bytes are the first parameter, matching the '?'
    // after SET, followed by the where values. With where "id = ?" the text becomes "UPDATE t SET
    // c = ? WHERE id = ?", with two values bound.
    std::string sql = "UPDATE " + std::string(table) + " SET " + std::string(column) + " = ?";
    if (!where.empty()) sql += " WHERE " + std::string(where);
    std::vector<Value> params;
    params.reserve(where_params.size() + 1);
    params.emplace_back(bytes);
    params.insert(params.end(), where_params.begin(), where_params.end());
    return execute(sql, params);
}

std::optional<std::int64_t> Transaction::last_insert_id() {
    if (!require_connection()) return std::nullopt;
    sql::DbError err;
    auto id = backend_->last_insert_id(err);
    if (!id) {
        // A backend failure without a message still gets a readable text.
        set_error(err.code, err.message.empty() ? "No identity value is available" : err.message);
        return std::nullopt;
    }
    set_ok();
    return id;
}

}  // namespace rt
