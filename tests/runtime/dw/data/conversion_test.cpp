// The two places a value changes type, the SQL layer reading into a typed target and the
// DataWindow taking an item, give the same answer on one table of values: the value in the asked
// type, a null, or (for a value that does not fit) a null on the SQL side and a refused item on
// the DataWindow side; never another number.
#include <gtest/gtest.h>

#include <optional>

#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"
#include "support/print_values.h"

namespace {

using rt::Value;
using rt::ValueType;

// The definition has one column per target type. column_of picks the column for each case's type.
constexpr const char* kTypes = R"srd(release 10;
datawindow(units=0 processing=1 )
detail(height=72 )
table(column=(type=int name=i )
 column=(type=long name=l )
 column=(type=decimal(18) name=d )
 column=(type=real name=r )
 column=(type=date name=day )
 column=(type=datetime name=ts )
 column=(type=time name=tm )
 )
)srd";

// Types without a column map to "". Every entry in kCases uses one of the seven mapped types.
const char* column_of(ValueType t) {
    switch (t) {
        case ValueType::Integer: return "i";
        case ValueType::Long: return "l";
        case ValueType::Decimal: return "d";
        case ValueType::Double: return "r";
        case ValueType::Date: return "day";
        case ValueType::DateTime: return "ts";
        case ValueType::Time: return "tm";
        default: return "";
    }
}

// The parse result is dereferenced without a check, so dec is only given literals that parse.
Value dec(const char* text) {
    return Value(*rt::Decimal::parse(text));
}

struct FitCase {
    const char* what;
    Value input;
    ValueType type;
    // A value of nullopt means the input does not fit. The SQL side then reads a null and the
    // DataWindow refuses the item.
    std::optional<Value> expected;  // nullopt: does not fit
};

// Each case names its input, the asked type and the expected result. In the rounding case, the 22
// fractional digits are cut to 18, and the 19th digit, 9, rounds ...678 up to ...679. The 32-bit
// minimum is written as -2147483647 - 1 because 2147483648 on its own is not an int literal.
const FitCase kCases[] = {
    {"a 16-bit integer at its limit", Value(std::int32_t{32767}), ValueType::Integer,
     Value(std::int16_t{32767})},
    {"70000 does not fit a 16-bit integer", Value(std::int32_t{70000}), ValueType::Integer, std::nullopt},
    {"70000 as text does not fit either", Value("70000"), ValueType::Integer, std::nullopt},
    {"-32769 is below the 16-bit range", dec("-32769"), ValueType::Integer, std::nullopt},
    {"the 32-bit limit fits a long", dec("-2147483648"), ValueType::Long,
     Value(std::int32_t{-2147483647 - 1})},
    {"one past the 32-bit limit", dec("2147483648"), ValueType::Long, std::nullopt},
    {"a double far beyond a long", Value(1e20), ValueType::Long, std::nullopt},
    {"a fraction is no whole number", dec("12.5"), ValueType::Integer, std::nullopt},
    {"a whole number written with a fraction", Value("12.0"), ValueType::Integer, Value(std::int16_t{12})},
    {"a double that is whole", Value(42.0), ValueType::Long, Value(std::int32_t{42})},
    {"23 integer digits as a decimal", Value("12345678901234567890123"), ValueType::Decimal,
     dec("12345678901234567890123")},
    {"23 integer digits do not fit a long", Value("12345678901234567890123"), ValueType::Long, std::nullopt},
    {"a fraction beyond 18 digits is rounded", Value("1.1234567890123456789012"), ValueType::Decimal,
     dec("1.123456789012345679")},
    {"a decimal as a double", dec("2.5"), ValueType::Double, Value(2.5)},
    {"a date as text", Value("2024-03-05"), ValueType::Date, Value(rt::Date{2024, 3, 5})},
    {"a date as text to a datetime", Value("2024-03-05"), ValueType::DateTime,
     Value(rt::DateTime{{2024, 3, 5}, {}})},
    {"a datetime text gives its date", Value("2024-03-05 10:30:15"), ValueType::Date,
     Value(rt::Date{2024, 3, 5})},
    {"a datetime text gives its time", Value("2024-03-05 10:30:15"), ValueType::Time,
     Value(rt::Time{10, 30, 15, 0})},
    {"a day that does not exist", Value("2024-02-30"), ValueType::Date, std::nullopt},
    {"words are no number", Value("abc"), ValueType::Long, std::nullopt},
    {"blank text is null", Value("   "), ValueType::Long, Value::null(ValueType::Long)},
    {"null stays null in the asked type", Value::null(ValueType::Long), ValueType::Integer,
     Value::null(ValueType::Integer)},
    {"a null date as a datetime", Value::null(ValueType::Date), ValueType::DateTime,
     Value::null(ValueType::DateTime)},
};

// The fixture opens an in-memory SQLite connection and loads kTypes. It inserts one row so that
// every case can set items on row 1.
class Conversion : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlca_.connect("sqlite::memory:"), 0) << sqlca_.SQLErrText;
        auto loaded = rt::dw::Definition::parse(kTypes);
        ASSERT_TRUE(loaded.ok()) << loaded.error->text();
        dw_.SetDefinition(std::move(loaded.definition));
        ASSERT_EQ(dw_.InsertRow(0), 1);
    }
    rt::Transaction sqlca_;
    rt::dw::DataWindow dw_;
};

TEST_F(Conversion, SqlTargetsAndDataWindowItemsAgree) {
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Value read = Value::null(c.type);
        // "select ?" hands the input back, and select_into converts it into the typed `read`,
        // which starts as a null of the asked type.
        ASSERT_EQ(sqlca_.select_into("select ?", {c.input}, {read}), 0) << sqlca_.SQLErrText;
        EXPECT_EQ(read, c.expected.value_or(Value::null(c.type))) << "SQL";

        const char* column = column_of(c.type);
        // Every case shares row 1, so the column is first reset to null. Otherwise "left as it
        // was" would see the previous case's value.
        ASSERT_EQ(dw_.SetItem(1, column, Value::null(c.type)), 1);
        const int rc = dw_.SetItem(1, column, c.input);
        if (c.expected) {
            EXPECT_EQ(rc, 1) << "DataWindow";
            EXPECT_EQ(dw_.GetItem(1, column), *c.expected) << "DataWindow";
        } else {
            EXPECT_EQ(rc, -1) << "DataWindow refuses what does not fit";
            EXPECT_EQ(dw_.GetItem(1, column), Value::null(c.type)) << "the item is left as it was";
        }
    }
}

}  // namespace
