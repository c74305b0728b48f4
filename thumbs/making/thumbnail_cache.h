// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Thumbnails already made, kept in memory so that a folder seen again shows
// them without decoding its files again. A thumbnail is found by the identity
// of the file it was made from, the medium's included
// (thumbs/picture/files/file_identity.h), the reader its name chose
// (thumbs/making/picture_readers.h) and the square's side in screen pixels;
// a file changed in any way since, or one on another medium (a card swapped
// in the same reader, the same card mounted again), is not found. The memory is
// bounded: the thumbnail used least recently goes first. Nothing is written
// to disk.
//
// Safe to use from any thread; the squares are shared, never copied, with
// whoever shows them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "thumbs/picture/files/file_identity.h"
#include "thumbs/picture/limits.h"
#include "thumbs/picture/pixels/packed_picture.h"

namespace vignettory {

struct PictureReader;

struct ThumbnailKey {
    FileIdentity file;
    const PictureReader* reader = nullptr;  // as reader_for() gives it
    int edge = 0;  // in screen pixels

    bool operator==(const ThumbnailKey&) const = default;
};

// min(a quarter of the physical memory, limits::kThumbnailCacheMaxBytes).
std::int64_t default_thumbnail_cache_bytes();

class ThumbnailCache {
public:
    // `settle`: how long before it was opened a file must have been changed
    // last for its square to be kept (see keep()); tests that make a file
    // and look at it at once give 0.
    explicit ThumbnailCache(std::int64_t max_bytes = default_thumbnail_cache_bytes(),
                            std::chrono::nanoseconds settle = std::chrono::nanoseconds(limits::kThumbnailCacheSettleNs));
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The kept square, which becomes the most recently used; none when there is none.
    std::shared_ptr<const PackedPicture> find(const ThumbnailKey& key);

    // Whether a square is kept for `key`; its place among the recently used
    // stays as it was.
    bool holds(const ThumbnailKey& key) const;

    // Keeps `square` for `key`, evicting the least recently used squares
    // until all fit within the bound. Not kept: a square larger than the
    // whole bound, and one of a file whose change time lies less than the
    // settle time before `opened_at`, the system clock's time just before the
    // file was opened.
    void keep(const ThumbnailKey& key, std::shared_ptr<const PackedPicture> square,
              std::chrono::system_clock::time_point opened_at);

    std::int64_t max_bytes() const { return max_bytes_; }
    std::int64_t bytes() const;
    std::size_t count() const;

private:
    struct KeyHash {
        std::size_t operator()(const ThumbnailKey& key) const;
    };
    struct Entry {
        ThumbnailKey key;
        std::shared_ptr<const PackedPicture> square;
        std::int64_t bytes = 0;
    };
    using Entries = std::list<Entry>;  // the most recently used first

    static std::int64_t cost_of(const PackedPicture& square);
    bool settled(const FileIdentity& file, std::chrono::system_clock::time_point opened_at) const;
    void erase(Entries::iterator entry);

    const std::int64_t max_bytes_;
    mutable std::mutex mutex_;
    const std::chrono::nanoseconds settle_;
    Entries entries_;
    std::unordered_map<ThumbnailKey, Entries::iterator, KeyHash> index_;
    std::int64_t bytes_ = 0;
};

}  // namespace vignettory
