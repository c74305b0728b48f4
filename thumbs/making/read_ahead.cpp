// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/read_ahead.h"

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/core/kept_errno.h"
#include "platform/core/left_behind.h"
#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/files/scaled_picture.h"

namespace vignettory {
namespace {

int system_advise(int fd, std::int64_t offset, std::int64_t length) {
    return ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

}  // namespace

std::int64_t ask_in_pieces(int fd, const ReadPlan& plan, Advise advise) {
    std::int64_t asked = 0;
    for (const ByteRange& range : plan.ranges()) {
        for (std::int64_t offset = range.begin; offset < range.end; offset += limits::kReadAheadPiece) {
            const std::int64_t length = std::min(limits::kReadAheadPiece, range.end - offset);
            if (advise(fd, offset, length) != 0) return asked;
            asked += length;
        }
    }
    return asked;
}

AskedBytes SystemReadAhead::ask(const std::string& path, const PictureReader& reader, int edge,
                                std::int64_t max_bytes, bool may_wait) {
    const KeptErrno kept;
    const MediumCall on_the_medium;
    try {
        const PictureFile file(path, may_wait ? PictureFile::Reads::waiting : PictureFile::Reads::cached_only);
        try {
            return {ask_in_pieces(file.fd(), reader.plan(file, edge).first(max_bytes), system_advise), true};
        } catch (const NotCached&) {
            ReadPlan headers;
            headers.add(0, std::min({file.size(), limits::kReadAheadHeaderBytes, max_bytes}));
            return {ask_in_pieces(file.fd(), headers, system_advise), false};
        }
    } catch (const LoadError&) {
        // A file its reader refuses is reported when the reader gets there;
        // ahead of it, such a file is only not asked for.
        return {};
    }
}

// ---- The names ----

void ReadAhead::Names::push_back(std::string_view name, std::size_t position) {
    // Past 4 GiB of names the rest are not read ahead.
    if (name.size() > std::numeric_limits<std::uint32_t>::max() - bytes_.size()) return;
    if (position > std::numeric_limits<std::uint32_t>::max()) return;
    positions_.push_back(static_cast<std::uint32_t>(position));
    bytes_.append(name);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

std::string_view ReadAhead::Names::operator[](std::size_t i) const {
    const std::size_t k = first_ + i;
    const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return std::string_view(bytes_).substr(begin, ends_[k] - begin);
}

// Compacting once half the names are behind costs, spread over the names
// dropped, a constant for each.
void ReadAhead::Names::drop_front(std::size_t count) {
    first_ += count;
    if (first_ == 0 || first_ * 2 < ends_.size()) return;
    const std::uint32_t dropped_bytes = ends_[first_ - 1];
    bytes_.erase(0, dropped_bytes);
    ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(first_));
    positions_.erase(positions_.begin(), positions_.begin() + static_cast<std::ptrdiff_t>(first_));
    for (std::uint32_t& end : ends_) end -= dropped_bytes;
    first_ = 0;
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
    positions_.shrink_to_fit();
}

// ---- Reading ahead ----

ReadAhead::ReadAhead(std::string folder_path, ReadAheadRequests& requests, int edge)
    // An edge beyond the limits is the routine's to report, file by file;
    // ahead of it, about all of each picture is asked for.
    : folder_path_(std::move(folder_path)),
      requests_(requests),
      edge_(limits::edge_in_range(edge) ? edge : limits::kMaxEdge) {}

void ReadAhead::add(std::string_view file_name) {
    if (reader_for(file_name) != nullptr) names_.push_back(file_name, listed_);
    ++listed_;
}

void ReadAhead::before_decoding(std::string_view file_name) {
    if (reader_for(file_name) == nullptr) return;
    ask_from(find_listed(file_name));
}

void ReadAhead::before_decoding(std::size_t position) { ask_from(find_listed(position)); }

void ReadAhead::ask_from(std::size_t position) {
    if (position == names_.size()) return;
    // Pictures passed over, asked for or not, are behind: never asked again.
    names_.drop_front(position);
    asked_.erase(asked_.begin(), asked_.begin() + static_cast<std::ptrdiff_t>(std::min(position, asked_.size())));
    // The reader reads this one next, so its headers may be waited for.
    if (asked_.empty()) {
        asked_.push_back(ask(0, limits::kReadAheadFileBytes, true));
    } else if (!asked_.front().complete) {
        asked_.front() = ask(0, limits::kReadAheadFileBytes, true);
    }
    complete_earlier_requests();
    while (asked_.size() < names_.size() && asked_.size() <= limits::kReadAheadFiles) {
        const std::int64_t room = limits::kReadAheadBytes - bytes_asked_beyond_current();
        if (room <= 0) break;
        asked_.push_back(ask(asked_.size(), std::min(room, limits::kReadAheadFileBytes), false));
    }
}

// Pictures whose headers were not in the cache when they were first asked
// for have had the time of a decode to arrive.
void ReadAhead::complete_earlier_requests() {
    for (std::size_t i = 1; i < asked_.size(); ++i) {
        if (asked_[i].complete) continue;
        const std::int64_t room = limits::kReadAheadBytes - bytes_asked_beyond_current() + asked_[i].bytes;
        if (room > 0) asked_[i] = ask(i, std::min(room, limits::kReadAheadFileBytes), false);
    }
}

// The list is walked forwards, and the names kept start at the current one.
std::size_t ReadAhead::find_listed(std::string_view file_name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == file_name) return i;
    }
    return names_.size();
}

// Positions grow along the names kept.
std::size_t ReadAhead::find_listed(std::size_t position) const {
    for (std::size_t i = 0; i < names_.size() && names_.position(i) <= position; ++i) {
        if (names_.position(i) == position) return i;
    }
    return names_.size();
}

std::int64_t ReadAhead::bytes_asked_beyond_current() const {
    std::int64_t bytes = 0;
    for (std::size_t i = 1; i < asked_.size(); ++i) bytes += asked_[i].bytes;
    return bytes;
}

AskedBytes ReadAhead::ask(std::size_t position, std::int64_t max_bytes, bool may_wait) {
    const std::string_view name = names_[position];
    std::string path = folder_path_;
    path.append(name);
    return requests_.ask(path, *reader_for(name), edge_, max_bytes, may_wait);
}

}  // namespace vignettory
