/*
 * Implements the runtime's values: the nullable String, type names, conversion of a Value to
 * decimal, double and text, ordering across types, and arithmetic. Comparison and arithmetic share
 * the rules of numeric_type and exact_type: pairs of exact types (Long, Integer, Decimal) are
 * combined as Decimal, and a Double on either side sends both through double. A null operand makes
 * compare return nullopt and equals Tri::Null, and arithmetic returns a typed null; an exact
 * result that overflows becomes null rather than wrapping.
 */
#include "runtime/value/value.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace rt {

const std::string& String::str() const {
    // A null String reads as empty; the static keeps the returned reference valid after the call.
    static const std::string empty;
    return v_ ? *v_ : empty;
}

String operator+(const String& a, const String& b) {
    // Null propagates: joining with a null gives a null String, not the other operand.
    if (a.is_null() || b.is_null()) return String();
    return String(*a.v_ + *b.v_);
}

Tri compare_eq(const String& a, const String& b) {
    if (a.is_null() || b.is_null()) return Tri::Null;
    return *a.v_ == *b.v_ ? Tri::True : Tri::False;
}

std::string_view type_name(ValueType t) {
    switch (t) {
        case ValueType::String: return "string";
        case ValueType::Long: return "long";
        case ValueType::Integer: return "integer";
        case ValueType::Decimal: return "decimal";
        case ValueType::Double: return "double";
        case ValueType::Boolean: return "boolean";
        case ValueType::Date: return "date";
        case ValueType::Time: return "time";
        case ValueType::DateTime: return "datetime";
        case ValueType::Blob: return "blob";
        case ValueType::Any: return "any";
    }
    return "any";
}

// A null String gives a default Payload instead of a copied string; the type is String either way.
Value::Value(const String& s)
    : p_(s.is_null() ? Payload() : Payload(std::in_place_type<std::string>, s.str())),
      type_(ValueType::String) {}

namespace {

bool numeric_type(ValueType t) {
    return t == ValueType::Long || t == ValueType::Integer || t == ValueType::Decimal ||
           t == ValueType::Double;
}

bool exact_type(ValueType t) {
    return t == ValueType::Long || t == ValueType::Integer || t == ValueType::Decimal;
}

// Default text of a double: up to 15 significant digits, as short as that allows.
std::string double_text(double d) {
    // Handled apart from snprintf so the text is always "nan", "inf" or "-inf".
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[40];
    // %.15g rounds to 15 significant digits and drops trailing zeros: 0.1+0.2 gives "0.3", 1e20
    // gives "1e+20".
    std::snprintf(buf, sizeof buf, "%.15g", d);
    // Negative zero would print as "-0" and is shown as "0".
    if (std::string_view(buf) == "-0") return "0";
    return buf;
}

}  // namespace

bool Value::is_numeric() const {
    return numeric_type(type_);
}

std::optional<Decimal> Value::to_decimal() const {
    if (is_null()) return std::nullopt;
    switch (type_) {
        case ValueType::Long: return Decimal(as_long());
        case ValueType::Integer: return Decimal(as_integer());
        case ValueType::Decimal: return as_decimal();
        case ValueType::Double: return Decimal::try_from_double(as_double());
        // Booleans convert as 1 and 0 here, although is_numeric does not count them.
        case ValueType::Boolean: return Decimal(as_bool() ? 1 : 0);
        default: return std::nullopt;
    }
}

std::optional<double> Value::to_double() const {
    if (is_null()) return std::nullopt;
    switch (type_) {
        case ValueType::Long: return static_cast<double>(as_long());
        case ValueType::Integer: return static_cast<double>(as_integer());
        case ValueType::Decimal: return as_decimal().to_double();
        case ValueType::Double: return as_double();
        case ValueType::Boolean: return as_bool() ? 1.0 : 0.0;
        default: return std::nullopt;
    }
}

String Value::to_string() const {
    if (is_null()) return String();
    switch (type_) {
        case ValueType::String: return String(as_string());
        case ValueType::Long: return String(std::to_string(as_long()));
        case ValueType::Integer: return String(std::to_string(as_integer()));
        case ValueType::Decimal: return String(as_decimal().to_string());
        case ValueType::Double: return String(double_text(as_double()));
        case ValueType::Boolean: return String(as_bool() ? "true" : "false");
        case ValueType::Date: return String(as_date().to_string());
        case ValueType::Time: return String(as_time().to_string());
        case ValueType::DateTime: return String(as_datetime().to_string());
        case ValueType::Blob: {
            // A blob's bytes are taken as text unchanged.
            const Blob& b = as_blob();
            return String(std::string(b.begin(), b.end()));
        }
        case ValueType::Any: return String();
    }
    return String();
}

namespace {

// Called only after NaN is ruled out, so the three cases cover every pair.
std::strong_ordering order_of_double(double a, double b) {
    if (a < b) return std::strong_ordering::less;
    if (a > b) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

std::optional<DateTime> as_point_in_time(const Value& v) {
    // A Date counts as that date at Time{}, so a Date and a DateTime compare as points in time.
    if (v.type() == ValueType::Date) return DateTime{v.as_date(), Time{}};
    if (v.type() == ValueType::DateTime) return v.as_datetime();
    return std::nullopt;
}

}  // namespace

std::optional<std::strong_ordering> compare(const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return std::nullopt;
    const ValueType ta = a.type(), tb = b.type();
    // Two of one kind compare directly (the common case of sorting and filtering a column).
    if (ta == tb) {
        switch (ta) {
            case ValueType::Long: return a.as_long() <=> b.as_long();
            case ValueType::Integer: return a.as_integer() <=> b.as_integer();
            case ValueType::Decimal: return a.as_decimal() <=> b.as_decimal();
            case ValueType::DateTime: return a.as_datetime() <=> b.as_datetime();
            default: break;
        }
    }
    if (numeric_type(ta) && numeric_type(tb)) {
        // Exact pairs compare as Decimal, so a Long 2 and a Decimal 2.0 are equal with no
        // rounding; otherwise both become doubles.
        if (exact_type(ta) && exact_type(tb)) return *a.to_decimal() <=> *b.to_decimal();
        const double x = *a.to_double(), y = *b.to_double();
        // NaN has no order, so the result is unknown.
        if (std::isnan(x) || std::isnan(y)) return std::nullopt;
        return order_of_double(x, y);
    }
    // std::string::compare orders bytes as unsigned char, so letter case counts and well-formed
    // UTF-8 sorts by code point.
    if (ta == ValueType::String && tb == ValueType::String) return a.as_string().compare(b.as_string()) <=> 0;
    if (ta == ValueType::Boolean && tb == ValueType::Boolean) return a.as_bool() <=> b.as_bool();
    if (ta == ValueType::Time && tb == ValueType::Time) return a.as_time() <=> b.as_time();
    // A Date or DateTime against anything other than those two is unordered.
    if (auto pa = as_point_in_time(a)) {
        if (auto pb = as_point_in_time(b)) return *pa <=> *pb;
        return std::nullopt;
    }
    if (ta == ValueType::Blob && tb == ValueType::Blob) return a.as_blob() <=> b.as_blob();
    return std::nullopt;
}

Tri equals(const Value& a, const Value& b) {
    const auto c = compare(a, b);
    // Unordered pairs, such as a string and a number, give Tri::Null rather than False.
    if (!c) return Tri::Null;
    return *c == 0 ? Tri::True : Tri::False;
}

namespace {

enum class Op { Add, Sub, Mul, Div };

// The type a numeric operation yields: Double when either side is a double, Decimal when either
// side is a decimal or the operation is a division, Long otherwise (widened to Decimal when the
// exact result leaves 32 bits, so a sum never wraps silently). Any when an operand is no number.
ValueType result_type(ValueType a, ValueType b, Op op) {
    if (!numeric_type(a) || !numeric_type(b)) return ValueType::Any;
    if (a == ValueType::Double || b == ValueType::Double) return ValueType::Double;
    // Division always leaves the Long type: Long 7 divided by Long 2 yields a Decimal.
    if (a == ValueType::Decimal || b == ValueType::Decimal || op == Op::Div) return ValueType::Decimal;
    return ValueType::Long;
}

Value exact_result(const Decimal& d, ValueType t) {
    // A Long result is kept only when the value is whole and fits 32 bits; 2147483647 + 1 comes
    // back as the Decimal 2147483648.
    if (t == ValueType::Long && d.scale() == 0 && d.mantissa() >= std::numeric_limits<std::int32_t>::min() &&
        d.mantissa() <= std::numeric_limits<std::int32_t>::max())
        return Value(static_cast<std::int32_t>(d.mantissa()));
    return Value(d);
}

Value arith(const Value& a, const Value& b, Op op) {
    // String joining takes precedence: when either side is a String, + joins the text forms, so
    // "a" + 1 gives "a1", and a null on either side gives a null String.
    if (op == Op::Add && (a.type() == ValueType::String || b.type() == ValueType::String)) {
        const String sa = a.to_string(), sb = b.to_string();
        const String s = sa + sb;
        return Value(s);
    }
    const ValueType t = result_type(a.type(), b.type(), op);
    // A null operand gives a null of the result type; a non-numeric operand gives a null Any.
    if (a.is_null() || b.is_null() || t == ValueType::Any) return Value::null(t);
    if (t == ValueType::Double) {
        const double x = *a.to_double(), y = *b.to_double();
        switch (op) {
            case Op::Add: return Value(x + y);
            case Op::Sub: return Value(x - y);
            case Op::Mul: return Value(x * y);
            case Op::Div:
                // Division by zero gives null rather than inf.
                if (y == 0) return Value::null(t);
                return Value(x / y);
        }
    }
    // t is Long or Decimal here, so both operands are exact types and to_decimal has a value.
    const Decimal x = *a.to_decimal(), y = *b.to_decimal();
    // A result past the exact range is no number at all: null, as for a division by zero.
    std::optional<Decimal> r;
    switch (op) {
        case Op::Add: r = Decimal::checked_add(x, y); break;
        case Op::Sub: r = Decimal::checked_sub(x, y); break;
        case Op::Mul: r = Decimal::checked_mul(x, y); break;
        case Op::Div: r = rt::divide(x, y); break;
    }
    // An overflowing Long operation yields a null Decimal, the type its exact result would have
    // taken.
    if (!r) return Value::null(t == ValueType::Long ? ValueType::Decimal : t);
    // A quotient stays Decimal even when whole, as for 6 / 3.
    return op == Op::Div ? Value(*r) : exact_result(*r, t);
}

}  // namespace

Value add(const Value& a, const Value& b) {
    return arith(a, b, Op::Add);
}
Value subtract(const Value& a, const Value& b) {
    return arith(a, b, Op::Sub);
}
Value multiply(const Value& a, const Value& b) {
    return arith(a, b, Op::Mul);
}
Value divide(const Value& a, const Value& b) {
    return arith(a, b, Op::Div);
}

Value power(const Value& a, const Value& b) {
    // The type follows the multiplication rule, so a Long to a whole Long power can stay Long.
    const ValueType t = result_type(a.type(), b.type(), Op::Mul);
    if (t == ValueType::Any) return Value::null(ValueType::Any);
    if (a.is_null() || b.is_null()) return Value::null(t == ValueType::Long ? ValueType::Decimal : t);
    // An exact base to a small whole exponent stays exact.
    if (t != ValueType::Double) {
        const Decimal e = *b.to_decimal();
        // The exponent must be whole: scale 0, or equal to its truncation, as 2.0 is.
        if (e.scale() == 0 || e == e.truncate(0)) {
            const auto n = e.to_int64();
            // Exponents 0 through 64 are done by repeated checked multiplication: 2 to the 3 is
            // 1*2*2*2 = 8, which exact_result keeps as a Long; other exponents fall through to
            // std::pow.
            if (n && *n >= 0 && *n <= 64) {
                std::optional<Decimal> r = Decimal(1);
                const Decimal base = *a.to_decimal();
                for (std::int64_t i = 0; r && i < *n; ++i) r = Decimal::checked_mul(*r, base);
                // An exact product that overflows gives null, not a double approximation.
                if (!r) return Value::null(ValueType::Decimal);
                return exact_result(*r, t);
            }
        }
    }
    const double r = std::pow(*a.to_double(), *b.to_double());
    // inf or NaN, as from 0 to a negative power or a negative base to a fractional one, becomes a
    // null Double.
    if (!std::isfinite(r)) return Value::null(ValueType::Double);
    return Value(r);
}

Value negate(const Value& a) {
    if (a.is_null()) return Value::null(a.type());
    switch (a.type()) {
        case ValueType::Long:
            // -(-2147483648) does not fit 32 bits, so it is negated as a Decimal and gives the
            // Decimal 2147483648.
            if (a.as_long() == std::numeric_limits<std::int32_t>::min()) return Value(-Decimal(a.as_long()));
            return Value(static_cast<std::int32_t>(-a.as_long()));
        case ValueType::Integer:
            // Likewise -(-32768) leaves 16 bits and comes back as the Long 32768.
            if (a.as_integer() == std::numeric_limits<std::int16_t>::min())
                return Value(static_cast<std::int32_t>(-a.as_integer()));
            return Value(static_cast<std::int16_t>(-a.as_integer()));
        case ValueType::Decimal: return Value(-a.as_decimal());
        case ValueType::Double: return Value(-a.as_double());
        // Non-numeric types negate to a null Any.
        default: return Value::null(ValueType::Any);
    }
}

}  // namespace rt
