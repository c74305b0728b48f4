// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the next pictures of a folder while the current one is decoded. On
// a camera card or a slow share the worker would otherwise wait for the
// medium, then the medium for the worker. Only the system's reading runs
// ahead: the files are still opened and decoded one at a time, in list order,
// by whoever walks the list. Of each file the system is asked for what its
// reader will read: the rows a BMP's fit picks, the whole of a JPEG.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "thumbs/picture/limits.h"
#include "thumbs/making/picture_readers.h"
#include "thumbs/picture/files/read_plan.h"

namespace vignettory {

// What one request asked for.
struct AskedBytes {
    std::int64_t bytes = 0;
    // False when only the headers that tell what the reader reads were asked
    // for, since they were not in the cache yet: ask again later.
    bool complete = true;
};

// Where the requests go: the system, or a test that records them.
class ReadAheadRequests {
public:
    virtual ~ReadAheadRequests() = default;

    // Asks for what `reader` will read of the file at `path` at `edge` to be
    // read into the cache, at most `max_bytes` of it, without waiting for
    // the reading. Working that out reads the file's headers; unless
    // `may_wait`, it reads only what the cache holds, and nothing on a file
    // system that cannot tell what it holds. Asks for nothing when
    // the file is not a regular file, is empty, cannot be opened or is one
    // its reader refuses.
    virtual AskedBytes ask(const std::string& path, const PictureReader& reader, int edge,
                           std::int64_t max_bytes, bool may_wait) = 0;
};

// posix_fadvise(POSIX_FADV_WILLNEED) on regular files alone: the type is
// looked at before the file is opened and again on the open file, so a FIFO,
// a socket or a device is never opened. errno is left as it was, since an
// error report reads whatever the last failing call of the routine left.
class SystemReadAhead : public ReadAheadRequests {
public:
    AskedBytes ask(const std::string& path, const PictureReader& reader, int edge, std::int64_t max_bytes,
                   bool may_wait) override;
};

// posix_fadvise as SystemReadAhead calls it: 0 when the system took the
// request, else the error number.
using Advise = int (*)(int fd, std::int64_t offset, std::int64_t length);

// Asks for the plan's ranges in pieces of at most limits::kReadAheadPiece,
// in order, until the system refuses one. Returns the bytes asked for.
std::int64_t ask_in_pieces(int fd, const ReadPlan& plan, Advise advise);

// The pictures of one folder in list order, from the current one on, and how
// far ahead of it the system has been asked to read.
class ReadAhead {
public:
    // `folder_path` ends in "/" (or is empty when names are whole paths).
    // `edge` is the thumbnails' edge, which decides what a BMP reader reads;
    // the largest edge asks for about all of each picture.
    ReadAhead(std::string folder_path, ReadAheadRequests& requests, int edge = limits::kMaxEdge);

    // Called for every file as it is listed, which gives it the next list
    // position from 0 on. Names that no reader would open are not kept, so
    // they are never asked for.
    void add(std::string_view file_name);

    // Called before the file at list position `position` is decoded: asks
    // for it, when that has not been done yet, and then for the pictures
    // after it, until the limits of limits.h are reached. A position of no
    // picture asks for nothing. The pictures before it are dropped.
    void before_decoding(std::size_t position);
    // The same for the first picture kept under `file_name`; a name that was
    // not listed asks for nothing.
    void before_decoding(std::string_view file_name);

private:
    // Names in one buffer, each ending where the next begins; those behind
    // the current one are dropped, the buffer compacted as they grow many.
    class Names {
    public:
        void push_back(std::string_view name, std::size_t position);
        std::size_t size() const { return ends_.size() - first_; }
        std::string_view operator[](std::size_t i) const;
        std::size_t position(std::size_t i) const { return positions_[first_ + i]; }
        void drop_front(std::size_t count);

    private:
        std::string bytes_;
        std::vector<std::uint32_t> ends_;
        std::vector<std::uint32_t> positions_;  // in the list, of each name
        std::size_t first_ = 0;  // the first name kept
    };

    std::size_t find_listed(std::string_view file_name) const;
    std::size_t find_listed(std::size_t position) const;
    void ask_from(std::size_t kept);
    std::int64_t bytes_asked_beyond_current() const;
    AskedBytes ask(std::size_t position, std::int64_t max_bytes, bool may_wait);
    void complete_earlier_requests();

    std::string folder_path_;
    ReadAheadRequests& requests_;
    int edge_;
    Names names_;  // pictures, in list order; names_[0] is the current one
    std::size_t listed_ = 0;  // names added, pictures or not
    std::deque<AskedBytes> asked_;  // for names_[i], as far as asked
};

}  // namespace vignettory
