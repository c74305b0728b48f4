// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/name_order.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <unicode/ucol.h>
#include <unicode/utypes.h>

namespace vignettory {

namespace {

// How many names are given a sort key between two looks at the stop flag.
constexpr std::size_t kNamesBetweenStopChecks = 4096;

// The first code point that a byte outside well-formed UTF-8 stands for.
constexpr char32_t kStrayByteBase = 0x10FF00;

bool continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `at` (Unicode's table 3-7:
// no overlong forms, no surrogates, nothing past U+10FFFF) and its code
// point; 0 when the byte there starts none.
std::size_t sequence_at(std::string_view bytes, std::size_t at, char32_t& code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t left = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || !continuation(byte(1), low, high)) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!continuation(byte(i))) return 0;
    }
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
    code_point = value;
    return length;
}

// Writes `code_point` in UTF-16 at `out`; returns the end of what it wrote.
char16_t* put_utf16(char32_t code_point, char16_t* out) {
    if (code_point < 0x10000) {
        *out++ = static_cast<char16_t>(code_point);
        return out;
    }
    const char32_t above = code_point - 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (above >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (above & 0x3FF));
    return out;
}

// What a dot is read as: the tab, which collates before every other sign,
// the space included.
constexpr char16_t kDotStandIn = u'\t';

// A name as the collator reads it (see name_order.h for the dots and the
// stray bytes).
void collated_text(std::string_view name, std::u16string& text) {
    // No byte gives more than two UTF-16 units: a stray byte gives two, a
    // sequence of n bytes at most n.
    text.resize(2 * name.size());
    char16_t* out = text.data();
    for (std::size_t at = 0; at < name.size();) {
        char32_t code_point = 0;
        const std::size_t length = sequence_at(name, at, code_point);
        if (length == 0) {
            out = put_utf16(kStrayByteBase + static_cast<unsigned char>(name[at]), out);
            ++at;
            continue;
        }
        out = put_utf16(code_point == U'.' ? kDotStandIn : code_point, out);
        at += length;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
}

class Collator {
public:
    explicit Collator(const std::string& locale) {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open(locale.c_str(), &status);
        check(status, "no collator for this locale");
        set(UCOL_NUMERIC_COLLATION, UCOL_ON);
        set(UCOL_STRENGTH, UCOL_SECONDARY);
    }
    ~Collator() { ucol_close(collator_); }
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    // Appends the sort key of `text`, its closing zero byte included.
    void append_key(const std::u16string& text, std::vector<std::uint8_t>& keys) {
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw std::length_error("name too long to collate");
        }
        const auto length = static_cast<std::int32_t>(text.size());
        for (;;) {
            const std::int32_t needed = ucol_getSortKey(collator_, text.data(), length, buffer_.data(),
                                                        static_cast<std::int32_t>(buffer_.size()));
            if (needed <= 0) throw std::runtime_error("no sort key for a name");
            const auto size = static_cast<std::size_t>(needed);
            if (size <= buffer_.size()) {
                keys.insert(keys.end(), buffer_.begin(), buffer_.begin() + needed);
                return;
            }
            buffer_.resize(size);
        }
    }

private:
    static void check(UErrorCode status, const char* what) {
        if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
    }
    void set(UColAttribute attribute, UColAttributeValue value) {
        UErrorCode status = U_ZERO_ERROR;
        ucol_setAttribute(collator_, attribute, value, &status);
        check(status, "collator refused a setting");
    }

    UCollator* collator_ = nullptr;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(512);
};

// Every name's sort key, one after the other in one block.
struct SortKeys {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> starts;  // key i is bytes[starts[i], starts[i + 1])

    std::string_view key(std::size_t i) const {
        return {reinterpret_cast<const char*>(bytes.data() + starts[i]), starts[i + 1] - starts[i]};
    }
};

// Eight key bytes from `from` as one number that orders as the bytes do;
// zeros past the key's end, which its closing zero already decides.
std::uint64_t key_bytes_at(std::string_view key, std::size_t from) {
    unsigned char bytes[8] = {};
    if (from < key.size()) std::memcpy(bytes, key.data() + from, std::min<std::size_t>(8, key.size() - from));
    std::uint64_t value = 0;
    for (const unsigned char byte : bytes) value = (value << 8) | byte;
    return value;
}

// A name's place in the sort, with the twelve bytes of its key that the
// sort looks at now: comparisons then touch neither the keys nor the names,
// and twelve bytes tell most names of one folder apart. Sixteen bytes in all,
// so that the sort moves little.
struct Ranked {
    std::uint64_t high;
    std::uint32_t low;
    std::uint32_t index;

    bool same_bytes(const Ranked& other) const { return high == other.high && low == other.low; }
};

constexpr std::size_t kRankedBytes = 12;

using RankedIt = std::vector<Ranked>::iterator;

// Sorts [first, last), whose keys agree on their first `depth` bytes, twelve
// key bytes at a time: each run that agrees on them too is sorted on the next
// twelve, and a run whose keys ended there holds equal keys, which the names'
// bytes then order.
void sort_from(RankedIt first, RankedIt last, std::size_t depth, const SortKeys& keys,
               const std::vector<std::string>& names) {
    for (RankedIt it = first; it != last; ++it) {
        const std::string_view key = keys.key(it->index);
        it->high = key_bytes_at(key, depth);
        it->low = static_cast<std::uint32_t>(key_bytes_at(key, depth + 8) >> 32);
    }
    std::sort(first, last, [](const Ranked& a, const Ranked& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    });
    for (RankedIt run = first; run != last;) {
        const RankedIt run_end =
            std::find_if(run + 1, last, [&](const Ranked& ranked) { return !ranked.same_bytes(*run); });
        if (run_end - run > 1) {
            if (keys.key(run->index).size() <= depth + kRankedBytes) {
                std::sort(run, run_end,
                          [&](const Ranked& a, const Ranked& b) { return names[a.index] < names[b.index]; });
            } else {
                sort_from(run, run_end, depth + kRankedBytes, keys, names);
            }
        }
        run = run_end;
    }
}

}  // namespace

std::string collation_locale_from_environment() {
    return collation_locale_from([](const char* name) -> const char* { return std::getenv(name); });
}

std::string collation_locale_from(const std::function<const char*(const char* name)>& variable) {
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = variable(name);
        if (value == nullptr || *value == '\0') continue;
        // "language_TERRITORY.codeset@modifier": ICU wants the first part.
        std::string_view id(value);
        id = id.substr(0, id.find_first_of(".@"));
        if (id == "C" || id == "POSIX") return {};
        return std::string(id);
    }
    return {};
}

std::optional<std::vector<std::size_t>> natural_order(const std::vector<std::string>& names,
                                                      const std::string& locale,
                                                      const std::function<bool()>& stop_asked) {
    const std::size_t count = names.size();
    if (count > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many names to order");
    SortKeys keys;
    {
        Collator collator(locale);
        std::size_t name_bytes = 0;
        for (const std::string& name : names) name_bytes += name.size();
        // About as many key bytes as name bytes, and the separators.
        keys.bytes.reserve(name_bytes + 4 * count);
        keys.starts.reserve(count + 1);
        keys.starts.push_back(0);
        std::u16string text;
        for (std::size_t i = 0; i < count; ++i) {
            if (i % kNamesBetweenStopChecks == 0 && stop_asked && stop_asked()) return std::nullopt;
            collated_text(names[i], text);
            collator.append_key(text, keys.bytes);
            keys.starts.push_back(keys.bytes.size());
        }
    }
    std::vector<Ranked> ranked(count);
    for (std::size_t i = 0; i < count; ++i) ranked[i].index = static_cast<std::uint32_t>(i);
    sort_from(ranked.begin(), ranked.end(), 0, keys, names);
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = ranked[k].index;
    return order;
}

}  // namespace vignettory
