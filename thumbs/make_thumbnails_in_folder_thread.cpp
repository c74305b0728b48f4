#include "thumbs/make_thumbnails_in_folder_thread.h"

#include <QString>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "log/core/error_report.h"
#include "log/error_report.h"
#include "platform/core/directory_search.h"
#include "platform/core/shown_name.h"
#include "thumbs/picture/cached_thumbnail.h"
#include "thumbs/picture/read_ahead.h"
#include "thumbs/picture/thumbnail_routine.h"
#include "thumbs/thumbnail_window.h"

namespace vignettory {

std::string Current_file_name;
int Files_count = 0;
int File_index = 0;
std::string Log_message_text;
const Picture* Thumb_bitmap = nullptr;
std::shared_ptr<const PackedPicture> Thumb_packed;

// The per-file routine's way back to the main thread: each log line and the
// finished thumbnail are handed over one at a time, the worker waiting for each.
class WorkerThumbnailHost : public PackedThumbnailHost {
public:
    explicit WorkerThumbnailHost(Tmake_thumbnails_in_folder& worker) : worker_(worker) {}

    void send_log_message(const std::string& text) override { worker_.send_log_line(text); }

    void update_thumbnails(const Picture& thumb_bitmap) override {
        Thumb_packed.reset();
        Thumb_bitmap = &thumb_bitmap;
        worker_.Synchronize([this] { worker_.Update_thumbnails(); });
    }

    void update_packed_thumbnail(std::shared_ptr<const PackedPicture> square) override {
        Thumb_bitmap = nullptr;
        Thumb_packed = std::move(square);
        worker_.Synchronize([this] { worker_.Update_thumbnails(); });
        Thumb_packed.reset();
    }

private:
    Tmake_thumbnails_in_folder& worker_;
};

void Tmake_thumbnails_in_folder::Execute() {
    SetReturnValue(kWorkerRunning);
    Files_count = 0;
    try {
        SystemReadAhead system;
        ReadAhead read_ahead(Folder_path, system, Thumb_size);
        list_folder(read_ahead);
        Synchronize([this] { Set_Progress_Max(); });
        make_thumbnails(read_ahead);
        SetReturnValue(kWorkerDone);
    } catch (...) {
        const ErrorReport report = make_error_report("Tmake_thumbnails_in_folder.Execute;");
        SetReturnValue(kWorkerFailed);
        send_log_line(report.system_message);
        send_log_line(report.routine_line);
    }
}

void Tmake_thumbnails_in_folder::list_folder(ReadAhead& read_ahead) {
    // A missing folder, a file in its place or one that cannot be read lists
    // nothing and says nothing.
    if (!DirectorySearch::folder_exists(Folder_path)) return;
    DirectorySearch search(Folder_path, DirectorySearch::Wanted::non_folders);
    if (!search.started()) return;
    for (auto entry = search.next(); entry; entry = search.next()) {
        read_ahead.add(entry->name);
        Current_file_name = std::move(entry->name);
        Synchronize([this] { Add_File_to_List(); });
        if (Terminated()) break;
    }
}

void Tmake_thumbnails_in_folder::make_thumbnails(ReadAhead& read_ahead) {
    for (File_index = 0; File_index < Files_count && !Terminated(); ++File_index) {
        Synchronize([this] { Get_File_Name(); });
        // A stop asked for during that hand-over means the view is moving to
        // another folder: the current file is still made, but nothing more of
        // this folder is read ahead to hold up the next one's reading.
        if (!Terminated()) read_ahead.before_decoding(Current_file_name);
        process_image_in_folder();
    }
}

void Tmake_thumbnails_in_folder::process_image_in_folder() {
    WorkerThumbnailHost host(*this);
    vignettory::process_image_in_folder(Cache, Folder_path, Current_file_name, Thumb_size, host);
}

void Tmake_thumbnails_in_folder::send_log_line(const std::string& text) {
    Log_message_text = text;
    Synchronize([this] { Send_Log_Message(); });
}

// ---- The main-thread steps ----

void Tmake_thumbnails_in_folder::Add_File_to_List() {
    try {
        Window->add_file_item(Current_file_name);
    } catch (...) {
        report_error(*Window, "Tmake_thumbnails_in_folder.Add_File_to_List;");
    }
}

void Tmake_thumbnails_in_folder::Set_Progress_Max() {
    Files_count = Window->file_item_count();
    Window->set_progress_maximum(Files_count > 0 ? Files_count - 1 : 0);
    // Told last, so that whoever follows the listing's end finds the count
    // taken and the bar set.
    Window->file_listing_finished();
}

void Tmake_thumbnails_in_folder::Get_File_Name() {
    Current_file_name = Window->file_item_name(File_index);
}

void Tmake_thumbnails_in_folder::Update_thumbnails() {
    try {
        Window->set_progress_position(File_index);
        if (Thumb_packed) {
            Window->put_thumbnail(File_index, Thumb_packed);
        } else if (Thumb_bitmap != nullptr && !Thumb_bitmap->empty()) {
            Window->put_thumbnail(File_index, *Thumb_bitmap);
        }
    } catch (...) {
        report_error(*Window, "Tmake_thumbnails_in_folder.Update_thumbnails;");
    }
}

void Tmake_thumbnails_in_folder::Send_Log_Message() {
    Window->AddLogLine(QString::fromStdString(shown_name(Log_message_text)));
}

}  // namespace vignettory
