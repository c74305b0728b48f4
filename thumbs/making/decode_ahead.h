// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thumbnails of a folder's next pictures, made on the machine's other
// cores while the worker hands over the current one. The worker stays the one
// thread that hands anything over, item by item in list order; a decoder only
// runs the thumbnail routine ahead with a host that records what it would have
// handed over (its log lines and its square), and the worker replays that when
// it reaches the item. The worker makes an item itself when no decoder has
// taken it, when the name it was handed is not the one the decoder made, or
// when the decoder holding it does not come (a busy machine starves the
// decoders, which run below the main thread's priority).
//
// Each decoder holds at most one finished square: it takes no further picture
// until the worker has replayed it. The worker decodes one picture ahead
// itself while it waits for a decoder, so that on N cores about N pictures are
// in the works.

#include <time.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "thumbs/making/cached_thumbnail.h"
#include "thumbs/picture/pixels/packed_picture.h"
#include "thumbs/making/thumbnail_routine.h"

namespace vignettory {

class ReadAhead;
class ThumbnailCache;
class WorkCrew;

// What the thumbnail routine handed over for one file, in order.
struct RecordedThumbnail {
    struct Step {
        enum class Kind { log_line, thumbnail, packed_thumbnail } kind = Kind::log_line;
        std::string log_line;
        Picture thumbnail;
        std::shared_ptr<const PackedPicture> packed;
    };
    std::vector<Step> steps;
};

// The log line for a file that a thread left behind on a stalled medium is
// still reading: it is passed over rather than read again.
std::string still_being_read_line(const std::string& file_name);

// Decoders for a machine: one fewer than the cores the process may run on,
// at least one.
int decoders_for_this_machine();

class DecodeAhead {
public:
    struct Folder {
        std::string path;  // ends in "/"
        int thumb_size = 0;
        std::vector<std::string> names;  // as listed, in list order
    };

    // Starts `decoders` threads (none for 0) on `folder`'s pictures, taking
    // and keeping squares in `cache` (none: no cache) as the worker would.
    // They ask `read_ahead` before each picture, join `crew`, and end their
    // work once `stopped` returns true, after the picture in hand.
    DecodeAhead(Folder folder, ThumbnailCache* cache, int decoders, ReadAhead& read_ahead,
                std::shared_ptr<WorkCrew> crew, std::function<bool()> stopped);
    // Stops the decoders and waits for each to finish the picture in hand.
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // On the worker's thread, for every item in list order: hands `host`
    // exactly what process_image_in_folder(cache, path, name, ...) would, one
    // step at a time. `name` is the item's name as the window gave it.
    void process(int index, const std::string& name, PackedThumbnailHost& host);

private:
    enum class State { open, taken_by_worker, decoding, decoded, passed_over };
    struct Job {
        State state = State::open;
        bool abandoned = false;       // the worker made it itself meanwhile
        bool made_by_worker = false;  // ahead, while it waited
        std::chrono::steady_clock::time_point began;
        clockid_t decoder_clock = CLOCK_THREAD_CPUTIME_ID;  // of whoever makes it
        std::chrono::steady_clock::duration decoder_cpu_began{};
        RecordedThumbnail result;
    };

    void decode_loop();
    // Under the mutex: takes the next picture a decoder (or the waiting
    // worker) may make, or returns -1.
    int claim_next();
    RecordedThumbnail decode(int index);
    std::optional<RecordedThumbnail> read_ahead_and_decode(int index);
    void ask_read_ahead(int index);
    void ask_read_ahead(const std::string& name);
    void make_here(int index, const std::string& name, PackedThumbnailHost& host);
    bool decode_ahead_while_waiting(std::unique_lock<std::mutex>& lock);
    void note_own_decode(std::chrono::steady_clock::duration took);
    bool decoder_starves(const Job& job) const;

    const Folder folder_;
    ThumbnailCache* const cache_;
    ReadAhead& read_ahead_;
    const std::shared_ptr<WorkCrew> crew_;
    const std::function<bool()> stopped_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Job> jobs_;
    int next_ = 0;          // the first job no one has looked at
    int worker_at_ = 0;     // the item the worker is at
    int worker_ahead_ = 0;  // pictures the worker made ahead, not yet replayed
    int outstanding_ = 0;   // pictures being made or made, not yet replayed
    int decoders_ = 0;
    bool ending_ = false;
    // How long the last pictures the worker made itself took it.
    std::array<std::chrono::steady_clock::duration, 8> own_decodes_{};
    std::size_t next_own_decode_ = 0;

    std::mutex read_ahead_mutex_;
    // The furthest item the read-ahead was told of: it has dropped the names
    // before it, so an item behind it is not looked for again.
    int read_ahead_at_ = -1;
    std::vector<std::thread> threads_;
};

}  // namespace vignettory
