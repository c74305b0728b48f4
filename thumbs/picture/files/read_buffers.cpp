// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/read_buffers.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

struct Shelf {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> kept;
    std::int64_t bytes = 0;
};

// Made once and never destroyed: a thread that outlives main() may still
// give a buffer back.
Shelf& shelf() {
    static Shelf* const instance = new Shelf;
    return *instance;
}

std::int64_t bytes_of(const std::vector<std::uint8_t>& buffer) {
    return static_cast<std::int64_t>(buffer.size());
}

}  // namespace

ReadBuffer::ReadBuffer(std::size_t size) : size_(size) {
    {
        Shelf& all = shelf();
        const std::lock_guard lock(all.mutex);
        // The smallest kept buffer that holds the file.
        auto best = all.kept.end();
        for (auto it = all.kept.begin(); it != all.kept.end(); ++it) {
            if (it->size() >= size && (best == all.kept.end() || it->size() < best->size())) best = it;
        }
        // None does: the largest grows, so that the buffers kept stay about
        // as many as the pictures decoded at once.
        if (best == all.kept.end() && !all.kept.empty()) {
            best = std::max_element(all.kept.begin(), all.kept.end(),
                                    [](const auto& a, const auto& b) { return a.size() < b.size(); });
        }
        if (best != all.kept.end()) {
            bytes_ = std::move(*best);
            all.kept.erase(best);
            all.bytes -= bytes_of(bytes_);
        }
    }
    if (bytes_.size() < size) {
        bytes_.clear();  // nothing worth copying when it grows
        bytes_.resize(size);
    }
}

ReadBuffer::~ReadBuffer() {
    const std::int64_t bytes = bytes_of(bytes_);
    if (bytes == 0 || bytes > limits::kReadBufferKept) return;
    Shelf& all = shelf();
    const std::lock_guard lock(all.mutex);
    // Room is made by dropping the smallest kept buffers, which are the
    // cheapest to make again.
    std::sort(all.kept.begin(), all.kept.end(),
              [](const auto& a, const auto& b) { return a.size() > b.size(); });
    while (!all.kept.empty() && all.bytes + bytes > limits::kReadBuffersKept) {
        all.bytes -= bytes_of(all.kept.back());
        all.kept.pop_back();
    }
    if (all.bytes + bytes > limits::kReadBuffersKept) return;
    try {
        all.kept.push_back(std::move(bytes_));
        all.bytes += bytes;
    } catch (...) {
        // Out of memory for the shelf's own list: the buffer is only freed.
    }
}

std::int64_t read_buffers_kept() {
    Shelf& all = shelf();
    const std::lock_guard lock(all.mutex);
    return all.bytes;
}

}  // namespace vignettory
