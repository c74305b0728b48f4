// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/read_buffers.h"

#include <algorithm>
#include <new>
#include <utility>

#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

// A kept block is taken as it is for a file of at least this fraction of its
// size, so that the buffers in hand hold at most this many times what their
// files need; a larger one is cut to the file's size.
constexpr std::int64_t kLargestTaken = 2;

std::int64_t bytes_of(const MappedMemory& block) { return static_cast<std::int64_t>(block.size()); }

std::int64_t mapped_for(std::size_t size) { return static_cast<std::int64_t>(MappedMemory::length_for(size)); }

// Takes the largest kept block (the first) off the shelf, into `dropped`,
// to be unmapped once the shelf's lock is let go.
void drop_largest(std::vector<MappedMemory>& kept, std::int64_t& kept_bytes, std::vector<MappedMemory>& dropped) {
    kept_bytes -= bytes_of(kept.front());
    try {
        dropped.push_back(std::move(kept.front()));
    } catch (...) {
        // No room for the list: the block is unmapped under the lock.
    }
    kept.erase(kept.begin());
}

}  // namespace

ReadBufferShelf::ReadBufferShelf(std::int64_t most_kept) : most_kept_(most_kept) {}

ReadBufferShelf::Figures ReadBufferShelf::figures() const {
    const std::lock_guard lock(mutex_);
    return figures_;
}

MappedMemory ReadBufferShelf::take(std::size_t size) {
    std::vector<MappedMemory> dropped;  // unmapped once the lock is let go
    const std::lock_guard lock(mutex_);
    const std::int64_t needed = mapped_for(size);
    // Largest first: the last one that holds the file is the smallest.
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->size() >= size) best = it;
    }
    MappedMemory block;
    if (best != kept_.end()) {
        block = std::move(*best);
        kept_.erase(best);
        figures_.kept -= bytes_of(block);
        // So large that a small file would hold a large file's memory.
        if (bytes_of(block) > kLargestTaken * needed) block.shrink(size);
    } else if (!kept_.empty()) {
        // All kept ones are smaller: the largest makes way for the new one,
        // which would otherwise lie beside it.
        drop_largest(kept_, figures_.kept, dropped);
    }
    figures_.in_hand += block.empty() ? needed : bytes_of(block);
    figures_.high_water = std::max(figures_.high_water, figures_.in_hand);
    // Kept ones, the largest first, make room so that the buffers in hand
    // and kept stay within the most ever held in hand at once.
    while (!kept_.empty() && figures_.in_hand + figures_.kept > figures_.high_water) {
        drop_largest(kept_, figures_.kept, dropped);
    }
    return block;
}

void ReadBufferShelf::not_mapped(std::size_t size) {
    const std::lock_guard lock(mutex_);
    figures_.in_hand -= mapped_for(size);
}

void ReadBufferShelf::give_back(MappedMemory block) {
    const std::lock_guard lock(mutex_);
    figures_.in_hand -= bytes_of(block);
    if (figures_.kept + bytes_of(block) > most_kept_) return;  // unmapped, outside the lock
    try {
        const auto at = std::find_if(kept_.begin(), kept_.end(),
                                     [&block](const MappedMemory& other) { return other.size() < block.size(); });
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
    block_ = shelf_.take(size);
    if (!block_.empty()) return;
    block_ = MappedMemory::map(size);
    if (block_.empty()) {
        shelf_.not_mapped(size);
        throw std::bad_alloc();
    }
}

ReadBuffer::~ReadBuffer() {
    if (!block_.empty()) shelf_.give_back(std::move(block_));
}

}  // namespace vignettory
