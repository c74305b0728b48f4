// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/make_thumbnails_in_folder_thread.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "log/core/error_report.h"
#include "log/error_report.h"
#include "platform/core/directory_search.h"
#include "platform/core/left_behind.h"
#include "platform/core/shown_name.h"
#include "platform/core/stall_limits.h"
#include "thumbs/making/cached_thumbnail.h"
#include "thumbs/making/folder_thumbnails.h"
#include "thumbs/making/read_ahead.h"
#include "thumbs/making/thumbnail_routine.h"
#include "thumbs/thumbnail_window.h"

namespace vignettory {

std::string Current_file_name;
int Files_count = 0;
int File_index = 0;
std::string Log_message_text;
const Picture* Thumb_bitmap = nullptr;
std::shared_ptr<const PackedPicture> Thumb_packed;

std::string waiting_for_stuck_threads_line(const std::string& folder_path, int stuck) {
    return "Thumbnails of \"" + folder_path + "\" wait: " + std::to_string(stuck) +
           " threads are stuck on a stalled medium";
}

Tmake_thumbnails_in_folder::Tmake_thumbnails_in_folder(MakingOptions making) : making_(std::move(making)) {}

// The per-file routine's way back to the main thread: each log line and the
// finished thumbnail are handed over one at a time, the worker waiting for each.
class WorkerThumbnailHost : public PackedThumbnailHost {
public:
    explicit WorkerThumbnailHost(Tmake_thumbnails_in_folder& worker) : worker_(worker) {}

    void send_log_message(const std::string& text) override { worker_.send_log_line(text); }

    void update_thumbnails(const Picture& thumb_bitmap) override {
        worker_.packed_.reset();
        worker_.thumb_ = &thumb_bitmap;
        worker_.Synchronize([this] { worker_.Update_thumbnails(); });
    }

    void update_packed_thumbnail(std::shared_ptr<const PackedPicture> square) override {
        worker_.thumb_ = nullptr;
        worker_.packed_ = std::move(square);
        worker_.Synchronize([this] { worker_.Update_thumbnails(); });
        worker_.packed_.reset();
    }

private:
    Tmake_thumbnails_in_folder& worker_;
};

// The system's read-ahead, but never of a file that a thread left behind on
// a stalled medium still reads: asking for it would stall beside it. Each
// request is marked as a reading of its own, so that one that stalls is not
// asked again by the next worker. Nor of a file whose square is kept, or an
// empty one: it will not be read at all.
class ReadAheadPastStalls : public ReadAheadRequests {
public:
    ReadAheadPastStalls(std::shared_ptr<WorkCrew> crew, std::shared_ptr<ThumbnailCache> cache)
        : crew_(std::move(crew)), cache_(std::move(cache)) {}

    AskedBytes ask(const std::string& path, const PictureReader& reader, int edge, std::int64_t max_bytes,
                   bool may_wait) override {
        if (left_behind::is_being_read(path)) return {};
        const WorkCrew::Reading reading(crew_, path);
        if (cache_ && will_not_be_read(*cache_, path, reader, edge)) return {};
        return system_.ask(path, reader, edge, max_bytes, may_wait);
    }

private:
    std::shared_ptr<WorkCrew> crew_;
    std::shared_ptr<ThumbnailCache> cache_;
    SystemReadAhead system_;
};

void Tmake_thumbnails_in_folder::Execute() {
    SetReturnValue(kWorkerRunning);
    files_count_ = 0;
    try {
        // Past the cap of threads stuck on a stalled medium, this one says
        // so and waits before it adds another; a stop meanwhile ends it.
        if (const int stuck = left_behind::threads(); stuck >= limits::kMaxThreadsLeftBehind) {
            send_log_line(waiting_for_stuck_threads_line(Folder_path, stuck));
        }
        if (!left_behind::wait_for_room([this] { return Terminated(); })) {
            SetReturnValue(kWorkerDone);
            return;
        }
        ReadAheadPastStalls system(Crew(), Cache);
        ReadAhead read_ahead(Folder_path, system, Thumb_size);
        list_folder(read_ahead);
        Synchronize([this] { Set_Progress_Max(); });
        make_thumbnails(read_ahead);
        SetReturnValue(kWorkerDone);
    } catch (...) {
        // Left behind: nobody is there to tell, and nothing may be touched.
        if (Abandoned()) return;
        const ErrorReport report = make_error_report("Tmake_thumbnails_in_folder.Execute;");
        SetReturnValue(kWorkerFailed);
        send_log_line(report.system_message);
        send_log_line(report.routine_line);
    }
}

void Tmake_thumbnails_in_folder::list_folder(ReadAhead& read_ahead) {
    // A missing folder, a file in its place or one that cannot be read lists
    // nothing and says nothing.
    const auto exists = [this] {
        const MediumCall on_the_medium;
        return DirectorySearch::folder_exists(Folder_path);
    };
    if (!exists()) return;
    // The whole folder is read and put in order before its first entry is
    // handed over; a stop meanwhile ends the listing with nothing added.
    std::optional<DirectorySearch> opened;
    {
        const MediumCall on_the_medium;
        opened.emplace(Folder_path, DirectorySearch::Wanted::non_folders,
                       DirectorySearch::Options{.stop_asked = [this] { return Terminated(); }, .collation_locale = {}});
    }
    DirectorySearch& search = *opened;
    if (!search.started()) return;
    const auto next_entry = [&search] {
        const MediumCall on_the_medium;
        return search.next();
    };
    for (auto entry = next_entry(); entry; entry = next_entry()) {
        entry_name_ = std::move(entry->name);
        entry_added_ = false;
        Synchronize([this] { Add_File_to_List(); });
        // Only the items of the list are made, so only they are read and
        // decoded ahead, and the list's positions stay those of the names.
        if (entry_added_) {
            read_ahead.add(entry_name_);
            listed_names_.push_back(entry_name_);
        }
        if (Terminated()) break;
    }
}

void Tmake_thumbnails_in_folder::make_thumbnails(ReadAhead& read_ahead) {
    if (files_count_ <= 0) return;
    // A stop asked for during a hand-over means the view is moving to another
    // folder: nothing more of this folder is read ahead or decoded to hold up
    // the next one's reading, and nobody waits for the decoders.
    FolderThumbnails ahead({Folder_path, Thumb_size, std::move(listed_names_)}, Cache, &read_ahead, Crew(),
                           StopFlag(), making_);
    WorkerThumbnailHost host(*this);
    for (file_index_ = 0; file_index_ < files_count_ && !Terminated(); ++file_index_) {
        Synchronize([this] { Get_File_Name(); });
        ahead.process(file_index_, file_name_, host);
    }
}

void Tmake_thumbnails_in_folder::send_log_line(const std::string& text) {
    log_text_ = text;
    Synchronize([this] { Send_Log_Message(); });
}

// ---- The main-thread steps ----

void Tmake_thumbnails_in_folder::Add_File_to_List() {
    Current_file_name = entry_name_;
    try {
        Window->add_file_item(Current_file_name);
        entry_added_ = true;
    } catch (...) {
        report_error(*Window, "Tmake_thumbnails_in_folder.Add_File_to_List;");
    }
}

void Tmake_thumbnails_in_folder::Set_Progress_Max() {
    Files_count = Window->file_item_count();
    files_count_ = Files_count;
    Window->set_progress_maximum(Files_count > 0 ? Files_count - 1 : 0);
    // Told last, so that whoever follows the listing's end finds the count
    // taken and the bar set.
    Window->file_listing_finished();
}

void Tmake_thumbnails_in_folder::Get_File_Name() {
    File_index = file_index_;
    Current_file_name = Window->file_item_name(File_index);
    file_name_ = Current_file_name;
}

void Tmake_thumbnails_in_folder::Update_thumbnails() {
    File_index = file_index_;
    Thumb_bitmap = thumb_;
    Thumb_packed = packed_;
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
    Thumb_packed.reset();  // the window keeps what it shows
}

void Tmake_thumbnails_in_folder::Send_Log_Message() {
    Log_message_text = log_text_;
    Window->AddLogLine(QString::fromStdString(shown_name(Log_message_text)));
}

}  // namespace vignettory
