// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buffers that hold a file's bytes while its picture is decoded: one per
// picture in hand, given back when the picture is done. Touching fresh
// memory costs more on these machines than reading a file into it, so the
// buffers given back are kept on one shelf for the whole process for the
// next pictures, but never so many that the buffers in hand and kept
// together hold more than the most that the buffers in hand have held at
// once: keeping them never raises the process's peak, however many threads
// decode. A kept buffer serves a file of at least half its size as it is;
// for other files it is made their size, keeping the pages it has, so that
// small files do not hold large files' memory and fresh pages are touched
// only where a file is larger than the buffers kept. Beyond that, at most
// limits::kReadBuffersKept bytes are kept.
//
// Each buffer is a mapping of its own rather than memory of the allocator:
// a buffer given up goes back to the system at once, where the allocator
// would keep it in the arena of whichever thread had it last, one more
// picture's worth of memory for every thread that ever decoded.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace vignettory {

// Pages of anonymous memory, mapped for this block alone and unmapped with it.
class PageBlock {
public:
    PageBlock() = default;
    // At least `size` bytes, zeroed. Throws std::bad_alloc.
    explicit PageBlock(std::size_t size);
    ~PageBlock();
    PageBlock(PageBlock&& other) noexcept;
    PageBlock& operator=(PageBlock&& other) noexcept;

    // Makes the block `size` bytes (rounded up to whole pages), keeping what
    // it holds up to the smaller of the two sizes. Throws std::bad_alloc, and
    // the block is then as it was.
    void resize(std::size_t size);

    std::uint8_t* data() const { return data_; }
    // The bytes mapped: `size` rounded up to whole pages.
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

class ReadBufferShelf {
public:
    struct Figures {
        std::int64_t in_hand = 0;     // bytes of the buffers out now
        std::int64_t kept = 0;        // bytes of the buffers kept now
        std::int64_t high_water = 0;  // the most bytes that were ever in hand at once
    };

    explicit ReadBufferShelf(std::int64_t most_kept);
    ReadBufferShelf(const ReadBufferShelf&) = delete;
    ReadBufferShelf& operator=(const ReadBufferShelf&) = delete;

    Figures figures() const;

private:
    friend class ReadBuffer;
    // A kept block for a file of `size` bytes: one that fits, or one for the
    // caller to resize to it (`resize` set), or none at all, when none is
    // kept, for the caller to map. Either way the block is counted in hand
    // at its size after that; not_mapped() takes it back if that fails.
    PageBlock take(std::size_t size, bool& resize);
    void not_mapped(std::size_t size);
    void give_back(PageBlock block);

    const std::int64_t most_kept_;
    mutable std::mutex mutex_;
    std::vector<PageBlock> kept_;  // largest first
    Figures figures_;
};

// The shelf of the whole process. Made once and never destroyed: a thread
// that outlives main() may still give a buffer back.
ReadBufferShelf& program_read_buffers();

class ReadBuffer {
public:
    // A buffer of at least `size` bytes, kept or new. Throws std::bad_alloc.
    explicit ReadBuffer(std::size_t size, ReadBufferShelf& shelf = program_read_buffers());
    // Gives the buffer back to be kept, or frees it.
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    std::span<std::uint8_t> bytes() { return std::span(block_.data(), size_); }

private:
    ReadBufferShelf& shelf_;
    PageBlock block_;
    std::size_t size_;
};

}  // namespace vignettory
