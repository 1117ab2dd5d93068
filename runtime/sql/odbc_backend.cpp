// The server backend: unixODBC. Statement texts go to a server unchanged, and to a SQLite file
// behind its ODBC driver in the embedded database's translation; text travels as
// UTF-16 both ways so that the server's Chinese text is never mangled; blobs go in pieces.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/sql/backend.h"
#include "runtime/sql/convert.h"
#include "runtime/sql/dialect.h"
#include "runtime/sql/utf8.h"

namespace rt::sql {

namespace {

// Blob parameters are sent and blob columns read in pieces of this many bytes (65536); text
// columns are read through a buffer of half as many UTF-16 units (32768), so both buffers have the
// same byte size.
constexpr std::size_t kPiece = 64 * 1024;  // bytes per SQLPutData / SQLGetData round

// ---- UTF-8 <-> UTF-16 ----------------------------------------------------------------------

std::u16string to_utf16(std::string_view s) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, because every code point of one to four
    // bytes becomes one or two units, so this reserve is always enough.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = decode_utf8(s, i);
        // Code points above the Basic Multilingual Plane become a surrogate pair. For U+1F600, cp
        // becomes 0xF600, the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 +
        // 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// `n` counts UTF-16 units, not bytes. A high surrogate that is followed by another unit is joined
// with it into one code point, which is then written as one to four UTF-8 bytes.
std::string to_utf8(const char16_t* s, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Lets a std::u16string be handed to the wide ODBC calls. The byte arithmetic in this file uses
// sizeof(char16_t) and sizeof(SQLWCHAR) as one and the same two-byte unit.
SQLWCHAR* wptr(std::u16string& s) {
    return reinterpret_cast<SQLWCHAR*>(s.data());
}

// SQL_SUCCESS_WITH_INFO counts as success. It is also how SQLGetData reports that a column still
// has more data to come.
bool ok(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Only the first diagnostic record is read. The driver's native error number goes into err.code,
// and the message length, which is given in characters, is capped at 1023 so that it stays inside
// `msg`. Where there is no record at all, the code is 0 and a fixed text is used.
void diag(SQLSMALLINT type, SQLHANDLE h, DbError& err) {
    SQLWCHAR state[6];
    SQLINTEGER native = 0;
    SQLWCHAR msg[1024];
    SQLSMALLINT len = 0;
    if (ok(SQLGetDiagRecW(type, h, 1, state, &native, msg, 1024, &len))) {
        err.code = native;
        err.message = to_utf8(reinterpret_cast<const char16_t*>(msg),
                              static_cast<std::size_t>(std::min<SQLSMALLINT>(len, 1023)));
    } else {
        err.code = 0;
        err.message = "ODBC call failed without a diagnostic";
    }
}

// Builds a declared type text from the ODBC type code, so that value_type_of_declared can map it
// the same way it maps the embedded database's declarations. For example, SQL_VARCHAR with size 20
// gives "varchar(20)". Any type it cannot map, and any unlisted code (which leaves decl_type
// empty), is read as a String.
ColumnInfo describe(SQLSMALLINT sqltype, SQLULEN size, SQLSMALLINT digits, std::string name) {
    ColumnInfo c;
    c.name = std::move(name);
    auto sized = [&](const char* base) { return std::string(base) + "(" + std::to_string(size) + ")"; };
    switch (sqltype) {
        case SQL_CHAR:
            c.decl_type = sized("char");
            c.fixed_char = true;
            break;
        case SQL_WCHAR:
            c.decl_type = sized("nchar");
            c.fixed_char = true;
            break;
        case SQL_VARCHAR: c.decl_type = sized("varchar"); break;
        case SQL_WVARCHAR: c.decl_type = sized("nvarchar"); break;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR: c.decl_type = "text"; break;
        case SQL_INTEGER: c.decl_type = "int"; break;
        case SQL_BIGINT: c.decl_type = "bigint"; break;
        case SQL_SMALLINT: c.decl_type = "smallint"; break;
        case SQL_TINYINT: c.decl_type = "tinyint"; break;
        case SQL_BIT: c.decl_type = "bit"; break;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            c.decl_type = "numeric(" + std::to_string(size) + "," + std::to_string(digits) + ")";
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE: c.decl_type = "float"; break;
        case SQL_REAL: c.decl_type = "real"; break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME: c.decl_type = "datetime"; break;
        case SQL_TYPE_TIME: c.decl_type = "time"; break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: c.decl_type = "image"; break;
        default: c.decl_type.clear(); break;
    }
    c.type = value_type_of_declared(c.decl_type);
    if (c.type == ValueType::Any) c.type = ValueType::String;
    return c;
}

// A bound parameter's buffers; they must stay put until the statement has run.
struct Param {
    // Each Param holds one buffer per kind of value, and only the one matching the bound value is
    // used. The driver keeps pointers into these buffers until execution, and params_ is sized
    // once in the constructor, so their addresses do not move.
    std::u16string wide;
    std::string narrow;
    SQLBIGINT integer = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT ts{};
    // For a blob, this points at blob_copy. The driver is given only the parameter number, and
    // put_blobs finds the bytes through this field once SQLExecute asks for them.
    const Blob* blob = nullptr;
    Blob blob_copy;
    // This is either a byte length, SQL_NULL_DATA, or the marker for data sent at execution,
    // depending on which case bound the parameter.
    SQLLEN ind = 0;
};

class OdbcStatement final : public BackendStatement {
public:
    // SQLNumParams sizes params_ once, so each later bind writes into a slot that already exists.
    // The columns are described right after prepare so that column_count is known before the first
    // step, and they are read again after execution.
    OdbcStatement(SQLHSTMT h) : h_(h) {
        SQLSMALLINT n = 0;
        SQLNumParams(h_, &n);
        params_.resize(static_cast<std::size_t>(n));
        read_columns();
    }
    ~OdbcStatement() override { SQLFreeHandle(SQL_HANDLE_STMT, h_); }

    int param_count() const override { return static_cast<int>(params_.size()); }

    // `i` is 1-based, as in ODBC. Resetting the slot drops the buffers of any earlier bind before
    // the new ones are filled.
    bool bind(int i, const Value& v, DbError& err) override {
        Param& p = params_[static_cast<std::size_t>(i - 1)];
        p = Param{};
        SQLRETURN rc;
        const auto n = static_cast<SQLUSMALLINT>(i);
        if (v.is_null()) {
            p.ind = SQL_NULL_DATA;
            // A null has no buffer and a nominal column size of 1. It is typed as wide text,
            // except that a null blob is typed as long binary.
            SQLSMALLINT sqltype = SQL_WVARCHAR;
            if (v.type() == ValueType::Blob) sqltype = SQL_LONGVARBINARY;
            rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT,
                                  sqltype == SQL_LONGVARBINARY ? SQL_C_BINARY : SQL_C_WCHAR, sqltype, 1, 0,
                                  nullptr, 0, &p.ind);
        } else {
            switch (v.type()) {
                case ValueType::Long:
                case ValueType::Integer:
                case ValueType::Boolean:
                    // Long, Integer and Boolean all go to the driver as a 64-bit integer, with a
                    // Boolean sent as 1 or 0.
                    p.integer = v.type() == ValueType::Long      ? v.as_long()
                                : v.type() == ValueType::Integer ? v.as_integer()
                                                                 : (v.as_bool() ? 1 : 0);
                    rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.integer,
                                          0, nullptr);
                    break;
                case ValueType::Double:
                    p.real = v.as_double();
                    rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.real, 0,
                                          nullptr);
                    break;
                case ValueType::Decimal:
                    // A decimal goes to the driver as its text, with precision 38 and the value's
                    // own scale. The driver's copy of the length (ind) is also the buffer length.
                    p.narrow = v.as_decimal().to_string();
                    p.ind = static_cast<SQLLEN>(p.narrow.size());
                    rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 38,
                                          static_cast<SQLSMALLINT>(v.as_decimal().scale()), p.narrow.data(),
                                          p.ind, &p.ind);
                    break;
                case ValueType::Date:
                case ValueType::DateTime: {
                    DateTime d =
                        v.type() == ValueType::Date ? DateTime{v.as_date(), Time{}} : v.as_datetime();
                    p.ts.year = static_cast<SQLSMALLINT>(d.date.year);
                    p.ts.month = static_cast<SQLUSMALLINT>(d.date.month);
                    p.ts.day = static_cast<SQLUSMALLINT>(d.date.day);
                    p.ts.hour = static_cast<SQLUSMALLINT>(d.time.hour);
                    p.ts.minute = static_cast<SQLUSMALLINT>(d.time.minute);
                    p.ts.second = static_cast<SQLUSMALLINT>(d.time.second);
                    // Microseconds are cut to whole milliseconds and then given in nanoseconds, to
                    // match the declared scale of 3. For example, 123456 µs becomes 123 ms, which
                    // is sent as 123000000.
                    p.ts.fraction = static_cast<SQLUINTEGER>(d.time.microsecond / 1000 * 1000000);
                    rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                          23, 3, &p.ts, 0, nullptr);
                    break;
                }
                case ValueType::Blob: {
                    p.blob_copy = v.as_blob();
                    p.blob = &p.blob_copy;
                    // The blob is sent at execution time. In place of a data pointer, the driver
                    // is given the parameter number, which comes back from SQLParamData in
                    // put_blobs. The declared size is at least 1, so an empty blob still declares
                    // a valid size.
                    p.ind = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(p.blob_copy.size()));
                    rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                          std::max<SQLULEN>(1, p.blob_copy.size()), 0,
                                          reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(i)), 0,
                                          &p.ind);
                    break;
                }
                default: {
                    // Every other type is sent as its storage text in UTF-16. ind is the length in
                    // bytes, while the column size is in characters. More than 4000 characters
                    // switches the SQL type to the long wide text type.
                    p.wide = to_utf16(storage_text(v));
                    p.ind = static_cast<SQLLEN>(p.wide.size() * sizeof(char16_t));
                    const SQLULEN chars = std::max<SQLULEN>(1, p.wide.size());
                    rc = SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                          chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, chars, 0,
                                          wptr(p.wide), p.ind, &p.ind);
                    break;
                }
            }
        }
        if (!ok(rc)) {
            diag(SQL_HANDLE_STMT, h_, err);
            return false;
        }
        return true;
    }

    // SQL_CLOSE closes only the cursor. The parameter bindings stay in place, so the next step
    // after a reset runs the statement again with the same values unless they are bound anew.
    void reset() override {
        SQLFreeStmt(h_, SQL_CLOSE);
        started_ = false;
        row_.clear();
    }

    // Any statement that describes result columns counts as read-only. One without columns is
    // treated as a change.
    bool read_only() const override { return !cols_.empty(); }

    StepResult step(DbError& err) override {
        // A cached row belongs to the previous fetch only. Clearing it here makes get read the new
        // row lazily.
        row_.clear();
        have_row_ = false;
        if (!started_) {
            started_ = true;
            changes_ = 0;
            SQLRETURN rc = SQLExecute(h_);
            // When any blob parameter was bound for execution time, SQLExecute returns
            // SQL_NEED_DATA. Its bytes have to be supplied before the statement actually runs.
            if (rc == SQL_NEED_DATA) rc = put_blobs(err);
            if (rc == SQL_NO_DATA) return StepResult::Done;  // DML that touched no row
            if (!ok(rc)) {
                // put_blobs may already have filled err. Its diagnostic is kept, not overwritten
                // by a later record.
                if (err.message.empty()) diag(SQL_HANDLE_STMT, h_, err);
                return StepResult::Error;
            }
            // The result columns are described again after execution, because some drivers can
            // describe them only then. A statement without a result set gets its affected-row
            // count here, and a negative count (unknown) is stored as 0.
            read_columns();
            if (cols_.empty()) {
                SQLLEN n = 0;
                SQLRowCount(h_, &n);
                changes_ = n < 0 ? 0 : n;
                return StepResult::Done;
            }
        }
        if (cols_.empty()) return StepResult::Done;
        SQLRETURN rc = SQLFetch(h_);
        if (rc == SQL_NO_DATA) return StepResult::Done;
        if (!ok(rc)) {
            diag(SQL_HANDLE_STMT, h_, err);
            return StepResult::Error;
        }
        have_row_ = true;
        return StepResult::Row;
    }

    std::int64_t changes() const override { return changes_; }
    int column_count() const override { return static_cast<int>(cols_.size()); }
    const ColumnInfo& column(int i) const override { return cols_[static_cast<std::size_t>(i)]; }

    // Rows are cached whole on the first get after a fetch, so columns can then be read in any
    // order and more than once. An index past the row, or a call with no current row, yields a
    // null of the requested type.
    Value get(int i, ValueType t) const override {
        // Drivers need not allow SQLGetData out of column order: the row is read whole once.
        if (row_.empty() && have_row_) read_whole_row();
        if (static_cast<std::size_t>(i) >= row_.size()) return Value::null(t);
        return coerce(row_[static_cast<std::size_t>(i)], t);
    }

private:
    void read_columns() {
        SQLSMALLINT n = 0;
        // A statement with no result columns, or a failed describe, leaves cols_ as it was. When
        // this runs after execution, the list from the constructor is therefore kept.
        if (!ok(SQLNumResultCols(h_, &n)) || n == 0) return;
        cols_.clear();
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(n); ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(h_, c, name, 256, &len, &type, &size, &digits, &nullable);
            ColumnInfo info = describe(type, size, digits,
                                       to_utf8(reinterpret_cast<const char16_t*>(name),
                                               static_cast<std::size_t>(std::min<SQLSMALLINT>(len, 255))));
            // The driver's own type name is more exact than the SQL type code for some drivers
            // (char reported as varchar, numeric as double): where it names a known type, it wins.
            SQLWCHAR tname[128];
            SQLSMALLINT tlen = 0;
            if (ok(SQLColAttributeW(h_, c, SQL_DESC_TYPE_NAME, tname, sizeof tname, &tlen, nullptr))) {
                std::string tn =
                    to_utf8(reinterpret_cast<const char16_t*>(tname),
                            static_cast<std::size_t>(std::min<SQLSMALLINT>(tlen, 254)) / sizeof(SQLWCHAR));
                for (char& ch : tn) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                const ValueType vt = value_type_of_declared(tn);
                if (vt != ValueType::Any) {
                    info.type = vt;
                    const std::string base = tn.substr(0, tn.find_first_of(" ("));
                    // For example, the driver may report SQL_VARCHAR with size 10 and the type
                    // name "char". Then the type is String, fixed_char becomes true, and decl_type
                    // "varchar(10)" becomes "char(10)". A name that already has parentheses, such
                    // as "numeric(10,2)", is taken as it stands.
                    info.fixed_char = base == "char" || base == "nchar" || base == "character";
                    // Keep the width of the SQL description when the name has none: "char(10)".
                    const auto paren = info.decl_type.find('(');
                    if (tn.find('(') != std::string::npos)
                        info.decl_type = tn;
                    else if (paren != std::string::npos && vt == ValueType::String)
                        info.decl_type = base + info.decl_type.substr(paren);
                    else
                        info.decl_type = base;
                }
            }
            cols_.push_back(std::move(info));
        }
    }

    // SQLParamData returns the token given at bind time, which is the 1-based parameter number,
    // once for each parameter sent at execution. Each blob goes out in pieces of at most kPiece
    // bytes, so 150000 bytes go out as 65536, 65536 and 18928. An empty blob is sent as one
    // zero-length piece. The return value is the final result of SQLParamData, which is the
    // statement's outcome.
    SQLRETURN put_blobs(DbError& err) {
        SQLPOINTER token = nullptr;
        SQLRETURN rc;
        while ((rc = SQLParamData(h_, &token)) == SQL_NEED_DATA) {
            const auto idx = static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(token)) - 1;
            const Blob& b = *params_[idx].blob;
            if (b.empty()) {
                SQLPutData(h_, const_cast<std::uint8_t*>(b.data()), 0);
                continue;
            }
            for (std::size_t off = 0; off < b.size(); off += kPiece) {
                const std::size_t n = std::min(kPiece, b.size() - off);
                if (!ok(SQLPutData(h_, const_cast<std::uint8_t*>(b.data() + off), static_cast<SQLLEN>(n)))) {
                    diag(SQL_HANDLE_STMT, h_, err);
                    return SQL_ERROR;
                }
            }
        }
        return rc;
    }

    // Reads the columns in order, one SQLGetData pass per column, into the mutable cache that get
    // reads from.
    void read_whole_row() const {
        row_.reserve(cols_.size());
        for (std::size_t c = 0; c < cols_.size(); ++c) row_.push_back(read_value(c));
    }

    // A failed SQLGetData and an SQL null both give a null of the column's type. The read is
    // therefore never reported as an error.
    Value read_value(std::size_t c) const {
        const auto col = static_cast<SQLUSMALLINT>(c + 1);
        const ColumnInfo& info = cols_[c];
        SQLLEN ind = 0;
        switch (info.type) {
            case ValueType::Long:
            case ValueType::Integer:
            case ValueType::Boolean: {
                SQLBIGINT n = 0;
                if (!ok(SQLGetData(h_, col, SQL_C_SBIGINT, &n, 0, &ind)) || ind == SQL_NULL_DATA)
                    return Value::null(info.type);
                if (info.type == ValueType::Boolean) return Value(n != 0);
                // Whole numbers outside the 32-bit range come back as a Decimal so that no digits
                // are lost. Those inside it come back as a 32-bit integer, even for a Long column.
                if (n < INT32_MIN || n > INT32_MAX) return Value(Decimal(static_cast<std::int64_t>(n)));
                return Value(static_cast<std::int32_t>(n));
            }
            case ValueType::Double: {
                double d = 0;
                if (!ok(SQLGetData(h_, col, SQL_C_DOUBLE, &d, 0, &ind)) || ind == SQL_NULL_DATA)
                    return Value::null(info.type);
                return Value(d);
            }
            case ValueType::Decimal: {
                // Reads the decimal as driver text of up to 79 characters and parses it with the
                // same text conversion used elsewhere.
                char buf[80];
                if (!ok(SQLGetData(h_, col, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA)
                    return Value::null(info.type);
                return from_text(buf, ValueType::Decimal);
            }
            case ValueType::DateTime: {
                SQL_TIMESTAMP_STRUCT ts{};
                if (!ok(SQLGetData(h_, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind)) ||
                    ind == SQL_NULL_DATA)
                    return Value::null(info.type);
                DateTime d;
                d.date = Date{ts.year, ts.month, ts.day};
                d.time = Time{ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000)};
                return Value(d);
            }
            case ValueType::Blob: {
                Blob out;
                std::vector<std::uint8_t> buf(kPiece);
                while (true) {
                    SQLRETURN rc =
                        SQLGetData(h_, col, SQL_C_BINARY, buf.data(), static_cast<SQLLEN>(buf.size()), &ind);
                    if (rc == SQL_NO_DATA) break;
                    if (!ok(rc)) return Value::null(info.type);
                    if (ind == SQL_NULL_DATA) return Value::null(info.type);
                    // SQL_SUCCESS_WITH_INFO means the buffer was filled and more data remains.
                    // When ind gives a total larger than the buffer, or no total at all, the whole
                    // buffer holds data. The final piece returns SQL_SUCCESS with its own length.
                    std::size_t got = (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(buf.size()))
                                          ? buf.size()
                                          : static_cast<std::size_t>(ind);
                    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
                    if (rc == SQL_SUCCESS) break;
                }
                return Value(std::move(out));
            }
            default: {
                std::u16string text;
                std::vector<char16_t> buf(kPiece / 2);
                while (true) {
                    SQLRETURN rc = SQLGetData(h_, col, SQL_C_WCHAR, buf.data(),
                                              static_cast<SQLLEN>(buf.size() * sizeof(char16_t)), &ind);
                    if (rc == SQL_NO_DATA) break;
                    if (!ok(rc)) return Value::null(ValueType::String);
                    if (ind == SQL_NULL_DATA) return Value::null(ValueType::String);
                    // Each piece but the last fills the buffer up to its terminating zero.
                    std::size_t chars =
                        (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(buf.size() * sizeof(char16_t)))
                            ? buf.size() - 1
                            : static_cast<std::size_t>(ind) / sizeof(char16_t);
                    text.append(buf.data(), chars);
                    if (rc == SQL_SUCCESS) break;
                }
                std::string s = to_utf8(text.data(), text.size());
                if (info.fixed_char)
                    while (!s.empty() && s.back() == ' ') s.pop_back();
                return Value(std::move(s));
            }
        }
    }

    // The statement handle is owned here and freed in the destructor.
    SQLHSTMT h_;
    std::vector<Param> params_;
    std::vector<ColumnInfo> cols_;
    // This is mutable so that the const get can fill the cache. It is emptied by step and reset.
    mutable std::vector<Value> row_;
    bool started_ = false;
    // This is true only after a successful fetch. get reads a row only while it is set.
    bool have_row_ = false;
    std::int64_t changes_ = 0;
};

class OdbcBackend final : public Backend {
public:
    // The DBMS name length comes back in bytes and is halved to give UTF-16 units. A name
    // containing "SQLite" selects the embedded database's translation and catalogue views for this
    // connection.
    OdbcBackend(SQLHENV env, SQLHDBC dbc) : env_(env), dbc_(dbc) {
        SQLWCHAR name[256];
        SQLSMALLINT len = 0;
        if (ok(SQLGetInfoW(dbc_, SQL_DBMS_NAME, name, sizeof name, &len)))
            dbms_ = to_utf8(reinterpret_cast<const char16_t*>(name),
                            static_cast<std::size_t>(len) / sizeof(SQLWCHAR));
        sqlite_ = dbms_.find("SQLite") != std::string::npos;
    }

    // A SQLite file behind the driver gets the catalogue views the module's existence tests read
    // (the embedded connection creates them with its registered functions; here only SQLite's
    // own are at hand, so ids are the catalogue's row ids).
    bool prepare_sqlite(DbError& err) {
        if (!sqlite_) return true;
        // Both views are created in the temp schema with IF NOT EXISTS, so nothing is written to
        // the database file, and running this again is harmless.
        static const char* const kViews[] = {
            "CREATE TEMP VIEW IF NOT EXISTS sysobjects AS "
            "SELECT m.rowid AS id, m.name AS name, "
            "CASE m.type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END AS xtype, "
            "CASE m.type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END AS type, "
            "(SELECT p.rowid FROM main.sqlite_master p WHERE p.name = m.tbl_name) AS parent_obj "
            "FROM main.sqlite_master m WHERE m.type IN ('table','view','trigger') "
            "AND substr(m.name, 1, 7) <> 'sqlite_'",
            "CREATE TEMP VIEW IF NOT EXISTS sysindexes AS "
            "SELECT (SELECT p.rowid FROM main.sqlite_master p WHERE p.name = m.tbl_name) AS id, m.name AS "
            "name "
            "FROM main.sqlite_master m WHERE m.type = 'index' AND substr(m.name, 1, 7) <> 'sqlite_'",
        };
        for (const char* view : kViews) {
            auto st = prepare_as_is(view, err);
            if (!st || st->step(err) == StepResult::Error) return false;
        }
        // With autocommit off, the views' creation is committed explicitly before any work of the
        // program's own begins.
        return end(SQL_COMMIT, err);
    }
    // Any open transaction is rolled back before the connection and environment are released, in
    // the order ODBC needs: the connection first, then the environment.
    ~OdbcBackend() override {
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    std::string dbms() const override { return dbms_; }

    // The dialect follows the database the driver reaches, not the driver: a SQLite file gets the
    // embedded database's translation, a server the texts as they stand.
    std::unique_ptr<BackendStatement> prepare(std::string_view sql, DbError& err) override {
        if (!sqlite_) return prepare_as_is(sql, err);
        // Translation failures come back as an error with code 0 and the translator's message. In
        // that case, nothing is prepared.
        const Translation& tr = dialect_.get(sql);
        if (!tr.ok) {
            err.code = 0;
            err.message = tr.error;
            return nullptr;
        }
        return prepare_as_is(tr.sql, err);
    }

    // The text is sent exactly as given, in UTF-16 with its length in units. On a failed prepare,
    // the handle is freed here, and on success the returned statement owns it.
    std::unique_ptr<BackendStatement> prepare_as_is(std::string_view sql, DbError& err) {
        SQLHSTMT h = nullptr;
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &h))) {
            diag(SQL_HANDLE_DBC, dbc_, err);
            return nullptr;
        }
        std::u16string text = to_utf16(sql);
        if (!ok(SQLPrepareW(h, wptr(text), static_cast<SQLINTEGER>(text.size())))) {
            diag(SQL_HANDLE_STMT, h, err);
            SQLFreeHandle(SQL_HANDLE_STMT, h);
            return nullptr;
        }
        return std::make_unique<OdbcStatement>(h);
    }

    // With autocommit off, every statement runs inside a transaction the server opens itself, so
    // each commit or rollback ends one. needs_begin_for answers true for every kind of statement.
    bool begin(DbError&) override { return true; }  // autocommit is off: the server begins
    bool commit(DbError& err) override { return end(SQL_COMMIT, err); }
    bool rollback(DbError& err) override { return end(SQL_ROLLBACK, err); }
    bool needs_begin_for(bool) const override { return true; }

    std::optional<std::int64_t> last_insert_id(DbError& err) override {
        // The id is read as a Decimal, so that ids beyond the 32-bit range keep every digit before
        // conversion to 64 bits.
        auto st = prepare_as_is(sqlite_ ? "SELECT last_insert_rowid()" : "SELECT @@IDENTITY", err);
        if (!st || st->step(err) != StepResult::Row) return std::nullopt;
        Value v = st->get(0, ValueType::Decimal);
        if (v.is_null()) return std::nullopt;
        return v.as_decimal().to_int64();
    }

private:
    // Ends the transaction on the connection. Its first diagnostic is copied into err on failure.
    bool end(SQLSMALLINT how, DbError& err) {
        if (!ok(SQLEndTran(SQL_HANDLE_DBC, dbc_, how))) {
            diag(SQL_HANDLE_DBC, dbc_, err);
            return false;
        }
        return true;
    }

    SQLHENV env_;
    SQLHDBC dbc_;
    std::string dbms_;
    bool sqlite_ = false;
    DialectCache dialect_{SqliteTarget::OdbcDriver};
};

}  // namespace

std::unique_ptr<Backend> open_odbc(std::string_view connection_string, DbError& err) {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        err.message = "Cannot connect through ODBC: the driver manager is not available";
        return nullptr;
    }
    // The ODBC 3 version is set on the environment before the connection handle is allocated from
    // it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::u16string cs = to_utf16(connection_string);
    SQLWCHAR out[1024];
    SQLSMALLINT outlen = 0;
    // SQL_DRIVER_NOPROMPT makes the driver fail, not open a dialog, when the string lacks
    // something. `out` receives the completed connection string.
    SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, wptr(cs), static_cast<SQLSMALLINT>(cs.size()), out, 1024,
                                     &outlen, SQL_DRIVER_NOPROMPT);
    // The connection string may hold a password: it is overwritten and never part of a message.
    std::fill(cs.begin(), cs.end(), u'\0');
    // The completed string returned by the driver may also hold the password, so it is cleared as
    // well.
    std::memset(out, 0, sizeof out);
    if (!ok(rc)) {
        diag(SQL_HANDLE_DBC, dbc, err);
        err.message = "Cannot connect through ODBC: " + err.message;
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    // Autocommit is switched off so that begin, commit and rollback work as described above. If
    // that fails, the connection is closed and both handles are released.
    if (!ok(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                              0))) {
        diag(SQL_HANDLE_DBC, dbc, err);
        err.message = "Cannot switch autocommit off: " + err.message;
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    // From here on, the backend owns both handles. If preparing the SQLite views fails, dropping
    // it rolls back, disconnects and frees them.
    auto backend = std::make_unique<OdbcBackend>(env, dbc);
    if (!backend->prepare_sqlite(err)) {
        err.message = "Cannot prepare the SQLite database behind the driver: " + err.message;
        return nullptr;
    }
    return backend;
}

}  // namespace rt::sql
