// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// making/: a folder's thumbnails made: the owner, its decoders, budget, read-ahead and cache.
// The one owner of the making of a folder's thumbnails. It holds the listed
// names by list position and hands out the work; the read-ahead, the
// decoders, the decoding budget and the cache are its parts, asked by
// position. The worker stays the one thread that hands anything over, item
// by item in list order: for each item it asks process(), which hands over
// exactly what the thumbnail routine would, one step at a time.
//
// Decoders on the machine's other cores run the routine ahead for the next
// pictures with a host that records what it would have handed over (its log
// lines and its square), and the worker replays that when it reaches the
// item, after checking that the name it was given is the one decoded. The
// worker makes an item itself when no decoder has taken it, when the names
// differ, when a decoder gave its picture up (it did not fit in the budget),
// or when the decoder holding it does not come (busy programs starve the
// decoders, which run below the main thread's priority).
//
// Bounded for the whole process: each decoder holds at most two finished
// squares beside the picture in hand, every picture's decoding memory comes
// from one budget, the read-ahead is asked by the worker alone, and a decoder
// wakes only for a slot of its own; while pictures end at once the decoders
// rest, and the worker makes them alone. A stop waits for nobody: the worker
// drops the item it waits for, a picture being decoded is abandoned at its
// next piece of work, and decoders end by themselves, touching nothing of
// the window; one still in a call of the medium is left behind
// (left_behind.h).

#include <time.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "thumbs/making/cached_thumbnail.h"
#include "thumbs/making/making_options.h"
#include "thumbs/making/thumbnail_routine.h"
#include "thumbs/picture/pixels/packed_picture.h"

namespace vignettory {

class DecodingBudget;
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

// Hands `result`'s steps over as the routine did, and reports a hand-over
// that fails as the routine reports it: the routine's two report lines, and
// no step after it.
void replay(const RecordedThumbnail& result, PackedThumbnailHost& host);

// The log line for a file that a thread left behind on a stalled medium is
// still reading: it is passed over rather than read again.
std::string still_being_read_line(const std::string& file_name);

// Decoders for a machine: one fewer than the cores the process may run on,
// at least one.
int decoders_for_this_machine();

class FolderThumbnails {
public:
    struct Folder {
        std::string path;  // ends in "/"
        int thumb_size = 0;
        std::vector<std::string> names;  // as listed, in list order
    };

    // How the work went, for tests and benchmarks.
    struct Counts {
        long decoder_wakeups = 0;   // times a waiting decoder woke up
        int made_ahead = 0;         // pictures decoders recorded
        int made_by_worker = 0;     // items the worker made itself
        int given_up = 0;           // pictures a decoder gave up for the budget
    };

    // Starts the decoders on `folder`'s pictures, taking and keeping squares
    // in `cache` (none: no cache) as the worker would. `read_ahead` (none:
    // no reading ahead) is asked by the worker alone, at each item it
    // reaches. The decoders join `crew` as helpers; `stop` is the worker's
    // stop flag.
    FolderThumbnails(Folder folder, std::shared_ptr<ThumbnailCache> cache, ReadAhead* read_ahead,
                     std::shared_ptr<WorkCrew> crew, std::shared_ptr<const std::atomic<bool>> stop,
                     MakingOptions options = {});
    // Tells the decoders to stop and lets them go; waits for none of them.
    ~FolderThumbnails();
    FolderThumbnails(const FolderThumbnails&) = delete;
    FolderThumbnails& operator=(const FolderThumbnails&) = delete;

    // On the worker's thread, for every item in list order: hands `host`
    // exactly what process_image_in_folder(cache, path, name, ...) would, one
    // step at a time. `name` is the item's name as the window gave it. Once
    // the stop flag is set, an item not made yet is dropped with nothing
    // handed over.
    void process(int index, const std::string& name, PackedThumbnailHost& host);

    int decoders() const;
    Counts counts() const;

    struct Shared;

private:
    void ask_read_ahead(int index, const std::string& name);
    void make_here(const std::string& name, PackedThumbnailHost& host);

    std::shared_ptr<Shared> shared_;
    ReadAhead* const read_ahead_;
};

}  // namespace vignettory
