// Display formats applied to positive, negative, zero and null numbers, dates, datetimes, times
// and texts.
#include "runtime/dw/format/format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rt::dw {
namespace {

struct FormatCase {
    // A Value member lets one table mix numbers, dates, times, texts and typed nulls.
    const char* name;
    Value value;
    const char* picture;
    const char* expected;
};

// These helpers dereference the parse result, so each test text must be a valid literal.
Value dec(const char* s) {
    return Value(*Decimal::parse(s));
}
Value date(const char* s) {
    return Value(*Date::parse(s));
}
Value datetime(const char* s) {
    return Value(*DateTime::parse(s));
}
Value time_of(const char* s) {
    return Value(*Time::parse(s));
}

// A failure names both the case and the picture, since many cases share a picture.
void run(const std::vector<FormatCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(format(c.value, c.picture), c.expected) << c.name << ": \"" << c.picture << "\"";
}

TEST(DisplayFormat, GeneralShowsTheDefaultTextForm) {
    // "[general]" is matched regardless of case, and an empty picture behaves the same. Decimals
    // lose trailing zeros, so 2.50 shows as 2.5. Null gives empty text.
    run({
        {"long", Value(std::int32_t{1234}), "[general]", "1234"},
        {"decimal without trailing zeros", dec("2.50"), "[general]", "2.5"},
        {"negative", dec("-3"), "[general]", "-3"},
        {"zero", Value(std::int32_t{0}), "[general]", "0"},
        {"null", Value::null(ValueType::Decimal), "[general]", ""},
        {"date", date("2024-03-05"), "[general]", "2024-03-05"},
        {"datetime", datetime("2024-03-05 10:30:00"), "[general]", "2024-03-05 10:30:00"},
        {"text", Value("商品"), "[general]", "商品"},
        {"any case", dec("1.50"), "[GENERAL]", "1.5"},
        {"empty picture", dec("1.50"), "", "1.5"},
    });
}

TEST(DisplayFormat, DatesAndTimes) {
    const Value dt = datetime("2024-03-05 10:30:15");
    // Date pictures apply to datetimes and time pictures to dates, with a date's time read as
    // 00:00:00. "mm" is minutes after "hh" or before "ss", and a month otherwise. Single letters
    // drop the padding, as in 3/5/24. am/pm switches to a 12-hour clock, so 15:07 becomes 3:07 pm.
    // Quoted text is copied as it stands.
    run({
        {"short date of a date", date("2024-03-05"), "[shortdate]", "2024-03-05"},
        {"short date of a datetime", dt, "[shortdate]", "2024-03-05"},
        {"time of a datetime", dt, "[time]", "10:30:15"},
        {"short date and time", dt, "[shortdate] [time]", "2024-03-05 10:30:15"},
        {"short date and time of a date", date("2024-03-05"), "[shortdate] [time]", "2024-03-05 00:00:00"},
        {"short date and time of null", Value::null(ValueType::DateTime), "[shortdate] [time]", ""},
        {"date picture of a date", date("2024-03-05"), "yyyy-mm-dd", "2024-03-05"},
        {"date picture of a datetime", dt, "yyyy-mm-dd", "2024-03-05"},
        {"date picture of null", Value::null(ValueType::Date), "yyyy-mm-dd", ""},
        {"full datetime", dt, "yyyy-mm-dd hh:mm:ss", "2024-03-05 10:30:15"},
        {"full datetime of a date", date("2024-03-05"), "yyyy-mm-dd hh:mm:ss", "2024-03-05 00:00:00"},
        {"hours and minutes", dt, "hh:mm", "10:30"},
        {"hours and minutes of a time", time_of("08:05:09"), "hh:mm", "08:05"},
        {"minutes before seconds", dt, "mm:ss", "30:15"},
        {"chinese literals", date("2024-03-05"), "yyyy年mm月dd日", "2024年03月05日"},
        {"short forms", date("2024-03-05"), "m/d/yy", "3/5/24"},
        {"twelve-hour clock", datetime("2024-03-05 15:07:00"), "h:mm am/pm", "3:07 pm"},
        {"names", date("2024-03-05"), "dddd, mmm d, yyyy", "Tuesday, Mar 5, 2024"},
        {"quoted text", date("2024-03-05"), "'day' dd", "day 05"},
    });
}

TEST(DisplayFormat, NumberPictures) {
    // Rounding is half away from zero, so -1234.5 becomes -1,235. A value that rounds to zero
    // loses its sign, so -0.4 shows as 0. Grouping is applied after rounding, so 999.995 becomes
    // 1,000.00. "#" places drop trailing zeros where "0" places keep them. "%" multiplies by 100.
    // A minus sign goes before a currency sign.
    run({
        {"grouping", Value(std::int32_t{1234567}), "#,##0", "1,234,567"},
        {"grouping rounds half away from zero", dec("-1234.5"), "#,##0", "-1,235"},
        {"grouping zero", dec("0"), "#,##0", "0"},
        {"grouping null", Value::null(ValueType::Decimal), "#,##0", ""},
        {"rounded to zero has no sign", dec("-0.4"), "#,##0", "0"},
        {"two places", dec("1234.5"), "#,##0.00", "1,234.50"},
        {"two places negative", dec("-0.005"), "#,##0.00", "-0.01"},
        {"two places zero", dec("0"), "#,##0.00", "0.00"},
        {"rounding carries into a new group", dec("999.995"), "#,##0.00", "1,000.00"},
        {"two places of a double", Value(1234.5), "#,##0.00", "1,234.50"},
        {"optional places, whole", dec("5"), "#######.##", "5"},
        {"optional places, fraction", dec("0.5"), "#######.##", "0.5"},
        {"optional places, rounded", dec("1234.567"), "#######.##", "1234.57"},
        {"optional places, negative", dec("-2.1"), "#######.##", "-2.1"},
        {"optional places, zero", dec("0"), "#######.##", "0"},
        {"plain digits", dec("12.7"), "0", "13"},
        {"plain digits, zero", dec("0"), "0", "0"},
        {"plain digits, negative", Value(std::int32_t{-3}), "0", "-3"},
        {"plain digits, no grouping", Value(std::int32_t{1234}), "0", "1234"},
        {"fixed places", dec("3.14159"), "0.00", "3.14"},
        {"fixed places, zero", dec("0"), "0.00", "0.00"},
        {"leading zeros", Value(std::int32_t{7}), "000", "007"},
        {"percent", dec("0.1234"), "##0.00%", "12.34%"},
        {"percent, whole", dec("1"), "##0.00%", "100.00%"},
        {"percent, zero", dec("0"), "##0.00%", "0.00%"},
        {"percent, negative", dec("-0.5"), "##0.00%", "-50.00%"},
        {"currency sign before", dec("1234.5"), "$#,##0.00", "$1,234.50"},
        {"negative with a currency sign", dec("-1234.5"), "$#,##0.00", "-$1,234.50"},
        {"unit after", dec("1234.5"), "#,##0.00 元", "1,234.50 元"},
        {"quoted unit", Value(std::int32_t{1234}), "#,##0\"元\"", "1,234元"},
    });
}

TEST(DisplayFormat, SectionsForNegativeZeroAndNull) {
    // Sections separated by ";" hold positive, negative, zero and null pictures. The zero section
    // is chosen after rounding, so 0.001 at two places shows 零. The negative section shows no
    // minus of its own, while an empty one falls back to a minus with the first section. A
    // bracketed colour word is dropped.
    const char* pic = "#,##0.00;(#,##0.00);'零';'空'";
    run({
        {"positive", dec("1234.5"), pic, "1,234.50"},
        {"negative", dec("-1234.5"), pic, "(1,234.50)"},
        {"zero", dec("0"), pic, "零"},
        {"rounds to zero", dec("0.001"), pic, "零"},
        {"null", Value::null(ValueType::Decimal), pic, "空"},
        {"colour word ignored", Value(std::int32_t{-5}), "#,##0;[red]-#,##0", "-5"},
        {"negative section without zero section", dec("0"), "0.0;-0.0", "0.0"},
        {"empty negative section uses the minus sign", dec("-2"), "0;", "-2"},
    });
}

TEST(DisplayFormat, TextPicturesAndMismatches) {
    // Each "@" takes one character, not one byte, so "牛奶" fills two places and leaves the third
    // blank. A single "@" takes the whole text, and characters beyond the picture are appended. A
    // picture of the wrong kind for the value gives the value's plain text. Doubles too large for
    // exact decimal digits show in exponent form, and infinity shows as "inf".
    run({
        {"each @ one character", Value("1234567"), "@@@-@@@@", "123-4567"},
        {"single @ the whole text", Value("abc"), "@", "abc"},
        {"left over characters appended", Value("abcd"), "(@@)", "(ab)cd"},
        {"missing characters blank", Value("牛奶"), "@@@|", "牛奶 |"},
        {"number picture on text", Value("abc"), "#,##0.00", "abc"},
        {"date picture on a number", Value(std::int32_t{5}), "yyyy-mm-dd", "5"},
        {"number picture on a date", date("2024-03-05"), "#,##0", "2024-03-05"},
        {"null text", Value::null(ValueType::String), "@@@", ""},
        {"double beyond the exact range", Value(1e300), "#,##0.00", "1e+300"},
        {"infinite double", Value(HUGE_VAL), "#,##0.00", "inf"},
    });
}

TEST(DisplayFormat, ScriptStringKeepsNull) {
    // Unlike format, which gives empty text for null, to_string returns a null String, even when
    // the picture has a null section.
    EXPECT_TRUE(to_string(Value::null(ValueType::Decimal), "#,##0;;;'空'").is_null());
    EXPECT_EQ(to_string(Value(std::int32_t{5}), "0.00"), String("5.00"));
    EXPECT_EQ(to_string(date("2024-03-05"), "yyyy-mm-dd"), String("2024-03-05"));
}

}  // namespace
}  // namespace rt::dw
