// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/stress/round.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "tests/stress/event_waits.h"
#include "tests/stress/log_check.h"
#include "tests/support/main_window.h"
#include "tests/support/modal.h"
#include "thumbs/list_view.h"

namespace vignettory::stress {

// Drives one main window through folder and size switches, with every random choice drawn from the
// caller's generator. A switch clears listed_ and the list model's signal sets it again, which
// lets random_pause stop between the listing and the thumbnails. nodes_ runs parallel to folders_,
// so one index serves both. The folders, generator and StressFolders are held by reference and
// must outlive the round.
Round::Round(std::mt19937_64& random, const std::vector<Folder>& folders, const StressFolders& made)
    : random_(random), folders_(folders), made_(made) {
    form_ = test::created_form();
    log_form_ = std::make_unique<TLogForm>(form_.get());
    form_->show();
    TTreeNode* root = form_->TreeView->TopNode();
    for (const Folder& folder : folders_) {
        if (folder.path.empty()) {
            nodes_.push_back(root);
        } else {
            form_->AddTreeNode(root, folder.path, folder.path);
            nodes_.push_back(root->Child(root->childCount() - 1));
        }
    }
    QObject::connect(&form_->ListView->Items(), &ThumbnailListModel::listing_finished, form_.get(),
                     [this] { listed_ = true; });
}

Round::~Round() {
    // The log form was built on the main form, so it goes first. After close_at_random both are
    // already null and these resets do nothing.
    log_form_.reset();
    form_.reset();
    made_.remove_vanishing();
}

void Round::show_folder(std::size_t index) {
    const Folder& folder = folders_[index];
    if (folder.vanishing) made_.make_vanishing();
    // Cleared before the selection, so that a listing finishing during setCurrentItem is not lost.
    listed_ = false;
    shown_ = index;
    form_->TreeView->setCurrentItem(nodes_[index]);
    if (folder.vanishing) {
        // With the form as context, the timer dies with the window; the destructor then removes
        // the folder.
        QTimer::singleShot(pick(0, 40), form_.get(), [this] { made_.remove_vanishing(); });
    }
}

void Round::show_size(int size_index) {
    listed_ = false;
    form_->thumb_size_ComboBox->setCurrentIndex(size_index);
}

void Round::random_switch(bool stable_only) {
    // Three draws in ten change the size, but the first switch must choose a folder, since shown()
    // needs one.
    if (shown_ && pick(0, 9) < 3 && !stable_only) {
        show_size(other_size());
    } else {
        std::size_t next;
        do {
            next = static_cast<std::size_t>(pick(0, static_cast<int>(folders_.size()) - 1));
        } while ((shown_ && next == *shown_) || (stable_only && folders_[next].vanishing));
        show_folder(next);
    }
}

void Round::random_pause() {
    switch (pick(0, 5)) {
    case 0:
        QCoreApplication::processEvents();
        break;
    case 1:
    case 2:
        run_events_for(pick(0, 30));
        break;
    case 3:
    case 4:
        run_events_until([this] { return listed_ || worker_finished(*form_); });
        run_events_for(pick(0, 20));
        break;
    default:
        run_events_until([this] { return worker_finished(*form_); });
    }
    if (pick(0, 9) == 0) open_and_close_log();
}

void Round::open_and_close_log() {
    const int open_for = pick(0, 40);
    // Set up before the click, which does not return until the log window has closed.
    test::when_modal_shows([open_for](QWidget* modal) {
        QTimer::singleShot(open_for, modal, [modal] { modal->close(); });
    });
    form_->ShowLog_Button->click();
}

void Round::settle() {
    run_events_until([this] { return worker_finished(*form_); });
}

int Round::choose_size() const { return form_->thumb_size_ComboBox->currentIndex(); }

int Round::unexpected_log_lines() const { return stress::unexpected_log_lines(*form_, made_); }

void Round::close_at_random() {
    random_switch();
    run_events_for(pick(0, 30));
    form_->close();
    log_form_.reset();
    form_.reset();
}

int Round::other_size() const {
    const int count = form_->thumb_size_ComboBox->count();
    // The step runs from 1 to count - 1, so it never lands on the current size: with 5 sizes and
    // index 3, a step of 2 gives 5 % 5 = 0. At least two sizes are needed.
    return (choose_size() + pick(1, count - 1)) % count;
}

View clean_view(const std::vector<Folder>& folders, const StressFolders& made, std::size_t folder, int size_index) {
    // Only fills the constructor's parameter here: show_folder draws from it for a vanishing
    // folder alone.
    std::mt19937_64 unused;
    Round clean(unused, folders, made);
    if (size_index != clean.choose_size()) clean.show_size(size_index);
    clean.show_folder(folder);
    clean.settle();
    return clean.view();
}

}  // namespace vignettory::stress
