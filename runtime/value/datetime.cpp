/*
 * Parses, checks, formats and counts calendar dates and times of day, and supplies the local
 * clock. Date::parse, Time::parse and DateTime::parse trim spaces and tabs, then share one Cursor
 * through read_date and read_time, and range-check the fields with Date::valid and Time::valid.
 * Day numbers go through the civil algorithms and are shifted by kEpochOffset. Clock::now returns
 * the DateTime set by Clock::pin when there is one, otherwise the system time broken into local
 * fields.
 */
#include "runtime/value/datetime.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "runtime/value/strings.h"

namespace rt {

namespace {

bool is_leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Indexes kDays with m - 1, so m must be 1 to 12; Date::valid checks the month range first,
    // and && keeps this call from running on a bad month.
    return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Counts March as the first month, so January and February belong to the year before and a
    // leap day falls at the end of the shifted year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Day number of 0001-01-01 in the 1970-based count; subtracting it makes day_number give 0 for
// 0001-01-01.
const std::int64_t kEpochOffset = days_from_civil(1, 1, 1);

// A small cursor over text, for the date and time grammars below.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool done() const { return i >= s.size(); }
    char peek() const { return done() ? '\0' : s[i]; }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
    // Reads between min and max decimal digits.
    bool number(int min, int max, int& out, int* count = nullptr) {
        int n = 0, v = 0;
        while (n < max && !done() && s[i] >= '0' && s[i] <= '9') {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        if (count) *count = n;
        out = v;
        return n >= min;
    }
    void skip_blanks() {
        while (!done() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
};

// Reads a date at the cursor: yyyy-m-d, yyyy/m/d, yyyy.m.d or yyyymmdd.
std::optional<Date> read_date(Cursor& c) {
    const std::size_t start = c.i;
    int y = 0, m = 0, d = 0, count = 0;
    // One read of up to eight digits picks the form: exactly four means a separated date, and
    // exactly eight means yyyymmdd (12340506 gives 1234, 5, 6); five to seven digits are rejected.
    if (!c.number(4, 8, y, &count)) return std::nullopt;
    if (count == 8) {
        m = (y / 100) % 100;
        d = y % 100;
        y /= 10000;
    } else if (count == 4) {
        // The separator found after the year must appear again before the day, so 1234-5/6 fails.
        const char sep = c.peek();
        if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
        c.eat(sep);
        if (!c.number(1, 2, m) || !c.eat(sep) || !c.number(1, 2, d)) return std::nullopt;
    } else {
        c.i = start;
        return std::nullopt;
    }
    if (!Date::valid(y, m, d)) return std::nullopt;
    return Date{y, m, d};
}

std::optional<Time> read_time(Cursor& c) {
    int h = 0, mi = 0, s = 0, us = 0;
    if (!c.number(1, 2, h) || !c.eat(':') || !c.number(1, 2, mi)) return std::nullopt;
    if (c.eat(':')) {
        if (!c.number(1, 2, s)) return std::nullopt;
        if (c.eat('.')) {
            int count = 0;
            if (!c.number(1, 6, us, &count)) return std::nullopt;
            // Scales the fraction to microseconds: ".5" reads 5 with count 1 and becomes 500000.
            for (int k = count; k < 6; ++k) us *= 10;
            int ignored = 0;  // digits past microseconds are dropped
            while (c.number(1, 1, ignored)) {
            }
        }
    }
    if (!Time::valid(h, mi, s, us)) return std::nullopt;
    return Time{h, mi, s, us};
}

std::mutex& clock_mutex() {
    static std::mutex m;
    return m;
}
std::optional<DateTime>& pinned() {
    static std::optional<DateTime> t;
    return t;
}

}  // namespace

bool Date::valid(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

std::optional<Date> Date::parse(std::string_view text) {
    Cursor c{trim(text, " \t")};
    auto d = read_date(c);
    if (!d) return std::nullopt;
    if (c.done()) return d;
    // A datetime text is cut to its date, but only when what follows is a valid time.
    if (c.peek() != ' ' && c.peek() != 'T') return std::nullopt;
    // Steps over the single space or 'T', then over any further blanks, so several spaces before
    // the time are accepted.
    ++c.i;
    c.skip_blanks();
    if (!read_time(c) || !c.done()) return std::nullopt;
    return d;
}

std::string Date::to_string() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::int64_t Date::day_number() const {
    return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset;
}

Date Date::from_day_number(std::int64_t n) {
    Date d;
    civil_from_days(n + kEpochOffset, d.year, d.month, d.day);
    return d;
}

Date Date::add_days(std::int64_t n) const {
    return from_day_number(day_number() + n);
}

int Date::day_of_week() const {
    // 0001-01-01 was a Monday.
    const std::int64_t n = day_number();
    // Day 0 (a Monday) gives (0 + 1) % 7 + 1 = 2, Monday when 1 is Sunday; the added 7 keeps a
    // negative remainder within 0 to 6.
    return static_cast<int>(((n + 1) % 7 + 7) % 7) + 1;
}

bool Time::valid(int h, int m, int s, int us) {
    return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59 && us >= 0 && us <= 999999;
}

std::optional<Time> Time::parse(std::string_view text) {
    Cursor c{trim(text, " \t")};
    auto t = read_time(c);
    if (!t || !c.done()) return std::nullopt;
    return t;
}

std::string Time::to_string() const {
    char buf[32];
    if (microsecond != 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06d", hour, minute, second, microsecond);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

std::optional<DateTime> DateTime::parse(std::string_view text) {
    Cursor c{trim(text, " \t")};
    auto d = read_date(c);
    if (!d) return std::nullopt;
    if (c.done()) return DateTime{*d, Time{}};
    if (c.peek() != ' ' && c.peek() != 'T') return std::nullopt;
    ++c.i;
    c.skip_blanks();
    auto t = read_time(c);
    if (!t || !c.done()) return std::nullopt;
    return DateTime{*d, *t};
}

std::string DateTime::to_canonical() const {
    char buf[40];
    // Only whole milliseconds are written, so a time of 12:00:00.000500 renders with no fraction.
    const int ms = time.microsecond / 1000;
    if (ms != 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year, date.month, date.day,
                      time.hour, time.minute, time.second, ms);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                      time.hour, time.minute, time.second);
    return buf;
}

std::string DateTime::to_string() const {
    return date.to_string() + ' ' + time.to_string();
}

DateTime Clock::now() {
    {
        // The lock covers only the pinned check, so reading the system clock below never holds it.
        std::lock_guard lock(clock_mutex());
        if (pinned()) return *pinned();
    }
    const auto tp = std::chrono::system_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch());
    // Whole seconds go to localtime_r, and the microseconds come from the same count below, so
    // both parts describe one instant.
    const std::time_t secs = static_cast<std::time_t>(us.count() / 1000000);
    std::tm local{};
    localtime_r(&secs, &local);
    DateTime dt;
    dt.date = Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    // A leap second (tm_sec of 60) is clamped to 59 to stay within Time::valid's range.
    dt.time = Time{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                   static_cast<int>(us.count() % 1000000)};
    return dt;
}

void Clock::pin(std::optional<DateTime> t) {
    std::lock_guard lock(clock_mutex());
    // Written under the same mutex that Clock::now takes to read it.
    pinned() = t;
}

}  // namespace rt
