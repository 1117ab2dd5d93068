// The conversion set itself: what each kind of value becomes in each type, and what fails.
#include "runtime/value/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "support/print_values.h"

namespace {

using rt::Value;
using rt::ValueType;

// Dereferences the parsed optional without a check, so only texts that parse may be passed; the
// default gives the -3.25 used by the number-to-text case.
Value dec_value(const char* text = "-3.25") {
    return Value(*rt::Decimal::parse(text));
}

struct ConvertCase {
    const char* what;
    Value input;
    ValueType type;
    // Compared directly with what convert returns, so a failing case passes only when convert
    // gives no value at all.
    std::optional<Value> expected;  // nullopt: the conversion fails
};

TEST(Convert, EachKindOfValueInEachType) {
    // Positive infinity, to check that a non-finite double has no decimal form.
    const double inf = std::numeric_limits<double>::infinity();
    // Numeric cases check ranges: -32768 fits a 16-bit integer while 40000 fails rather than
    // wrapping. Text cases accept blanks around a number and exponents but refuse inf and hex;
    // 1e300 still becomes a Double although it has no decimal form. Boolean text ignores case and
    // reads 0 as false, yet yes fails. Empty text to Date gives a null of type Date, not a
    // failure, while blank text to String is kept unchanged.
    const ConvertCase cases[] = {
        {"any type keeps the value", Value(std::int32_t{5}), ValueType::Any, Value(std::int32_t{5})},
        {"a typed null to Any keeps its type", Value::null(ValueType::Date), ValueType::Any,
         Value::null(ValueType::Date)},
        {"a long in a 16-bit integer", Value(std::int32_t{-32768}), ValueType::Integer,
         Value(std::int16_t{-32768})},
        {"40000 does not wrap", Value(std::int32_t{40000}), ValueType::Integer, std::nullopt},
        {"an infinite double has no decimal", Value(inf), ValueType::Decimal, std::nullopt},
        {"not a number is no integer", Value(std::nan("")), ValueType::Long, std::nullopt},
        {"a boolean counts as 1", Value(true), ValueType::Long, Value(std::int32_t{1})},
        {"a number as a boolean", Value(std::int32_t{0}), ValueType::Boolean, Value(false)},
        {"a number to text", dec_value(), ValueType::String, Value("-3.25")},
        {"a date to text", Value(rt::Date{2024, 3, 5}), ValueType::String, Value("2024-03-05")},
        {"a datetime to its date", Value(rt::DateTime{{2024, 3, 5}, {8, 0, 0, 0}}), ValueType::Date,
         Value(rt::Date{2024, 3, 5})},
        {"a date has no time of day", Value(rt::Date{2024, 3, 5}), ValueType::Time, std::nullopt},
        {"a date is no number", Value(rt::Date{2024, 3, 5}), ValueType::Long, std::nullopt},
        {"bytes are no text", Value(rt::Blob{0x41}), ValueType::String, std::nullopt},
        {"text with blanks around a number", Value(" \t-3.50 "), ValueType::Decimal, dec_value("-3.5")},
        {"an exponent", Value("1e3"), ValueType::Long, Value(std::int32_t{1000})},
        {"a double beyond the decimal range", Value("1e300"), ValueType::Double, Value(1e300)},
        {"no infinity from text", Value("inf"), ValueType::Double, std::nullopt},
        {"no hexadecimal from text", Value("0x10"), ValueType::Double, std::nullopt},
        {"true in any case", Value("TRUE"), ValueType::Boolean, Value(true)},
        {"0 is false", Value("0"), ValueType::Boolean, Value(false)},
        {"yes is no boolean text", Value("yes"), ValueType::Boolean, std::nullopt},
        {"a time", Value("08:05:09"), ValueType::Time, Value(rt::Time{8, 5, 9, 0})},
        {"blank text is a null date", Value(""), ValueType::Date, Value::null(ValueType::Date)},
        {"blank text stays text", Value("  "), ValueType::String, Value("  ")},
        {"text to bytes", Value("AB"), ValueType::Blob, Value(rt::Blob{0x41, 0x42})},
    };
    for (const ConvertCase& c : cases) {
        // Labels any failure with the case's description, and EXPECT_EQ lets later cases run after
        // one fails; the optional result is compared whole, nullopt included.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rt::convert(c.input, c.type), c.expected);
    }
}

}  // namespace
