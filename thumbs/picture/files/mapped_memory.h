// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Zeroed memory mapped for one array or buffer and unmapped with it, rather
// than memory of the allocator: given up, it goes back to the system at
// once, where the allocator would keep it in the arena of whichever thread
// had it last, one more picture's worth of memory for every thread that ever
// decoded.
//
// A large mapping (limits::kHugePagesFrom) is aligned to huge pages and
// advised to use them: it is given back in a few hundred steps where the
// same memory in small pages takes a hundred thousand, and while a thread
// gives memory back, every other thread of the process that maps or unmaps
// memory waits for it; a decoder that busy programs starve of CPU stretches
// that wait to a good part of a second.

#include <cstddef>
#include <cstdint>

namespace vignettory {

class MappedMemory {
public:
    MappedMemory() = default;
    // At least `size` zeroed bytes, their pages made where first touched;
    // an empty mapping when the system has no memory for it. Never throws:
    // libjpeg's memory manager maps from inside libjpeg.
    static MappedMemory map(std::size_t size) noexcept;
    // The bytes map(size) maps: `size` rounded up to the pages it lies in.
    static std::size_t length_for(std::size_t size) noexcept;
    ~MappedMemory();
    MappedMemory(MappedMemory&& other) noexcept;
    MappedMemory& operator=(MappedMemory&& other) noexcept;
    MappedMemory(const MappedMemory&) = delete;
    MappedMemory& operator=(const MappedMemory&) = delete;

    // Gives back what lies beyond the first `size` bytes (in whole pages),
    // keeping the pages and bytes before it.
    void shrink(std::size_t size) noexcept;

    std::uint8_t* data() const { return start_; }
    // The bytes mapped: what was asked, rounded up to whole pages.
    std::size_t size() const { return length_; }
    bool empty() const { return start_ == nullptr; }

private:
    MappedMemory(std::uint8_t* start, std::size_t length, std::size_t page)
        : start_(start), length_(length), page_(page) {}
    void unmap() noexcept;

    std::uint8_t* start_ = nullptr;
    std::size_t length_ = 0;
    std::size_t page_ = 0;  // the pages it lies in
};

}  // namespace vignettory
