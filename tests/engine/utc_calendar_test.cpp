// UTC dates from microseconds and back, past the end of a 32-bit time_t (2038-01-19T03:14:07)
// too, which is where the C library's gmtime_r and timegm stop on 32-bit ARM.

#include "engine/UtcCalendar.h"

#include <gtest/gtest.h>

#include <cstdint>

using engine::UtcTime;

namespace {

struct Instant {
    const char* name;
    int64_t seconds;  // since 1970
    UtcTime time;
    int dayOfYear;
};

const Instant kInstants[] = {
    {"the start of 1970", 0, {1970, 1, 1, 0, 0, 0}, 0},
    {"the second before", -1, {1969, 12, 31, 23, 59, 59}, 364},
    {"a leap day", 951825600, {2000, 2, 29, 12, 0, 0}, 59},
    {"the first second past a 32-bit time_t", 2147483648, {2038, 1, 19, 3, 14, 8}, 18},
    {"the end of February of 2100, no leap year", 4107542399, {2100, 2, 28, 23, 59, 59}, 58},
    {"and the next second", 4107542400, {2100, 3, 1, 0, 0, 0}, 59},
    {"the leap day of 2400", 13574563200, {2400, 2, 29, 0, 0, 0}, 59},
    {"the last second of 9999", 253402300799, {9999, 12, 31, 23, 59, 59}, 364},
};

// The date after `d`, counted the plain way, month by month.
UtcTime dayAfter(UtcTime d) {
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (++d.day > lengths[d.month - 1]) {
        d.day = 1;
        if (++d.month > 12) {
            d.month = 1;
            ++d.year;
        }
    }
    return d;
}

}  // namespace

TEST(UtcCalendarTest, KnownInstantsBothWays) {
    for (const Instant& c : kInstants) {
        SCOPED_TRACE(c.name);
        const int64_t micros = c.seconds * 1000000;
        const UtcTime t = engine::utcTimeOf(micros + 999999);  // the same second throughout
        EXPECT_EQ(t.year, c.time.year);
        EXPECT_EQ(t.month, c.time.month);
        EXPECT_EQ(t.day, c.time.day);
        EXPECT_EQ(t.hour, c.time.hour);
        EXPECT_EQ(t.minute, c.time.minute);
        EXPECT_EQ(t.second, c.time.second);
        EXPECT_EQ(engine::utcDayOfYear(micros), c.dayOfYear);
        EXPECT_EQ(engine::utcMicros(c.time.year, c.time.month, c.time.day, c.time.hour,
                                    c.time.minute, c.time.second),
                  micros);
    }
}

// Every day from 1900 to 2500 (a day's worth of microseconds apart) is the date after the one
// before, and turns back into its instant.
TEST(UtcCalendarTest, DaysFollowOneAnotherAcrossSixCenturies) {
    constexpr int64_t kDay = 86400LL * 1000000LL;
    UtcTime want{1900, 1, 1, 0, 0, 0};
    for (int64_t at = *engine::utcMicros(1900, 1, 1); at <= *engine::utcMicros(2500, 12, 31);
         at += kDay) {
        const UtcTime t = engine::utcTimeOf(at);
        ASSERT_TRUE(t.year == want.year && t.month == want.month && t.day == want.day)
            << "wanted " << want.year << "-" << want.month << "-" << want.day << ", got " << t.year
            << "-" << t.month << "-" << t.day;
        ASSERT_EQ(engine::utcMicros(t.year, t.month, t.day), at);
        want = dayAfter(want);
    }
}

TEST(UtcCalendarTest, DaysThatDoNotExistHaveNoInstant) {
    struct Date {
        int64_t year;
        int month, day;
    };
    const Date none[] = {{2023, 2, 29}, {2100, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                         {2024, 0, 10}, {2024, 6, 0},  {2024, 1, 32}};
    for (const Date& d : none) {
        EXPECT_FALSE(engine::utcMicros(d.year, d.month, d.day))
            << d.year << "-" << d.month << "-" << d.day;
    }
    EXPECT_TRUE(engine::utcMicros(2024, 2, 29));
    EXPECT_TRUE(engine::utcMicros(2000, 2, 29));
}
