// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One round of the stress run: a main window that a restless user switches
// between folders and sizes at random moments, then settles and closes.

#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "log/log_form.h"
#include "tests/stress/shown_view.h"
#include "tests/stress/stress_folders.h"
#include "tree/tree_view.h"

namespace vignettory::stress {

struct Folder {
    std::string path;  // "" is the storage root
    bool vanishing = false;
};

class Round {
public:
    Round(std::mt19937_64& random, const std::vector<Folder>& folders, const StressFolders& made);
    ~Round();
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    void show_folder(std::size_t index);
    void show_size(int size_index);

    // A folder other than the one shown, or a size other than the one chosen.
    void random_switch(bool stable_only = false);

    // Waits a random while: not at all, a few milliseconds (during the
    // listing, mostly), until the listing has ended and a little more (during
    // the thumbnails), or until the worker is done.
    void random_pause();

    void settle();

    int choose_size() const;
    std::size_t shown() const { return *shown_; }
    View view() const { return view_of(*form_); }
    int unexpected_log_lines() const;

    // Closes the window at a random moment after one last switch.
    void close_at_random();

private:
    // The log window is modal: it is closed from inside its own loop, which
    // keeps serving the worker meanwhile.
    void open_and_close_log();

    int pick(int low, int high) const { return std::uniform_int_distribution<int>(low, high)(random_); }
    int other_size() const;

    std::mt19937_64& random_;
    const std::vector<Folder>& folders_;
    const StressFolders& made_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TLogForm> log_form_;
    std::vector<TTreeNode*> nodes_;
    std::optional<std::size_t> shown_;
    bool listed_ = false;
};

// What a fresh window shows for the folder at the size, once it is done.
View clean_view(const std::vector<Folder>& folders, const StressFolders& made, std::size_t folder, int size_index);

}  // namespace vignettory::stress
