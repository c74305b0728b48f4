// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buffers that hold a file's bytes while its picture is decoded: one per
// picture in hand, given back when the picture is done. Touching fresh
// memory costs more on these machines than reading a file into it, so the
// buffers given back are kept for the next pictures, but only up to
// limits::kReadBuffersKept bytes for the whole process, however many threads
// decode.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vignettory {

class ReadBuffer {
public:
    // A buffer of at least `size` bytes, kept or new. Throws std::bad_alloc.
    explicit ReadBuffer(std::size_t size);
    // Gives the buffer back to be kept, or frees it.
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    std::span<std::uint8_t> bytes() { return std::span(bytes_).first(size_); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t size_;
};

// Bytes of the buffers kept for the next pictures right now.
std::int64_t read_buffers_kept();

}  // namespace vignettory
