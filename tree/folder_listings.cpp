// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/folder_listings.h"

#include <QModelIndex>
#include <QSocketNotifier>
#include <QTreeWidgetItem>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/core/stall_limits.h"
#include "tree/tree_view.h"

namespace vignettory {

FolderListings::FolderListings(TTreeView& tree)
    : tree_(tree), wait_(limits::kMediumWait), ended_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (ended_fd_ < 0) {
        ended_fd_error_ = errno;
        return;
    }
    ended_notifier_ = new QSocketNotifier(ended_fd_, QSocketNotifier::Read, this);
    connect(ended_notifier_, &QSocketNotifier::activated, this, &FolderListings::readings_ended);
}

FolderListings::~FolderListings() {
    // Once each reading has let go of its notice, nothing writes to the
    // descriptor any more, and it can be closed.
    running_.clear();
    delete ended_notifier_;
    if (ended_fd_ >= 0) ::close(ended_fd_);
}

FolderListings::Outcome FolderListings::list(TTreeNode& node, std::vector<std::string>& names) {
    if (ended_fd_ < 0) {
        errno = ended_fd_error_;  // the error report reads errno
        throw std::system_error(ended_fd_error_, std::generic_category(), "eventfd");
    }
    if (left_running() >= limits::kListingsLeftRunning) return Outcome::too_many_left_running;
    auto listing = std::make_unique<FolderListing>(node.Data.Path, reader_);
    // Written on the reading's thread under its box's lock, which this
    // object's destructor takes before it closes the descriptor. A counter
    // that is already up needs no second write.
    const bool ended = listing->wait_for(wait_, [fd = ended_fd_] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    });
    if (ended) {
        names = listing->take_names();
        return Outcome::listed;
    }
    Running& running = running_[next_id_++];
    running.listing = std::move(listing);
    running.being_read = QPersistentModelIndex(tree_.indexFromItem(tree_.show_being_read(&node)));
    return Outcome::left_running;
}

void FolderListings::readings_ended() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(ended_fd_, &count, sizeof count);
    // Taken out first: handing one in may run a nested event loop (an error
    // box) that comes back here.
    std::vector<Running> ended;
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->second.listing->ended()) {
            ended.push_back(std::move(it->second));
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Running& reading : ended) hand_in(reading);
}

void FolderListings::hand_in(const Running& ended) {
    // Gone with its node, or taken away by an emptying of the node.
    if (!ended.being_read.isValid()) return;
    QTreeWidgetItem* being_read = tree_.itemFromIndex(ended.being_read);
    TTreeNode* node = TTreeView::node_of(being_read->parent());
    delete being_read;
    if (node != nullptr && late_names_) late_names_(*node, ended.listing->take_names());
}

void FolderListings::set_late_names(LateNames late_names) {
    late_names_ = std::move(late_names);
}

void FolderListings::set_reader(SubfolderReader reader) {
    reader_ = std::move(reader);
}

}  // namespace vignettory
