// Calendar date, time of day and their combination, with a clock that tests can pin.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

struct Date {
    int year = 1900, month = 1, day = 1;

    static bool valid(int y, int m, int d);
    // "yyyy-mm-dd", "yyyy/mm/dd", "yyyymmdd", "yyyy.mm.dd"; a datetime text is cut to its date.
    static std::optional<Date> parse(std::string_view text);
    std::string to_string() const;    // yyyy-mm-dd
    std::int64_t day_number() const;  // days since 0001-01-01
    static Date from_day_number(std::int64_t n);
    Date add_days(std::int64_t n) const;
    int day_of_week() const;  // 1 = Sunday ... 7 = Saturday

    friend auto operator<=>(const Date&, const Date&) = default;
};

struct Time {
    int hour = 0, minute = 0, second = 0, microsecond = 0;

    static bool valid(int h, int m, int s, int us = 0);
    // "hh:mm", "hh:mm:ss", "hh:mm:ss.ffffff".
    static std::optional<Time> parse(std::string_view text);
    std::string to_string() const;  // hh:mm:ss, with fractions only when not zero
    friend auto operator<=>(const Time&, const Time&) = default;
};

struct DateTime {
    Date date;
    Time time;

    // "yyyy-mm-dd hh:mm:ss[.fff]", "yyyy-mm-ddThh:mm:ss", a bare date (midnight).
    static std::optional<DateTime> parse(std::string_view text);
    // Canonical storage text: "YYYY-MM-DD HH:MM:SS", with ".mmm" only when milliseconds are not zero.
    std::string to_canonical() const;
    std::string to_string() const;  // default text form: yyyy-mm-dd hh:mm:ss (fractions if not zero)
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// The local clock behind Today() and Now() (and getdate() on the embedded database).
// Tests pin it; production reads the system clock.
class Clock {
public:
    static DateTime now();
    static Date today() { return now().date; }
    static void pin(std::optional<DateTime> t);  // nullopt: back to the system clock
};

}  // namespace rt
