/*
 * Checks the null and type rules of rt::Value and rt::String: concatenation, three-valued
 * comparison with Tri, arithmetic result types, null results for division by zero and for
 * unrelated types, cross-type comparison, default text forms, and that every kind keeps its type
 * and payload through copies and moves. Null on either side of a comparison gives Tri::Null, even
 * null against null, and is_true treats that as false. Arithmetic with a null operand gives a null
 * of the type the operation would have produced.
 */
#include "runtime/value/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using rt::Decimal;
using rt::Tri;
using rt::Value;
using rt::ValueType;

// Builds exact expected decimals from literal text; every caller passes a well-formed number, so
// the optional is dereferenced directly.
Decimal parse_dec(const char* t) {
    return *Decimal::parse(t);
}

// Null on either side makes the sum null even when the other side is empty, while "" + "" stays a
// non-null empty String.
TEST(NullRules, StringConcatenation) {
    const rt::String null;
    EXPECT_EQ(rt::String("ab") + rt::String("cd"), rt::String("abcd"));
    EXPECT_TRUE((rt::String("ab") + null).is_null());
    EXPECT_TRUE((null + rt::String("")).is_null());
    EXPECT_EQ(rt::String("") + rt::String(""), rt::String(""));
    EXPECT_FALSE(rt::String("").is_null());
}

TEST(NullRules, ComparisonsWithNullAreNeitherTrueNorFalse) {
    const rt::String null;
    EXPECT_EQ(compare_eq(rt::String("a"), rt::String("a")), Tri::True);
    EXPECT_EQ(compare_eq(rt::String("a"), rt::String("b")), Tri::False);
    EXPECT_EQ(compare_eq(rt::String("a"), null), Tri::Null);
    EXPECT_EQ(compare_eq(null, null), Tri::Null);

    // Covers the untyped Value() and typed nulls of several kinds, so the rule does not depend on
    // the type.
    const Value nulls[] = {Value(), Value::null(ValueType::Long), Value::null(ValueType::String),
                           Value::null(ValueType::Decimal), Value::null(ValueType::Date)};
    for (const Value& n : nulls) {
        SCOPED_TRACE(std::string(type_name(n.type())));
        EXPECT_EQ(equals(n, Value(std::int32_t{1})), Tri::Null);
        EXPECT_EQ(equals(Value("x"), n), Tri::Null);
        EXPECT_EQ(equals(n, n), Tri::Null);
        EXPECT_FALSE(compare(n, Value(1.0)).has_value());
        EXPECT_FALSE(is_true(equals(n, n)));
    }
}

// The result type follows the operand types even when the value is null. Division of longs is
// Decimal, a double operand makes Double, and a string operand makes String.
TEST(NullRules, ArithmeticWithNullIsNullOfTheResultType) {
    const Value one(std::int32_t{1});
    const Value nlong = Value::null(ValueType::Long);
    const Value ndec = Value::null(ValueType::Decimal);
    struct Case {
        const char* name;
        Value result;
        ValueType type;
    } cases[] = {
        {"long + null long", add(one, nlong), ValueType::Long},
        {"null decimal * long", multiply(ndec, one), ValueType::Decimal},
        {"long - null double", subtract(one, Value::null(ValueType::Double)), ValueType::Double},
        {"null / long", divide(nlong, one), ValueType::Decimal},
        {"power of null", power(ndec, Value(std::int32_t{2})), ValueType::Decimal},
        {"negated null", negate(ndec), ValueType::Decimal},
        {"string + null long", add(Value("a"), nlong), ValueType::String},
        {"null string + string", add(Value::null(ValueType::String), Value("a")), ValueType::String},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.result.is_null());
        EXPECT_EQ(c.result.type(), c.type);
    }
}

// 30000 + 30000 = 60000 does not fit in 16 bits, so two Integers add to a Long. INT32_MAX + 1
// becomes the Decimal 2147483648. 7 / 2 gives the Decimal 3.5. 0.1 + 0.2 as decimals is exactly
// 0.3, and 1.1 squared as a decimal is 1.21. A fractional exponent gives a Double. Negating
// INT32_MIN has no Long result, so it gives the Decimal 2147483648.
TEST(Value, ArithmeticResultTypesAndValues) {
    const Value i16(std::int16_t{30000});
    const Value l(std::int32_t{7});
    struct Case {
        const char* name;
        Value result;
        Value expected;
    } cases[] = {
        {"long + long", add(l, Value(std::int32_t{5})), Value(std::int32_t{12})},
        {"integer + integer leaves 16 bits as long", add(i16, i16), Value(std::int32_t{60000})},
        {"long overflow widens to decimal", add(Value(INT32_MAX), Value(std::int32_t{1})),
         Value(parse_dec("2147483648"))},
        {"long + decimal", add(l, Value(parse_dec("0.25"))), Value(parse_dec("7.25"))},
        {"decimal sum is exact", add(Value(parse_dec("0.1")), Value(parse_dec("0.2"))),
         Value(parse_dec("0.3"))},
        {"long / long is decimal", divide(l, Value(std::int32_t{2})), Value(parse_dec("3.5"))},
        {"double wins", multiply(l, Value(0.5)), Value(3.5)},
        {"string concatenation", add(Value("n="), l), Value("n=7")},
        {"exact power", power(Value(parse_dec("1.1")), Value(std::int32_t{2})), Value(parse_dec("1.21"))},
        {"fractional power is double", power(Value(4.0), Value(0.5)), Value(2.0)},
        {"negate long", negate(l), Value(std::int32_t{-7})},
        {"negate smallest long", negate(Value(INT32_MIN)), Value(parse_dec("2147483648"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The type is compared first so that a numerically equal value of the wrong type still
        // fails.
        EXPECT_EQ(c.result.type(), c.expected.type());
        EXPECT_EQ(equals(c.result, c.expected), Tri::True) << c.result.to_string().str();
    }
}

// Division by zero gives null for longs and doubles alike, and so do date + long and boolean ×
// long.
TEST(Value, DivisionByZeroAndUnrelatedTypesGiveNull) {
    EXPECT_TRUE(divide(Value(std::int32_t{1}), Value(std::int32_t{0})).is_null());
    EXPECT_TRUE(divide(Value(1.0), Value(0.0)).is_null());
    EXPECT_TRUE(add(Value(rt::Date{2024, 1, 1}), Value(std::int32_t{1})).is_null());
    EXPECT_TRUE(multiply(Value(true), Value(std::int32_t{2})).is_null());
}

// Numbers compare by value across types: Integer 2 equals Decimal 2.00 and Long 2 equals 2.0.
// Strings compare by byte, so "B" (0x42) sorts before "a" (0x61). A Date equals the DateTime at
// its midnight. A string and a number have no order.
TEST(Value, ScriptComparison) {
    using std::strong_ordering;
    EXPECT_EQ(equals(Value(std::int16_t{2}), Value(parse_dec("2.00"))), Tri::True);
    EXPECT_EQ(equals(Value(std::int32_t{2}), Value(2.0)), Tri::True);
    EXPECT_EQ(compare(Value(parse_dec("10")), Value(std::int32_t{9})), strong_ordering::greater);
    EXPECT_EQ(compare(Value("B"), Value("a")), strong_ordering::less);  // byte order
    EXPECT_EQ(compare(Value(rt::Date{2024, 1, 2}), Value(rt::DateTime{{2024, 1, 1}, {23, 0, 0, 0}})),
              strong_ordering::greater);
    EXPECT_EQ(equals(Value(rt::Date{2024, 1, 1}), Value(rt::DateTime{{2024, 1, 1}, {}})), Tri::True);
    EXPECT_FALSE(compare(Value("1"), Value(std::int32_t{1})).has_value());
}

// Decimals drop trailing zeros, so 12.5000 prints as "12.5". The double 0.1 + 0.2 prints as "0.3",
// 100.0 prints as "100", and −0.0 prints as "0".
TEST(Value, DefaultTextForms) {
    struct Case {
        const char* name;
        Value v;
        const char* text;
    } cases[] = {
        {"true", Value(true), "true"},
        {"false", Value(false), "false"},
        {"date", Value(rt::Date{2024, 3, 5}), "2024-03-05"},
        {"datetime", Value(rt::DateTime{{2024, 3, 5}, {8, 9, 10, 0}}), "2024-03-05 08:09:10"},
        {"time", Value(rt::Time{8, 9, 10, 0}), "08:09:10"},
        {"decimal without trailing zeros", Value(parse_dec("12.5000")), "12.5"},
        {"integer", Value(std::int16_t{-3}), "-3"},
        {"double", Value(0.1 + 0.2), "0.3"},
        {"whole double", Value(100.0), "100"},
        {"negative zero double", Value(-0.0), "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.v.to_string(), rt::String(c.text));
    }
    // A null String or a null char pointer makes a null Value of type String, not the untyped Any.
    EXPECT_TRUE(Value::null(ValueType::Date).to_string().is_null());
    EXPECT_TRUE(Value(rt::String()).is_null());
    EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).is_null());
    EXPECT_EQ(Value(rt::String()).type(), ValueType::String);
}

TEST(Value, EveryKindKeepsItsTypeAndPayloadThroughCopiesMovesAndAssignment) {
    // The type sits in the payload's spare bytes: whatever kind a value held before, a copy or a
    // move of another one over it must leave that other's type and payload intact.
    const std::vector<Value> kinds = {
        Value("a text too long for the string's own buffer"),
        Value(std::string("x")),
        Value("y"),
        Value(rt::String("z")),
        Value(std::int32_t{-7}),
        Value(std::int16_t{7}),
        Value(Decimal::from_parts(rt::Int128{1} << 100, 4)),
        Value(-0.5),
        Value(true),
        Value(rt::Date{2009, 3, 18}),
        Value(rt::Time{10, 20, 30, 125}),
        Value(rt::DateTime{{2009, 3, 18}, {10, 20, 30, 0}}),
        Value(rt::Blob{1, 2, 3}),
        Value::null(ValueType::Decimal),
        Value::null(ValueType::String),
        Value(static_cast<const char*>(nullptr)),
        Value(rt::String()),
        Value(),
    };
    // Lists the type of each entry of kinds in the same order; the ASSERT below stops the test if
    // the two lengths ever differ.
    const ValueType types[] = {
        ValueType::String,  ValueType::String,   ValueType::String, ValueType::String,  ValueType::Long,
        ValueType::Integer, ValueType::Decimal,  ValueType::Double, ValueType::Boolean, ValueType::Date,
        ValueType::Time,    ValueType::DateTime, ValueType::Blob,   ValueType::Decimal, ValueType::String,
        ValueType::String,  ValueType::String,   ValueType::Any};
    ASSERT_EQ(kinds.size(), std::size(types));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Value& from = kinds[i];
        SCOPED_TRACE(std::string(rt::type_name(types[i])) + " #" + std::to_string(i));
        EXPECT_EQ(from.type(), types[i]);
        for (const Value& before : kinds) {
            // Starting from every other kind makes the assignment overwrite each possible earlier
            // type and payload.
            Value copied = before;
            copied = from;
            EXPECT_EQ(copied.type(), types[i]);
            EXPECT_EQ(copied, from);
            Value moved = before;
            // The move is made from a copy so that from stays intact for the comparison that
            // follows.
            Value source = from;
            moved = std::move(source);
            EXPECT_EQ(moved.type(), types[i]);
            EXPECT_EQ(moved, from);
        }
    }
}

}  // namespace
