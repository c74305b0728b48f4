// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listings of the folder tree's nodes. Each folder is read on a thread of
// its own (platform/core/folder_listing.h) and waited for only as long as the
// main thread may wait on a medium; a reading that takes longer goes on by
// itself, the node shows "…" meanwhile, and its subfolders are handed in
// when it ends, if the node still waits for them then.

#include <QEvent>
#include <QObject>
#include <QPersistentModelIndex>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/folder_listing.h"

namespace vignettory {

class TTreeNode;
class TTreeView;

class FolderListings : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        listed,                 // `names` holds the subfolders
        left_running,           // the node shows "…"; the names come later
        too_many_left_running,  // nothing was started (see kListingsLeftRunning)
    };

    // Called on the main thread with a node and its subfolders when a reading
    // left running ends and the node's "…" is still there; it is gone by then.
    using LateNames = std::function<void(TTreeNode& node, const std::vector<std::string>& names)>;

    // `reader` reads a folder on the listing's thread; the main thread waits
    // `wait` for it before leaving it running.
    FolderListings(TTreeView& tree, SubfolderReader reader, std::chrono::milliseconds wait);
    // Leaves every reading still running to end by itself, without waiting.
    ~FolderListings() override;

    Outcome list(TTreeNode& node, std::vector<std::string>& names);

    void set_late_names(LateNames late_names);

    int left_running() const { return static_cast<int>(running_.size()); }

protected:
    // Runs the notices of readings that ended after their wait.
    bool event(QEvent* event) override;

private:
    struct Running {
        std::unique_ptr<FolderListing> listing;
        QPersistentModelIndex being_read;  // the node's "…" item
    };

    void readings_ended();
    void hand_in(const Running& ended);

    TTreeView& tree_;
    const SubfolderReader reader_;
    const std::chrono::milliseconds wait_;
    LateNames late_names_;
    std::map<std::uint64_t, Running> running_;
    std::uint64_t next_id_ = 0;
};

}  // namespace vignettory
