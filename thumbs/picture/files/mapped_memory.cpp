// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/mapped_memory.h"

#include <sys/mman.h>

#include <utility>

#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

constexpr auto kHugePage = static_cast<std::size_t>(limits::kHugePageBytes);

std::size_t round_up_to_huge_pages(std::size_t size) {
    return (size + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

MappedMemory MappedMemory::map(std::size_t size) noexcept {
    if (size == 0 || size > SIZE_MAX - 2 * kHugePage) return {};
    const std::size_t length = round_up_to_huge_pages(size);
    // One huge page more than needed, so that an aligned range lies inside;
    // the ends outside it are given back at once.
    const std::size_t reserved = length + kHugePage;
    void* const mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return {};
    auto* const first = static_cast<std::uint8_t*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(first);
    const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
    if (head != 0) munmap(first, head);
    const std::size_t tail = reserved - head - length;
    if (tail != 0) munmap(first + head + length, tail);
    // Advice only: where the kernel has no huge pages the memory works alike.
    madvise(first + head, length, MADV_HUGEPAGE);
    return {first + head, length};
}

MappedMemory::~MappedMemory() { unmap(); }

MappedMemory::MappedMemory(MappedMemory&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)), length_(std::exchange(other.length_, 0)) {}

MappedMemory& MappedMemory::operator=(MappedMemory&& other) noexcept {
    if (this != &other) {
        unmap();
        start_ = std::exchange(other.start_, nullptr);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

void MappedMemory::unmap() noexcept {
    if (start_ != nullptr) munmap(start_, length_);
    start_ = nullptr;
    length_ = 0;
}

}  // namespace vignettory
