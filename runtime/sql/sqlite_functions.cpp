/*
 * Gives SQLite connections a set of server-style SQL functions: date arithmetic, type conversion,
 * character-counted text functions, a LIKE with bracket classes, and catalogue lookups. Each fn_
 * handler reads its arguments through the small helpers below, and results and errors go back
 * through the sqlite3_context. register_server_functions binds every handler to the connection by
 * name and argument count, then creates two temporary catalogue views that call catalog_id.
 * server_like and catalog_id are also exported so that code outside SQL can match patterns and
 * compute object ids the same way.
 */
#include "runtime/sql/sqlite_functions.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/sql/utf8.h"
#include "runtime/value/datetime.h"
#include "runtime/value/decimal.h"

namespace rt::sql {

namespace {

// ---- UTF-8 ---------------------------------------------------------------------------------

std::vector<char32_t> code_points(std::string_view s) {
    // Reserving s.size() is an upper bound, since each code point takes at least one byte;
    // decode_utf8 advances i past one character per call.
    std::vector<char32_t> r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) r.push_back(decode_utf8(s, i));
    return r;
}

// Byte offset of character index n (0-based), or s.size() when past the end.
std::size_t offset_of(std::string_view s, std::int64_t n) {
    // A negative n behaves like zero and yields offset 0; n beyond the end stops at s.size().
    // Example: "héllo" with n=2 gives 3, because é is two bytes.
    std::size_t i = 0;
    while (n > 0 && i < s.size()) {
        decode_utf8(s, i);
        --n;
    }
    return i;
}

std::int64_t char_count(std::string_view s) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        decode_utf8(s, i);
        ++n;
    }
    return n;
}

// Only ASCII letters are folded, so matching is case-insensitive for A–Z alone; other characters
// must match exactly.
char32_t fold(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Only spaces are trimmed, not tabs or other blanks. LEN and LIKE both ignore trailing spaces this
// way, so 'ab  ' counts as 2.
std::string_view rtrim_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// ---- sqlite helpers ------------------------------------------------------------------------

std::string_view text_arg(sqlite3_value* v) {
    // sqlite3_value_bytes is called after sqlite3_value_text so the byte count is that of the
    // UTF-8 form. A NULL value gives an empty view rather than a null pointer.
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string_view(reinterpret_cast<const char*>(p),
                                static_cast<std::size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

bool any_null(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    }
    return false;
}

void result_text(sqlite3_context* ctx, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary std::string may be passed in.
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void result_error(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_error(ctx, s.data(), static_cast<int>(s.size()));
}

std::optional<DateTime> datetime_arg(sqlite3_value* v) {
    return DateTime::parse(text_arg(v));
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// ---- date parts ----------------------------------------------------------------------------

enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Ms };

// Names are matched case-insensitively against the long name and its short forms. Note that "y"
// means day of year and "w" means weekday, not year or week.
std::optional<Part> date_part(std::string_view name) {
    std::string n = lower(name);
    if (n == "year" || n == "yy" || n == "yyyy") return Part::Year;
    if (n == "quarter" || n == "qq" || n == "q") return Part::Quarter;
    if (n == "month" || n == "mm" || n == "m") return Part::Month;
    if (n == "dayofyear" || n == "dy" || n == "y") return Part::DayOfYear;
    if (n == "day" || n == "dd" || n == "d") return Part::Day;
    if (n == "week" || n == "wk" || n == "ww") return Part::Week;
    if (n == "weekday" || n == "dw" || n == "w") return Part::Weekday;
    if (n == "hour" || n == "hh") return Part::Hour;
    if (n == "minute" || n == "mi" || n == "n") return Part::Minute;
    if (n == "second" || n == "ss" || n == "s") return Part::Second;
    if (n == "millisecond" || n == "ms") return Part::Ms;
    return std::nullopt;
}

std::int64_t micros_of_day(const Time& t) {
    return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000000LL + t.microsecond;
}

// Carries whole days out of us in either direction. The negative branch rounds toward minus
// infinity. Example: day 10 with us = -1 becomes day 9 at 23:59:59.999999.
DateTime from_micros(std::int64_t day, std::int64_t us) {
    const std::int64_t per_day = 86400000000LL;
    day += us >= 0 ? us / per_day : -((-us + per_day - 1) / per_day);
    us = ((us % per_day) + per_day) % per_day;
    DateTime r;
    r.date = Date::from_day_number(day);
    r.time.hour = static_cast<int>(us / 3600000000LL);
    r.time.minute = static_cast<int>(us / 60000000LL % 60);
    r.time.second = static_cast<int>(us / 1000000 % 60);
    r.time.microsecond = static_cast<int>(us % 1000000);
    return r;
}

// Months are counted from year*12 so that a carry across years falls out of the division. The day
// is then lowered until the date is valid: Jan 31 plus one month becomes Feb 29 in a leap year and
// Feb 28 otherwise.
DateTime add_months(DateTime d, std::int64_t months) {
    std::int64_t m = d.date.year * 12LL + (d.date.month - 1) + months;
    d.date.year = static_cast<int>(m / 12);
    d.date.month = static_cast<int>(m % 12) + 1;
    while (!Date::valid(d.date.year, d.date.month, d.date.day)) --d.date.day;
    return d;
}

void fn_getdate(sqlite3_context* ctx, int, sqlite3_value**) {
    // Registered as non-deterministic, so SQLite calls it again on each evaluation instead of
    // folding it to a constant.
    result_text(ctx, Clock::now().to_canonical());
}

void fn_dateadd(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The part is checked before NULLs, so an unknown part is an error even when the other
    // arguments are NULL.
    auto part = date_part(text_arg(argv[0]));
    if (!part) return result_error(ctx, "dateadd: unknown date part " + std::string(text_arg(argv[0])));
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    auto d = datetime_arg(argv[2]);
    if (!d)
        return result_error(ctx, "Conversion failed when converting date and/or time from character string.");
    const std::int64_t n = sqlite3_value_int64(argv[1]);
    // Beyond a few thousand years every part overflows the calendar; the server refuses too.
    if (n > 100000000LL || n < -100000000LL ||
        ((*part == Part::Year || *part == Part::Quarter || *part == Part::Month) &&
         (n > 120000 || n < -120000)) ||
        ((*part == Part::Day || *part == Part::DayOfYear || *part == Part::Weekday || *part == Part::Week) &&
         (n > 4000000 || n < -4000000)))
        return result_error(ctx, "Adding a value to a 'datetime' column caused an overflow.");
    // Day, DayOfYear and Weekday all add whole days. Time-based parts are added in microseconds
    // and renormalised by from_micros, so 23:30 plus 1 hour moves to 00:30 of the next day.
    DateTime r = *d;
    const std::int64_t day = d->date.day_number();
    const std::int64_t us = micros_of_day(d->time);
    switch (*part) {
        case Part::Year: r = add_months(*d, n * 12); break;
        case Part::Quarter: r = add_months(*d, n * 3); break;
        case Part::Month: r = add_months(*d, n); break;
        case Part::DayOfYear:
        case Part::Day:
        case Part::Weekday: r = from_micros(day + n, us); break;
        case Part::Week: r = from_micros(day + 7 * n, us); break;
        case Part::Hour: r = from_micros(day, us + n * 3600000000LL); break;
        case Part::Minute: r = from_micros(day, us + n * 60000000LL); break;
        case Part::Second: r = from_micros(day, us + n * 1000000LL); break;
        case Part::Ms: r = from_micros(day, us + n * 1000LL); break;
    }
    result_text(ctx, r.to_canonical());
}

// Number of part boundaries crossed from a to b, as the server counts them.
void fn_datediff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Counts boundaries, not elapsed time: from 2020-12-31 to 2021-01-01 is 1 year, and from 10:59
    // to 11:00 is 1 hour.
    auto part = date_part(text_arg(argv[0]));
    if (!part) return result_error(ctx, "datediff: unknown date part " + std::string(text_arg(argv[0])));
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    auto a = datetime_arg(argv[1]);
    auto b = datetime_arg(argv[2]);
    if (!a || !b)
        return result_error(ctx, "Conversion failed when converting date and/or time from character string.");
    // Whole-day difference of the calendar dates. Each time-based case adds the difference of the
    // two times, each truncated to its unit separately.
    const std::int64_t days = b->date.day_number() - a->date.day_number();
    const std::int64_t ua = micros_of_day(a->time), ub = micros_of_day(b->time);
    std::int64_t r = 0;
    switch (*part) {
        case Part::Year: r = b->date.year - a->date.year; break;
        case Part::Quarter:
            r = (b->date.year * 4LL + (b->date.month - 1) / 3) -
                (a->date.year * 4LL + (a->date.month - 1) / 3);
            break;
        case Part::Month:
            // Example: 2021-01 minus 2020-12 gives (24253) minus (24252), which is 1.
            r = (b->date.year * 12LL + b->date.month) - (a->date.year * 12LL + a->date.month);
            break;
        case Part::DayOfYear:
        case Part::Day:
        case Part::Weekday: r = days; break;
        case Part::Week: {
            // Weeks begin on Sunday.
            std::int64_t wa = a->date.day_number() - (a->date.day_of_week() - 1);
            // Both dates are moved back to the start of their week, so the difference is an exact
            // multiple of 7.
            std::int64_t wb = b->date.day_number() - (b->date.day_of_week() - 1);
            r = (wb - wa) / 7;
            break;
        }
        case Part::Hour: r = days * 24 + ub / 3600000000LL - ua / 3600000000LL; break;
        case Part::Minute: r = days * 1440 + ub / 60000000LL - ua / 60000000LL; break;
        case Part::Second: r = days * 86400 + ub / 1000000 - ua / 1000000; break;
        case Part::Ms: r = days * 86400000 + ub / 1000 - ua / 1000; break;
    }
    sqlite3_result_int64(ctx, r);
}

// ---- convert -------------------------------------------------------------------------------

struct TypeSpec {
    // The base type name in lower case, with len and scale taken from the parentheses; -1 means
    // not given.
    std::string base;
    int len = -1, scale = -1;
};

// Example: "decimal(10,2)" gives base "decimal", len 10, scale 2. "varchar(MAX)" gives len -1, and
// "int" leaves both at -1.
TypeSpec parse_type(std::string_view t) {
    TypeSpec s;
    std::size_t p = t.find('(');
    s.base = lower(t.substr(0, p));
    if (p != std::string_view::npos) {
        std::string args(t.substr(p + 1));
        s.len = std::atoi(args.c_str());
        if (auto c = args.find(','); c != std::string::npos) s.scale = std::atoi(args.c_str() + c + 1);
        if (lower(args).rfind("max", 0) == 0) s.len = -1;
    }
    return s;
}

// Only the listed style codes are formatted; any other code gives nullopt, which the caller
// reports as unsupported. Milliseconds for styles 21 and 121 are truncated from microseconds.
std::optional<std::string> styled(const DateTime& d, int style) {
    char buf[40];
    const auto& y = d.date;
    const auto& t = d.time;
    switch (style) {
        case 112: std::snprintf(buf, sizeof buf, "%04d%02d%02d", y.year, y.month, y.day); break;
        case 120:
        case 20:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y.year, y.month, y.day, t.hour,
                          t.minute, t.second);
            break;
        case 121:
        case 21:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y.year, y.month, y.day,
                          t.hour, t.minute, t.second, t.microsecond / 1000);
            break;
        case 23: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y.year, y.month, y.day); break;
        case 102: std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y.year, y.month, y.day); break;
        case 111: std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y.year, y.month, y.day); break;
        case 108: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second); break;
        default: return std::nullopt;
    }
    return std::string(buf);
}

std::string number_text(sqlite3_value* v) {
    // Floats are formatted through Decimal. Integers and text use SQLite's own text form of the
    // value.
    if (sqlite3_value_type(v) == SQLITE_FLOAT)
        return Decimal::from_double(sqlite3_value_double(v)).to_string();
    return std::string(text_arg(v));
}

void fn_convert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const TypeSpec ty = parse_type(text_arg(argv[0]));
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // A missing or NULL style is -1, which means no styling.
    const int style =
        argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int(argv[2]) : -1;
    sqlite3_value* x = argv[1];
    const std::string& b = ty.base;
    if (b == "char" || b == "varchar" || b == "nchar" || b == "nvarchar" || b == "text") {
        std::string s;
        const int st = sqlite3_value_type(x);
        // A style applies only to a text value that parses as a date and time. Text that does not
        // parse passes through unchanged, and numbers ignore the style.
        if (st == SQLITE_TEXT && style >= 0) {
            auto d = DateTime::parse(text_arg(x));
            if (d) {
                auto f = styled(*d, style);
                if (!f)
                    return result_error(ctx, "convert: style " + std::to_string(style) + " is not supported");
                s = *f;
            } else {
                s = std::string(text_arg(x));
            }
        } else {
            s = number_text(x);
        }
        // With no length given, the result is cut to 30 characters. Cutting uses offset_of, so a
        // multi-byte character is never split.
        const std::int64_t n = ty.len > 0 ? ty.len : 30;
        s.resize(offset_of(s, n));
        return result_text(ctx, s);
    }
    if (b == "numeric" || b == "decimal" || b == "money" || b == "smallmoney") {
        std::optional<Decimal> d;
        if (sqlite3_value_type(x) == SQLITE_INTEGER)
            d = Decimal(sqlite3_value_int64(x));
        else if (sqlite3_value_type(x) == SQLITE_FLOAT)
            d = Decimal::from_double(sqlite3_value_double(x));
        else
            d = Decimal::parse(text_arg(x));
        if (!d) return result_error(ctx, "Error converting data type varchar to numeric.");
        // An explicit scale wins; otherwise money types keep 4 decimal places and the others keep
        // 0. Example: convert(decimal(10,2), 3.456) rounds to 3.46 and returns a double.
        const int scale = ty.scale >= 0 ? ty.scale : (b == "money" || b == "smallmoney") ? 4 : 0;
        Decimal r = d->round(scale);
        // With scale 0, a rounded value that fits in int64 comes back as an integer; otherwise it
        // falls through to a double.
        if (scale == 0) {
            if (auto i = r.to_int64()) return sqlite3_result_int64(ctx, *i);
        }
        return sqlite3_result_double(ctx, r.to_double());
    }
    if (b == "int" || b == "integer" || b == "bigint" || b == "smallint" || b == "tinyint") {
        if (sqlite3_value_type(x) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(x));
        // Floats are truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. Text must parse as a
        // decimal with scale 0 that fits in int64, or the conversion fails.
        if (sqlite3_value_type(x) == SQLITE_FLOAT)
            return sqlite3_result_int64(ctx, static_cast<std::int64_t>(std::trunc(sqlite3_value_double(x))));
        std::string s(text_arg(x));
        auto d = Decimal::parse(s);
        if (!d || d->scale() != 0 || !d->to_int64())
            return result_error(
                ctx, "Conversion failed when converting the varchar value '" + s + "' to data type int.");
        return sqlite3_result_int64(ctx, *d->to_int64());
    }
    if (b == "float" || b == "real") return sqlite3_result_double(ctx, sqlite3_value_double(x));
    if (b == "datetime" || b == "smalldatetime" || b == "date" || b == "datetime2") {
        auto d = DateTime::parse(text_arg(x));
        if (!d)
            return result_error(ctx,
                                "Conversion failed when converting date and/or time from character string.");
        // The date type keeps only the calendar date; the other date types return the canonical
        // date-and-time text.
        if (b == "date") return result_text(ctx, d->date.to_string());
        return result_text(ctx, d->to_canonical());
    }
    result_error(ctx, "convert: type " + std::string(text_arg(argv[0])) + " is not supported");
}

// ---- text functions ------------------------------------------------------------------------

void fn_len(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // A NULL argument gives NULL. Any other value is read as text and counted in characters after
    // trailing spaces are dropped.
    sqlite3_result_int64(ctx, char_count(rtrim_blanks(text_arg(argv[0]))));
}

void fn_charindex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Arguments are the string to find, then the string to search, then an optional 1-based start.
    // A start below 1 is treated as 1.
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    auto needle = code_points(text_arg(argv[0]));
    auto hay = code_points(text_arg(argv[1]));
    std::int64_t start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1) start = 1;
    // An empty needle, and a needle not found, both return 0. Positions are 1-based character
    // indices.
    if (needle.empty()) return sqlite3_result_int64(ctx, 0);
    for (std::size_t i = static_cast<std::size_t>(start - 1); i + needle.size() <= hay.size(); ++i) {
        bool ok = true;
        for (std::size_t k = 0; k < needle.size() && ok; ++k) ok = fold(hay[i + k]) == fold(needle[k]);
        if (ok) return sqlite3_result_int64(ctx, static_cast<std::int64_t>(i) + 1);
    }
    sqlite3_result_int64(ctx, 0);
}

void fn_substring(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::string_view s = text_arg(argv[0]);
    std::int64_t start = sqlite3_value_int64(argv[1]);
    std::int64_t len = sqlite3_value_int64(argv[2]);
    // Only a negative length is refused; a start of 0 or below is allowed.
    if (len < 0) return result_error(ctx, "Invalid length parameter passed to the substring function.");
    // Characters start .. start+len-1, counted from 1; positions before 1 count but give nothing.
    std::int64_t end = start + len;
    // Example: start 0, length 3 gives end 3; start is raised to 1, so characters 1 and 2 are
    // returned. The end is computed before start is clamped.
    if (start < 1) start = 1;
    if (end <= start) return result_text(ctx, std::string());
    // The end offset is measured from a within the substring, so only the characters after a are
    // walked again.
    std::size_t a = offset_of(s, start - 1);
    std::size_t b = a + offset_of(s.substr(a), end - start);
    result_text(ctx, std::string(s.substr(a, b - a)));
}

void fn_left(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::string_view s = text_arg(argv[0]);
    std::int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) return result_error(ctx, "Invalid length parameter passed to the left function.");
    // An n beyond the string's length returns the whole string.
    result_text(ctx, std::string(s.substr(0, offset_of(s, n))));
}

void fn_right(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::string_view s = text_arg(argv[0]);
    std::int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) return result_error(ctx, "Invalid length parameter passed to the right function.");
    std::int64_t total = char_count(s);
    // Cuts at character total-n, so the last n characters remain.
    if (n >= total) return result_text(ctx, std::string(s));
    result_text(ctx, std::string(s.substr(offset_of(s, total - n))));
}

// ---- LIKE ----------------------------------------------------------------------------------

struct PatternItem {
    // Char is a folded literal, One is '_', Many is '%', and Class is a bracket set made of
    // inclusive, folded ranges, inverted when negate is set.
    enum Kind { Char, One, Many, Class } kind;
    char32_t c = 0;
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

// Turns the pattern into items once, so matching does not re-parse brackets. Characters are folded
// here, which lets item_matches fold only the value side.
std::vector<PatternItem> compile_pattern(std::string_view pattern, std::optional<char32_t> esc) {
    auto cps = code_points(pattern);
    std::vector<PatternItem> out;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        // An escape makes the next character a literal. An escape character at the very end has no
        // next character and is handled by the branches below like any other character.
        if (esc && c == *esc && i + 1 < cps.size()) {
            out.push_back({PatternItem::Char, fold(cps[++i]), false, {}});
        } else if (c == '%') {
            // Runs of '%' collapse into one Many, which keeps backtracking in server_like from
            // revisiting equivalent positions.
            if (out.empty() || out.back().kind != PatternItem::Many)
                out.push_back({PatternItem::Many, 0, false, {}});
        } else if (c == '_') {
            out.push_back({PatternItem::One, 0, false, {}});
        } else if (c == '[') {
            std::size_t j = i + 1;
            PatternItem cls{PatternItem::Class, 0, false, {}};
            if (j < cps.size() && cps[j] == '^') {
                cls.negate = true;
                ++j;
            }
            std::size_t first = j;
            // A ']' right after '[' or '[^' is a member, not the end of the class.
            while (j < cps.size() && (cps[j] != ']' || j == first)) {
                char32_t lo = cps[j];
                // "a-z" becomes one range. A '-' right before ']' or at the end is taken as a
                // plain member.
                if (j + 2 < cps.size() && cps[j + 1] == '-' && cps[j + 2] != ']') {
                    cls.ranges.push_back({fold(lo), fold(cps[j + 2])});
                    j += 3;
                } else {
                    cls.ranges.push_back({fold(lo), fold(lo)});
                    ++j;
                }
            }
            // Only the '[' becomes a literal; i is not advanced, so the characters after it are
            // compiled again as ordinary pattern items.
            if (j >= cps.size()) {  // no closing bracket: a plain '['
                out.push_back({PatternItem::Char, '[', false, {}});
                continue;
            }
            out.push_back(std::move(cls));
            i = j;
        } else {
            out.push_back({PatternItem::Char, fold(c), false, {}});
        }
    }
    return out;
}

// Many never matches a single character here, because server_like deals with it before calling
// this function.
bool item_matches(const PatternItem& p, char32_t c) {
    c = fold(c);
    switch (p.kind) {
        case PatternItem::Char: return p.c == c;
        case PatternItem::One: return true;
        case PatternItem::Class: {
            bool in = false;
            for (auto [lo, hi] : p.ranges) in = in || (c >= lo && c <= hi);
            return in != p.negate;
        }
        case PatternItem::Many: break;
    }
    return false;
}

// SQLite runs X LIKE Y [ESCAPE Z] as like(Y, X[, Z]), so argv[0] is the pattern and argv[1] the
// value. Registering "like" therefore replaces the built-in LIKE operator on this connection.
void fn_like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::optional<char32_t> esc;
    if (argc > 2) {
        std::string_view e = text_arg(argv[2]);
        if (e.empty()) return result_error(ctx, "ESCAPE expression must be a single character");
        std::size_t i = 0;
        // Only the first character of the escape text is used; any further characters are ignored.
        esc = decode_utf8(e, i);
    }
    sqlite3_result_int(ctx, server_like(text_arg(argv[0]), text_arg(argv[1]), esc) ? 1 : 0);
}

// ---- catalogue -----------------------------------------------------------------------------

std::string bare_object_name(std::string_view name) {
    // Example: "dbo.[Orders]" gives "Orders". Only the part after the last dot is kept, and then
    // one pair of brackets or double quotes is removed.
    std::string n(name);
    auto strip = [](std::string& s) {
        if (s.size() >= 2 && ((s.front() == '[' && s.back() == ']') || (s.front() == '"' && s.back() == '"')))
            s = s.substr(1, s.size() - 2);
    };
    if (auto dot = n.rfind('.'); dot != std::string::npos) n = n.substr(dot + 1);
    strip(n);
    return n;
}

void fn_catalog_id(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Returns the id whether or not such an object exists; object_id below is the one that checks.
    sqlite3_result_int(ctx, catalog_id(bare_object_name(text_arg(argv[0]))));
}

void fn_object_id(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string name = bare_object_name(text_arg(argv[0]));
    // The query runs on the same connection that called the function. This is why object_id is
    // registered as non-deterministic: its answer changes as objects are created or dropped.
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    const char* q =
        "SELECT 1 FROM main.sqlite_master WHERE type IN ('table','view','trigger') "
        "AND name = ?1 COLLATE NOCASE";
    // On a prepare failure, finalize is still called; SQLite accepts a null statement here.
    if (sqlite3_prepare_v2(db, q, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return result_error(ctx, sqlite3_errmsg(db));
    }
    sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    // The id is computed from the name as given, not as stored. Because catalog_id folds case,
    // both give the same number.
    if (found)
        sqlite3_result_int(ctx, catalog_id(name));
    else
        sqlite3_result_null(ctx);
}

}  // namespace

// Trailing spaces are trimmed from both sides first, so 'abc ' LIKE 'abc' holds. Example: pattern
// "a%c" on "abxc" records the '%' at v=1 and fails on 'b'. It then retries at v=2 and v=3, where
// 'c' matches, and returns true.
bool server_like(std::string_view pattern, std::string_view value, std::optional<char32_t> escape) {
    const auto items = compile_pattern(rtrim_blanks(pattern), escape);
    const auto text = code_points(rtrim_blanks(value));
    // Wildcard matching with backtracking to the last '%'.
    std::size_t p = 0, v = 0;
    // star is the item index of the last '%' seen; star_v is the value position that this '%'
    // currently absorbs up to.
    std::size_t star = std::string::npos, star_v = 0;
    while (v < text.size()) {
        if (p < items.size() && items[p].kind == PatternItem::Many) {
            star = p++;
            star_v = v;
        } else if (p < items.size() && item_matches(items[p], text[v])) {
            ++p;
            ++v;
        } else if (star != std::string::npos) {
            // A mismatch after a '%' lets the '%' take one more character, and matching restarts
            // just after it. Only the latest '%' is retried.
            p = star + 1;
            v = ++star_v;
        } else {
            return false;
        }
    }
    while (p < items.size() && items[p].kind == PatternItem::Many) ++p;
    // The match succeeds only if the value is used up and the remaining items are all '%'.
    return p == items.size();
}

std::int32_t catalog_id(std::string_view name) {
    // A 32-bit FNV-1a hash over the lower-cased bytes, so ids ignore ASCII case.
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        h *= 16777619u;
    }
    // Masking the top bit and setting the lowest makes every id positive and odd, so it is never
    // zero or negative.
    return static_cast<std::int32_t>(h & 0x7FFFFFFF) | 1;
}

bool register_server_functions(sqlite3* db, std::string& error) {
    struct Fn {
        const char* name;
        int argc;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    // convert, charindex and like appear twice, once per argument count, because SQLite keys each
    // function by name and argc.
    static const Fn kFns[] = {
        {"getdate", 0, fn_getdate, false},
        {"dateadd", 3, fn_dateadd, true},
        {"datediff", 3, fn_datediff, true},
        {"convert", 2, fn_convert, true},
        {"convert", 3, fn_convert, true},
        {"len", 1, fn_len, true},
        {"charindex", 2, fn_charindex, true},
        {"charindex", 3, fn_charindex, true},
        {"substring", 3, fn_substring, true},
        {"left", 2, fn_left, true},
        {"right", 2, fn_right, true},
        {"like", 2, fn_like, true},
        {"like", 3, fn_like, true},
        {"catalog_id", 1, fn_catalog_id, true},
        {"object_id", 1, fn_object_id, false},
    };
    for (const Fn& f : kFns) {
        // Only functions whose result depends on nothing but their arguments are marked
        // deterministic, which allows SQLite to use them in indexes and to fold them.
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            // Stops at the first failure; functions registered before it stay on the connection.
            error = sqlite3_errmsg(db);
            return false;
        }
    }
    // TEMP views exist only on the connection that creates them, so every connection must run
    // this. IF NOT EXISTS makes a second call on the same connection harmless. The views call
    // catalog_id, which the loop above registered on this connection.
    const char* views =
        "CREATE TEMP VIEW IF NOT EXISTS sysobjects AS "
        "SELECT catalog_id(name) AS id, name AS name, "
        "CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END AS xtype, "
        "CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END AS type, "
        "catalog_id(tbl_name) AS parent_obj "
        "FROM main.sqlite_master WHERE type IN ('table','view','trigger') "
        "AND substr(name, 1, 7) <> 'sqlite_';"
        "CREATE TEMP VIEW IF NOT EXISTS sysindexes AS "
        "SELECT catalog_id(tbl_name) AS id, name AS name "
        "FROM main.sqlite_master WHERE type = 'index' AND substr(name, 1, 7) <> 'sqlite_';";
    char* msg = nullptr;
    if (sqlite3_exec(db, views, nullptr, nullptr, &msg) != SQLITE_OK) {
        // sqlite3_exec may leave msg null, so a fixed message stands in; the buffer SQLite
        // allocates is released with sqlite3_free.
        error = msg ? msg : "cannot create the catalogue views";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

}  // namespace rt::sql
