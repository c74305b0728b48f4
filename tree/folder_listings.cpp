#include "tree/folder_listings.h"

#include <QMetaObject>
#include <QModelIndex>
#include <QTreeWidgetItem>
#include <utility>

#include "platform/core/stall_limits.h"
#include "tree/tree_view.h"

namespace vignettory {

FolderListings::FolderListings(TTreeView& tree) : tree_(tree) {}

FolderListings::~FolderListings() = default;

FolderListings::Outcome FolderListings::list(TTreeNode& node, std::vector<std::string>& names) {
    if (left_running() >= limits::kListingsLeftRunning) return Outcome::too_many_left_running;
    auto listing = std::make_unique<FolderListing>(node.Data.Path, reader_);
    const std::uint64_t id = next_id_++;
    // The notice is posted to this object, which outlives every reading it
    // still waits for: its destructor takes each one's box lock, under which
    // the notice is posted, and Qt drops notices to an object that is gone.
    const bool ended = listing->wait_for(limits::kMediumWait, [this, id] {
        QMetaObject::invokeMethod(this, [this, id] { reading_ended(id); }, Qt::QueuedConnection);
    });
    if (ended) {
        names = listing->take_names();
        return Outcome::listed;
    }
    Running& running = running_[id];
    running.listing = std::move(listing);
    running.being_read = QPersistentModelIndex(tree_.indexFromItem(tree_.show_being_read(&node)));
    return Outcome::left_running;
}

void FolderListings::reading_ended(std::uint64_t id) {
    const auto found = running_.find(id);
    if (found == running_.end()) return;
    const Running ended = std::move(found->second);
    running_.erase(found);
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
