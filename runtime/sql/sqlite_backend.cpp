// The embedded backend: SQLite with the server dialect translated (dialect.h) and the server's
// functions registered (sqlite_functions.h).
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "runtime/sql/backend.h"
#include "runtime/sql/busy_wait.h"
#include "runtime/sql/convert.h"
#include "runtime/sql/dialect.h"
#include "runtime/sql/refusal_words.h"
#include "runtime/sql/sqlite_connection.h"
#include "runtime/sql/sqlite_functions.h"
#include "runtime/value/strings.h"

namespace rt::sql {

namespace {

// The tests' shorter wait for another program's hold, in milliseconds; 0 for the usual ones.
std::atomic<long long> tests_busy_wait_ms{0};

// Connection settings for a desktop, all here. The page cache holds the pages of a sheet's join:
// at SQLite's default of 2 MB a list of 100,000 receiving lines reads the same pages from the file
// again and again. Reads go through a memory map of the file, which only reserves address space
// and shares its pages with the system's file cache. Both are limits, taken only as used.
constexpr const char* kPageCachePragma = "PRAGMA cache_size=-65536";    // 64 MiB, in KiB when negative
constexpr const char* kMemoryMapPragma = "PRAGMA mmap_size=268435456";  // 256 MiB

void fill_error(sqlite3* db, DbError& err) {
    err.code = sqlite3_errcode(db);
    err.message = sqlite3_errmsg(db);
    err.embedded = failure_of(db, busy_wait(kConnectionBusyWait));
}

// A stored REAL as the exact decimal it stands for: numeric(p, s) columns hold values with few
// fraction digits, which scaling finds without going through text. A candidate counts only when it
// is the decimal that was stored, that is when it reads back as the very same double: a tolerance
// would drop small fractions of large amounts (123456.0001 is not 123456).
Decimal decimal_of(double d) {
    // Most amounts are found at once: scaled by a million, a stored decimal of up to six fraction
    // digits reads back exactly, and the trailing zeros of that mantissa give the fewest digits that
    // do (the scan below would stop at the same scale). Below a billion the scaled value stays under
    // 1e15, where a double holds every whole number and the rounding is exact.
    if (std::fabs(d) < 1e9) {
        // Rounded to the nearest whole number, halves to even (what nearbyint does, without the
        // library call): adding 1.5 * 2^52 leaves no fraction bits, taking it away again is exact.
        const double r = (d * 1e6 + 0x1.8p52) - 0x1.8p52;
        if (r / 1e6 != d) return Decimal::from_double(d);
        const auto m = static_cast<long long>(r);
        std::uint64_t magnitude = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
        int scale = 6;
        // A trailing zero taken off by one multiplication: times the inverse of 5 modulo 2^64 and
        // rotated right by one bit, a multiple of 10 gives its tenth, which is at most 2^64 / 10;
        // any other number gives more (a division per digit cost more than the rest of the read).
        constexpr std::uint64_t kInverseOf5 = 0xcccccccccccccccdull;
        while (scale > 0) {
            const std::uint64_t tenth = std::rotr(magnitude * kInverseOf5, 1);
            if (tenth > UINT64_MAX / 10) break;
            magnitude = tenth;
            --scale;
        }
        const auto whole = static_cast<long long>(magnitude);
        return Decimal::from_parts(static_cast<Int128>(m < 0 ? -whole : whole), scale);
    }
    double power = 1;
    for (int scale = 0; scale <= 6; ++scale, power *= 10) {
        const double r = std::nearbyint(d * power);
        if (!(std::fabs(r) < 1e15)) break;
        if (r / power == d) return Decimal::from_parts(static_cast<Int128>(static_cast<long long>(r)), scale);
    }
    return Decimal::from_double(d);
}

// The canonical storage text "YYYY-MM-DD HH:MM:SS[.mmm]" read by position into `out`; anything
// else, or a canonical text of no real date and time, goes through the general parser. False when
// the text is no date and time (`out` then holds nothing of use). The fields are written where the
// caller keeps them: handed back whole, the parts just written were read again as one piece, which
// made the processor wait for every one of them.
[[gnu::always_inline]] inline bool read_datetime(std::string_view s, DateTime& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (s.size() == 19 || s.size() == 23) {
        bool bad = false;
        int year, month, day, hour, minute, second;
        if constexpr (std::endian::native == std::endian::little) {
            // Eight characters at a time: bytes 0-7, 8-15 and 11-18. Each is XORed with its
            // expected form, which leaves a digit's value in a digit's byte and zero in a
            // separator's; then one addition per word finds any byte past 9 (a character that is
            // no digit) or, in a separator's place, past 0.
            auto word = [&](std::size_t at) {
                std::uint64_t w;
                std::memcpy(&w, p + at, 8);
                return w;
            };
            constexpr auto form = [](const char(&text)[9]) {
                std::uint64_t w = 0;
                for (int i = 7; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(text[i]);
                return w;
            };
            // Added to each byte: a digit's byte reaches the top bit above 9, a separator's above 0.
            constexpr auto limits = [](const char(&text)[9]) {
                std::uint64_t w = 0;
                for (int i = 7; i >= 0; --i) w = (w << 8) | (text[i] == '0' ? 0x76u : 0x7fu);
                return w;
            };
            static constexpr char kDate[9] = "0000-00-", kMiddle[9] = "00 00:00", kTime[9] = "00:00:00";
            constexpr std::uint64_t kHigh = 0x8080808080808080ull;
            constexpr std::uint64_t kDateForm = form(kDate), kMiddleForm = form(kMiddle),
                                    kTimeForm = form(kTime);
            constexpr std::uint64_t kDateLimits = limits(kDate), kMiddleLimits = limits(kMiddle),
                                    kTimeLimits = limits(kTime);
            const std::uint64_t a = word(0) ^ kDateForm, b = word(8) ^ kMiddleForm, c = word(11) ^ kTimeForm;
            bad = (((a + kDateLimits) | a | (b + kMiddleLimits) | b | (c + kTimeLimits) | c) & kHigh) != 0;
            // Each byte times 10 plus the byte after it: two digits' value in the first one's byte
            // (at most 99, so nothing carries into the next byte).
            const std::uint64_t a2 = a * 10 + (a >> 8), b2 = b * 10 + (b >> 8), c2 = c * 10 + (c >> 8);
            year = static_cast<int>((a2 & 0xff) * 100 + ((a2 >> 16) & 0xff));
            month = static_cast<int>((a2 >> 40) & 0xff);
            day = static_cast<int>(b2 & 0xff);
            hour = static_cast<int>((b2 >> 24) & 0xff);
            minute = static_cast<int>((b2 >> 48) & 0xff);
            second = static_cast<int>((c2 >> 48) & 0xff);
        } else {
            bad = p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':';
            auto number = [&](std::size_t at, std::size_t n) {
                int v = 0;
                for (std::size_t i = at; i < at + n; ++i) {
                    const unsigned digit = p[i] - unsigned{'0'};
                    bad |= digit > 9;
                    v = v * 10 + static_cast<int>(digit);
                }
                return v;
            };
            year = number(0, 4), month = number(5, 2), day = number(8, 2);
            hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
        }
        int microsecond = 0;
        if (s.size() == 23) {
            unsigned ms = 0;
            for (std::size_t i = 20; i < 23; ++i) {
                const unsigned digit = p[i] - unsigned{'0'};
                bad |= digit > 9;
                ms = ms * 10 + digit;
            }
            bad |= p[19] != '.';
            microsecond = static_cast<int>(ms) * 1000;
        }
        // Every month has a 28th: only later days need the calendar.
        if (!bad && year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
            (day <= 28 || Date::valid(year, month, day)) && hour <= 23 && minute <= 59 && second <= 59) {
            out.date.year = year;
            out.date.month = month;
            out.date.day = day;
            out.time.hour = hour;
            out.time.minute = minute;
            out.time.second = second;
            out.time.microsecond = microsecond;
            return true;
        }
    }
    if (auto d = DateTime::parse(s)) {
        out = *d;
        return true;
    }
    return false;
}

class SqliteStatement final : public BackendStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {
        const int n = sqlite3_column_count(st);
        cols_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            ColumnInfo& c = cols_[static_cast<std::size_t>(i)];
            c.name = sqlite3_column_name(st, i);
            const char* decl = sqlite3_column_decltype(st, i);
            if (decl) {
                for (const char* p = decl; *p; ++p)
                    c.decl_type += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            }
            c.type = value_type_of_declared(c.decl_type);
            std::string base = c.decl_type.substr(0, c.decl_type.find_first_of(" ("));
            c.fixed_char = base == "char" || base == "nchar" || base == "character";
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(st_); }

    int param_count() const override { return sqlite3_bind_parameter_count(st_); }

    bool bind(int i, const Value& v, DbError& err) override {
        int rc = SQLITE_OK;
        if (v.is_null()) {
            rc = sqlite3_bind_null(st_, i);
        } else {
            switch (v.type()) {
                case ValueType::String: {
                    const std::string& s = v.as_string();
                    rc = sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
                    break;
                }
                case ValueType::Long: rc = sqlite3_bind_int64(st_, i, v.as_long()); break;
                case ValueType::Integer: rc = sqlite3_bind_int64(st_, i, v.as_integer()); break;
                case ValueType::Boolean: rc = sqlite3_bind_int(st_, i, v.as_bool() ? 1 : 0); break;
                case ValueType::Double: rc = sqlite3_bind_double(st_, i, v.as_double()); break;
                case ValueType::Decimal: {
                    const Decimal& d = v.as_decimal();
                    auto whole = d.scale() == 0 ? d.to_int64() : std::nullopt;
                    rc = whole ? sqlite3_bind_int64(st_, i, *whole)
                               : sqlite3_bind_double(st_, i, d.to_double());
                    break;
                }
                case ValueType::Blob: {
                    const Blob& b = v.as_blob();
                    rc = b.empty() ? sqlite3_bind_zeroblob(st_, i, 0)
                                   : sqlite3_bind_blob64(st_, i, b.data(), b.size(), SQLITE_TRANSIENT);
                    break;
                }
                case ValueType::Date:
                case ValueType::Time:
                case ValueType::DateTime: {
                    std::string s = storage_text(v);
                    rc = sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
                    break;
                }
                case ValueType::Any: rc = sqlite3_bind_null(st_, i); break;
            }
        }
        if (rc != SQLITE_OK) {
            fill_error(db_, err);
            return false;
        }
        return true;
    }

    void reset() override { sqlite3_reset(st_); }
    bool read_only() const override { return sqlite3_stmt_readonly(st_) != 0; }

    StepResult step(DbError& err) override {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return StepResult::Row;
        if (rc == SQLITE_DONE) {
            changes_ = sqlite3_changes64(db_);
            return StepResult::Done;
        }
        fill_error(db_, err);
        sqlite3_reset(st_);
        return StepResult::Error;
    }

    std::int64_t changes() const override { return read_only() ? 0 : changes_; }
    int column_count() const override { return static_cast<int>(cols_.size()); }
    const ColumnInfo& column(int i) const override { return cols_[static_cast<std::size_t>(i)]; }

    Value get(int i, ValueType t) const override {
        const ColumnInfo& col = cols_[static_cast<std::size_t>(i)];
        // Read through the column's value handle, taken once, as read_item() reads (see there).
        sqlite3_value* v = sqlite3_column_value(st_, i);
        const int st = sqlite3_value_type(v);
        ValueType want = t == ValueType::Any ? col.type : t;
        if (st == SQLITE_NULL) return Value::null(want == ValueType::Any ? ValueType::String : want);
        if (want == ValueType::Any) {
            switch (st) {
                case SQLITE_INTEGER: {
                    std::int64_t n = sqlite3_value_int64(v);
                    if (n >= INT32_MIN && n <= INT32_MAX) return Value(static_cast<std::int32_t>(n));
                    return Value(Decimal(n));
                }
                case SQLITE_FLOAT: return Value(sqlite3_value_double(v));
                case SQLITE_BLOB: want = ValueType::Blob; break;
                default: want = ValueType::String; break;
            }
        }
        switch (want) {
            case ValueType::String: {
                if (st == SQLITE_FLOAT) return Value(decimal_of(sqlite3_value_double(v)).to_string());
                std::string_view s = text_of(v);
                if (col.fixed_char)
                    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
                return Value(std::string(s));
            }
            case ValueType::Long:
            case ValueType::Integer:
                // A number that does not fit the asked type reads as null, never as another number.
                if (st == SQLITE_INTEGER) return whole(sqlite3_value_int64(v), want);
                if (st == SQLITE_FLOAT) return coerce(Value(sqlite3_value_double(v)), want);
                return from_text(text_of(v), want);
            case ValueType::Decimal:
                if (st == SQLITE_INTEGER) return Value(Decimal(sqlite3_value_int64(v)));
                if (st == SQLITE_FLOAT) return Value(decimal_of(sqlite3_value_double(v)));
                return from_text(text_of(v), want);
            case ValueType::Double:
                if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) return Value(sqlite3_value_double(v));
                return from_text(text_of(v), want);
            case ValueType::Boolean:
                if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) return Value(sqlite3_value_double(v) != 0);
                return from_text(text_of(v), want);
            case ValueType::Blob: {
                const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
                const int n = sqlite3_value_bytes(v);
                return Value(Blob(p, p + n));
            }
            case ValueType::DateTime:
                if (st == SQLITE_TEXT) {
                    DateTime d;
                    return read_datetime(text_of(v), d) ? Value(d) : Value::null(want);
                }
                [[fallthrough]];
            default:
                if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) {
                    // A number where a date is wanted: its text (20090318) may still read as a date.
                    return from_text(std::to_string(sqlite3_value_int64(v)), want);
                }
                return from_text(text_of(v), want);
        }
    }

    void read_row(std::span<const ValueType> types, std::span<Item> out) const override {
        for (std::size_t i = 0; i < types.size(); ++i) read_item(static_cast<int>(i), types[i], out[i]);
    }
    void read(int i, ValueType t, Item& out) const override { read_item(i, t, out); }

private:
    // The common cases of get() without a Value: the same rules, item by item. The item is read
    // through the column's value handle, taken once: the connection has no mutex of its own (see
    // open_sqlite_connection), so reading the handle is what each column call would do, without
    // the entry and exit checks every such call makes again (a retrieve reads millions of items).
    [[gnu::always_inline]] inline void read_item(int i, ValueType t, Item& out) const {
        const ColumnInfo& col = cols_[static_cast<std::size_t>(i)];
        sqlite3_value* v = sqlite3_column_value(st_, i);
        const int st = sqlite3_value_type(v);
        const ValueType want = t == ValueType::Any ? col.type : t;
        out.kind = Item::Kind::Other;
        if (want == ValueType::Any) return;
        if (st == SQLITE_NULL) {
            out.kind = Item::Kind::Null;
            return;
        }
        switch (want) {
            case ValueType::String: {
                if (st == SQLITE_FLOAT) return;
                std::string_view s = text_of(v);
                if (col.fixed_char)
                    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
                out.text = s;
                out.kind = Item::Kind::Text;
                return;
            }
            case ValueType::Long:
            case ValueType::Integer: {
                if (st != SQLITE_INTEGER) return;
                const std::int64_t n = sqlite3_value_int64(v);
                const bool fits = want == ValueType::Integer ? n >= INT16_MIN && n <= INT16_MAX
                                                             : n >= INT32_MIN && n <= INT32_MAX;
                out.whole = n;
                out.kind = fits ? Item::Kind::Whole : Item::Kind::Null;
                return;
            }
            case ValueType::Decimal:
                if (st == SQLITE_INTEGER) {
                    out.decimal = Decimal(sqlite3_value_int64(v));
                } else if (st == SQLITE_FLOAT) {
                    // Made in place: assigned from a returned copy, the decimal was read back as one
                    // piece just after being written in two, and the processor waited for both.
                    ::new (&out.decimal) Decimal(decimal_of(sqlite3_value_double(v)));
                } else {
                    return;
                }
                out.kind = Item::Kind::Decimal;
                return;
            case ValueType::DateTime:
                if (st == SQLITE_TEXT) {
                    out.kind =
                        read_datetime(text_of(v), out.datetime) ? Item::Kind::DateTime : Item::Kind::Null;
                }
                return;
            default: return;
        }
    }

    static std::string_view text_of(sqlite3_value* v) {
        const unsigned char* p = sqlite3_value_text(v);
        if (!p) return {};
        return std::string_view(reinterpret_cast<const char*>(p),
                                static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }

    // An integer column read into a Long or an Integer: the same rule as the general conversion
    // (a number out of the type's range is null), without going through a decimal per item.
    static Value whole(std::int64_t n, ValueType want) {
        if (want == ValueType::Integer) {
            if (n < INT16_MIN || n > INT16_MAX) return Value::null(want);
            return Value(static_cast<std::int16_t>(n));
        }
        if (n < INT32_MIN || n > INT32_MAX) return Value::null(want);
        return Value(static_cast<std::int32_t>(n));
    }

    sqlite3* db_;
    sqlite3_stmt* st_;
    std::vector<ColumnInfo> cols_;
    std::int64_t changes_ = 0;
};

class SqliteBackend final : public Backend {
public:
    explicit SqliteBackend(sqlite3* db) : db_(db) {}
    ~SqliteBackend() override { sqlite3_close_v2(db_); }

    std::string dbms() const override { return "SQLite"; }

    std::unique_ptr<BackendStatement> prepare(std::string_view sql, DbError& err) override {
        const Translation& tr = dialect_.get(sql);
        if (!tr.ok) {
            err.code = 0;
            err.message = tr.error;
            return nullptr;
        }
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, tr.sql.data(), static_cast<int>(tr.sql.size()), &st, &tail) !=
            SQLITE_OK) {
            fill_error(db_, err);
            sqlite3_finalize(st);
            return nullptr;
        }
        if (!st) {
            err.code = 0;
            err.message = "The statement text is empty";
            return nullptr;
        }
        return std::make_unique<SqliteStatement>(db_, st);
    }

    bool begin(DbError& err) override { return exec("BEGIN IMMEDIATE", err); }
    bool commit(DbError& err) override {
        // The engine may already have ended the transaction (after some errors it rolls back
        // by itself); nothing is left to commit then.
        if (sqlite3_get_autocommit(db_)) return true;
        return exec("COMMIT", err);
    }
    bool rollback(DbError& err) override {
        if (sqlite3_get_autocommit(db_)) return true;
        return exec("ROLLBACK", err);
    }
    bool needs_begin_for(bool read_only) const override { return !read_only; }

    std::optional<std::int64_t> last_insert_id(DbError&) override { return sqlite3_last_insert_rowid(db_); }

    bool exec(const char* sql, DbError& err) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            fill_error(db_, err);
            return false;
        }
        return true;
    }

private:
    sqlite3* db_;
    DialectCache dialect_;
};

// Why this user cannot write the database file that `db` has opened and not yet read, as SQLite
// would report it at the first write: SQLite opened the file for reading only (its bits, a file made
// unchangeable, a read-only disk), or a journal file of it that is there (another user's program
// left it) is one this user may not write. Nothing is read or made beside the file to find out.
std::optional<SqliteFailure> write_refused_to(sqlite3* db, const std::string& path,
                                              std::chrono::milliseconds wait) {
    const auto refused = [&](int system_error) {
        return SqliteFailure{SQLITE_READONLY, sqlite3_errstr(SQLITE_READONLY), system_error, path, wait};
    };
    if (sqlite3_db_readonly(db, "main") == 1) return refused(0);
    for (const char* ending : {"-wal", "-shm", "-journal"}) {
        const std::string journal = path + ending;
        if (::access(journal.c_str(), F_OK) == 0 &&
            ::faccessat(AT_FDCWD, journal.c_str(), W_OK, AT_EACCESS) != 0)
            return refused(errno);
    }
    return std::nullopt;
}

}  // namespace

std::chrono::milliseconds busy_wait(std::chrono::milliseconds usual) {
    const long long ms = tests_busy_wait_ms.load();
    return ms > 0 ? std::chrono::milliseconds(ms) : usual;
}

void detail::set_busy_wait(std::chrono::milliseconds wait) {
    tests_busy_wait_ms.store(wait.count());
}

sqlite3* open_sqlite_connection(const std::string& path, long& code, std::string& why) {
    sqlite3* db = nullptr;
    const std::chrono::milliseconds wait = busy_wait(kConnectionBusyWait);
    // A transaction object is used by one thread at a time: the connection needs no mutex of its own.
    const int rc = sqlite3_open_v2(path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // What failed, in the clerk's words; a failure without words still says which file would not open.
    auto fail_with = [&](const SqliteFailure& f, const std::string& own) -> sqlite3* {
        code = f.code & 0xFF;
        const std::string words = clerk_words(f);
        why = (words.empty() ? "无法打开数据库文件 " + path + "。" : words) + "\n" +
              (own.empty() ? f.message : own);
        if (db) sqlite3_close_v2(db);
        return nullptr;
    };
    auto fail = [&](std::string own) { return fail_with(failure_of(db, rc, path, wait), own); };
    if (rc != SQLITE_OK) return fail({});
    // Before the first read, which would make the journal files of a WAL file beside it: a ledger
    // that keeps nothing of what the clerk saves is refused at once.
    if (const std::optional<SqliteFailure> refused = write_refused_to(db, path, wait))
        return fail_with(*refused, {});
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, static_cast<int>(wait.count()));
    // Reading the schema is what tells a database from another file.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail({});
    // Two copies of the program on one file: readers never block the writer, and a writer waits
    // for the other's transaction instead of failing.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) return fail({});
    for (const char* pragma : {kPageCachePragma, kMemoryMapPragma})
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) return fail({});
    std::string error;
    if (!register_server_functions(db, error)) return fail(error);
    return db;
}

std::string write_refusal(const std::string& path) {
    if (::access(path.c_str(), F_OK) != 0) return {};
    sqlite3* db = nullptr;
    // Opening reads nothing yet and makes nothing beside the file.
    std::string said;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
        if (const std::optional<SqliteFailure> refused =
                write_refused_to(db, path, std::chrono::milliseconds(0)))
            said = told(*refused);
    sqlite3_close_v2(db);
    return said;
}

std::unique_ptr<Backend> open_sqlite(std::string_view path, DbError& err) {
    std::string why;
    sqlite3* db = open_sqlite_connection(std::string(path), err.code, why);
    if (!db) {
        err.message = std::move(why);
        return nullptr;
    }
    return std::make_unique<SqliteBackend>(db);
}

std::unique_ptr<Backend> open_backend(std::string_view connection, DbError& err) {
    // The kind is matched in any case, as the launcher's option check does.
    const auto kind = [&](std::string_view k) { return rt::ascii_iequal(connection.substr(0, k.size()), k); };
    if (kind("sqlite:")) return open_sqlite(connection.substr(7), err);
    if (kind("odbc:")) return open_odbc(connection.substr(5), err);
    err.code = 0;
    err.message = "Unknown connection kind: the connection string must begin with \"sqlite:\" or \"odbc:\"";
    return nullptr;
}

}  // namespace rt::sql
