// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/folder_listing.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/all_signals_blocked.h"
#include "platform/core/directory_search.h"

namespace vignettory {

// Runs a reader on a detached thread and hands its names back through a box that the thread and
// the listing own jointly. The thread stores the names, sets the ended flag and then calls the
// notice if one is left, all under the box's mutex. The owner waits for a bounded time, leaves a
// notice if that runs out, and takes the names after the end.
struct FolderListing::Box {
    std::mutex mutex;
    std::condition_variable ended_change;
    bool ended = false;
    std::vector<std::string> names;
    std::function<void()> when_done;
};

std::vector<std::string> read_subfolders(const std::string& folder_path) {
    std::vector<std::string> names;
    DirectorySearch search(folder_path, DirectorySearch::Wanted::folders);
    while (std::optional<DirectoryEntry> entry = search.next()) {
        names.push_back(std::move(entry->name));
    }
    return names;
}

FolderListing::FolderListing(std::string folder_path, SubfolderReader reader)
    : box_(std::make_shared<Box>()) {
    auto read = [box = box_, path = std::move(folder_path), reader = std::move(reader)] {
        std::vector<std::string> names;
        try {
            names = reader(path);
        } catch (...) {
            // Out of memory: the folder is left as one that could not be read.
        }
        // Reached even when the reader threw, so a waiter sees an end with no names instead of
        // waiting on.
        const std::lock_guard<std::mutex> lock(box->mutex);
        box->names = std::move(names);
        box->ended = true;
        box->ended_change.notify_all();
        try {
            if (box->when_done) box->when_done();
        } catch (...) {
            // The notice could not be made: the names stay where they are.
        }
    };
    const AllSignalsBlocked blocked;
    try {
        std::thread(std::move(read)).detach();
    } catch (const std::system_error& failure) {
        errno = failure.code().value();  // the error report reads errno
        throw;
    }
}

FolderListing::~FolderListing() {
    // Taking the lock means a notice already running finishes first, and none can start
    // afterwards.
    const std::lock_guard<std::mutex> lock(box_->mutex);
    box_->when_done = nullptr;
}

bool FolderListing::wait_for(std::chrono::milliseconds bound, std::function<void()> when_done) {
    std::unique_lock<std::mutex> lock(box_->mutex);
    if (box_->ended_change.wait_for(lock, bound, [this] { return box_->ended; })) return true;
    // The lock is held from the last look at the flag to here, so the reading cannot end in
    // between and miss the notice.
    box_->when_done = std::move(when_done);
    return false;
}

bool FolderListing::ended() const {
    const std::lock_guard<std::mutex> lock(box_->mutex);
    return box_->ended;
}

std::vector<std::string> FolderListing::take_names() {
    const std::lock_guard<std::mutex> lock(box_->mutex);
    return std::move(box_->names);
}

}  // namespace vignettory
