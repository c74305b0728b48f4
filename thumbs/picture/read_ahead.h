#pragma once
// Reading the next pictures of a folder while the current one is decoded. On
// a camera card or a slow share the worker would otherwise wait for the
// medium, then the medium for the worker. Only the system's reading runs
// ahead: the files are still opened and decoded one at a time, in list order,
// by whoever walks the list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vignettory {

// Where the requests go: the system, or a test that records them.
class ReadAheadRequests {
public:
    virtual ~ReadAheadRequests() = default;

    // Asks for the first `max_bytes` of the file at `path` to be read into the
    // cache, without waiting for it. Returns how many bytes were asked for:
    // 0 when the file is not a regular file, is empty or cannot be opened.
    virtual std::int64_t ask(const std::string& path, std::int64_t max_bytes) = 0;
};

// posix_fadvise(POSIX_FADV_WILLNEED) on regular files alone: the type is
// looked at before the file is opened and again on the open file, so a FIFO,
// a socket or a device is never opened. errno is left as it was, since an
// error report reads whatever the last failing call of the routine left.
class SystemReadAhead : public ReadAheadRequests {
public:
    std::int64_t ask(const std::string& path, std::int64_t max_bytes) override;
};

// The pictures of one folder in list order, and how far ahead of the current
// one the system has been asked to read.
class ReadAhead {
public:
    // `folder_path` ends in "/" (or is empty when names are whole paths).
    ReadAhead(std::string folder_path, ReadAheadRequests& requests);

    // Called for every file as it is listed. Names that no reader would open
    // are not kept, so they are never asked for.
    void add(std::string_view file_name);

    // Called before `file_name` is decoded: asks for it, when that has not
    // been done yet, and then for the pictures after it, until the limits of
    // limits.h are reached. A name that was not listed asks for nothing.
    void before_decoding(std::string_view file_name);

private:
    std::size_t find_listed(std::string_view file_name) const;
    std::int64_t bytes_asked_beyond(std::size_t position) const;
    void ask_next(std::int64_t max_bytes);

    std::string folder_path_;
    ReadAheadRequests& requests_;
    std::vector<std::string> names_;  // pictures, in list order
    std::vector<std::int64_t> asked_;  // bytes asked for names_[i]
    std::size_t current_ = 0;          // the picture being decoded
};

}  // namespace vignettory
