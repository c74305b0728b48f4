// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail view follows the tree's selection and the chosen size: each
// change rebuilds the icon list and starts a new worker for it.

#include <QComboBox>
#include <QItemSelectionModel>
#include <QModelIndex>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/main_form.h"
#include "app/progress_bar.h"
#include "log/error_report.h"
#include "platform/core/shown_name.h"
#include "platform/core/stall_limits.h"
#include "platform/window_caption.h"
#include "thumbs/image_list.h"
#include "thumbs/list_view.h"
#include "thumbs/make_thumbnails_in_folder_thread.h"
#include "thumbs/picture/pixels/placeholder.h"
#include "thumbs/thumbnail_list_model.h"
#include "thumbs/thumb_sizes.h"
#include "tree/tree_view.h"

namespace vignettory {

void TMainForm::TreeViewChange(TTreeNode* Node) {
    // A change that names no node (nothing selected any more) has no folder.
    if (Node == nullptr) return;
    Current_folder_path = Node->Data.Path;
    rebild_thumb();
    Get_pathnode_childs(Node);
}

void TMainForm::thumb_size_ComboBoxChange() {
    rebild_thumb();
}

void TMainForm::rebild_thumb() {
    const QString folder = QString::fromStdString(shown_name(Current_folder_path));
    set_window_caption(*this, folder);
    AddLogLine(QStringLiteral("Current_folder_path: \"") + folder + u'"');
    const int size_index = thumb_size_ComboBox->currentIndex();
    const int edge = Thumb_sizes.at(static_cast<std::size_t>(size_index));
    // Thumbnails are made at the screen's resolution and shown at `edge`.
    const qreal pixel_ratio = ListView->devicePixelRatioF();
    try {
        stop_thumb_thread();
        Thumb_thread = std::make_unique<Tmake_thumbnails_in_folder>(Thumb_making);
        Thumb_thread->SetFreeOnTerminate(false);
        Thumb_thread->Thumb_size = TImageList::device_edge_for(edge, pixel_ratio);
        Thumb_thread->Folder_path = Current_folder_path;
        Thumb_thread->Window = this;
        Thumb_thread->Cache = Thumbnail_cache;
        // The old worker has ended, so nothing refers to the old items and pictures any more.
        std::optional<KeptPlace> place = place_to_keep();
        ListView->Items().clear();
        Listed_folder_path = Current_folder_path;
        Kept_place = std::move(place);
        if (Thumb_ImageList) {
            ListView->SetLargeImages(nullptr);
            Thumb_ImageList.reset();
        }
        Thumb_ImageList = std::make_unique<TImageList>(edge, pixel_ratio);
        Thumb_ImageList->Add(make_placeholder(edge, Thumb_ImageList->device_edge()));
        ListView->SetLargeImages(Thumb_ImageList.get());
        ListView->set_font_size(Thumb_font_sizes.at(static_cast<std::size_t>(size_index)));
        ProgressBar->setValue(0);
        Thumb_thread->Resume();
    } catch (...) {
        report_error(*this, "procedure TMainForm.rebild_thumb;");
    }
}

void TMainForm::stop_thumb_thread() {
    if (!Thumb_thread) return;
    // WaitFor keeps serving the worker's hand-overs, so a worker waiting in
    // one can reach its next stop test; one never started returns at once.
    // One that does not end in time is stuck on its medium: it is left to
    // end by itself, and never hands anything over again.
    Thumb_thread->Terminate();
    if (Thumb_thread->WaitFor(limits::kMediumWait)) {
        Thumb_thread.reset();
        return;
    }
    // Copied first: once left behind, the object may go at any moment.
    const std::string folder = Thumb_thread->Folder_path;
    if (Thumb_thread->LeaveBehind()) {
        [[maybe_unused]] Tmake_thumbnails_in_folder* const on_its_own = Thumb_thread.release();
        AddLogLine(QStringLiteral("Worker left behind on a stalled medium: \"") +
                   QString::fromStdString(shown_name(folder)) + u'"');
        return;
    }
    Thumb_thread.reset();
}

void TMainForm::add_file_item(const std::string& name) {
    ListView->Items().append(name);
    if (Kept_place && Kept_place->file_name == name) {
        const KeptPlace place = std::move(*Kept_place);
        Kept_place.reset();
        return_to_kept_place(place);
    }
}

// A rebuild of the folder already shown (a new size, a new screen scale)
// keeps the user's place; another folder starts at the top.
std::optional<TMainForm::KeptPlace> TMainForm::place_to_keep() const {
    if (Current_folder_path != Listed_folder_path) return std::nullopt;
    const QItemSelectionModel* selection = ListView->selectionModel();
    // The list is still being filled and its place not reached yet, unless
    // the user chose another item meanwhile.
    if (Kept_place && !selection->hasSelection()) return Kept_place;
    const QModelIndex current = ListView->currentIndex();
    if (!current.isValid()) return std::nullopt;
    return KeptPlace{ListView->Items().file_name(current.row()), selection->isSelected(current)};
}

void TMainForm::return_to_kept_place(const KeptPlace& place) {
    // An item the user chose while the list was filling stays chosen.
    QItemSelectionModel* selection = ListView->selectionModel();
    if (selection->hasSelection()) return;
    ThumbnailListModel& items = ListView->Items();
    items.announce_pending();
    const QModelIndex index = items.index(items.count() - 1);
    selection->setCurrentIndex(index, place.selected ? QItemSelectionModel::ClearAndSelect
                                                     : QItemSelectionModel::NoUpdate);
    ListView->scrollTo(index);
}

int TMainForm::file_item_count() const {
    return ListView->Items().count();
}

std::string TMainForm::file_item_name(int index) const {
    return ListView->Items().file_name(index);
}

void TMainForm::file_listing_finished() {
    ListView->Items().finish_listing();
}

void TMainForm::set_progress_maximum(int maximum) {
    ProgressBar->setMaximum(maximum);
}

void TMainForm::set_progress_position(int position) {
    ProgressBar->setValue(position);
}

void TMainForm::put_thumbnail(int index, const Picture& thumbnail) {
    const int picture = Thumb_ImageList->Add(thumbnail);
    ListView->Items().set_image_index(index, picture);
}

void TMainForm::put_thumbnail(int index, std::shared_ptr<const PackedPicture> thumbnail) {
    const int picture = Thumb_ImageList->Add(std::move(thumbnail));
    ListView->Items().set_image_index(index, picture);
}

}  // namespace vignettory
