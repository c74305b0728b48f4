#pragma once
// The background worker that fills the icon list for one folder: it lists the
// folder's files, then makes the thumbnail of each. It never touches a window
// itself: every read or change of its window is one of five short steps it
// hands to the main thread and waits for.

#include <memory>
#include <string>

#include "platform/thread.h"
#include "thumbs/picture/picture.h"

namespace vignettory {

class ReadAhead;
class ThumbnailCache;
struct PackedPicture;
class ThumbnailWindow;

// Shared between the worker and its main-thread steps. There is one worker at
// a time; each blocking hand-over orders the accesses of the two threads.
extern std::string Current_file_name;  // the entry just listed / the item being processed
extern int Files_count;                // items in the list after the listing phase
extern int File_index;                 // the item being processed
extern std::string Log_message_text;   // one line for the program log
extern const Picture* Thumb_bitmap;    // the finished thumbnail, valid during the hand-over
// The finished thumbnail packed, in Thumb_bitmap's place when set.
extern std::shared_ptr<const PackedPicture> Thumb_packed;

// Result codes of Execute.
inline constexpr int kWorkerRunning = 0;
inline constexpr int kWorkerDone = 9;
inline constexpr int kWorkerFailed = -1;

class Tmake_thumbnails_in_folder : public TThread {
public:
    std::string Folder_path;  // ends in "/"; empty for the storage root
    int Thumb_size = 0;       // in screen pixels: the image list's device edge
    ThumbnailWindow* Window = nullptr;  // what the main-thread steps work on
    ThumbnailCache* Cache = nullptr;    // squares kept across rebuilds; outlives the worker

protected:
    void Execute() override;

private:
    void list_folder(ReadAhead& read_ahead);
    void make_thumbnails(ReadAhead& read_ahead);
    void process_image_in_folder();

    // The main-thread steps.
    void Add_File_to_List();
    void Set_Progress_Max();
    void Get_File_Name();
    void Update_thumbnails();
    void Send_Log_Message();

    void send_log_line(const std::string& text);

    friend class WorkerThumbnailHost;
};

}  // namespace vignettory
