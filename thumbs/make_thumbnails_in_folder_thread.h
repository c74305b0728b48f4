// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The background worker that fills the icon list for one folder: it lists the
// folder's files, then makes the thumbnail of each. It never touches a window
// itself: every read or change of its window is one of five short steps it
// hands to the main thread and waits for.

#include <memory>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "thumbs/making/making_options.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

class ReadAhead;
class ThumbnailCache;
struct PackedPicture;
class ThumbnailWindow;

// What the main-thread steps work with. They are written inside the steps
// alone, on the main thread: a worker keeps its own copies, so that one left
// behind on a stalled medium, which runs no step again, never touches them.
extern std::string Current_file_name;  // the entry just listed / the item being processed
extern int Files_count;                // items in the list after the listing phase
extern int File_index;                 // the item being processed
extern std::string Log_message_text;   // one line for the program log
extern const Picture* Thumb_bitmap;    // the finished thumbnail, valid during the hand-over
// The finished thumbnail packed, in Thumb_bitmap's place when set.
extern std::shared_ptr<const PackedPicture> Thumb_packed;

// The line a worker writes when it waits for room among the threads left
// behind on a stalled medium before it lists its folder.
std::string waiting_for_stuck_threads_line(const std::string& folder_path, int stuck);

// Result codes of Execute.
inline constexpr int kWorkerRunning = 0;
inline constexpr int kWorkerDone = 9;
inline constexpr int kWorkerFailed = -1;

class Tmake_thumbnails_in_folder : public TThread {
public:
    // `making` says how the thumbnails are made (decoders, routine, budget);
    // the program takes the defaults.
    explicit Tmake_thumbnails_in_folder(MakingOptions making = {});

    std::string Folder_path;  // ends in "/"; empty for the storage root
    int Thumb_size = 0;       // in screen pixels: the image list's device edge
    ThumbnailWindow* Window = nullptr;  // what the main-thread steps work on
    std::shared_ptr<ThumbnailCache> Cache;  // squares kept across rebuilds

protected:
    void Execute() override;

private:
    void list_folder(ReadAhead& read_ahead);
    void make_thumbnails(ReadAhead& read_ahead);

    // The main-thread steps.
    void Add_File_to_List();
    void Set_Progress_Max();
    void Get_File_Name();
    void Update_thumbnails();
    void Send_Log_Message();

    void send_log_line(const std::string& text);

    // The worker's own copies of what the steps exchange.
    std::string entry_name_;                // the entry just listed
    bool entry_added_ = false;              // whether the list took it
    std::vector<std::string> listed_names_;  // every entry the list took, in order
    int files_count_ = 0;
    int file_index_ = 0;
    std::string file_name_;                 // the item being processed
    std::string log_text_;
    const Picture* thumb_ = nullptr;
    std::shared_ptr<const PackedPicture> packed_;
    const MakingOptions making_;

    friend class WorkerThumbnailHost;
};

}  // namespace vignettory
