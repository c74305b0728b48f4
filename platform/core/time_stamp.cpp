#include "platform/core/time_stamp.h"

#include <vector>

namespace vignettory {
namespace {

locale_t open_time_locale(const std::string& name) {
    if (locale_t chosen = ::newlocale(LC_TIME_MASK, name.c_str(), locale_t{})) return chosen;
    return ::newlocale(LC_TIME_MASK, "C", locale_t{});
}

}  // namespace

RegionalFormats::RegionalFormats(const std::string& locale_name)
    : locale_(open_time_locale(locale_name)) {}

RegionalFormats::~RegionalFormats() {
    if (locale_ != locale_t{}) ::freelocale(locale_);
}

void RegionalFormats::reread(const std::string& locale_name) {
    locale_t fresh = open_time_locale(locale_name);
    if (locale_ != locale_t{}) ::freelocale(locale_);
    locale_ = fresh;
}

std::string RegionalFormats::short_date(const std::tm& local_time) const {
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
