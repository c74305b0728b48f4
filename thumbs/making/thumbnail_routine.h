// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thumbnail of one file: choose the reader by the name's extension, load
// the picture already scaled to fit, centre it on a white square, hand the
// square over. Every failure becomes an error report in the program log and
// the caller carries on with the next file.

#include <cstdint>
#include <string>

#include "thumbs/picture/files/decoding_terms.h"
#include "thumbs/picture/files/file_identity.h"
#include "thumbs/picture/pixels/fitting.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

// Whoever runs the routine: the thumbnail worker, which passes each call on to
// the main thread and waits for it, or a test, the probe, a benchmark, a fuzzer.
class ThumbnailHost {
public:
    virtual ~ThumbnailHost() = default;

    // One line for the program log, without time stamp.
    virtual void send_log_message(const std::string& text) = 0;

    // The finished edge x edge square, or an empty picture when the file gave
    // no thumbnail. `thumb_bitmap` lives only during the call: keep a copy.
    virtual void update_thumbnails(const Picture& thumb_bitmap) = 0;
};

// What was loaded, for tools that show it: the picture's own size and where it
// went on the square. A source of 0 x 0 means that nothing was loaded.
struct ThumbnailOutcome {
    std::int64_t source_width = 0;
    std::int64_t source_height = 0;
    Fit fit;
    FileIdentity source_identity;  // of the file that was read, as it was opened

    bool loaded() const { return source_width > 0 && source_height > 0; }
};

// The second line of every error report this routine writes.
inline constexpr char kProcessImageReportLine[] =
    "Error in procedure Tmake_thumbnails_in_folder.process_image_in_folder;";

// Makes the thumbnail of folder_path + file_name (folder_path ends in "/";
// both are bytes, in no particular encoding) at `thumb_size` pixels and hands
// it to `host` once, also when the file gives none. A failure while loading
// or making the square writes three lines: the system's last-error text, the
// routine's line and what failed with the file name; the hand-over still
// runs. A failure outside those steps (an edge beyond the limits, the hand-over
// itself) writes the first two lines only, after the pictures are released,
// and there is no further hand-over. Only a failure of the host while it
// writes a report reaches the caller.
// The first two lines of an error report, for a failure outside loading and
// making the square (the hand-over itself): the system's last-error text as
// the failure left it, then the routine's line. Whoever hands over a square
// on the routine's behalf reports its failure so too.
void report_routine_failure(ThumbnailHost& host);

// The picture's memory is taken under `terms`; when they say no (the
// picture does not fit now, or is no longer wanted) DecodeNotWanted reaches
// the caller with nothing handed over or reported for the file.
ThumbnailOutcome process_image_in_folder(const std::string& folder_path,
                                         const std::string& file_name, int thumb_size,
                                         ThumbnailHost& host, DecodingTerms& terms = unbounded_terms());

}  // namespace vignettory
