/*
 * Implements the language's built-in functions as callbacks that write their result into `out`,
 * plus the name-sorted table that find_functions searches. Each table entry gives the argument
 * counts, the argument kinds, the result type or the argument it is taken from, and whether the
 * call is pure and strict. A strict entry's callback is not called with a null argument, so most
 * bodies read their arguments without null checks. Text is converted through the fn:: routines,
 * and absent optional results become typed nulls through set_opt.
 */
#include "runtime/dw/expr/functions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/dw/format/format.h"
#include "runtime/value/strings.h"

namespace rt::dw::detail {
namespace {

using Args = std::span<const Value* const>;

// A whole number from a numeric argument, truncated toward zero; 0 for anything else.
std::int64_t whole(const Value& v) {
    // to_decimal yields nothing for non-numbers, and when to_int64 yields nothing the result is
    // also 0. For example, -2.9 gives -2.
    if (auto d = v.to_decimal()) return d->to_int64().value_or(0);
    return 0;
}

// A string passes through unchanged, and any other type takes its default text form.
String text_of(const Value& v) {
    return v.type() == ValueType::String ? String(v.as_string()) : v.to_string();
}

void set_text(Value& out, const String& s) {
    out = Value(s);
}

// A string value met at run time is read by fn::Date. Null and types other than date, datetime and
// string give no date, and a datetime gives its date part.
std::optional<Date> date_of(const Value& v) {
    if (v.is_null()) return std::nullopt;
    switch (v.type()) {
        case ValueType::Date: return v.as_date();
        case ValueType::DateTime: return v.as_datetime().date;
        case ValueType::String: return fn::Date(String(v.as_string()));
        default: return std::nullopt;
    }
}

// An empty optional gives a null of type `t`, so even a missing result carries the function's
// declared type.
template <class T>
void set_opt(Value& out, const std::optional<T>& v, ValueType t) {
    if (v)
        out = Value(*v);
    else
        out = Value::null(t);
}

// ---- rows, pages, clock --------------------------------------------------------------------------

void f_getrow(Value& out, Args, const Frame& f) {
    // Row, count and page numbers are narrowed to the 32-bit type the table declares (Long).
    out = Value(static_cast<std::int32_t>(f.row));
}
void f_currentrow(Value& out, Args, const Frame& f) {
    out = Value(static_cast<std::int32_t>(f.ctx.current_row()));
}
void f_rowcount(Value& out, Args, const Frame& f) {
    out = Value(static_cast<std::int32_t>(f.ctx.row_count()));
}
void f_page(Value& out, Args, const Frame& f) {
    out = Value(static_cast<std::int32_t>(f.ctx.page()));
}
void f_pagecount(Value& out, Args, const Frame& f) {
    out = Value(static_cast<std::int32_t>(f.ctx.page_count()));
}
void f_today(Value& out, Args, const Frame&) {
    out = Value(fn::Today());
}
void f_now(Value& out, Args, const Frame&) {
    out = Value(fn::Now());
}
void f_describe(Value& out, Args a, const Frame& f) {
    out = Value(f.ctx.describe(a[0]->as_string()));
}
void f_lookupdisplay(Value& out, Args a, const Frame& f) {
    // Outside 1..row_count(), for example row 0 in a header without rows, the context must not be
    // asked, so the result is a null string.
    if (!f.has_row) {
        out = Value::null(ValueType::String);
        return;
    }
    out = f.ctx.lookup_display(a[0]->as_long(), f.row);
}

// ---- conversion ----------------------------------------------------------------------------------

void f_isnull(Value& out, Args a, const Frame&) {
    // isnull is not strict in the table, so a null argument does reach it and gives true.
    out = Value(a[0]->is_null());
}
void f_string(Value& out, Args a, const Frame&) {
    // With one argument the result is the value's default text. With two, it is the text that
    // format() makes with the second argument as the format.
    if (a.size() == 1)
        set_text(out, a[0]->to_string());
    else
        out = Value(format(*a[0], a[1]->as_string()));
}
void f_number(Value& out, Args a, const Frame&) {
    // Text is read by fn::Dec and then turned into a double. Other types convert directly, giving
    // a null Double when to_double yields nothing.
    if (a[0]->type() == ValueType::String) {
        const auto d = fn::Dec(String(a[0]->as_string()));
        set_opt(out, d ? std::optional<double>(d->to_double()) : std::nullopt, ValueType::Double);
    } else {
        set_opt(out, a[0]->to_double(), ValueType::Double);
    }
}
void f_dec(Value& out, Args a, const Frame&) {
    if (a[0]->type() == ValueType::String)
        set_opt(out, fn::Dec(String(a[0]->as_string())), ValueType::Decimal);
    else
        set_opt(out, a[0]->to_decimal(), ValueType::Decimal);
}
void f_long(Value& out, Args a, const Frame&) {
    if (a[0]->type() == ValueType::String) {
        set_opt(out, fn::Long(String(a[0]->as_string())), ValueType::Long);
        return;
    }
    // Numbers are truncated by whole() and then cast to 32 bits, so long(2.7) is 2.
    out = Value(static_cast<std::int32_t>(whole(*a[0])));
}
void f_integer(Value& out, Args a, const Frame&) {
    if (a[0]->type() == ValueType::String) {
        set_opt(out, fn::Integer(String(a[0]->as_string())), ValueType::Integer);
        return;
    }
    // Same path as long() but cast to the 16-bit Integer type, so integer(-3.9) is -3.
    out = Value(static_cast<std::int16_t>(whole(*a[0])));
}
void f_date1(Value& out, Args a, const Frame&) {
    set_opt(out, date_of(*a[0]), ValueType::Date);
}
void f_date3(Value& out, Args a, const Frame&) {
    // Each of year, month and day is truncated toward zero by whole() before fn::Date sees it.
    out = Value(fn::Date(static_cast<int>(whole(*a[0])), static_cast<int>(whole(*a[1])),
                         static_cast<int>(whole(*a[2]))));
}
void f_datetime1(Value& out, Args a, const Frame&) {
    const Value& v = *a[0];
    // A datetime is kept as it is. A text longer than 10 is parsed whole by DateTime::parse.
    // Shorter text and dates are read by date_of and widened by fn::DateTime.
    if (v.type() == ValueType::DateTime)
        out = v;
    else if (v.type() == ValueType::String && v.as_string().size() > 10)
        set_opt(out, DateTime::parse(v.as_string()), ValueType::DateTime);
    else
        set_opt(out, fn::DateTime(date_of(v)), ValueType::DateTime);
}
void f_datetime2(Value& out, Args a, const Frame&) {
    // The first argument may be a date, a datetime or text, via date_of; the second is read as a
    // time.
    set_opt(out, fn::DateTime(date_of(*a[0]), a[1]->as_time()), ValueType::DateTime);
}
void f_isnumber(Value& out, Args a, const Frame&) {
    set_opt(out, fn::IsNumber(String(a[0]->as_string())), ValueType::Boolean);
}
void f_isdate(Value& out, Args a, const Frame&) {
    set_opt(out, fn::IsDate(String(a[0]->as_string())), ValueType::Boolean);
}

// ---- dates ---------------------------------------------------------------------------------------

void f_year(Value& out, Args a, const Frame&) {
    // date_of also takes a datetime, using its date part; month and day below work the same way.
    out = Value(static_cast<std::int32_t>(date_of(*a[0])->year));
}
void f_month(Value& out, Args a, const Frame&) {
    out = Value(static_cast<std::int32_t>(date_of(*a[0])->month));
}
void f_day(Value& out, Args a, const Frame&) {
    out = Value(static_cast<std::int32_t>(date_of(*a[0])->day));
}
void f_daysafter(Value& out, Args a, const Frame&) {
    const auto d1 = date_of(*a[0]), d2 = date_of(*a[1]);
    // The result is d2 minus d1 in day numbers: a day and the next give 1, and the same pair
    // reversed gives -1.
    out = Value(static_cast<std::int32_t>(d2->day_number() - d1->day_number()));
}
void f_relativedate(Value& out, Args a, const Frame&) {
    // n is truncated by whole(), and a negative n moves back.
    out = Value(date_of(*a[0])->add_days(whole(*a[1])));
}

// ---- numbers -------------------------------------------------------------------------------------

void f_abs(Value& out, Args a, const Frame&) {
    const Value& v = *a[0];
    // Doubles are tested directly, and other numbers by the sign of their decimal form. The table
    // takes the result type from the argument (result_from_arg 0).
    const bool neg = v.type() == ValueType::Double ? v.as_double() < 0 : v.to_decimal()->sign() < 0;
    out = neg ? negate(v) : v;
}
void round_or_truncate(Value& out, Args a, bool round) {
    // Doubles beyond the exact range (and infinities) have no fraction digits left to round.
    if (a[0]->type() == ValueType::Double && !(std::fabs(a[0]->as_double()) < 1e36)) {
        out = *a[0];
        return;
    }
    // The digit count is clamped to -18..Decimal::kMaxScale, so round(x, -40) rounds as round(x,
    // -18).
    const int digits = static_cast<int>(std::clamp<std::int64_t>(whole(*a[1]), -18, Decimal::kMaxScale));
    const Decimal d = *a[0]->to_decimal();
    const Decimal r = round ? d.round(digits) : d.truncate(digits);
    // A double is rounded in its decimal form and turned back into a double, so the result keeps
    // the argument's type.
    if (a[0]->type() == ValueType::Double)
        out = Value(r.to_double());
    else
        out = Value(r);
}
void f_round(Value& out, Args a, const Frame&) {
    round_or_truncate(out, a, true);
}
void f_truncate(Value& out, Args a, const Frame&) {
    round_or_truncate(out, a, false);
}
void f_mod(Value& out, Args a, const Frame&) {
    const Value &x = *a[0], &y = *a[1];
    const auto whole_type = [](ValueType t) { return t == ValueType::Long || t == ValueType::Integer; };
    // When both arguments are whole-number types, the integer remainder is taken with the sign of
    // x, so mod(-7, 3) is -1. A zero divisor gives a null Long.
    if (whole_type(x.type()) && whole_type(y.type())) {
        const std::int64_t d = whole(y);
        if (d == 0)
            out = Value::null(ValueType::Long);
        else
            out = Value(static_cast<std::int32_t>(whole(x) % d));
        return;
    }
    // Otherwise the result is x - trunc(x / y) * y, in the types divide() yields. For example,
    // mod(7.5, 2) gives a quotient of 3.75, truncated to 3, and 7.5 - 6 = 1.5. A null quotient
    // gives a null of its type.
    const Value q = divide(x, y);
    if (q.is_null()) {
        out = Value::null(q.type());
        return;
    }
    Value whole_q;
    if (q.type() == ValueType::Double)
        whole_q = Value(std::trunc(q.as_double()));
    else
        whole_q = Value(q.to_decimal()->truncate(0));
    out = subtract(x, multiply(whole_q, y));
}
void f_rgb(Value& out, Args a, const Frame&) {
    // The first argument goes in the low byte, the second in the next and the third above them:
    // rgb(255, 0, 0) is 255 and rgb(0, 0, 1) is 65536. The parts are not clamped.
    const std::int64_t v = whole(*a[0]) + 256 * whole(*a[1]) + 65536 * whole(*a[2]);
    out = Value(static_cast<std::int32_t>(v));
}

// ---- text ----------------------------------------------------------------------------------------

void f_lower(Value& out, Args a, const Frame&) {
    // These text functions work on characters through the fn:: routines, on the argument's text
    // form.
    set_text(out, fn::Lower(text_of(*a[0])));
}
void f_upper(Value& out, Args a, const Frame&) {
    set_text(out, fn::Upper(text_of(*a[0])));
}
void f_trim(Value& out, Args a, const Frame&) {
    set_text(out, fn::Trim(text_of(*a[0])));
}
void f_ltrim(Value& out, Args a, const Frame&) {
    set_text(out, fn::LeftTrim(text_of(*a[0])));
}
void f_rtrim(Value& out, Args a, const Frame&) {
    set_text(out, fn::RightTrim(text_of(*a[0])));
}
void f_len(Value& out, Args a, const Frame&) {
    set_opt(out, fn::Len(text_of(*a[0])), ValueType::Long);
}
void f_left(Value& out, Args a, const Frame&) {
    set_text(out, fn::Left(text_of(*a[0]), whole(*a[1])));
}
void f_right(Value& out, Args a, const Frame&) {
    set_text(out, fn::Right(text_of(*a[0]), whole(*a[1])));
}
void f_mid(Value& out, Args a, const Frame&) {
    // With two arguments mid runs to the end of the text.
    if (a.size() == 2)
        set_text(out, fn::Mid(text_of(*a[0]), whole(*a[1])));
    else
        set_text(out, fn::Mid(text_of(*a[0]), whole(*a[1]), whole(*a[2])));
}
void f_pos(Value& out, Args a, const Frame&) {
    // Without a third argument the search starts at character 1.
    const std::int64_t start = a.size() == 3 ? whole(*a[2]) : 1;
    set_opt(out, fn::Pos(text_of(*a[0]), text_of(*a[1]), start), ValueType::Long);
}
void f_fill(Value& out, Args a, const Frame&) {
    set_text(out, fn::Fill(text_of(*a[0]), whole(*a[1])));
}

// Short names for the result types used in the table.
constexpr auto S = ValueType::String;
constexpr auto L = ValueType::Long;
constexpr auto B = ValueType::Boolean;

// Sorted by name; entries of one name differ in their number of arguments.
const Function kFunctions[] = {
    {"abs", 1, 1, "N", ValueType::Any, 0, true, true, f_abs},
    {"currentrow", 0, 0, "", L, -1, false, false, f_currentrow},
    {"date", 1, 1, "X", ValueType::Date, -1, true, true, f_date1},
    {"date", 3, 3, "NNN", ValueType::Date, -1, true, true, f_date3},
    {"datetime", 1, 1, "X", ValueType::DateTime, -1, true, true, f_datetime1},
    {"datetime", 2, 2, "DT", ValueType::DateTime, -1, true, true, f_datetime2},
    {"day", 1, 1, "D", L, -1, true, true, f_day},
    {"daysafter", 2, 2, "DD", L, -1, true, true, f_daysafter},
    {"dec", 1, 1, "A", ValueType::Decimal, -1, true, true, f_dec},
    {"describe", 1, 1, "S", S, -1, false, true, f_describe},
    {"fill", 2, 2, "SN", S, -1, true, true, f_fill},
    {"getrow", 0, 0, "", L, -1, false, false, f_getrow},
    {"integer", 1, 1, "A", ValueType::Integer, -1, true, true, f_integer},
    {"isdate", 1, 1, "S", B, -1, true, true, f_isdate},
    {"isnull", 1, 1, "A", B, -1, true, false, f_isnull},
    {"isnumber", 1, 1, "S", B, -1, true, true, f_isnumber},
    {"left", 2, 2, "SN", S, -1, true, true, f_left},
    {"len", 1, 1, "S", L, -1, true, true, f_len},
    {"long", 1, 1, "A", L, -1, true, true, f_long},
    {"lookupdisplay", 1, 1, "C", S, -1, false, false, f_lookupdisplay},
    {"lower", 1, 1, "S", S, -1, true, true, f_lower},
    {"ltrim", 1, 1, "S", S, -1, true, true, f_ltrim},
    {"mid", 2, 3, "SNN", S, -1, true, true, f_mid},
    {"mod", 2, 2, "NN", ValueType::Any, 0, true, true, f_mod},
    {"month", 1, 1, "D", L, -1, true, true, f_month},
    {"now", 0, 0, "", ValueType::Time, -1, false, false, f_now},
    {"number", 1, 1, "A", ValueType::Double, -1, true, true, f_number},
    {"page", 0, 0, "", L, -1, false, false, f_page},
    {"pagecount", 0, 0, "", L, -1, false, false, f_pagecount},
    {"pos", 2, 3, "SSN", L, -1, true, true, f_pos},
    {"relativedate", 2, 2, "DN", ValueType::Date, -1, true, true, f_relativedate},
    {"rgb", 3, 3, "NNN", L, -1, true, true, f_rgb},
    {"right", 2, 2, "SN", S, -1, true, true, f_right},
    {"round", 2, 2, "NN", ValueType::Any, 0, true, true, f_round},
    {"rowcount", 0, 0, "", L, -1, false, false, f_rowcount},
    {"rtrim", 1, 1, "S", S, -1, true, true, f_rtrim},
    {"string", 1, 2, "AS", S, -1, true, true, f_string},
    {"today", 0, 0, "", ValueType::Date, -1, false, false, f_today},
    {"trim", 1, 1, "S", S, -1, true, true, f_trim},
    {"truncate", 2, 2, "NN", ValueType::Any, 0, true, true, f_truncate},
    {"upper", 1, 1, "S", S, -1, true, true, f_upper},
    {"year", 1, 1, "D", L, -1, true, true, f_year},
};

}  // namespace

std::span<const Function> find_functions(std::string_view name) {
    // A binary search finds the first entry not below `name`, then the search walks over the
    // entries equal to it; "date" and "datetime" have two each. The comparison is exact, so names
    // must be lower case and the table must stay sorted.
    const auto lo = std::lower_bound(std::begin(kFunctions), std::end(kFunctions), name,
                                     [](const Function& f, std::string_view n) { return f.name < n; });
    auto hi = lo;
    while (hi != std::end(kFunctions) && hi->name == name) ++hi;
    return {lo, hi};
}

}  // namespace rt::dw::detail
