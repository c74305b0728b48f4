#include "thumbs/make_thumbnails_in_folder_thread.h"

#include "app/progress_bar.h"
#include <sys/stat.h>

#include <stdexcept>

#include "app/main_form.h"
#include "log/core/error_report.h"
#include "log/error_report.h"
#include "platform/core/directory_search.h"
#include "thumbs/image_list.h"
#include "thumbs/picture/thumbnail_routine.h"
#include "thumbs/list_view.h"

namespace vignettory {

std::string Current_file_name;
int Files_count = 0;
int File_index = 0;
std::string Log_message_text;
const Picture* Thumb_bitmap = nullptr;

namespace {

bool is_directory(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The image list keeps the top-left square of a picture larger than its
// edge, so a thumbnail made for another size would show cropped without a
// word. Only the order of a rebuild's steps keeps an old worker's last
// thumbnail out of the new list; this makes a slip fail loudly instead.
int add_thumbnail(TImageList& images, const Picture& thumbnail) {
    if (thumbnail.width() != images.edge() || thumbnail.height() != images.edge()) {
        throw std::logic_error("A thumbnail of another size than the image list's");
    }
    return images.Add(thumbnail);
}

}  // namespace

// The per-file routine's way back to the main thread: each log line and the
// finished thumbnail are handed over one at a time, the worker waiting for each.
class WorkerThumbnailHost : public ThumbnailHost {
public:
    explicit WorkerThumbnailHost(Tmake_thumbnails_in_folder& worker) : worker_(worker) {}

    void send_log_message(const std::string& text) override { worker_.send_log_line(text); }

    void update_thumbnails(const Picture& thumb_bitmap) override {
        Thumb_bitmap = &thumb_bitmap;
        worker_.Synchronize([this] { worker_.Update_thumbnails(); });
    }

private:
    Tmake_thumbnails_in_folder& worker_;
};

void Tmake_thumbnails_in_folder::Execute() {
    SetReturnValue(kWorkerRunning);
    Files_count = 0;
    try {
        list_folder();
        Synchronize([this] { Set_Progress_Max(); });
        make_thumbnails();
        SetReturnValue(kWorkerDone);
    } catch (...) {
        const ErrorReport report = make_error_report("Tmake_thumbnails_in_folder.Execute;");
        SetReturnValue(kWorkerFailed);
        send_log_line(report.system_message);
        send_log_line(report.routine_line);
    }
}

void Tmake_thumbnails_in_folder::list_folder() {
    // A missing folder, a file in its place or one that cannot be read lists
    // nothing and says nothing.
    if (!is_directory(Folder_path)) return;
    DirectorySearch search(Folder_path, DirectorySearch::Wanted::non_folders);
    if (!search.started()) return;
    for (auto entry = search.next(); entry; entry = search.next()) {
        Current_file_name = std::move(entry->name);
        Synchronize([this] { Add_File_to_List(); });
        if (Terminated()) break;
    }
}

void Tmake_thumbnails_in_folder::make_thumbnails() {
    for (File_index = 0; File_index < Files_count && !Terminated(); ++File_index) {
        Synchronize([this] { Get_File_Name(); });
        process_image_in_folder();
    }
}

void Tmake_thumbnails_in_folder::process_image_in_folder() {
    WorkerThumbnailHost host(*this);
    vignettory::process_image_in_folder(Folder_path, Current_file_name, Thumb_size, host);
}

void Tmake_thumbnails_in_folder::send_log_line(const std::string& text) {
    Log_message_text = text;
    Synchronize([this] { Send_Log_Message(); });
}

// ---- The main-thread steps ----

void Tmake_thumbnails_in_folder::Add_File_to_List() {
    try {
        MainForm->ListView->Items().append(Current_file_name);
    } catch (...) {
        report_error(*MainForm, "Tmake_thumbnails_in_folder.Add_File_to_List;");
    }
}

void Tmake_thumbnails_in_folder::Set_Progress_Max() {
    ThumbnailListModel& items = MainForm->ListView->Items();
    Files_count = items.count();
    MainForm->ProgressBar->setMaximum(Files_count > 0 ? Files_count - 1 : 0);
    // Told last, so that whoever follows the listing's end finds the count
    // taken and the bar set.
    items.finish_listing();
}

void Tmake_thumbnails_in_folder::Get_File_Name() {
    Current_file_name = MainForm->ListView->Items().file_name(File_index);
}

void Tmake_thumbnails_in_folder::Update_thumbnails() {
    try {
        MainForm->ProgressBar->setValue(File_index);
        if (Thumb_bitmap != nullptr && !Thumb_bitmap->empty()) {
            const int picture = add_thumbnail(*MainForm->Thumb_ImageList, *Thumb_bitmap);
            MainForm->ListView->Items().set_image_index(File_index, picture);
        }
    } catch (...) {
        report_error(*MainForm, "Tmake_thumbnails_in_folder.Update_thumbnails;");
    }
}

void Tmake_thumbnails_in_folder::Send_Log_Message() {
    MainForm->AddLogLine(QString::fromUtf8(Log_message_text.data(),
                                           static_cast<qsizetype>(Log_message_text.size())));
}

}  // namespace vignettory
