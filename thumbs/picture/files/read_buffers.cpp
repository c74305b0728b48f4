// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/read_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

std::size_t page_rounded(std::size_t size) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - page) throw std::bad_alloc();
    return (size + page - 1) / page * page;
}

// ThreadSanitizer does not follow pages that mremap moves, and would see
// the accesses of a block's earlier owners at its new place: its builds map
// a block anew and copy what it holds.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRemaps = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kRemaps = false;
#else
constexpr bool kRemaps = true;
#endif
#else
constexpr bool kRemaps = true;
#endif

// A kept block is taken for a file of at least this fraction of its size,
// so that the buffers in hand hold at most this many times what their files
// need.
constexpr std::int64_t kLargestTaken = 2;

std::int64_t bytes_of(const PageBlock& block) { return static_cast<std::int64_t>(block.size()); }

}  // namespace

PageBlock::PageBlock(std::size_t size) {
    if (size == 0) return;
    const std::size_t mapped = page_rounded(size);
    // Populated at once: the file is read into every byte of it next, and
    // one call that maps the pages costs less than a fault for each.
    void* const pages =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(pages);
    size_ = mapped;
}

void PageBlock::resize(std::size_t size) {
    if (data_ == nullptr || size == 0) {
        *this = PageBlock(size);
        return;
    }
    const std::size_t mapped = page_rounded(size);
    if (mapped == size_) return;
    if (!kRemaps) {
        PageBlock other(mapped);
        std::memcpy(other.data_, data_, std::min(mapped, size_));
        *this = std::move(other);
        return;
    }
    void* const pages = ::mremap(data_, size_, mapped, MREMAP_MAYMOVE);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(pages);
    size_ = mapped;
}

PageBlock::~PageBlock() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

PageBlock::PageBlock(PageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
    if (this != &other) {
        PageBlock old(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ReadBufferShelf::ReadBufferShelf(std::int64_t most_kept) : most_kept_(most_kept) {}

ReadBufferShelf::Figures ReadBufferShelf::figures() const {
    const std::lock_guard lock(mutex_);
    return figures_;
}

PageBlock ReadBufferShelf::take(std::size_t size, bool& resize) {
    resize = false;
    std::vector<PageBlock> dropped;  // unmapped once the lock is let go
    const std::lock_guard lock(mutex_);
    const auto needed = static_cast<std::int64_t>(page_rounded(size));
    // The smallest kept block that holds the file, if it is not so large
    // that a small file would hold a large file's memory; else the one
    // nearest its size, to be made its size.
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        // Largest first: the last that fits is the smallest.
        if (it->size() >= size && bytes_of(*it) <= kLargestTaken * needed) best = it;
    }
    if (best == kept_.end() && !kept_.empty()) {
        best = std::min_element(kept_.begin(), kept_.end(), [needed](const PageBlock& a, const PageBlock& b) {
            return std::abs(bytes_of(a) - needed) < std::abs(bytes_of(b) - needed);
        });
        resize = true;
    }
    PageBlock block;
    if (best != kept_.end()) {
        block = std::move(*best);
        kept_.erase(best);
        figures_.kept -= bytes_of(block);
    }
    figures_.in_hand += resize || block.size() == 0 ? needed : bytes_of(block);
    figures_.high_water = std::max(figures_.high_water, figures_.in_hand);
    // Kept ones, the largest first, make room so that the buffers in hand
    // and kept stay within the most ever held in hand at once.
    while (!kept_.empty() && figures_.in_hand + figures_.kept > figures_.high_water) {
        figures_.kept -= bytes_of(kept_.front());
        try {
            dropped.push_back(std::move(kept_.front()));
        } catch (...) {
            // No room for the list: the block is unmapped under the lock.
        }
        kept_.erase(kept_.begin());
    }
    return block;
}

void ReadBufferShelf::not_mapped(std::size_t size) {
    const std::lock_guard lock(mutex_);
    figures_.in_hand -= static_cast<std::int64_t>(page_rounded(size));
}

void ReadBufferShelf::give_back(PageBlock block) {
    const std::lock_guard lock(mutex_);
    figures_.in_hand -= bytes_of(block);
    if (figures_.kept + bytes_of(block) > most_kept_) return;  // unmapped, outside the lock
    try {
        const auto at = std::find_if(kept_.begin(), kept_.end(),
                                     [&block](const PageBlock& other) { return other.size() < block.size(); });
        const std::int64_t bytes = bytes_of(block);
        kept_.insert(at, std::move(block));
        figures_.kept += bytes;
    } catch (...) {
        // Out of memory for the shelf's own list: the block is only unmapped.
    }
}

ReadBufferShelf& program_read_buffers() {
    static ReadBufferShelf* const instance = new ReadBufferShelf(limits::kReadBuffersKept);
    return *instance;
}

ReadBuffer::ReadBuffer(std::size_t size, ReadBufferShelf& shelf) : shelf_(shelf), size_(size) {
    if (size == 0) return;
    bool resize = false;
    block_ = shelf_.take(size, resize);
    if (block_.size() > 0 && !resize) return;
    try {
        if (block_.size() > 0) {
            block_.resize(size);
        } else {
            block_ = PageBlock(size);
        }
    } catch (...) {
        shelf_.not_mapped(size);
        throw;
    }
}

ReadBuffer::~ReadBuffer() {
    if (block_.size() > 0) shelf_.give_back(std::move(block_));
}

}  // namespace vignettory
