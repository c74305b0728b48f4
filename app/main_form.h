// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one main window: every control of the user interface, the
// state the subsystems share, and every event handler of the program. The
// handlers are grouped by the concern they serve: main_form.cpp (creation,
// destruction), main_form_layout.cpp (the controls), main_form_log.cpp (the
// program log), main_form_tree.cpp (the folder tree), main_form_thumbs.cpp
// (the thumbnail view), main_form_scale.cpp (the thumbnails following the
// screen's scale), about_box.cpp (About).

#include <QEvent>
#include <QShowEvent>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_files.h"
#include "thumbs/item_files.h"
#include "thumbs/list_view.h"
#include "thumbs/making/making_options.h"
#include "thumbs/thumbnail_window.h"
#include "tree/tree_options.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vignettory {

class FormScale;
class TImageList;
class ThumbnailCache;
class TProgressBar;
class Tmake_thumbnails_in_folder;
class ProgramLog;
class TTreeNode;
class TTreeView;

class TMainForm : public QWidget, public ThumbnailWindow, public ItemFiles {
    Q_OBJECT

public:
    // Lays the controls out and sets MainForm; FormCreate runs once the
    // object is complete (see app/main.cpp). Items' files are opened through
    // `open_url`; `making` says how each worker makes its thumbnails;
    // `images_check` sees every image list before the icon list takes it;
    // `tree` is what the folder tree is built with. The program takes the
    // defaults.
    explicit TMainForm(DesktopOpener open_url = open_with_desktop, MakingOptions making = {},
                       TListView::ImagesCheck images_check = {}, TreeOptions tree = {});
    // Hides the window and runs FormDestroy before the controls go.
    ~TMainForm() override;

    TTreeView* TreeView = nullptr;
    TListView* ListView = nullptr;
    TProgressBar* ProgressBar = nullptr;
    QComboBox* thumb_size_ComboBox = nullptr;
    QLabel* Select_thumb_size_Label = nullptr;
    QPushButton* ShowLog_Button = nullptr;
    QPushButton* About_Button = nullptr;

    void FormCreate();
    void FormDestroy();
    void AddTreeNode(TTreeNode* Parent, const std::string& Caption, const std::string& Path);
    void Get_pathnode_childs(TTreeNode* Node);
    void TreeViewChange(TTreeNode* Node);
    void thumb_size_ComboBoxChange();
    void TreeViewExpanding(TTreeNode* Node);
    void rebild_thumb();
    void About_ButtonClick();
    void ShowLog_ButtonClick();
    void ListViewActivate(int row);

    // Appends the time stamp, a blank and the message to the program log as
    // one entry. Main thread only; the way every routine of the program
    // writes to the log.
    void AddLogLine(const QString& message) override;

    // The thumbnail worker's way to the icon list, the progress bar and the
    // thumbnails (see main_form_thumbs.cpp).
    void add_file_item(const std::string& name) override;
    int file_item_count() const override;
    std::string file_item_name(int index) const override;
    void file_listing_finished() override;
    void set_progress_maximum(int maximum) override;
    void set_progress_position(int position) override;
    void put_thumbnail(int index, const Picture& thumbnail) override;
    void put_thumbnail(int index, std::shared_ptr<const PackedPicture> thumbnail) override;

    // The icon list's way to the items' files (see main_form_files.cpp).
    QUrl offered_file(int row) noexcept override;

    // Read access for the program's checks and tests.
    const ProgramLog* program_log() const { return Program_log.get(); }
    const std::string& current_folder_path() const { return Current_folder_path; }
    const Tmake_thumbnails_in_folder* thumb_thread() const { return Thumb_thread.get(); }
    Tmake_thumbnails_in_folder* thumb_thread() { return Thumb_thread.get(); }
    const TImageList* thumb_image_list() const { return Thumb_ImageList.get(); }
    ThumbnailCache& thumbnail_cache() { return *Thumbnail_cache; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void create_controls(const FormScale& scale);
    void create_top_row(const FormScale& scale);
    QSize smallest_client_size(const FormScale& scale) const;
    void lay_out_for(QSize client);
    void set_tab_order();
    void connect_layout_handlers();
    void connect_run_time_handlers();
    void add_storage_root();
    void add_drive_nodes();
    void add_subfolders(TTreeNode& node, const std::vector<std::string>& names);
    void add_late_subfolders(TTreeNode& node, const std::vector<std::string>& names);
    void stop_thumb_thread();
    void connect_item_handlers();
    std::optional<QString> refusal_for(const std::string& path);

    // The item that was current when a rebuild emptied the list, to be made
    // current again when the worker adds it again.
    struct KeptPlace {
        std::string file_name;
        bool selected = false;
    };
    std::optional<KeptPlace> place_to_keep() const;
    void return_to_kept_place(const KeptPlace& place);
    void follow_screen_scale_changes();
    void follow_device_pixel_ratio_soon();
    void follow_device_pixel_ratio();

    std::string Current_folder_path;
    // The folder whose files the icon list's items are; Current_folder_path
    // is already the next one while a rebuild has not emptied the list yet.
    std::string Listed_folder_path;
    std::optional<KeptPlace> Kept_place;
    DesktopOpener Open_url;
    // Squares kept across rebuilds; declared before the worker, so it outlives it.
    // Shared with the workers: one left behind on a stalled medium may still
    // keep a square when its call returns, after the window has gone.
    std::shared_ptr<ThumbnailCache> Thumbnail_cache;
    const MakingOptions Thumb_making;
    TListView::ImagesCheck Images_check;  // handed to the icon list when it is made
    TreeOptions Tree_options;             // handed to the folder tree when it is made
    std::unique_ptr<Tmake_thumbnails_in_folder> Thumb_thread;
    std::unique_ptr<ProgramLog> Program_log;
    std::unique_ptr<TImageList> Thumb_ImageList;
    bool shown_before_ = false;
};

// The one main window, set before its FormCreate runs.
extern TMainForm* MainForm;

}  // namespace vignettory
