// Values of the script language: nullable scalars and the Value variant used for DataWindow items,
// host variables, SQL parameters and object-notation properties.
//
// Null rules (binding for every layer): concatenating with a null string gives null, arithmetic
// with a null gives null, and a comparison with a null is neither true nor false (Tri::Null).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/value/datetime.h"
#include "runtime/value/decimal.h"

namespace rt {

// Three-valued truth of comparisons and boolean expressions.
enum class Tri { False, True, Null };
inline bool is_true(Tri t) {
    return t == Tri::True;
}

// A nullable string. Concatenation follows the null rule.
class String {
public:
    String() = default;  // null
    String(const char* s) : v_(s ? std::optional<std::string>(s) : std::nullopt) {}
    String(std::string s) : v_(std::move(s)) {}
    String(std::string_view s) : v_(std::string(s)) {}
    String(std::nullopt_t) {}

    static String null() { return String(); }
    bool is_null() const { return !v_.has_value(); }
    // The text; "" for null. Use only where the null case was handled or does not matter.
    const std::string& str() const;
    const std::optional<std::string>& opt() const { return v_; }

    friend String operator+(const String& a, const String& b);
    friend Tri compare_eq(const String& a, const String& b);
    // Equality of two non-null texts, or of two nulls (for containers and tests, not scripts).
    friend bool operator==(const String& a, const String& b) = default;

private:
    std::optional<std::string> v_;
};

enum class ValueType : std::uint8_t {
    String,
    Long,     // 32-bit
    Integer,  // 16-bit
    Decimal,
    Double,
    Boolean,
    Date,
    Time,
    DateTime,
    Blob,
    Any,  // an untyped null (a null literal, a missing property)
};

std::string_view type_name(ValueType t);

// Declared after ValueType so that its enumerator of the same name does not shadow it.
using Blob = std::vector<std::uint8_t>;

// A typed, nullable value. A null keeps its type.
class Value {
public:
    using Payload = std::variant<std::monostate, std::string, std::int32_t, std::int16_t, Decimal, double,
                                 bool, Date, Time, DateTime, Blob>;

    Value() = default;  // untyped null
    static Value null(ValueType t) {
        Value v;
        v.type_ = t;
        return v;
    }
    // A null pointer is a null string.
    Value(const char* s)
        : p_(s ? Payload(std::in_place_type<std::string>, s) : Payload()), type_(ValueType::String) {}
    Value(std::string s) : p_(std::move(s)), type_(ValueType::String) {}
    Value(const String& s);
    Value(std::int32_t n) : p_(n), type_(ValueType::Long) {}
    Value(std::int16_t n) : p_(n), type_(ValueType::Integer) {}
    Value(Decimal d) : p_(d), type_(ValueType::Decimal) {}
    Value(double d) : p_(d), type_(ValueType::Double) {}
    Value(bool b) : p_(b), type_(ValueType::Boolean) {}
    Value(Date d) : p_(d), type_(ValueType::Date) {}
    Value(Time t) : p_(t), type_(ValueType::Time) {}
    Value(DateTime dt) : p_(dt), type_(ValueType::DateTime) {}
    Value(Blob b) : p_(std::move(b)), type_(ValueType::Blob) {}

    ValueType type() const { return type_; }
    bool is_null() const { return std::holds_alternative<std::monostate>(p_); }
    const Payload& payload() const { return p_; }

    // Typed access; the caller has checked type() and is_null().
    const std::string& as_string() const { return std::get<std::string>(p_); }
    std::int32_t as_long() const { return std::get<std::int32_t>(p_); }
    std::int16_t as_integer() const { return std::get<std::int16_t>(p_); }
    const Decimal& as_decimal() const { return std::get<Decimal>(p_); }
    double as_double() const { return std::get<double>(p_); }
    bool as_bool() const { return std::get<bool>(p_); }
    const Date& as_date() const { return std::get<Date>(p_); }
    const Time& as_time() const { return std::get<Time>(p_); }
    const DateTime& as_datetime() const { return std::get<DateTime>(p_); }
    const Blob& as_blob() const { return std::get<Blob>(p_); }

    bool is_numeric() const;
    // Numeric conversions of a non-null numeric value (Long, Integer, Decimal, Double, Boolean).
    std::optional<Decimal> to_decimal() const;
    std::optional<double> to_double() const;

    // The default text form (String(value) of the language): dates "yyyy-mm-dd", datetimes
    // "yyyy-mm-dd hh:mm:ss" (fractions only when not zero), decimals without trailing zeros,
    // booleans "true"/"false". Null gives a null String.
    String to_string() const;

    // Exact equality of type and payload (null equals null of the same type); for containers
    // and tests. Script comparisons use compare().
    friend bool operator==(const Value& a, const Value& b) = default;

private:
    // The type sits in the spare bytes after the payload's own index: with the decimal's 8-byte
    // alignment a value takes 40 bytes, not 64, and rows read into lists of values fill that much
    // less fresh memory (which costs more than reading them). Every constructor and assignment
    // writes the payload first and the type after it (members in the order declared here; no
    // constructor body writes the payload), so a payload write that reached those bytes could
    // never leave a wrong type behind.
    [[no_unique_address]] Payload p_;
    ValueType type_ = ValueType::Any;
};

// Script comparison: numbers compare numerically across numeric types, dates and datetimes by
// time, strings by byte order. Null on either side gives std::nullopt. Values of types that cannot
// be compared give std::nullopt as well.
std::optional<std::strong_ordering> compare(const Value& a, const Value& b);
Tri equals(const Value& a, const Value& b);

// Arithmetic with the null rule; Decimal when both sides are exact, Double otherwise.
// A string + anything concatenates as text. Division by zero gives null.
Value add(const Value& a, const Value& b);
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);
Value power(const Value& a, const Value& b);
Value negate(const Value& a);

}  // namespace rt
