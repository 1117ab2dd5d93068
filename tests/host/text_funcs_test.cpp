// The host's text helpers behind gfunc.
#include "host/text_funcs.h"

#include <gtest/gtest.h>

namespace {

// A default-constructed rt::String, used throughout as the null value distinct from "".
const rt::String kNull;

// Pieces are numbered from 1. An n of zero or less, or past the last piece, answers empty, and an
// empty separator gives the whole text as piece 1. A null text or separator answers null. For
// example, "a^^c" gives "" for piece 2 and "c" for piece 3.
TEST(Xsubs, AnswersThePiece) {
    struct Case {
        const char* name;
        rt::String text, separator;
        int n;
        rt::String expected;
    };
    const Case cases[] = {
        {"first piece", "S001^供应商甲", "^", 1, "S001"},
        {"second piece", "S001^供应商甲", "^", 2, "供应商甲"},
        {"piece past the end", "S001^供应商甲", "^", 3, ""},
        {"answer without separator is piece one", "S001", "^", 1, "S001"},
        {"empty pieces in the middle", "a^^c", "^", 2, ""},
        {"after the empty piece", "a^^c", "^", 3, "c"},
        {"piece after closing separator", "a=1^b=2^", "^", 3, ""},
        {"settings item name", "em_rowsize=68", "=", 1, "em_rowsize"},
        {"value stops at the next separator", "expr=a=b", "=", 2, "a"},
        {"zero n", "a^b", "^", 0, ""},
        {"negative n", "a^b", "^", -1, ""},
        {"empty text", "", "^", 1, ""},
        {"multi character separator", "a<>b<>c", "<>", 3, "c"},
        {"empty separator keeps whole text", "a^b", "", 1, "a^b"},
        {"designer parameter", "d_up/d_low/商品档案/默认/报表", "/", 5, "报表"},
        {"null text", kNull, "^", 1, kNull},
        {"null separator", "a^b", kNull, 1, kNull},
    };
    for (const Case& c : cases) EXPECT_EQ(host::xsubs(c.text, c.separator, c.n), c.expected) << c.name;
}

// A closing separator does not start another piece. "a=1^b=2^c=3^" and "a=1^b=2^c=3" both count 3,
// "a^^" counts 2, "a^^b" counts 3 and "^" counts 1. Empty or null text counts 0.
TEST(Xcnts, CountsPiecesWithOrWithoutClosingSeparator) {
    struct Case {
        const char* name;
        rt::String text, separator;
        int expected;
    };
    const Case cases[] = {
        {"items each closed", "a=1^b=2^c=3^", "^", 3},
        {"items separated", "a=1^b=2^c=3", "^", 3},
        {"one item", "a=1", "^", 1},
        {"empty text", "", "^", 0},
        {"null text", kNull, "^", 0},
        {"only a separator", "^", "^", 1},
        {"empty piece in the middle", "a^^b", "^", 3},
        {"two closing separators", "a^^", "^", 2},
        {"empty separator", "abc", "", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(host::xcnts(c.text, c.separator), c.expected) << c.name;
}

TEST(Xcnts, AgreesWithXsubsOnASettingsLine) {
    // The page set-up walks items 1..xcnts and reads each through xsubs: every counted piece exists
    // and the first uncounted one is empty.
    std::string line;
    // Builds "k1=1^k2=2^...^k23=23^", ending with a closing separator that xcnts must not count.
    for (int i = 1; i <= 23; ++i) line += "k" + std::to_string(i) + "=" + std::to_string(i) + "^";
    const int count = host::xcnts(line, "^");
    ASSERT_EQ(count, 23);
    EXPECT_EQ(host::xsubs(line, "^", 23), "k23=23");
    EXPECT_EQ(host::xsubs(host::xsubs(line, "^", 23), "=", 2), "23");
    EXPECT_EQ(host::xsubs(line, "^", count + 1), "");
}

TEST(Str2str, TurnsNullIntoEmptyAndKeepsText) {
    EXPECT_EQ(host::str2str(kNull), "");
    EXPECT_FALSE(host::str2str(kNull).is_null());
    EXPECT_EQ(host::str2str(" 商品 "), " 商品 ");
}

// Width is in display columns, and double-width characters take two. Mode 1 pads on the right,
// mode 3 on the left, and mode 2 centres with the odd spare column on the right; any other mode
// acts as 1. For "商品名称" at width 5, the first two characters fill 4 columns and the split third
// becomes one blank.
TEST(XlenStr, FitsExactlyTheWidthInColumns) {
    struct Case {
        const char* name;
        rt::String text;
        int width, mode;
        rt::String expected;
    };
    const Case cases[] = {
        {"left pads right", "ab", 5, 1, "ab   "},
        {"centre odd spare goes right", "ab", 5, 2, " ab  "},
        {"right pads left", "ab", 5, 3, "   ab"},
        {"exact width untouched", "abcde", 5, 3, "abcde"},
        {"long text keeps its beginning", "abcdefg", 4, 3, "abcd"},
        {"chinese takes two columns", "单位", 6, 3, "  单位"},
        {"mixed width", "第1页", 8, 1, "第1页   "},
        {"split double width becomes blank", "商品名称", 5, 1, "商品 "},
        {"split double width right aligned", "商品名称", 5, 3, " 商品"},
        {"character outside gbk takes one column", "a\xF0\x9F\x98\x80", 3, 1, "a\xF0\x9F\x98\x80 "},
        {"null reads as empty", kNull, 3, 1, "   "},
        {"unknown mode is left", "a", 3, 7, "a  "},
        {"zero width", "abc", 0, 1, ""},
        {"negative width", "abc", -2, 1, ""},
    };
    for (const Case& c : cases) {
        const rt::String got = host::xlen_str(c.text, c.width, c.mode);
        EXPECT_EQ(got, c.expected) << c.name;
        // Besides the exact text, every positive-width result must measure exactly `width` columns
        // with text_columns, the measure the padding relies on.
        if (c.width > 0) {
            EXPECT_EQ(host::text_columns(got.str()), c.width) << c.name;
        }
    }
}

// The full-width blank is written as its UTF-8 bytes. Unlike str2str, a null text stays null here
// instead of turning empty.
TEST(CompressStr, RemovesEveryKindOfBlank) {
    struct Case {
        const char* name;
        rt::String text, expected;
    };
    const Case cases[] = {
        {"ascii blanks", " 商 品 ", "商品"},
        {"full width blank", "商品\xE3\x80\x80名称", "商品名称"},
        {"tabs and line breaks", "a\tb\r\nc", "abc"},
        {"nothing to remove", "数量", "数量"},
        {"only blanks", " \xE3\x80\x80 ", ""},
        {"null stays null", kNull, kNull},
    };
    for (const Case& c : cases) EXPECT_EQ(host::compress_str(c.text), c.expected) << c.name;
}

// Blanks around the stored text are trimmed, and empty, all-blank or null values all read as "0".
TEST(StrXor2, StoredBalanceReadsAsDecimalText) {
    struct Case {
        const char* name;
        rt::String stored, expected;
    };
    const Case cases[] = {
        {"plain balance", "125.50", "125.50"}, {"blanks around", "  8 ", "8"},
        {"empty is no balance", "", "0"},      {"blank is no balance", "   ", "0"},
        {"null is no balance", kNull, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::str_xor2(c.stored), c.expected) << c.name;
}

}  // namespace
