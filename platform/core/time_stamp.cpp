// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/time_stamp.h"

#include <cstddef>
#include <vector>

namespace vignettory {
namespace {

// Formats a broken-down local time through a C library locale object that RegionalFormats owns.
// The constructor and reread both take that object from open_time_locale, which also reports
// whether the named locale was found. Only short_date heeds that flag; long_time formats with
// whatever locale is held. Both end in format_into, and time_stamp joins their results.
struct TimeLocale {
    locale_t locale;
    bool read;
};

TimeLocale open_time_locale(const std::string& name) {
    if (locale_t chosen = ::newlocale(LC_TIME_MASK, name.c_str(), locale_t{})) return {chosen, true};
    // newlocale gave a zero handle for the name, so "C" stands in and the false flag sends
    // short_date to its own layout.
    return {::newlocale(LC_TIME_MASK, "C", locale_t{}), false};
}

// m/d/yy: month and day without leading zeros, the year's last two digits.
std::string fallback_short_date(const std::tm& local_time) {
    // tm_year counts from 1900, so 124 gives 2024 and then 24. Adding 100 before the second
    // remainder keeps years below zero in range: -5 becomes 95.
    const int year = ((local_time.tm_year + 1900) % 100 + 100) % 100;
    return std::to_string(local_time.tm_mon + 1) + '/' + std::to_string(local_time.tm_mday) + '/' +
           (year < 10 ? "0" : "") + std::to_string(year);
}

}  // namespace

RegionalFormats::RegionalFormats(const std::string& locale_name) {
    reread(locale_name);
}

RegionalFormats::~RegionalFormats() {
    if (locale_ != locale_t{}) ::freelocale(locale_);
}

void RegionalFormats::reread(const std::string& locale_name) {
    const TimeLocale fresh = open_time_locale(locale_name);
    // The handle is still zero when the constructor calls this, so only a later reread has an old
    // locale to release.
    if (locale_ != locale_t{}) ::freelocale(locale_);
    locale_ = fresh.locale;
    read_ = fresh.read;
}

std::string RegionalFormats::short_date(const std::tm& local_time) const {
    if (!read_) return fallback_short_date(local_time);
    return format("%x", local_time);
}

std::string RegionalFormats::long_time(const std::tm& local_time) const {
    return format("%X", local_time);
}

std::string RegionalFormats::format(const char* pattern, const std::tm& local_time) const {
    // strftime reports a full buffer and an empty result alike, so grow until
    // the text fits; no locale's date or time comes near the upper bound.
    char first_try[128];
    if (const std::size_t length = format_into(first_try, sizeof first_try, pattern, local_time)) {
        return std::string(first_try, length);
    }
    // The sizes tried are 1024, 4096 and 16384 bytes; a result that is truly empty passes through
    // them all and comes back as an empty string.
    for (std::size_t size = 1024; size <= 16384; size *= 4) {
        std::vector<char> buffer(size);
        if (const std::size_t length = format_into(buffer.data(), size, pattern, local_time)) {
            return std::string(buffer.data(), length);
        }
    }
    return {};
}

std::size_t RegionalFormats::format_into(char* buffer, std::size_t size, const char* pattern,
                                         const std::tm& local_time) const {
    // Without even a "C" locale object, the text follows the process's global locale.
    return locale_ != locale_t{} ? ::strftime_l(buffer, size, pattern, &local_time, locale_)
                                 : ::strftime(buffer, size, pattern, &local_time);
}

std::string time_stamp(const std::tm& local_time, const RegionalFormats& formats) {
    std::string stamp = formats.short_date(local_time);
    const bool midnight =
        local_time.tm_hour == 0 && local_time.tm_min == 0 && local_time.tm_sec == 0;
    if (!midnight) stamp += ' ' + formats.long_time(local_time);
    return stamp;
}

std::tm local_time_of(std::time_t moment) {
    std::tm local{};
    ::localtime_r(&moment, &local);
    return local;
}

}  // namespace vignettory
