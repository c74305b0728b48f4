/*
 * Keeps a window of requests running ahead of the picture being decoded. add() builds the list of
 * names; before_decoding() then moves the current position forwards and tops the window up,
 * limited by both a number of files and a number of bytes. asked_ runs parallel to names_, so its
 * size is also the index of the next picture to ask for.
 */
#include "thumbs/picture/read_ahead.h"

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "thumbs/picture/file_extension.h"
#include "thumbs/picture/limits.h"
#include "thumbs/picture/regular_file.h"

namespace vignettory {
namespace {

// Saves errno when built and puts it back when destroyed, whichever way the scope is left.
class KeptErrno {
public:
    KeptErrno() : saved_(errno) {}
    ~KeptErrno() { errno = saved_; }
    KeptErrno(const KeptErrno&) = delete;
    KeptErrno& operator=(const KeptErrno&) = delete;

private:
    int saved_;
};

// Returns how many bytes were asked for.
std::int64_t ask_in_pieces(int fd, std::int64_t bytes) {
    // With pieces of 4, 10 bytes go out as 4, 4 and 2; if the third is refused, the result is 8.
    for (std::int64_t offset = 0; offset < bytes; offset += limits::kReadAheadPiece) {
        const std::int64_t length = std::min(limits::kReadAheadPiece, bytes - offset);
        // posix_fadvise returns its error number instead of setting errno.
        const int refused = ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                                            POSIX_FADV_WILLNEED);
        if (refused != 0) return offset;
    }
    return std::max<std::int64_t>(bytes, 0);
}

bool names_picture(std::string_view file_name) {
    return names_jpeg_file(file_name) || names_bmp_file(file_name);
}

}  // namespace

std::int64_t SystemReadAhead::ask(const std::string& path, std::int64_t max_bytes) {
    // Declared before the file, so it is destroyed last and also covers what opening and closing
    // do to errno.
    const KeptErrno kept;
    const RegularFile file(path);
    if (!file.is_open()) return 0;
    return ask_in_pieces(file.fd(), std::min(file.size(), max_bytes));
}

ReadAhead::ReadAhead(std::string folder_path, ReadAheadRequests& requests)
    : folder_path_(std::move(folder_path)), requests_(requests) {}

void ReadAhead::add(std::string_view file_name) {
    if (names_picture(file_name)) names_.emplace_back(file_name);
}

void ReadAhead::before_decoding(std::string_view file_name) {
    if (!names_picture(file_name)) return;
    const std::size_t position = find_listed(file_name);
    if (position == names_.size()) return;
    current_ = position;
    // True when the window has not reached this picture, as on the first call or after a jump
    // forwards.
    if (asked_.size() <= position) {
        // Pictures passed over without a request stay unasked: they are behind.
        asked_.resize(position, 0);
        ask_next(limits::kReadAheadFileBytes);
    }
    // The current picture is not counted, so up to kReadAheadFiles pictures after it are asked
    // for. One that yields 0 bytes still takes a place.
    while (asked_.size() < names_.size() && asked_.size() - position <= limits::kReadAheadFiles) {
        // The current picture's bytes do not count either, so room comes back as the position
        // advances. The last request may be cut to the room left.
        const std::int64_t room = limits::kReadAheadBytes - bytes_asked_beyond(position);
        if (room <= 0) break;
        ask_next(std::min(room, limits::kReadAheadFileBytes));
    }
}

// The list is walked forwards, so the search starts at the current picture.
std::size_t ReadAhead::find_listed(std::string_view file_name) const {
    // A name found only before the current picture counts as not listed, which gives
    // names_.size().
    const auto from = names_.begin() + static_cast<std::ptrdiff_t>(current_);
    const auto found = std::find(from, names_.end(), file_name);
    return static_cast<std::size_t>(found - names_.begin());
}

std::int64_t ReadAhead::bytes_asked_beyond(std::size_t position) const {
    std::int64_t bytes = 0;
    for (std::size_t i = position + 1; i < asked_.size(); ++i) bytes += asked_[i];
    return bytes;
}

void ReadAhead::ask_next(std::int64_t max_bytes) {
    // The index is read before the push, so the answer lands in the slot of the same name.
    asked_.push_back(requests_.ask(folder_path_ + names_[asked_.size()], max_bytes));
}

}  // namespace vignettory
