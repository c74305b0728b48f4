// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder's subfolders read on a thread of their own, so that whoever asked
// can stop waiting when the medium stalls and leave the reading to end by
// itself, whenever the kernel lets it: a call stuck on a card or a share is
// woken by nothing but its answer or the end of the process. The thread owns
// all it touches (the path, the reader, the names and the one box it shares
// with its owner); it never sees a window or its owner's state, and nothing
// ever waits for it to end.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vignettory {

// Reads the names of a folder's subfolders. Runs on the listing's thread.
using SubfolderReader = std::function<std::vector<std::string>(const std::string& folder_path)>;

// The subfolders in the directory search's order ("." and ".." left out):
// none when the search does not start, those found up to a read error when
// it stops early.
std::vector<std::string> read_subfolders(const std::string& folder_path);

class FolderListing {
public:
    // Starts the reading. Throws std::system_error, with errno set, when no
    // thread can be started.
    FolderListing(std::string folder_path, SubfolderReader reader);
    // Never waits: a reading still running goes on, and its names go nowhere.
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Waits at most `bound` for the reading to end and says whether it has.
    // If not, `when_done` is called once, on the reading's thread, when it
    // ends, unless this object is gone by then. It runs under the box's lock,
    // so it may only pass a notice on (write to a descriptor), never wait.
    bool wait_for(std::chrono::milliseconds bound, std::function<void()> when_done);

    // Whether the reading has ended.
    bool ended() const;

    // The names, once the reading has ended; a second call gets none.
    std::vector<std::string> take_names();

private:
    struct Box;
    std::shared_ptr<Box> box_;
};

}  // namespace vignettory
