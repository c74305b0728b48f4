// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_form.h"

#include <QComboBox>
#include <QEvent>
#include <QShowEvent>
#include <QString>
#include <memory>
#include <utility>

#include "app/accessibility.h"
#include "app/event_handler.h"
#include "log/program_log.h"
#include "platform/form_metrics.h"
#include "platform/window_placement.h"
#include "thumbs/image_list.h"
#include "thumbs/make_thumbnails_in_folder_thread.h"
#include "thumbs/making/thumbnail_cache.h"
#include "thumbs/thumb_sizes.h"
#include "tree/tree_view.h"

namespace vignettory {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(DesktopOpener open_url, MakingOptions making, TListView::ImagesCheck images_check,
                     TreeOptions tree)
    : Open_url(std::move(open_url)),
      Thumbnail_cache(std::make_shared<ThumbnailCache>(default_thumbnail_cache_bytes(), making.cache_settle)),
      Thumb_making(std::move(making)),
      Images_check(std::move(images_check)),
      Tree_options(std::move(tree)) {
    MainForm = this;
    setFont(form_font());
    const FormScale scale(font());
    setWindowTitle(QStringLiteral("Vignettory"));
    make_fixed_dialog_frame(*this, scale(729), scale(583));
    create_controls(scale);
    set_tab_order();
    connect_layout_handlers();
    connect_item_handlers();
    describe_for_assistive_technology(*this);
    TreeView->setFocus();
}

TMainForm::~TMainForm() {
    hide();
    run_event_handler([this] { FormDestroy(); });
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::FormCreate() {
    Program_log = std::make_unique<ProgramLog>();
    AddLogLine(QStringLiteral("Program begin to start ..."));
    thumb_size_ComboBox->setCurrentIndex(kStartSizePosition);
    Current_folder_path.clear();
    add_storage_root();
    add_drive_nodes();
    // With no drive under it the root has nothing to show, and expanding it
    // would only make it list its own empty path.
    TTreeNode* root = TreeView->TopNode();
    if (root->GetFirstChild() != nullptr) root->setExpanded(true);
    connect_run_time_handlers();
    AddLogLine(QStringLiteral("Program runing"));
}

void TMainForm::FormDestroy() {
    // A worker still running would hand steps over to a log and controls
    // that are about to go: stop it and serve it to its end first.
    stop_thumb_thread();
    AddLogLine(QStringLiteral("Program begin to destroy ..."));
    Program_log.reset();
}

void TMainForm::showEvent(QShowEvent* event) {
    if (!shown_before_ && !event->spontaneous()) {
        shown_before_ = true;
        centre_on_screen(*this);
    }
    QWidget::showEvent(event);
}

void TMainForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange && Program_log) {
        Program_log->reread_regional_formats();
    }
    QWidget::changeEvent(event);
}

}  // namespace vignettory
