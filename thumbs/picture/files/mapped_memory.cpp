// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/mapped_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

constexpr auto kHugePage = static_cast<std::size_t>(limits::kHugePageBytes);

std::size_t small_page() {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t rounded_up(std::size_t size, std::size_t page) { return (size + page - 1) / page * page; }

// The pages are made where first touched, by the thread that touches them,
// under its own lock of that mapping. Made at once (MAP_POPULATE,
// MADV_POPULATE_WRITE) they are made under the lock of the process's whole
// memory map: a decoder starved by busy programs held it for seconds while
// the window's thread waited to start a thread.
void* map_pages(std::size_t length) {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

bool in_huge_pages(std::size_t size) { return static_cast<std::int64_t>(size) >= limits::kHugePagesFrom; }

}  // namespace

std::size_t MappedMemory::length_for(std::size_t size) noexcept {
    return rounded_up(size, in_huge_pages(size) ? kHugePage : small_page());
}

MappedMemory MappedMemory::map(std::size_t size) noexcept {
    if (size == 0 || size > SIZE_MAX - 2 * kHugePage) return {};
    const std::size_t length = length_for(size);
    if (!in_huge_pages(size)) {
        void* const mapped = map_pages(length);
        if (mapped == MAP_FAILED) return {};
        return {static_cast<std::uint8_t*>(mapped), length, small_page()};
    }
    // One huge page more than needed, so that an aligned range lies inside;
    // the ends outside it are given back at once.
    const std::size_t reserved = length + kHugePage;
    void* const mapped = map_pages(reserved);
    if (mapped == MAP_FAILED) return {};
    auto* const first = static_cast<std::uint8_t*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(first);
    const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
    if (head != 0) ::munmap(first, head);
    const std::size_t tail = reserved - head - length;
    if (tail != 0) ::munmap(first + head + length, tail);
    // Advice only: where the kernel has no huge pages the memory works alike.
    ::madvise(first + head, length, MADV_HUGEPAGE);
    return {first + head, length, kHugePage};
}

void MappedMemory::shrink(std::size_t size) noexcept {
    if (start_ == nullptr) return;
    if (size == 0) {
        unmap();
        return;
    }
    const std::size_t kept = rounded_up(size, page_);
    if (kept >= length_) return;
    ::munmap(start_ + kept, length_ - kept);
    length_ = kept;
}

MappedMemory::~MappedMemory() { unmap(); }

MappedMemory::MappedMemory(MappedMemory&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      page_(std::exchange(other.page_, 0)) {}

MappedMemory& MappedMemory::operator=(MappedMemory&& other) noexcept {
    if (this != &other) {
        unmap();
        start_ = std::exchange(other.start_, nullptr);
        length_ = std::exchange(other.length_, 0);
        page_ = std::exchange(other.page_, 0);
    }
    return *this;
}

void MappedMemory::unmap() noexcept {
    if (start_ != nullptr) ::munmap(start_, length_);
    start_ = nullptr;
    length_ = 0;
    page_ = 0;
}

}  // namespace vignettory
