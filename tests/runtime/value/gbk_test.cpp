/*
 * Tests the conversions between UTF-8 and GBK bytes, the UTF-8 validity check, and the
 * byte-counting text functions LeftA, RightA, MidA and LenA, which measure a String by its GBK
 * byte length. Chinese characters take two GBK bytes and ASCII one, so the byte functions drop any
 * character whose two bytes a cut would split.
 */
#include "runtime/value/gbk.h"

#include <gtest/gtest.h>

namespace {

namespace fn = rt::fn;
using rt::String;

TEST(Gbk, ConvertsBothWays) {
    EXPECT_EQ(rt::utf8_to_gbk("中a"), std::string("\xD6\xD0"
                                                  "a"));
    EXPECT_EQ(rt::utf8_to_gbk("€"), std::string("\x80"));
    EXPECT_EQ(rt::gbk_to_utf8("\xB4\xF2\xD3\xA1\xD4\xA4\xC0\xC0"), std::string("打印预览"));
    EXPECT_FALSE(rt::gbk_to_utf8("\xB4").has_value());  // a lead byte without its trail byte
    // Characters GBK cannot hold turn into "?" or are refused by the exact conversion.
    EXPECT_EQ(rt::utf8_to_gbk("a😀b"), "a?b");
    // The exact conversion gives no value instead of putting a question mark in place of the lost
    // character.
    EXPECT_FALSE(rt::utf8_to_gbk_exact("a😀b").has_value());
}

TEST(Gbk, RecognisesUtf8) {
    EXPECT_TRUE(rt::is_valid_utf8("商品档案 abc"));
    // Empty text counts as valid UTF-8.
    EXPECT_TRUE(rt::is_valid_utf8(""));
    EXPECT_FALSE(rt::is_valid_utf8("\xC9\xCC\xC6\xB7"));  // "商品" in GBK
    EXPECT_FALSE(rt::is_valid_utf8("\xC0\x80"));          // overlong
    EXPECT_FALSE(rt::is_valid_utf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(rt::is_valid_utf8("\xE4\xB8"));          // truncated
}

TEST(Gbk, ByteFunctionsNeverSplitACharacter) {
    const String mixed("ab中文cd");  // GBK bytes: a b 中中 文文 c d
    // Positions are 1-based byte offsets: MidA at 4 starts on the trail byte of 中, which is
    // skipped, so bytes 5 to 7 give 文c; MidA at 3 for 3 bytes ends on the lead byte of 文 and keeps
    // only 中; RightA of 3 starts on the trail byte of 文 and returns cd.
    struct Case {
        const char* name;
        String result;
        const char* expected;
    } cases[] = {
        {"LeftA whole characters", fn::LeftA(mixed, 4), "ab中"},
        {"LeftA cut inside a character leaves it out", fn::LeftA(mixed, 3), "ab"},
        {"LeftA past end", fn::LeftA(mixed, 50), "ab中文cd"},
        {"LeftA zero", fn::LeftA(mixed, 0), ""},
        {"RightA whole characters", fn::RightA(mixed, 4), "文cd"},
        {"RightA cut inside a character", fn::RightA(mixed, 3), "cd"},
        {"MidA aligned", fn::MidA(mixed, 3, 4), "中文"},
        {"MidA starting on a trail byte", fn::MidA(mixed, 4, 4), "文c"},
        {"MidA ending on a lead byte", fn::MidA(mixed, 3, 3), "中"},
        {"MidA to the end", fn::MidA(mixed, 5), "文cd"},
        {"MidA start past end", fn::MidA(mixed, 9), ""},
        {"MidA start 0", fn::MidA(mixed, 0, 2), ""},
        {"MidA from the first byte", fn::MidA(mixed, 1, 4), "ab中"},
        {"MidA from the first byte, cut inside a character", fn::MidA(mixed, 1, 3), "ab"},
        {"MidA from the first byte to the end", fn::MidA(mixed, 1), "ab中文cd"},
        {"MidA from the first byte of a character", fn::MidA("中文", 1, 2), "中"},
        {"MidA from the first byte, longer than the text", fn::MidA("中文", 1, 9), "中文"},
        {"euro sign is one byte", fn::LeftA("€中", 2), "€"},
        {"null", fn::MidA(String(), 1, 1), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null expected text stands for a null String result, as MidA returns for a null input.
        if (!c.expected)
            EXPECT_TRUE(c.result.is_null());
        else
            EXPECT_EQ(c.result, String(c.expected));
    }
}

TEST(Gbk, LenACountsGbkBytes) {
    EXPECT_EQ(fn::LenA("ab中文cd"), 8);
    // Eight Chinese characters at two bytes each plus two brackets give 18.
    EXPECT_EQ(fn::LenA("商品档案[打印预览]"), 18);
    EXPECT_EQ(fn::LenA(""), 0);
    EXPECT_EQ(fn::LenA("a😀"), 2);  // the emoji would be "?" in GBK
    // A null String has no length, so LenA answers nullopt rather than 0.
    EXPECT_EQ(fn::LenA(String()), std::nullopt);
}

}  // namespace
