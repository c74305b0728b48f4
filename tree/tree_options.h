// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the folder tree is built with. The program takes the defaults; tests
// stand in a check on insertions and a reader of their own.

#include <QString>
#include <chrono>
#include <functional>

#include "platform/core/folder_listing.h"
#include "platform/core/stall_limits.h"

namespace vignettory {

struct TreeOptions {
    // Called with the caption before any node is inserted. A check that
    // throws stands for a tree that cannot take another node.
    using InsertCheck = std::function<void(const QString& caption)>;

    InsertCheck insert_check;
    // Reads a folder's subfolders, on the listing's own thread.
    SubfolderReader reader = read_subfolders;
    // How long the main thread waits for a listing before leaving it running.
    std::chrono::milliseconds listing_wait = limits::kMediumWait;
};

}  // namespace vignettory
