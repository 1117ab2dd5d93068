/*
 * Checks the script text functions under rt::fn and the byte-level text helpers in rt against
 * tables of cases. The cases cover character positions and lengths, trimming, case, replacement,
 * conversion of text to numbers and dates, the pinned clock, ASCII case folding, yes/no settings
 * and file error texts. Most tests compute every result while the case array is being initialised
 * and then loop with SCOPED_TRACE, so a failure names its case. A null String argument gives a
 * null or nullopt result in every function tested here; the tables pin that rule down per
 * function.
 */
#include "runtime/value/strings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

namespace fn = rt::fn;
using rt::String;

// Default-constructed, so it is a null String and not an empty one; the IsNull test below shows
// that "" is not null.
const String kNull;

// Compact expectation for text results: nullptr stands for null.
void expect_text(const String& actual, const char* expected) {
    // A nullptr expectation requires a null result; streaming str() puts the actual text into the
    // failure message when it is not null.
    if (!expected)
        EXPECT_TRUE(actual.is_null()) << actual.str();
    else
        EXPECT_EQ(actual, String(expected));
}

// Positions are 1-based and count characters, not bytes: Mid("商品档案[打印预览]", 5, 6) skips four
// Chinese characters and returns "[打印预览]". A start of 0 or below, a start past the end, or a
// length of 0 or below gives an empty, non-null string. A length that runs past the end is
// clipped: Mid("abc", 2, 10) gives "bc". A lone 0xFF byte counts as one character, so Mid from 3
// gives "b".
TEST(StringFunctions, MidLeftRightCountCharacters) {
    struct Case {
        const char* name;
        // Filled while the array is initialised, so every call has already run before the loop
        // starts.
        String result;
        const char* expected;
    } cases[] = {
        {"Mid from start", fn::Mid("abcdef", 3), "cdef"},
        {"Mid with length", fn::Mid("abcdef", 2, 3), "bcd"},
        {"Mid length past end", fn::Mid("abc", 2, 10), "bc"},
        {"Mid start past end", fn::Mid("abc", 4), ""},
        {"Mid start 0", fn::Mid("abc", 0, 2), ""},
        {"Mid negative start", fn::Mid("abc", -1), ""},
        {"Mid length 0", fn::Mid("abc", 1, 0), ""},
        {"Mid negative length", fn::Mid("abc", 1, -1), ""},
        {"Mid Chinese", fn::Mid("商品档案[打印预览]", 5, 6), "[打印预览]"},
        {"Mid edition code, characters 7 to 9", fn::Mid("sqlsrvadv", 7, 3), "adv"},
        {"Mid edition code of a short value", fn::Mid("sqlsrvad", 7, 3), "ad"},
        {"Mid of null", fn::Mid(kNull, 1, 2), nullptr},
        {"Left", fn::Left("输出到excel", 3), "输出到"},
        {"Left past end", fn::Left("ab", 5), "ab"},
        {"Left 0", fn::Left("ab", 0), ""},
        {"Left of null", fn::Left(kNull, 1), nullptr},
        {"Right", fn::Right("输出到excel", 5), "excel"},
        {"Right past end", fn::Right("ab", 3), "ab"},
        {"Right negative", fn::Right("ab", -1), ""},
        {"stray byte is one character",
         fn::Mid("a\xff"
                 "b",
                 3),
         "b"},
    };
    // Each case is checked even after an earlier one fails, because expect_text uses EXPECT and
    // not ASSERT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_text(c.result, c.expected);
    }
}

// Pos returns a 1-based character index, or 0 when the search text is absent, empty, or starts
// after the end or at 0. "打印(P)" finds "(" at 3 because each Chinese character counts as one. Len
// counts characters, so the ten-character Chinese string gives 10.
TEST(StringFunctions, PosAndLen) {
    struct Case {
        const char* name;
        // The optional separates a null result (nullopt) from a real 0, such as "not found" or an
        // empty Len.
        std::optional<std::int32_t> result;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"found", fn::Pos("abcabc", "c"), 3},
        {"from a start", fn::Pos("abcabc", "c", 4), 6},
        {"start on the match", fn::Pos("abcabc", "c", 3), 3},
        {"not found", fn::Pos("abc", "x"), 0},
        {"start past end", fn::Pos("abc", "a", 4), 0},
        {"start 0", fn::Pos("abc", "a", 0), 0},
        {"empty search", fn::Pos("abc", ""), 0},
        {"case-sensitive", fn::Pos("abc", "B"), 0},
        {"counts characters", fn::Pos("打印(P)", "("), 3},
        {"null text", fn::Pos(kNull, "a"), std::nullopt},
        {"null search", fn::Pos("a", kNull), std::nullopt},
        {"Len ASCII", fn::Len("abc"), 3},
        {"Len Chinese", fn::Len("商品档案[打印预览]"), 10},
        {"Len empty", fn::Len(""), 0},
        {"Len null", fn::Len(kNull), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

// Trim removes spaces only and keeps tabs. Upper and Lower change ASCII letters only, leaving é
// and full-width ａ alone. Replace("abcdef", 2, 3, "XY") drops "bcd" and inserts "XY", giving
// "aXYef". A count past the end stops at the end, a start past the end appends, and a start of 0
// gives "". Fill("ab", 5) repeats the pattern up to five characters: "ababa".
TEST(StringFunctions, TrimCaseReplaceFillSpace) {
    struct Case {
        const char* name;
        String result;
        const char* expected;
    } cases[] = {
        {"Trim", fn::Trim("  a b  "), "a b"},
        {"Trim keeps tabs", fn::Trim("\ta "), "\ta"},
        {"Trim blanks only", fn::Trim("   "), ""},
        {"LeftTrim", fn::LeftTrim("  a  "), "a  "},
        {"RightTrim", fn::RightTrim("  a  "), "  a"},
        {"Trim null", fn::Trim(kNull), nullptr},
        {"Upper Latin only", fn::Upper("输出到excel"), "输出到EXCEL"},
        {"Upper keeps accents and full-width", fn::Upper("éａz"), "éａZ"},
        {"Lower", fn::Lower("SAVE存盘"), "save存盘"},
        {"Lower null", fn::Lower(kNull), nullptr},
        {"Replace inside", fn::Replace("abcdef", 2, 3, "XY"), "aXYef"},
        {"Replace insert", fn::Replace("abc", 2, 0, "-"), "a-bc"},
        {"Replace count past end", fn::Replace("abc", 2, 9, "Z"), "aZ"},
        {"Replace start past end appends", fn::Replace("abc", 9, 1, "Z"), "abcZ"},
        {"Replace characters", fn::Replace("打印预览", 3, 2, "设置"), "打印设置"},
        {"Replace bad start", fn::Replace("abc", 0, 1, "Z"), ""},
        {"Replace null", fn::Replace("abc", 1, 1, kNull), nullptr},
        {"Fill repeats", fn::Fill("ab", 5), "ababa"},
        {"Fill characters", fn::Fill("－", 3), "－－－"},
        {"Fill zero", fn::Fill("ab", 0), ""},
        {"Fill null", fn::Fill(kNull, 3), nullptr},
        {"Space", fn::Space(3), "   "},
        {"Space negative", fn::Space(-1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_text(c.result, c.expected);
    }
}

// IsNull is true for a null String and for a typed null Value, and false for "" and for 0.
// IsNumber allows surrounding blanks, a sign, a leading dot and an exponent. IsDate rejects
// 2023-02-29 because 2023 is no leap year, and "20240229" is accepted as both a number and a date.
TEST(StringFunctions, IsNullIsNumberIsDate) {
    EXPECT_TRUE(fn::IsNull(kNull));
    EXPECT_FALSE(fn::IsNull(String("")));
    EXPECT_TRUE(fn::IsNull(rt::Value::null(rt::ValueType::Long)));
    EXPECT_FALSE(fn::IsNull(rt::Value(std::int32_t{0})));

    struct Case {
        const char* text;
        bool number;
        bool date;
    } cases[] = {
        {"12", true, false},         {" -3.5 ", true, false},
        {"+.5", true, false},        {"1e3", true, false},
        {"", false, false},          {"12a", false, false},
        {"2024-02-29", false, true}, {"2023-02-29", false, false},
        {"20240229", true, true},    {"2024/1/5 10:00", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fn::IsNumber(c.text), c.number);
        EXPECT_EQ(fn::IsDate(c.text), c.date);
    }
    // Null text has no answer, so the result is nullopt rather than false.
    EXPECT_EQ(fn::IsNumber(kNull), std::nullopt);
    EXPECT_EQ(fn::IsDate(kNull), std::nullopt);
}

// Integer keeps the low 16 bits of the whole value: "40000" gives 40000 − 65536 = −25536, and
// "65536" gives 0. Long wraps the same way at 32 bits, so "2147483648" gives INT32_MIN. "-12.7" is
// cut to −12. Text that is not wholly numeric gives 0, while "1e3" gives 1000. Dec keeps the exact
// value, fraction included.
TEST(StringFunctions, NumbersFromText) {
    struct Case {
        const char* text;
        std::int16_t integer;
        std::int32_t long_;
        const char* dec;
    } cases[] = {
        {"12", 12, 12, "12"},
        {"  7  ", 7, 7, "7"},
        {"-12.7", -12, -12, "-12.7"},
        {"abc", 0, 0, "0"},
        {"", 0, 0, "0"},
        {"12abc", 0, 0, "0"},
        {"32767", 32767, 32767, "32767"},
        {"32768", -32768, 32768, "32768"},
        {"40000", -25536, 40000, "40000"},
        {"65536", 0, 65536, "65536"},
        {"2147483648", 0, INT32_MIN, "2147483648"},
        {"1e3", 1000, 1000, "1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fn::Integer(c.text), c.integer);
        EXPECT_EQ(fn::Long(c.text), c.long_);
        // Dec is dereferenced here because only non-null text is passed in the loop.
        EXPECT_EQ(fn::Dec(c.text)->to_string(), c.dec);
    }
    EXPECT_FLOAT_EQ(*fn::Real("2.5"), 2.5f);
    // Unparsable text gives 0 rather than nullopt; only null text gives nullopt.
    EXPECT_EQ(fn::Real("x"), 0.0f);
    EXPECT_EQ(fn::Integer(kNull), std::nullopt);
    EXPECT_EQ(fn::Long(kNull), std::nullopt);
    EXPECT_EQ(fn::Dec(kNull), std::nullopt);
    EXPECT_EQ(fn::Real(kNull), std::nullopt);
}

// Unparsable text and impossible parts such as 2023-02-29 both fall back to 1900-01-01, while null
// text gives nullopt. DateTime without a time uses the default Time, and a null date or time makes
// the whole result nullopt. String of a null Value is a null String.
TEST(StringFunctions, DatesAndDefaultText) {
    EXPECT_EQ(fn::Date("2024-03-05"), (rt::Date{2024, 3, 5}));
    EXPECT_EQ(fn::Date("not a date"), (rt::Date{1900, 1, 1}));
    EXPECT_EQ(fn::Date(kNull), std::nullopt);
    EXPECT_EQ(fn::Date(2023, 2, 29), (rt::Date{1900, 1, 1}));
    EXPECT_EQ(fn::String(rt::Value(rt::Date{2024, 3, 5})), String("2024-03-05"));
    EXPECT_EQ(fn::String(rt::Value(true)), String("true"));
    EXPECT_TRUE(fn::String(rt::Value::null(rt::ValueType::Long)).is_null());

    const rt::Date d{2024, 3, 5};
    EXPECT_EQ(fn::DateTime(d), (rt::DateTime{d, {}}));
    EXPECT_EQ(fn::DateTime(d, rt::Time{13, 14, 15, 0}), (rt::DateTime{d, {13, 14, 15, 0}}));
    EXPECT_EQ(fn::DateTime(std::nullopt), std::nullopt);
    EXPECT_EQ(fn::DateTime(d, std::nullopt), std::nullopt);
}

// Clock::pin fixes what Today and Now return. Passing nullopt at the end releases the pin so later
// tests see the real clock. The failed EXPECTs above still let that line run, where an ASSERT
// would return before it.
TEST(StringFunctions, TodayAndNowFollowThePinnedClock) {
    rt::Clock::pin(rt::DateTime{{2024, 12, 31}, {23, 59, 59, 0}});
    EXPECT_EQ(fn::Today(), (rt::Date{2024, 12, 31}));
    EXPECT_EQ(fn::Now(), (rt::Time{23, 59, 59, 0}));
    rt::Clock::pin(std::nullopt);
}

}  // namespace

// ascii_lower changes A–Z only: '@', '[', '`' and '{' next to the letter ranges stay, and the
// bytes of the UTF-8 É are left as they are.
TEST(StringFunctions, AsciiCaseFoldingLeavesOtherCharactersAlone) {
    EXPECT_EQ(rt::ascii_lower("W_Main_QUOV"), "w_main_quov");
    EXPECT_EQ(rt::ascii_lower("VCRFirst!"), "vcrfirst!");
    // Bytes of other characters are never changed (a UTF-8 "É" stays what it is).
    EXPECT_EQ(rt::ascii_lower("\xC3\x89Z@[`{"), "\xC3\x89z@[`{");
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Database", "DATABASE", true},
        {"sqlca", "SQLCA", true},
        {"", "", true},
        {"key", "keys", false},
        {"@", "`", false},
        {"\xC3\xA9", "\xC3\x89", false},
        {"[", "{", false},
    };
    // Each pair is checked in both orders, so ascii_iequal must be symmetric. "@" and "`" differ
    // in the same bit as a letter's case, yet they are not letters and so are unequal.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(rt::ascii_iequal(c.a, c.b), c.equal);
        EXPECT_EQ(rt::ascii_iequal(c.b, c.a), c.equal);
    }
}

// trim strips any character from the given set at either end and nothing in between. kBlanks
// covers space, tab, CR and LF, as the first case shows. A set of " '" strips quotes as well, and
// a trailing space after a multi-byte character goes without touching its bytes.
TEST(StringHelpers, TrimRemovesOnlyTheGivenCharactersAtTheEnds) {
    struct Case {
        const char* text;
        const char* blanks;
        const char* trimmed;
    };
    const Case cases[] = {
        {" \t a b \r\n", rt::kBlanks.data(), "a b"},
        {"   ", rt::kBlanks.data(), ""},
        {"", rt::kBlanks.data(), ""},
        {" \tx\t ", " ", "\tx\t"},
        {"'yes' ", " '", "yes"},
        {"\xE4\xB8\xAD ", " ", "\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.text + "]");
        EXPECT_EQ(rt::trim(c.text, c.blanks), c.trimmed);
    }
}

// The object-name and Describe checks of the layout code upper-case first and then look for a
// part: the search itself keeps letter case, and text holding a NUL byte is searched whole.
TEST(StringHelpers, ContainsLooksForThePartByteForByte) {
    struct Case {
        // string_view keeps the embedded NUL of "a\0b"sv as one of its three bytes, so the search
        // covers the text after it.
        std::string_view text, part;
        bool found;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"C_ZELMO_NO_1", "ZELMO_NO", true},
        {"c_zelmo_no_1", "ZELMO_NO", false},
        {"t_title.X='!' ", "!", true},
        {"分类名称", "名称", true},
        {"a\0b"sv, "b", true},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.part));
        EXPECT_EQ(rt::contains(c.text, c.part), c.found);
    }
}

// yes_no ignores case, surrounding blanks and one pair of quotes. It returns nullopt for anything
// other than yes/true/1 or no/false/0, including "" and "y". is_yes returns its default for those
// unknown texts, and the default default is false.
TEST(StringHelpers, YesNoSettings) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    const Case cases[] = {
        {"yes", true},
        {"YES", true},
        {"True", true},
        {"1", true},
        {" 'yes' ", true},
        {"\"no\"", false},
        {"no", false},
        {"FALSE", false},
        {"0", false},
        {"", std::nullopt},
        {"y", std::nullopt},
        {"2", std::nullopt},
        {"yes please", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rt::yes_no(c.text), c.value);
        EXPECT_EQ(rt::is_yes(c.text, true), c.value.value_or(true));
        EXPECT_EQ(rt::is_yes(c.text), c.value.value_or(false));
    }
}

// A failed save names its cause in the user's words: every error the reason table names gets its
// own text, an error it does not name the system's text, and no error none at all.
TEST(StringHelpers, FileErrorReasonsInTheUsersWords) {
    // An error of 0 gives empty text. EACCES and EPERM share one reason. Each of the other listed
    // errors has its own reason.
    struct Case {
        const char* name;
        int error;
        const char* reason;
    };
    const Case cases[] = {
        {"no error", 0, ""},
        {"a full disk", ENOSPC, "磁盘已满"},
        {"the user's disk quota used up", EDQUOT, "超出了磁盘配额"},
        {"a read-only disk", EROFS, "磁盘是只读的"},
        {"access refused", EACCES, "没有写入的权限"},
        {"an operation not permitted", EPERM, "没有写入的权限"},
        {"a folder that is gone", ENOENT, "文件夹不存在"},
        {"a file beyond the allowed size", EFBIG, "文件超出了允许的大小"},
        {"a disk that fails to read or write", EIO, "读写磁盘时出错"},
        {"the program's descriptors used up", EMFILE, "程序打开的文件太多"},
        {"the system's open files used up", ENFILE, "系统打开的文件太多"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rt::file_error_reason(c.error), c.reason);
    }
    // Any other error: the system's own text, never empty, even for a number the system lacks.
    for (const int error : {EBUSY, ENOTEMPTY, ETXTBSY}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(rt::file_error_reason(error), std::strerror(error));
    }
    // 98765 is outside the table, so the reason must still name the number rather than come back
    // empty.
    const std::string unknown = rt::file_error_reason(98765);
    EXPECT_NE(unknown.find("98765"), std::string::npos) << unknown;
}
