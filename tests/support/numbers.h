// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers on the command lines of the benchmarks and the stress run: the
// whole text must be the number, so that a typo is refused rather than read
// as 0.

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace vignettory::test {

template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The value of `option`; throws std::invalid_argument, with a message that
// names both, when `text` is not a number of this type.
template <typename Number>
Number number_argument(std::string_view option, std::string_view text) {
    if (const std::optional<Number> value = parse_number<Number>(text)) return *value;
    throw std::invalid_argument(std::string(option) + " wants a number, not \"" + std::string(text) + "\"");
}

}  // namespace vignettory::test
