// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/time_stamp.h"

#include <ctime>

#include <gtest/gtest.h>

namespace vignettory {
namespace {

// std::tm counts years from 1900 and months from 0, so at(2024, 12, 31, 23, 5, 7) stores tm_year
// 124 and tm_mon 11. The weekday and the day of the year stay 0, as nothing here works them out.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value leaves open whether daylight saving time applies; the 0 from t{} would
    // state that it does not.
    t.tm_isdst = -1;
    return t;
}

struct StampCase {
    const char* locale;
    std::tm time;
    const char* expected;
};

class TimeStamp : public testing::TestWithParam<StampCase> {};

// Midnight means 00:00:00 exactly: the German case at 00:00:01 keeps its time, the one at 00:00:00
// gives the bare date.
TEST_P(TimeStamp, DateThenTimeUnlessMidnight) {
    const StampCase& c = GetParam();
    const RegionalFormats formats(c.locale);
    EXPECT_EQ(time_stamp(c.time, formats), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, TimeStamp, testing::Values(
    // A 24-hour clock.
    StampCase{"de_DE.UTF-8", at(2024, 12, 31, 23, 5, 7), "31.12.2024 23:05:07"},
    StampCase{"de_DE.UTF-8", at(2024, 1, 2, 0, 0, 1), "02.01.2024 00:00:01"},
    StampCase{"de_DE.UTF-8", at(2024, 1, 2, 0, 0, 0), "02.01.2024"},
    // A 12-hour clock with its marker.
    StampCase{"en_US.UTF-8", at(2024, 12, 31, 23, 5, 7), "12/31/2024 11:05:07 PM"},
    StampCase{"en_US.UTF-8", at(2024, 12, 31, 0, 5, 7), "12/31/2024 12:05:07 AM"},
    StampCase{"en_US.UTF-8", at(2024, 12, 31, 12, 0, 0), "12/31/2024 12:00:00 PM"},
    StampCase{"en_US.UTF-8", at(2024, 12, 31, 0, 0, 0), "12/31/2024"},
    // An unknown locale name: the date without leading zeros, the C library's
    // own time.
    StampCase{"xx_NOWHERE", at(2024, 3, 4, 5, 6, 7), "3/4/24 05:06:07"},
    StampCase{"xx_NOWHERE", at(2009, 12, 31, 0, 0, 0), "12/31/09"},
    StampCase{"C", at(2024, 3, 4, 0, 0, 0), "03/04/24"}));

// Built for German first, the object would give 31.12.2024 23:05:07 if reread() kept the old
// settings.
TEST(RegionalFormats, RereadTakesTheNewSettings) {
    RegionalFormats formats("de_DE.UTF-8");
    const std::tm t = at(2024, 12, 31, 23, 5, 7);
    formats.reread("en_US.UTF-8");
    EXPECT_EQ(time_stamp(t, formats), "12/31/2024 11:05:07 PM");
}

}  // namespace
}  // namespace vignettory
