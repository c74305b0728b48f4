// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/cached_thumbnail.h"

#include <chrono>
#include <new>
#include <optional>
#include <utility>

#include "platform/core/left_behind.h"
#include "thumbs/picture/files/file_identity.h"
#include "thumbs/making/picture_readers.h"
#include "thumbs/making/thumbnail_cache.h"

namespace vignettory {
namespace {

// Passes the routine's calls on, packing the square on this thread, and
// remembers whether the call was clean enough to keep.
class PackingHost : public ThumbnailHost {
public:
    PackingHost(PackedThumbnailHost& host, int edge) : host_(host), edge_(edge) {}

    void send_log_message(const std::string& text) override {
        wrote_log_line_ = true;
        host_.send_log_message(text);
    }

    void update_thumbnails(const Picture& thumb_bitmap) override {
        std::shared_ptr<const PackedPicture> packed = pack(thumb_bitmap);
        if (!packed) {
            host_.update_thumbnails(thumb_bitmap);
            return;
        }
        packed_ = packed;
        host_.update_packed_thumbnail(std::move(packed));
    }

    // The square handed over packed by a call that wrote nothing to the log.
    std::shared_ptr<const PackedPicture> keepable() const {
        return wrote_log_line_ ? nullptr : packed_;
    }

private:
    // None for what the window's own step decides about (an empty picture,
    // one of another size) and when packing runs out of memory: the picture
    // then goes over unpacked, as it does without a cache.
    std::shared_ptr<const PackedPicture> pack(const Picture& square) const {
        if (square.width() != edge_ || square.height() != edge_) return nullptr;
        thread_local PicturePacker packer;
        try {
            return std::make_shared<const PackedPicture>(packer.pack(square));
        } catch (...) {
            return nullptr;
        }
    }

    PackedThumbnailHost& host_;
    const int edge_;
    bool wrote_log_line_ = false;
    std::shared_ptr<const PackedPicture> packed_;
};

std::optional<FileIdentity> identify_on_the_medium(const std::string& path) {
    const MediumCall on_the_medium;
    return identify_file(path);
}

// A hand-over that fails is reported as the routine reports it.
void hand_over_kept(PackedThumbnailHost& host, std::shared_ptr<const PackedPicture> square) {
    try {
        host.update_packed_thumbnail(std::move(square));
    } catch (...) {
        report_routine_failure(host);
    }
}

}  // namespace

bool will_not_be_read(const ThumbnailCache& cache, const std::string& path, const PictureReader& reader,
                      int thumb_size) {
    const std::optional<FileIdentity> now = identify_on_the_medium(path);
    // An empty file has no bytes to ask for; its look-up here spares the
    // read-ahead opening it.
    return now && (now->size == 0 || cache.holds(ThumbnailKey{*now, &reader, thumb_size}));
}

void process_image_in_folder(ThumbnailCache* cache, const std::string& folder_path,
                             const std::string& file_name, int thumb_size,
                             PackedThumbnailHost& host, ThumbnailRoutine routine, DecodingTerms& terms) {
    const PictureReader* reader = reader_for(file_name);
    if (cache == nullptr || reader == nullptr) {
        routine(folder_path, file_name, thumb_size, host, terms);
        return;
    }
    const std::string path = folder_path + file_name;
    if (const std::optional<FileIdentity> now = identify_on_the_medium(path)) {
        if (auto kept = cache->find(ThumbnailKey{*now, reader, thumb_size})) {
            hand_over_kept(host, std::move(kept));
            return;
        }
    }
    const auto opened_at = std::chrono::system_clock::now();
    PackingHost packing(host, thumb_size);
    const ThumbnailOutcome outcome = routine(folder_path, file_name, thumb_size, packing, terms);
    if (auto square = packing.keepable(); square && outcome.loaded()) {
        try {
            cache->keep(ThumbnailKey{outcome.source_identity, reader, thumb_size},
                        std::move(square), opened_at);
        } catch (const std::bad_alloc&) {
            // The square is shown already; it is only not kept.
        }
    }
}

}  // namespace vignettory
