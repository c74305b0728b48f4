// SPDX-License-Identifier: GPL-3.0-or-later
// The whole per-file routine on arbitrary bytes: input that starts like a BMP
// file goes in as x.bmp, everything else as x.jpg. The edge is one of the
// program's six, chosen by the input's length so that a finding replays alike.
// The routine must report every failure itself: no exception may escape, a
// report has exactly three lines, and the hand-over gets an empty picture or
// a full square.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "tests/support/scratch_folder.h"
#include "thumbs/making/thumbnail_routine.h"
#include "thumbs/thumb_sizes.h"

namespace {

// Every input goes through a file, since the readers take file paths.
const vignettory::test::ScratchFolder scratch(vignettory::test::memory_backed_folder());
constexpr auto& kEdges = vignettory::Thumb_sizes;

class CheckingHost : public vignettory::ThumbnailHost {
public:
    explicit CheckingHost(int edge) : edge_(edge) {}

    void send_log_message(const std::string&) override { ++lines_; }
    void update_thumbnails(const vignettory::Picture& thumb_bitmap) override {
        ++hand_overs_;
        const bool square = thumb_bitmap.width() == edge_ && thumb_bitmap.height() == edge_;
        if (!thumb_bitmap.empty() && !square) std::abort();
    }

    void check_call_ended_well() const {
        if (hand_overs_ != 1 || (lines_ != 0 && lines_ != 3)) std::abort();
    }

private:
    int edge_;
    int lines_ = 0;
    int hand_overs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool bmp = size >= 2 && data[0] == 'B' && data[1] == 'M';
    const std::string name = bmp ? "x.bmp" : "x.jpg";
    scratch.write(name, data, size);
    const int edge = kEdges[size % std::size(kEdges)];
    CheckingHost host(edge);
    vignettory::process_image_in_folder(scratch.path(), name, edge, host);
    host.check_call_ended_well();
    return 0;
}
