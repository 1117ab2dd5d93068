#include "runtime/value/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace {

using rt::Decimal;

Decimal dec(const char* text) {
    auto d = Decimal::parse(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

TEST(Decimal, ParsesTextForms) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;  // nullptr: not a number
    } cases[] = {
        {"integer", "12", "12"},
        {"trailing zeros dropped", "-3.50", "-3.5"},
        {"sign and bare fraction", "+.5", "0.5"},
        {"exponent", "1e3", "1000"},
        {"negative exponent", "1.25e-2", "0.0125"},
        {"surrounding blanks", "  42.0  ", "42"},
        {"negative zero", "-0.000", "0"},
        {"digits past 18 places round", "0.1234567890123456789", "0.123456789012345679"},
        {"numeric(14,4) maximum", "9999999999.9999", "9999999999.9999"},
        {"empty", "", nullptr},
        {"blanks only", "   ", nullptr},
        {"sign only", "-", nullptr},
        {"two points", "1.2.3", nullptr},
        {"letters", "12abc", nullptr},
        {"inner blank", "1 2", nullptr},
        {"exponent without digits", "1e", nullptr},
        {"thousands separator", "1,000", nullptr},
        {"beyond 128 bits", "1e40", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = Decimal::parse(c.text);
        if (!c.expected) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->to_string(), c.expected);
    }
}

// A text handed over as a view into a longer buffer (a token of an expression, a part of an edit
// mask's range): what follows the view is never read. Each case ends where a reader going one
// past would see a character that changes the answer; the same text is also parsed from a buffer
// of exactly its size, where the sanitizer build sees any read past the end.
TEST(Decimal, ParsesOnlyTheTextItIsGiven) {
    struct Ending {
        const char* text;
        char next;             // the character after the view
        const char* expected;  // nullptr: not a number
    } cases[] = {
        {"12", '3', "12"},      // digits
        {"1", 'e', "1"},        // an exponent mark
        {"1e", '5', nullptr},   // exponent digits
        {"1e+", '5', nullptr},  // after the exponent's sign
        {"1.", '5', "1"},       // fraction digits
        {"-", '5', nullptr},    // after the sign
        {"", '5', nullptr},     // nothing at all
        {" 7", ' ', "7"},       // trailing blanks
        {"7 ", '8', "7"},       // after a trailing blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "|" + c.next);
        const std::string buffer = std::string(c.text) + c.next + "0";
        const std::size_t n = std::char_traits<char>::length(c.text);
        const auto exact = std::make_unique<char[]>(n == 0 ? 1 : n);
        std::copy(c.text, c.text + n, exact.get());
        for (const std::string_view view :
             {std::string_view(buffer.data(), n), std::string_view(exact.get(), n)}) {
            const auto d = Decimal::parse(view);
            if (!c.expected) {
                EXPECT_FALSE(d.has_value());
                continue;
            }
            ASSERT_TRUE(d.has_value());
            EXPECT_EQ(d->to_string(), c.expected);
        }
    }
}

TEST(Decimal, ArithmeticIsExact) {
    EXPECT_EQ((dec("0.1") + dec("0.2")).to_string(), "0.3");
    EXPECT_EQ((dec("0.1") + dec("0.2")), dec("0.3"));
    EXPECT_EQ((dec("10.25") - dec("0.2500")).to_string(), "10");
    EXPECT_EQ((dec("1.5") * dec("-2.25")).to_string(), "-3.375");
    EXPECT_EQ((dec("12.3456") * dec("100")).to_string(), "1234.56");
    EXPECT_EQ((-dec("7.1")).to_string(), "-7.1");
}

TEST(Decimal, SumsOfNumeric14_4StayExact) {
    // A million lines of the largest numeric(14,4) amount, and a million cent amounts.
    Decimal big, cents;
    const Decimal line = dec("9999999999.9999");
    const Decimal cent = dec("0.0001");
    for (int i = 0; i < 1000000; ++i) {
        big = big + line;
        cents = cents + cent;
    }
    EXPECT_EQ(big.to_string(), "9999999999999900");
    EXPECT_EQ(cents.to_string(), "100");
    EXPECT_EQ((big - line * Decimal(1000000)).to_string(), "0");
}

TEST(Decimal, ProductsKeepEighteenPlacesAndRound) {
    // 18 + 18 fraction digits are rounded back to 18, half away from zero.
    EXPECT_EQ((dec("0.000000000000000005") * dec("0.1")).to_string(), "0.000000000000000001");
    EXPECT_EQ((dec("-0.000000000000000005") * dec("0.1")).to_string(), "-0.000000000000000001");
    // A product wider than the 128-bit mantissa at scale 36 still comes out right.
    const Decimal a = dec("123456789012.123456789012345678");
    EXPECT_EQ((a * dec("1000")).to_string(), "123456789012123.456789012345678");
    // Too wide for 128 bits even at 18 places: fraction digits are given up and the result is
    // rounded once (exact: ...056.388988368054424551; rounding digit by digit gives ...443).
    EXPECT_EQ((dec("96681054323750.829913979204327497") * dec("2337335983.00")).to_string(),
              "225976107145280546284056.38898836805442");
}

TEST(Decimal, Division) {
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"exact quotient", "1", "4", "0.25"},
        {"repeating, 18 places", "1", "3", "0.333333333333333333"},
        {"rounds last place up", "2", "3", "0.666666666666666667"},
        {"negative", "-7.5", "2.5", "-3"},
        {"small divisor", "100", "0.0004", "250000"},
        {"divisor with more places", "0.5", "0.000001", "500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto q = rt::divide(dec(c.a), dec(c.b));
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->to_string(), c.expected);
    }
    EXPECT_FALSE(rt::divide(dec("1"), dec("0.00")).has_value());
}

TEST(Decimal, RoundingAndFixedText) {
    struct Case {
        const char* name;
        const char* value;
        int digits;
        const char* fixed;
    } cases[] = {
        {"half up", "1.005", 2, "1.01"},
        {"half away from zero when negative", "-2.5", 0, "-3"},
        {"below half", "2.4999", 0, "2"},
        {"pads zeros", "3", 4, "3.0000"},
        {"pads after fraction", "-0.5", 3, "-0.500"},
        {"rounding carries", "9.9996", 3, "10.000"},
        {"negative rounding to zero", "-0.0004", 3, "0.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dec(c.value).to_string_fixed(c.digits), c.fixed);
    }
    EXPECT_EQ(dec("2.789").truncate(1).to_string(), "2.7");
    EXPECT_EQ(dec("-2.789").truncate(0).to_string(), "-2");
    EXPECT_EQ(dec("2.789").round(2).to_string(), "2.79");
}

TEST(Decimal, ComparesAcrossScales) {
    EXPECT_EQ(dec("1.50"), dec("1.5"));
    EXPECT_LT(dec("-1.5"), dec("-1.49"));
    EXPECT_LT(dec("0.999999999999999999"), dec("1"));
    EXPECT_GT(dec("100000000000000000000"), dec("99999999999999999999.999999999999999999"));
    EXPECT_LT(dec("-0.1"), dec("0"));
    // Small mantissas compare by scaling one side; wide ones (beyond 63 bits) by whole and
    // fractional parts. Both ways must agree at the border and at the widest scale gap.
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of a <=> b
    } cases[] = {
        {"-12.5", "-12.50", 0},
        {"-12.5", "-12.49", -1},
        {"9223372036854775807", "9223372036854775806.9", 1},
        {"9223372036854775808", "9223372036854775807.999999999999999999", 1},
        {"-9223372036854775808", "-9223372036854775807.999999999999999999", -1},
        {"0.000000000000000001", "0", 1},
        {"9.22337203685477580", "9.223372036854775800", 0},
        {"922337203685477580.7", "922337203685477580.700000000000000001", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " <=> " + c.b);
        const auto got = dec(c.a) <=> dec(c.b);
        EXPECT_EQ(got < 0 ? -1 : (got > 0 ? 1 : 0), c.order);
        const auto back = dec(c.b) <=> dec(c.a);
        EXPECT_EQ(back < 0 ? -1 : (back > 0 ? 1 : 0), -c.order);
    }
}

TEST(Decimal, ConversionsToAndFromBinary) {
    EXPECT_EQ(Decimal::from_double(0.1).to_string(), "0.1");
    EXPECT_EQ(Decimal::from_double(1.0 / 3).to_string(), "0.333333333333333");
    EXPECT_EQ(Decimal::from_double(-1234.5).to_string(), "-1234.5");
    EXPECT_EQ(Decimal::from_double(1e20).to_string(), "100000000000000000000");
    // A double beyond the 128-bit mantissa has no decimal form: no value, never a silent 0.
    EXPECT_EQ(Decimal::try_from_double(1e300), std::nullopt);
    EXPECT_EQ(Decimal::try_from_double(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(rt::Value(1e300).to_decimal(), std::nullopt);
    EXPECT_DOUBLE_EQ(dec("12.3456").to_double(), 12.3456);
    EXPECT_EQ(dec("-12.99").to_int64(), -12);
    EXPECT_FALSE(dec("100000000000000000000").to_int64().has_value());
}

}  // namespace

// Arithmetic past the 128-bit mantissa reports the overflow instead of a pinned or wrapped
// number, and no result is ever the one mantissa that cannot be negated.
TEST(Decimal, CheckedArithmeticReportsOverflow) {
    const Decimal max = dec("170141183460469231731687303715884105727");
    const Decimal min = -max;
    struct Case {
        const char* name;
        std::optional<Decimal> got;
        const char* expected;  // nullptr: overflow
    } cases[] = {
        {"largest plus one", Decimal::checked_add(max, Decimal(1)), nullptr},
        {"lowest minus one", Decimal::checked_sub(min, Decimal(1)), nullptr},
        {"lowest minus a fraction", Decimal::checked_sub(min, dec("0.5")), nullptr},
        {"lowest plus one", Decimal::checked_add(min, Decimal(1)),
         "-170141183460469231731687303715884105726"},
        {"square of 10^20", Decimal::checked_mul(dec("100000000000000000000"), dec("100000000000000000000")),
         nullptr},
        {"negative product too wide", Decimal::checked_mul(min, Decimal(2)), nullptr},
        {"product that fits", Decimal::checked_mul(dec("-10000000000000"), dec("10000000000000")),
         "-100000000000000000000000000"},
        {"quotient past the range", rt::divide(max, dec("0.1")), nullptr},
        {"quotient that fits", rt::divide(min, Decimal(-1)), "170141183460469231731687303715884105727"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.expected) {
            EXPECT_EQ(c.got, std::nullopt) << c.got->to_string();
        } else {
            ASSERT_TRUE(c.got.has_value());
            EXPECT_EQ(c.got->to_string(), c.expected);
        }
    }
    // Subtracting from the lowest value never gives a larger one.
    const Decimal low = min - Decimal(1);
    EXPECT_LE(low - Decimal(6), low);
    EXPECT_EQ((-low).sign(), 1);
}
