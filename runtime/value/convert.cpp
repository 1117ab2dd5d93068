/*
 * Converts a runtime value, or raw text, to an asked value type, and gives nothing when it cannot.
 * `convert` keeps nulls null and passes a value through unchanged for `Any` or its own type. It
 * sends strings on to `convert_text`, refuses blobs, and goes through decimal or double forms for
 * the other types. `convert_text` trims the text, turns empty text into a typed null and parses it
 * by type. Integer and Long both end in `whole_number`, which checks the range.
 */
#include "runtime/value/convert.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime/value/strings.h"

namespace rt {

namespace {

// A whole number that fits the asked integer type, or nothing.
std::optional<Value> whole_number(const Decimal& d, ValueType t) {
    // A fraction is refused: "2.5" gives nothing, while "3.0" becomes 3.
    if (d.truncate(0) != d) return std::nullopt;
    const auto n = d.to_int64();
    if (!n) return std::nullopt;
    if (t == ValueType::Integer) {
        // Integer is 16-bit, so 40000 is refused as Integer but accepted as Long, whose range is
        // 32-bit.
        if (*n < std::numeric_limits<std::int16_t>::min() || *n > std::numeric_limits<std::int16_t>::max())
            return std::nullopt;
        return Value(static_cast<std::int16_t>(*n));
    }
    if (*n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return Value(static_cast<std::int32_t>(*n));
}

// A double from number text; beyond the decimal range ("1e300") through strtod, but only for
// plain number characters (no "inf", "nan" or hexadecimal forms).
std::optional<double> double_of(std::string_view s) {
    if (auto d = Decimal::parse(s)) return d->to_double();
    // Only plain number characters reach strtod, so "inf", "nan" and hexadecimal forms give
    // nothing.
    if (s.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return std::nullopt;
    const std::string text(s);
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // All of the text must be read and the result must be finite: "1e400" overflows to infinity
    // and is refused.
    if (end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

std::optional<Value> convert_text(std::string_view text, ValueType t) {
    // String, Any and Blob keep the text untrimmed; only the parsed types below are trimmed.
    if (t == ValueType::String || t == ValueType::Any) return Value(std::string(text));
    if (t == ValueType::Blob) return Value(Blob(text.begin(), text.end()));
    const std::string_view s = trim(text);
    // Blank or whitespace-only text is a null of the asked type, not a failure.
    if (s.empty()) return Value::null(t);
    switch (t) {
        case ValueType::Long:
        case ValueType::Integer: {
            auto d = Decimal::parse(s);
            if (!d) return std::nullopt;
            return whole_number(*d, t);
        }
        case ValueType::Decimal: {
            auto d = Decimal::parse(s);
            if (!d) return std::nullopt;
            return Value(*d);
        }
        case ValueType::Double: {
            auto d = double_of(s);
            if (!d) return std::nullopt;
            return Value(*d);
        }
        case ValueType::Boolean:
            // Only 1, 0, true and false are accepted, the words in any case; "yes" gives nothing.
            if (s == "1" || ascii_iequal(s, "true")) return Value(true);
            if (s == "0" || ascii_iequal(s, "false")) return Value(false);
            return std::nullopt;
        case ValueType::Date: {
            auto d = Date::parse(s);
            if (!d) return std::nullopt;
            return Value(*d);
        }
        case ValueType::Time: {
            // Text longer than 10 characters is first tried as a date-time, keeping its time part;
            // if that fails it is parsed as a time.
            if (s.size() > 10)
                if (auto dt = DateTime::parse(s)) return Value(dt->time);
            auto tm = Time::parse(s);
            if (!tm) return std::nullopt;
            return Value(*tm);
        }
        case ValueType::DateTime: {
            auto dt = DateTime::parse(s);
            if (!dt) return std::nullopt;
            return Value(*dt);
        }
        default: return std::nullopt;
    }
}

std::optional<Value> convert(const Value& v, ValueType t) {
    // A null stays null, typed as asked; for Any it keeps its own type.
    if (v.is_null()) return Value::null(t == ValueType::Any ? v.type() : t);
    if (t == ValueType::Any || v.type() == t) return v;
    if (v.type() == ValueType::String) return convert_text(v.as_string(), t);
    if (v.type() == ValueType::Blob) return std::nullopt;
    switch (t) {
        case ValueType::String: return Value(v.to_string());
        case ValueType::Long:
        case ValueType::Integer: {
            auto d = v.to_decimal();
            if (!d) return std::nullopt;
            return whole_number(*d, t);
        }
        case ValueType::Decimal: {
            auto d = v.to_decimal();
            if (!d) return std::nullopt;
            return Value(*d);
        }
        case ValueType::Double: {
            auto d = v.to_double();
            if (!d) return std::nullopt;
            return Value(*d);
        }
        case ValueType::Boolean: {
            // Any nonzero number is true, so 0.5 becomes true.
            auto d = v.to_double();
            if (!d) return std::nullopt;
            return Value(*d != 0);
        }
        case ValueType::Date:
            if (v.type() == ValueType::DateTime) return Value(v.as_datetime().date);
            return std::nullopt;
        case ValueType::DateTime:
            // The date gains a default-constructed Time.
            if (v.type() == ValueType::Date) return Value(DateTime{v.as_date(), Time{}});
            return std::nullopt;
        case ValueType::Time:
            if (v.type() == ValueType::DateTime) return Value(v.as_datetime().time);
            return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace rt
