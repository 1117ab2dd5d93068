/*
 * Tests the date and time value types: which text forms parse to a Date, Time or DateTime and how
 * they print back, day arithmetic through a day number counted from 1 January of year 1, and a
 * clock whose current time can be pinned. Table-driven tests name their cases with SCOPED_TRACE so
 * a failure reports which text broke.
 */
#include "runtime/value/datetime.h"

#include <gtest/gtest.h>

namespace {

using rt::Date;
using rt::DateTime;
using rt::Time;

// Accepted forms use one separator throughout and a four-digit year; a time after the date is
// dropped but must itself be valid, as 25:00 shows.
TEST(Date, ParsesTextForms) {
    struct Case {
        const char* name;
        const char* text;
        // For accepted texts the date is compared through its dashed to_string form, which
        // zero-pads month and day, so 2024/3/5 prints as 2024-03-05.
        const char* expected;  // nullptr: no date
    } cases[] = {
        {"dashes", "2024-03-05", "2024-03-05"},
        {"slashes", "2024/3/5", "2024-03-05"},
        {"points", "2024.12.31", "2024-12-31"},
        {"compact", "20240229", "2024-02-29"},
        {"datetime text cut to its date", "2024-03-05 13:45:00", "2024-03-05"},
        {"blanks around", " 2024-03-05 ", "2024-03-05"},
        {"not a leap year", "2023-02-29", nullptr},
        {"century not leap", "1900-02-29", nullptr},
        {"month 13", "2024-13-01", nullptr},
        {"mixed separators", "2024-03/05", nullptr},
        {"two-digit year", "24-03-05", nullptr},
        {"trailing junk", "2024-03-05x", nullptr},
        {"bad time after date", "2024-03-05 25:00", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = Date::parse(c.text);
        // Moves on at a refused case so the empty optional is never dereferenced.
        if (!c.expected) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->to_string(), c.expected);
    }
}

TEST(Date, DayArithmetic) {
    // Day 0 is 1 January of year 1, and from_day_number inverts day_number.
    EXPECT_EQ(Date({1, 1, 1}).day_number(), 0);
    EXPECT_EQ(Date({2024, 3, 1}).add_days(-1), (Date{2024, 2, 29}));
    EXPECT_EQ(Date({2023, 12, 31}).add_days(1), (Date{2024, 1, 1}));
    EXPECT_EQ(Date({2024, 1, 31}).add_days(30), (Date{2024, 3, 1}));
    // The span from 2023-03-01 to 2024-03-01 contains 29 February 2024, so it is 366 days.
    EXPECT_EQ(Date({2024, 3, 1}).day_number() - Date({2023, 3, 1}).day_number(), 366);
    EXPECT_EQ(Date::from_day_number(Date({1999, 12, 31}).day_number()), (Date{1999, 12, 31}));
    // 1 = Sunday ... 7 = Saturday.
    EXPECT_EQ(Date({2024, 3, 3}).day_of_week(), 1);
    // 2024-03-01 is a Friday and 1900-01-01 a Monday.
    EXPECT_EQ(Date({2024, 3, 1}).day_of_week(), 6);
    EXPECT_EQ(Date({1900, 1, 1}).day_of_week(), 2);
}

TEST(Time, ParsesAndPrints) {
    EXPECT_EQ(Time::parse("9:05")->to_string(), "09:05:00");
    EXPECT_EQ(Time::parse("23:59:59")->to_string(), "23:59:59");
    // A fraction of a second prints padded to six digits.
    EXPECT_EQ(Time::parse("12:00:00.5")->to_string(), "12:00:00.500000");
    // The hour must be below 24 and the minutes below 60, and a bare hour with no minutes is
    // refused.
    EXPECT_FALSE(Time::parse("24:00").has_value());
    EXPECT_FALSE(Time::parse("12:60").has_value());
    EXPECT_FALSE(Time::parse("12").has_value());
}

// to_canonical puts a space between date and time, accepts T on input, and keeps milliseconds only
// when they are nonzero, so 10.000400 prints as plain 10.
TEST(DateTime, CanonicalTextKeepsTimeOrder) {
    struct Case {
        const char* name;
        const char* text;
        const char* canonical;
    } cases[] = {
        {"bare date is midnight", "2024-03-05", "2024-03-05 00:00:00"},
        {"seconds", "2024-03-05 08:09:10", "2024-03-05 08:09:10"},
        {"T separator", "2024-03-05T08:09:10", "2024-03-05 08:09:10"},
        {"milliseconds kept", "2024-03-05 08:09:10.120", "2024-03-05 08:09:10.120"},
        {"zero milliseconds dropped", "2024-03-05 08:09:10.000", "2024-03-05 08:09:10"},
        {"microseconds below a millisecond dropped", "2024-03-05 08:09:10.000400", "2024-03-05 08:09:10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dt = DateTime::parse(c.text);
        ASSERT_TRUE(dt.has_value());
        EXPECT_EQ(dt->to_canonical(), c.canonical);
    }
    // An hour without minutes after a date is refused.
    EXPECT_FALSE(DateTime::parse("2024-03-05 8").has_value());
    // Ordering goes by date first: the last second of a day comes before the following midnight.
    EXPECT_LT(*DateTime::parse("2024-03-05 23:59:59"), *DateTime::parse("2024-03-06"));
}

TEST(Clock, PinnedTimeIsWhatNowAnswers) {
    const DateTime t{{2024, 2, 29}, {23, 59, 58, 0}};
    // Pinning a leap-day time two seconds before midnight makes both now and today answer from it.
    rt::Clock::pin(t);
    EXPECT_EQ(rt::Clock::now(), t);
    EXPECT_EQ(rt::Clock::today(), (Date{2024, 2, 29}));
    // Unpinning restores the real clock, so now no longer matches the pinned value and the pin
    // does not outlast this test.
    rt::Clock::pin(std::nullopt);
    EXPECT_NE(rt::Clock::now(), t);
}

}  // namespace
