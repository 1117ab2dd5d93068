// Reading an item without a Value (Statement::read, what a retrieve packs rows from) gives the very
// item get() gives, for every stored form and target type; the common cases come back as
// themselves, the rest as Other for get() to read. And get() itself: each stored form as the Value
// it stands for, in the column's declared type or in a type asked for.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sql_test_support.h"

namespace {

using Kind = rt::sql::Item::Kind;
using rt::ValueType;

// The item as the Value get() would build.
rt::Value as_value(const rt::sql::Item& item, ValueType t) {
    switch (item.kind) {
        case Kind::Null: return rt::Value::null(t);
        case Kind::Whole:
            return t == ValueType::Integer ? rt::Value(static_cast<std::int16_t>(item.whole))
                                           : rt::Value(static_cast<std::int32_t>(item.whole));
        case Kind::Text: return rt::Value(std::string(item.text));
        case Kind::Decimal: return rt::Value(item.decimal);
        case Kind::DateTime: return rt::Value(item.datetime);
        case Kind::Other: break;
    }
    return rt::Value();
}

// Makes `literal` the only row of table t (column x) and leaves `q` standing on it.
void stand_on_only_row(rt::Transaction& t, const std::string& literal, rt::Statement& q) {
    ASSERT_EQ(t.execute_immediate("delete from t"), 0) << t.SQLErrText;
    ASSERT_EQ(t.execute_immediate("insert into t values (" + literal + ")"), 0) << t.SQLErrText;
    q = t.prepare("select x from t");
    ASSERT_EQ(q.execute(), 0) << t.SQLErrText;
    ASSERT_TRUE(q.next());
}

// A new database whose table t has the one column x of type `declared`, holding `literal` as its
// only row, with `q` standing on that row.
void stand_on_only_value(rt::Transaction& t, const std::string& declared, const std::string& literal,
                         rt::Statement& q) {
    sqltest::connect_memory(t);
    ASSERT_EQ(t.execute_immediate("create table t (x " + declared + " null)"), 0) << t.SQLErrText;
    stand_on_only_row(t, literal, q);
}

struct ReadCase {
    const char* declared;  // the column's declared type
    const char* stored;    // the literal inserted
    ValueType target;
    Kind kind;
};

TEST(ItemRead, AgreesWithGetForEveryStoredForm) {
    const ReadCase cases[] = {
        {"int", "12", ValueType::Long, Kind::Whole},
        {"int", "-2147483648", ValueType::Long, Kind::Whole},
        {"int", "2147483648", ValueType::Long, Kind::Null},  // out of a Long's range
        {"int", "40000", ValueType::Integer, Kind::Null},    // out of an Integer's range
        {"int", "-7", ValueType::Integer, Kind::Whole},
        {"int", "NULL", ValueType::Long, Kind::Null},
        {"int", "1.5", ValueType::Long, Kind::Other},
        {"varchar(20)", "'12'", ValueType::Long, Kind::Other},
        {"varchar(30)", "'goods 1234 xxxxxxxxxxxx'", ValueType::String, Kind::Text},
        {"varchar(30)", "'  both  '", ValueType::String, Kind::Text},  // a varchar keeps its blanks
        {"char(10)", "'x  '", ValueType::String, Kind::Text},          // a char loses trailing ones
        {"varchar(30)", "''", ValueType::String, Kind::Text},
        {"int", "42", ValueType::String, Kind::Text},
        {"numeric(14,4)", "2.5", ValueType::String, Kind::Other},
        {"varchar(30)", "NULL", ValueType::String, Kind::Null},
        {"numeric(14,4)", "1234.5678", ValueType::Decimal, Kind::Decimal},
        {"numeric(14,4)", "-0.0001", ValueType::Decimal, Kind::Decimal},
        {"numeric(14,4)", "17", ValueType::Decimal, Kind::Decimal},
        {"numeric(18,4)", "123456789012.0001", ValueType::Decimal, Kind::Decimal},
        {"numeric(14,4)", "NULL", ValueType::Decimal, Kind::Null},
        {"varchar(30)", "'1.25'", ValueType::Decimal, Kind::Other},
        {"datetime", "'2009-03-18 10:00:00'", ValueType::DateTime, Kind::DateTime},
        {"datetime", "'2009-03-18 10:00:00.125'", ValueType::DateTime, Kind::DateTime},
        {"datetime", "'2009-02-30 10:00:00'", ValueType::DateTime, Kind::Null},  // no such day
        {"datetime", "'2009-03-18'", ValueType::DateTime, Kind::DateTime},       // the general parser
        {"datetime", "'not a date'", ValueType::DateTime, Kind::Null},
        {"datetime", "20090318", ValueType::DateTime, Kind::Other},
        {"datetime", "'2009-03-18 10:00:00'", ValueType::Date, Kind::Other},
        {"float", "0.5", ValueType::Double, Kind::Other},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.declared) + " " + c.stored + " as " +
                     std::string(rt::type_name(c.target)));
        rt::Transaction t;
        rt::Statement q;
        ASSERT_NO_FATAL_FAILURE(stand_on_only_value(t, c.declared, c.stored, q));
        rt::sql::Item item;
        q.read(0, c.target, item);
        EXPECT_EQ(item.kind, c.kind);
        if (item.kind != Kind::Other) {
            EXPECT_EQ(as_value(item, c.target), q.get(0, c.target));
        }
    }
}

TEST(StatementGet, EveryStoredFormReadsAsItsValue) {
    // Any is get(c): the column's declared type decides or, declared without one, what is stored.
    struct GetCase {
        const char* declared;
        const char* stored;
        ValueType target;
        rt::Value expected;
    };
    const rt::Value null_long = rt::Value::null(ValueType::Long);
    const GetCase cases[] = {
        {"int", "12", ValueType::Any, rt::Value(std::int32_t{12})},
        {"int", "2147483648", ValueType::Any, null_long},  // out of a Long's range
        {"int", "NULL", ValueType::Any, null_long},
        {"int", "2.75", ValueType::Any, null_long},  // a REAL with a fraction is no whole number
        {"float", "2.0", ValueType::Long, rt::Value(std::int32_t{2})},
        {"smallint", "-7", ValueType::Any, rt::Value(std::int16_t{-7})},
        {"smallint", "40000", ValueType::Any, rt::Value::null(ValueType::Integer)},
        {"varchar(20)", "'12'", ValueType::Long, rt::Value(std::int32_t{12})},
        {"varchar(20)", "'twelve'", ValueType::Long, null_long},
        {"int", "42", ValueType::String, rt::Value("42")},
        {"numeric(14,4)", "2.5", ValueType::String, rt::Value("2.5")},
        {"varchar(30)", "'  both  '", ValueType::Any, rt::Value("  both  ")},
        {"char(10)", "'x  '", ValueType::Any, rt::Value("x")},
        {"varchar(30)", "NULL", ValueType::Any, rt::Value::null(ValueType::String)},
        {"numeric(14,4)", "1234.5678", ValueType::Any, rt::Value(rt::Decimal::from_parts(12345678, 4))},
        {"numeric(14,4)", "17", ValueType::Any, rt::Value(rt::Decimal(17))},
        {"varchar(30)", "'1.25'", ValueType::Decimal, rt::Value(rt::Decimal::from_parts(125, 2))},
        {"float", "0.5", ValueType::Any, rt::Value(0.5)},
        {"int", "7", ValueType::Double, rt::Value(7.0)},
        {"bit", "1", ValueType::Any, rt::Value(true)},
        {"bit", "0", ValueType::Any, rt::Value(false)},
        {"datetime", "'2009-03-18 10:00:00.125'", ValueType::Any,
         rt::Value(rt::DateTime{{2009, 3, 18}, {10, 0, 0, 125000}})},
        {"datetime", "'2009-02-30 10:00:00'", ValueType::Any, rt::Value::null(ValueType::DateTime)},
        {"datetime", "20090318", ValueType::Any, rt::Value(rt::DateTime{{2009, 3, 18}, {}})},
        {"datetime", "'2009-03-18 10:00:00'", ValueType::Date, rt::Value(rt::Date{2009, 3, 18})},
        {"time", "'10:20:30'", ValueType::Any, rt::Value(rt::Time{10, 20, 30, 0})},
        {"image", "X'00FF10'", ValueType::Any, rt::Value(rt::Blob{0x00, 0xff, 0x10})},
        {"image", "X''", ValueType::Any, rt::Value(rt::Blob{})},
        {"", "5000000000", ValueType::Any, rt::Value(rt::Decimal(5000000000))},
        {"", "-12", ValueType::Any, rt::Value(std::int32_t{-12})},
        {"", "0.25", ValueType::Any, rt::Value(0.25)},
        {"", "'abc'", ValueType::Any, rt::Value("abc")},
        {"", "X'01'", ValueType::Any, rt::Value(rt::Blob{0x01})},
        {"", "NULL", ValueType::Any, rt::Value::null(ValueType::String)},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(std::string(c.declared) + " " + c.stored + " as " +
                     std::string(rt::type_name(c.target)));
        rt::Transaction t;
        rt::Statement q;
        ASSERT_NO_FATAL_FAILURE(stand_on_only_value(t, c.declared, c.stored, q));
        EXPECT_EQ(c.target == ValueType::Any ? q.get(0) : q.get(0, c.target), c.expected);
    }
}

TEST(ItemRead, StoredDateTimeTextsReadAsTheirCalendarDateOrNull) {
    // Texts in the storage form, read by position: the calendar decides what is a date.
    struct DateTimeCase {
        const char* stored;
        std::optional<rt::DateTime> expected;  // none: read as null
    };
    const DateTimeCase cases[] = {
        {"2024-02-29 23:59:59", rt::DateTime{{2024, 2, 29}, {23, 59, 59, 0}}},  // a leap year
        {"2000-02-29 00:00:00", rt::DateTime{{2000, 2, 29}, {}}},               // a leap century
        {"1900-02-29 00:00:00", std::nullopt},                                  // not one
        {"2023-02-29 00:00:00", std::nullopt},
        {"2009-04-31 08:00:00", std::nullopt},  // April has 30 days
        {"2009-12-31 00:00:00.999", rt::DateTime{{2009, 12, 31}, {0, 0, 0, 999000}}},
        {"0001-01-28 12:34:56", rt::DateTime{{1, 1, 28}, {12, 34, 56, 0}}},
        {"2009-03-18 24:00:00", std::nullopt},
        {"2009-03-18 23:60:00", std::nullopt},
        {"2009-13-01 00:00:00", std::nullopt},
        {"2009-00-10 00:00:00", std::nullopt},
        {"2009-03-00 00:00:00", std::nullopt},
        {"9999-12-31 23:59:59", rt::DateTime{{9999, 12, 31}, {23, 59, 59, 0}}},  // every digit a 9
        {"2009-03-18 10:00:/0", std::nullopt},  // the characters just below and above the digits
        {"2009-03-18 10:00:0:", std::nullopt},
        {"2009-0:-18 10:00:00", std::nullopt},
        {"2009-03-18 10:00:00.1/5", std::nullopt},
        {"2009-03-18 1x:00:00", std::nullopt},
        {"2009-03-18T10:20:30", rt::DateTime{{2009, 3, 18}, {10, 20, 30, 0}}},  // the general parser
    };
    rt::Transaction t;
    sqltest::connect_memory(t);
    ASSERT_EQ(t.execute_immediate("create table t (x datetime null)"), 0) << t.SQLErrText;
    for (const DateTimeCase& c : cases) {
        SCOPED_TRACE(c.stored);
        rt::Statement q;
        ASSERT_NO_FATAL_FAILURE(stand_on_only_row(t, std::string("'") + c.stored + "'", q));
        rt::sql::Item item;
        q.read(0, ValueType::DateTime, item);
        const rt::Value expected = c.expected ? rt::Value(*c.expected) : rt::Value::null(ValueType::DateTime);
        EXPECT_EQ(item.kind, c.expected ? Kind::DateTime : Kind::Null);
        EXPECT_EQ(as_value(item, ValueType::DateTime), expected);
        EXPECT_EQ(q.get(0, ValueType::DateTime), expected);
    }
}

TEST(ItemRead, StoredRealsReadAsDecimalsOfTheFewestDigits) {
    // A REAL read as a decimal is the decimal that was stored, with no trailing zero digits: the
    // mantissa and scale themselves, not only the number, as both read paths give them.
    struct RealCase {
        const char* stored;
        long long mantissa;
        int scale;
    };
    const RealCase cases[] = {
        {"1234.5678", 12345678, 4},
        {"-0.0001", -1, 4},
        {"100.0", 100, 0},
        {"0.0", 0, 0},
        {"-2.5", -25, 1},
        {"0.000001", 1, 6},
        {"0.1", 1, 1},
        {"-1000000.25", -100000025, 2},
        {"123456.0001", 1234560001, 4},
        {"999999999.999999", 999999999999999, 6},
        {"5000000000.0", 5000000000, 0},
        {"-70.05", -7005, 2},
    };
    rt::Transaction t;
    sqltest::connect_memory(t);
    ASSERT_EQ(t.execute_immediate("create table t (x real null)"), 0) << t.SQLErrText;
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.stored);
        rt::Statement q;
        ASSERT_NO_FATAL_FAILURE(stand_on_only_row(t, c.stored, q));
        rt::sql::Item item;
        q.read(0, ValueType::Decimal, item);
        ASSERT_EQ(item.kind, Kind::Decimal);
        EXPECT_EQ(static_cast<long long>(item.decimal.mantissa()), c.mantissa);
        EXPECT_EQ(item.decimal.scale(), c.scale);
        const rt::Value got = q.get(0, ValueType::Decimal);
        EXPECT_EQ(static_cast<long long>(got.as_decimal().mantissa()), c.mantissa);
        EXPECT_EQ(got.as_decimal().scale(), c.scale);
    }
}

}  // namespace
