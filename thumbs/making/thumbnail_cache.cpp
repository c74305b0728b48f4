// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/thumbnail_cache.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "thumbs/picture/limits.h"

namespace vignettory {

// Keeps finished squares in a list ordered by last use, with a hash index from key to list entry.
// find() moves a hit to the front, and keep() drops entries from the back until the new cost fits.
// One mutex guards the list, the index and bytes_, which change together: bytes_ is the sum of the
// entries' costs and stays within max_bytes_.
std::int64_t default_thumbnail_cache_bytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return limits::kThumbnailCacheMaxBytes;
    // Widened before multiplying, since the product can overflow a 32-bit long.
    const std::int64_t physical = std::int64_t{pages} * std::int64_t{page_size};
    return std::min(physical / limits::kThumbnailCacheShareOfMemory,
                    limits::kThumbnailCacheMaxBytes);
}

ThumbnailCache::ThumbnailCache(std::int64_t max_bytes, std::chrono::nanoseconds settle)
    : max_bytes_(max_bytes), settle_(settle) {}

std::size_t ThumbnailCache::KeyHash::operator()(const ThumbnailKey& key) const {
    return hash_of(key.file) ^ (static_cast<std::size_t>(key.edge) << 1) ^
           std::hash<const PictureReader*>{}(key.reader);
}

// The packed bytes and what the cache spends on holding them: the entry, its
// list links and its index node.
std::int64_t ThumbnailCache::cost_of(const PackedPicture& square) {
    constexpr std::size_t kLinks = 4 * sizeof(void*);
    return static_cast<std::int64_t>(square.stored_bytes() + sizeof(Entry) + kLinks +
                                     sizeof(ThumbnailKey) + kLinks);
}

std::shared_ptr<const PackedPicture> ThumbnailCache::find(const ThumbnailKey& key) {
    const std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // splice relinks the node in place, so the iterators held in index_ stay valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->square;
}

bool ThumbnailCache::holds(const ThumbnailKey& key) const {
    const std::lock_guard lock(mutex_);
    return index_.contains(key);
}

bool ThumbnailCache::settled(const FileIdentity& file,
                             std::chrono::system_clock::time_point opened_at) const {
    const std::chrono::nanoseconds changed =
        std::chrono::seconds(file.changed_s) + std::chrono::nanoseconds(file.changed_ns);
    // With a settle time of 2 s, a file changed at 100.5 s is kept if opened at 102.5 s, but not
    // at 102.4 s.
    return changed + settle_ <= opened_at.time_since_epoch();
}

void ThumbnailCache::keep(const ThumbnailKey& key, std::shared_ptr<const PackedPicture> square,
                          std::chrono::system_clock::time_point opened_at) {
    if (!square) return;
    const std::int64_t cost = cost_of(*square);
    const std::lock_guard lock(mutex_);
    if (cost > max_bytes_ || !settled(key.file, opened_at)) return;
    // An older square for the key goes before room is counted: with a bound of 100, 90 in use and
    // 30 replaced by 35, 95 fits and nothing else is evicted.
    if (const auto found = index_.find(key); found != index_.end()) erase(found->second);
    while (!entries_.empty() && bytes_ + cost > max_bytes_) erase(std::prev(entries_.end()));
    // Indexed first, so that an allocation failing on the way leaves the list,
    // the index and the byte count agreeing.
    const auto indexed = index_.emplace(key, entries_.end()).first;
    try {
        entries_.push_front(Entry{key, std::move(square), cost});
    } catch (...) {
        index_.erase(indexed);
        throw;
    }
    indexed->second = entries_.begin();
    bytes_ += cost;
}

// Called with mutex_ held. The index goes first, because the key it is looked up by lives in the
// list node.
void ThumbnailCache::erase(Entries::iterator entry) {
    bytes_ -= entry->bytes;
    index_.erase(entry->key);
    entries_.erase(entry);
}

std::int64_t ThumbnailCache::bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t ThumbnailCache::count() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace vignettory
