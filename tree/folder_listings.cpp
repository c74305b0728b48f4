// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/folder_listings.h"

#include <QEvent>
#include <QModelIndex>
#include <QTreeWidgetItem>
#include <utility>

#include "platform/core/stall_limits.h"
#include "platform/main_thread_wakeup.h"
#include "tree/tree_view.h"

namespace vignettory {

FolderListings::FolderListings(TTreeView& tree, SubfolderReader reader, std::chrono::milliseconds wait)
    : tree_(tree), reader_(std::move(reader)), wait_(wait) {}

FolderListings::~FolderListings() {
    // Once each reading has let go of its notice, none posts to this object
    // any more; what was posted goes with it.
    running_.clear();
}

bool FolderListings::event(QEvent* event) {
    return run_main_thread_call(event) || QObject::event(event);
}

FolderListings::Outcome FolderListings::list(TTreeNode& node, std::vector<std::string>& names) {
    if (left_running() >= limits::kListingsLeftRunning) return Outcome::too_many_left_running;
    auto listing = std::make_unique<FolderListing>(node.Data.Path, reader_);
    // Posted from the reading's thread under its box's lock, which this
    // object's destructor takes (through the listing's) before it goes.
    const bool ended = listing->wait_for(wait_, [this] { post_main_thread_call(this, [this] { readings_ended(); }); });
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
    // Each ending posts this; one that finds its reading handed in already by
    // an earlier one has nothing to do.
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

}  // namespace vignettory
