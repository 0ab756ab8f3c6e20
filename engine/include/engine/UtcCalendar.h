#pragma once
// Dates and times of day in UTC from microseconds since 1970 and back, by integer arithmetic
// alone (the proleptic Gregorian calendar). The C library's gmtime_r and timegm take a time_t,
// which has 32 bits on 32-bit ARM (Debian's armhf, 32-bit Android): there they end in January
// 2038, and a simulated clock or a date given on the command line past it would fail or come
// out wrong on that machine alone.

#include <cstdint>
#include <optional>

namespace engine {

struct UtcTime {
    int64_t year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

namespace utc_detail {

inline constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

// a / b and a mod b rounded toward minus infinity, for b > 0.
constexpr int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - (a % b < 0 ? 1 : 0);
}

// Days since 1970-01-01 of a date (a valid one; see isDate).
constexpr int64_t daysFromDate(int64_t year, int month, int day) {
    // Years counted from March, so that the leap day ends a year; 400 years repeat exactly.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = floorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr bool isLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr bool isDate(int64_t year, int month, int day) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    const int last = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= last;
}

}  // namespace utc_detail

constexpr UtcTime utcTimeOf(int64_t micros) {
    using namespace utc_detail;
    const int64_t days = floorDiv(micros, kMicrosPerDay);
    const int64_t secondOfDay = (micros - days * kMicrosPerDay) / 1000000;
    // The inverse of daysFromDate.
    const int64_t shifted = days + 719468;
    const int64_t era = floorDiv(shifted, 146097);
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    UtcTime t;
    t.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    t.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

// Day of the year, 0 = 1 January.
constexpr int utcDayOfYear(int64_t micros) {
    using namespace utc_detail;
    const UtcTime t = utcTimeOf(micros);
    return static_cast<int>(floorDiv(micros, kMicrosPerDay) - daysFromDate(t.year, 1, 1));
}

// Microseconds since 1970 at a date and time of day, or nothing when there is no such date
// (31 February). The time of day is taken as it comes, so 23:59:60 is the next day's 00:00:00.
constexpr std::optional<int64_t> utcMicros(int64_t year, int month, int day, int hour = 0,
                                           int minute = 0, int second = 0) {
    using namespace utc_detail;
    if (!isDate(year, month, day)) {
        return std::nullopt;
    }
    const int64_t seconds = daysFromDate(year, month, day) * 86400 + int64_t{hour} * 3600 +
                            int64_t{minute} * 60 + second;
    return seconds * 1000000;
}

}  // namespace engine
