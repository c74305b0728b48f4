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
// for a smaller file it is cut to its size, keeping the pages it has, so
// that small files do not hold large files' memory and fresh pages are
// touched only where a file is larger than the buffers kept. Beyond that,
// at most limits::kReadBuffersKept bytes are kept.
//
// Each buffer is a mapping of its own (mapped_memory.h).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "thumbs/picture/files/mapped_memory.h"

namespace vignettory {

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
    // A kept block for a file of `size` bytes, cut to its size where it was
    // much larger, or none, for the caller to map. Either way the block is
    // counted in hand at its size after that; not_mapped() takes it back if
    // mapping fails.
    MappedMemory take(std::size_t size);
    void not_mapped(std::size_t size);
    void give_back(MappedMemory block);

    const std::int64_t most_kept_;
    mutable std::mutex mutex_;
    std::vector<MappedMemory> kept_;  // largest first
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
    MappedMemory block_;
    std::size_t size_;
};

}  // namespace vignettory
