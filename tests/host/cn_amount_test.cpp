// Amounts in Chinese capital figures.
#include "host/cn_amount.h"

#include <gtest/gtest.h>

namespace {

// parse is dereferenced, so every amount text in these tests must be a valid decimal.
rt::Decimal dec(const char* text) {
    return *rt::Decimal::parse(text);
}

// The sale sheet's pin print builds its capital-figure text from the pieces, position 10 down to
// 1, appending each non-empty piece and then the position's unit unless the text is exactly "￥".
std::string pin_print_text(const rt::Decimal& amount) {
    // The units are indexed by position minus 1: position 1 is 分, 3 is 元 and 7 is 万.
    static const char* const kUnits[] = {"分", "角", "元", "拾", "佰", "仟", "万", "拾", "佰", "仟"};
    std::string text;
    for (int position = 10; position >= 1; --position) {
        const rt::String piece = pub_f_num_to_cn(amount, position);
        if (piece.str().empty()) continue;
        text += piece.str();
        // Comparing the whole text means only a leading "￥" goes without a unit. For 1234.56,
        // position 7 gives "￥" alone, then position 6 gives "壹" followed by "仟".
        if (text != "￥") text += kUnits[position - 1];
    }
    return text;
}

// Each position gives one rounded digit, the yuan place even when it is zero, "￥" one place above
// the highest digit and "" beyond that or outside 1 to 10. A negative amount puts "负" before its
// highest digit.
TEST(NumToCn, PiecesPerPosition) {
    struct Case {
        const char* amount;
        int position;
        const char* expected;
    };
    const Case cases[] = {
        {"1234.56", 1, "陆"}, {"1234.56", 2, "伍"},  {"1234.56", 3, "肆"}, {"1234.56", 6, "壹"},
        {"1234.56", 7, "￥"}, {"1234.56", 8, ""},    {"1234.56", 10, ""},  {"0.05", 3, "零"},
        {"0.05", 4, "￥"},    {"1234.565", 1, "柒"}, {"-12", 4, "负壹"},   {"-12", 5, "￥"},
        {"12", 0, ""},        {"12", 11, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pub_f_num_to_cn(dec(c.amount), c.position), c.expected) << c.amount << " @" << c.position;
    EXPECT_EQ(pub_f_num_to_cn(std::nullopt, 3), "");
}

// 99999999.99 fills all ten positions, leaving no room for "￥"; 100000000 needs more places than
// there are, so the text is empty.
TEST(NumToCn, PinPrintTextOfWholeAmounts) {
    struct Case {
        const char* amount;
        const char* expected;
    };
    const Case cases[] = {
        {"1234.56", "￥壹仟贰佰叁拾肆元伍角陆分"},
        {"0", "￥零元零角零分"},
        {"0.05", "￥零元零角伍分"},
        {"100", "￥壹佰零拾零元零角零分"},
        {"99999999.99", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {"9999999.99", "￥玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {"-12.30", "￥负壹拾贰元叁角零分"},
        {"100000000", ""},  // no room on the form: nothing rather than a cut figure
    };
    for (const Case& c : cases) EXPECT_EQ(pin_print_text(dec(c.amount)), c.expected) << c.amount;
}

// Amounts are rounded to the fen. "整" ends an amount without fen, a run of zeros reads as one "零",
// and 万 and 亿 group the figures; amounts too large give "".
TEST(NumToCnstr, AmountInWords) {
    struct Case {
        const char* amount;
        const char* expected;
    };
    const Case cases[] = {
        {"0", "零元整"},
        {"1", "壹元整"},
        {"10", "壹拾元整"},
        {"15", "壹拾伍元整"},
        {"100", "壹佰元整"},
        {"105", "壹佰零伍元整"},
        {"1010", "壹仟零壹拾元整"},
        {"1005.60", "壹仟零伍元陆角整"},
        {"1234.56", "壹仟贰佰叁拾肆元伍角陆分"},
        {"10000", "壹万元整"},
        {"10001", "壹万零壹元整"},
        {"100100", "壹拾万零壹佰元整"},
        {"20000000", "贰仟万元整"},
        {"100000000", "壹亿元整"},
        {"100010000", "壹亿零壹万元整"},
        {"100000001", "壹亿零壹元整"},
        {"1000000000000", "壹万亿元整"},
        {"1200000000000", "壹万贰仟亿元整"},
        {"0.5", "伍角整"},
        {"0.56", "伍角陆分"},
        {"0.05", "伍分"},
        {"1.05", "壹元零伍分"},
        {"1.50", "壹元伍角整"},
        {"2.005", "贰元零壹分"},  // rounded half away from zero
        {"-1.5", "负壹元伍角整"},
        {"-0.004", "零元整"},  // rounds to zero: no sign
        {"10000000000000000", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pub_f_num_to_cnstr(dec(c.amount), "0", "1", "0", ""), c.expected) << c.amount;
    EXPECT_EQ(pub_f_num_to_cnstr(std::nullopt, "0", "1", "0", ""), "");
}

}  // namespace
