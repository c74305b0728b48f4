// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Zeroed memory mapped for one large array and unmapped with it. A mapping of
// its own, aligned to huge pages and advised to use them, is given back in a
// few hundred steps where the same memory in small pages takes a hundred
// thousand; while a thread gives memory back, every other thread of the
// process that maps or unmaps memory waits for it, and a decoder that busy
// programs starve of CPU stretches that wait to a good part of a second.

#include <cstddef>
#include <cstdint>

namespace vignettory {

class MappedMemory {
public:
    MappedMemory() = default;
    // At least `size` zeroed bytes, in huge pages where the kernel gives
    // them; an empty mapping when the system has no memory for it. Never
    // throws: libjpeg's memory manager maps from inside libjpeg.
    static MappedMemory map(std::size_t size) noexcept;
    ~MappedMemory();
    MappedMemory(MappedMemory&& other) noexcept;
    MappedMemory& operator=(MappedMemory&& other) noexcept;
    MappedMemory(const MappedMemory&) = delete;
    MappedMemory& operator=(const MappedMemory&) = delete;

    std::uint8_t* data() const { return start_; }
    std::size_t size() const { return length_; }
    bool empty() const { return start_ == nullptr; }

private:
    MappedMemory(std::uint8_t* start, std::size_t length) : start_(start), length_(length) {}
    void unmap() noexcept;

    std::uint8_t* start_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace vignettory
