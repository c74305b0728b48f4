// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local date and time in the user's regional formats, as the program log
// stamps its lines.

#include <cstddef>
#include <ctime>
#include <string>

#include <locale.h>

namespace vignettory {

// The user's short date and long time formats: the C library's %x and %X
// under the LC_TIME category that the environment chooses (LC_ALL, LC_TIME,
// LANG), read once and kept until reread. When the setting cannot be read (a
// name the C library does not know), the date is month/day/two-digit year
// without leading zeros (3/4/24) and the time is the "C" one (23:59:07).
class RegionalFormats {
public:
    // `locale_name` "" stands for the user's settings.
    explicit RegionalFormats(const std::string& locale_name = "");
    ~RegionalFormats();
    RegionalFormats(const RegionalFormats&) = delete;
    RegionalFormats& operator=(const RegionalFormats&) = delete;

    // Reads the formats again, for when the settings have changed.
    void reread(const std::string& locale_name = "");

    std::string short_date(const std::tm& local_time) const;
    std::string long_time(const std::tm& local_time) const;

private:
    std::string format(const char* pattern, const std::tm& local_time) const;
    std::size_t format_into(char* buffer, std::size_t size, const char* pattern,
                            const std::tm& local_time) const;

    locale_t locale_ = nullptr;
    bool read_ = false;  // whether the locale named was found
};

// The date; then, unless the hour, minute and second are all zero, a blank
// and the time. Fractions of a second never show.
std::string time_stamp(const std::tm& local_time, const RegionalFormats& formats);

// The local date and time of `moment`.
std::tm local_time_of(std::time_t moment);

}  // namespace vignettory
