// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/thumbnail_routine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/last_error.h"
#include "tests/support/fitting_examples.h"
#include "tests/support/param_name.h"
#include "tests/support/bmp_files.h"
#include "tests/support/byte_files.h"
#include "tests/support/colours.h"
#include "tests/support/exif_segments.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/picture_printing.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/picture/bmp/bmp_reader.h"
#include "thumbs/picture/files/file_extension.h"
#include "thumbs/picture/jpeg/jpeg_reader.h"
#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

using test::Bytes;
using test::kRed;
using test::ScratchFolder;

// Keeps everything the routine sends. Next to each picture it notes how many lines had been logged
// by then, which lets a test prove that the report came before the hand-over and not just that
// both happened.
class RecordingHost : public ThumbnailHost {
public:
    void send_log_message(const std::string& text) override { lines.push_back(text); }
    void update_thumbnails(const Picture& thumb_bitmap) override {
        handed_over.push_back(thumb_bitmap);
        lines_before_hand_over.push_back(lines.size());
    }

    std::vector<std::string> lines;
    std::vector<Picture> handed_over;
    std::vector<std::size_t> lines_before_hand_over;
};

struct RoutineRun {
    RecordingHost host;
    ThumbnailOutcome outcome;
};

// The host lives inside the returned run, so lines and pictures stay readable after the call. The
// file need not exist, which is how the test of a missing file uses it.
RoutineRun run_routine(const ScratchFolder& folder, const std::string& name, int edge) {
    RoutineRun run;
    run.outcome = process_image_in_folder(folder.path(), name, edge, run.host);
    return run;
}

// A JPEG that is not one colour, so that cutting it short shows.
Bytes striped_jpeg(int width, int height) {
    // The last channel alternates between 40 and 200 like a chessboard, while the other two grow
    // along x and y and wrap at 256.
    return test::encode_jpeg(width, height, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                   static_cast<std::uint8_t>((x + y) % 2 ? 40 : 200)};
    });
}

// ---- Failures that write the three lines of an error report ----

struct LoadFailureCase {
    const char* name;
    Bytes content;
    // Ends in a space, because the test appends the file name to get the whole third line.
    const char* third_line_text;
    // Lets a failing test print the file name instead of the raw bytes of the whole struct.
    friend std::ostream& operator<<(std::ostream& out, const LoadFailureCase& c) { return out << c.name; }
};

Bytes bmp_with_signature(const char* signature) {
    // Starts from a good 4 x 4 file and changes only its first two bytes, so the signature is the
    // only reason left to refuse it.
    Bytes bytes = test::solid_bmp(4, 4, kRed);
    bytes[0] = static_cast<std::uint8_t>(signature[0]);
    bytes[1] = static_cast<std::uint8_t>(signature[1]);
    return bytes;
}

// A file kept in tests/data/ because it once found something.
Bytes data_file(const std::string& name) {
    // SOURCE_DIR has to come from the build as a string. It makes the path independent of the
    // folder the tests are started in.
    return test::read_bytes(std::string(SOURCE_DIR) + "/tests/data/" + name);
}

class LoadFailure : public testing::TestWithParam<LoadFailureCase> {};

TEST_P(LoadFailure, WritesThreeLinesThenHandsOverNothing) {
    const LoadFailureCase& c = GetParam();
    ScratchFolder folder;
    folder.write(c.name, c.content);
    const RoutineRun run = run_routine(folder, c.name, 64);
    // An ASSERT, since the checks below index into the lines and would read past the end if there
    // were fewer.
    ASSERT_EQ(run.host.lines.size(), 3u);
    EXPECT_EQ(run.host.lines[1], kProcessImageReportLine);
    EXPECT_EQ(run.host.lines[2], std::string(c.third_line_text) + c.name);
    // A failed load still makes one hand-over, with an empty picture. The count of 3 below shows
    // that the whole report was written before it.
    ASSERT_EQ(run.host.handed_over.size(), 1u);
    EXPECT_TRUE(run.host.handed_over[0].empty());
    EXPECT_EQ(run.host.lines_before_hand_over[0], 3u);
    EXPECT_FALSE(run.outcome.loaded());
}

// The cases cover files without content, with the wrong content, with damaged headers and with the
// content of the other format. For thin.jpg, fitting 103 rows into 64 leaves 64/103 of a column,
// about 0.6, which becomes 0. An empty file is a failure only under a JPEG name; an empty BMP file
// is silent, as a test further down shows.
INSTANTIATE_TEST_SUITE_P(FailureTable, LoadFailure, testing::Values(
    LoadFailureCase{"empty.jpg", {}, "Error to load Jpg image "},
    LoadFailureCase{"notes.jpg", test::text_bytes("just some text\n"), "Error to load Jpg image "},
    LoadFailureCase{"NOTES.JPEG", test::text_bytes("just some text\n"), "Error to load Jpg image "},
    LoadFailureCase{"signature.bmp", bmp_with_signature("MB"), "Error to load BMP file "},
    LoadFailureCase{"planes.bmp", test::solid_bmp(4, 4, kRed, 2), "Error to load BMP file "},
    // The name a JPEG reader is asked for decides, not what the file holds.
    LoadFailureCase{"swapped.jpg", test::solid_bmp(4, 4, kRed), "Error to load Jpg image "},
    LoadFailureCase{"swapped.bmp", test::solid_jpeg(8, 8, kRed), "Error to load BMP file "},
    // Its shorter side fits to 0 at this edge, so nothing of it would show;
    // it is decoded all the same, and without its quantisation tables it fails.
    LoadFailureCase{"thin.jpg", test::without_jpeg_segments(test::solid_jpeg(1, 103, kRed), 0xdb),
                    "Error to load Jpg image "},
    // Found slow by fuzzing: 257 bytes claiming a 64908 x 4352 progressive
    // grey picture, and a short file that also ran long before failing.
    LoadFailureCase{"slow_progressive_grey.jpg", data_file("slow_progressive_grey.jpg"), "Error to load Jpg image "},
    LoadFailureCase{"slow_timeout.jpg", data_file("slow_timeout.jpg"), "Error to load Jpg image "}));

TEST(LoadFailureReport, FirstLineIsTheSystemTextOfTheFailingCall) {
    ScratchFolder folder;
    // Nothing was written to the folder, so opening the file fails with ENOENT. The first line
    // must carry the text of that error, which means no later call may overwrite the error before
    // it is reported.
    const RoutineRun run = run_routine(folder, "gone.jpg", 64);
    ASSERT_EQ(run.host.lines.size(), 3u);
    EXPECT_EQ(run.host.lines[0], error_text(ENOENT));
    EXPECT_EQ(run.host.lines[2], "Error to load Jpg image gone.jpg");
}

// A FIFO or a folder called x.jpg must fail at once: reading a FIFO with no
// writer would block the worker for ever.
TEST(LoadFailureReport, FilesThatAreNotRegularFailAtOnce) {
    ScratchFolder folder;
    // The name is joined on directly, which relies on the folder's path ending in a slash.
    ASSERT_EQ(::mkfifo((folder.path() + "pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder.path() + "pipe.bmp").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder.path() + "folder.jpg").c_str(), 0700), 0);
    const struct {
        const char* name;
        const char* third_line;
    } cases[] = {{"pipe.jpg", "Error to load Jpg image pipe.jpg"},
                 {"pipe.bmp", "Error to load BMP file pipe.bmp"},
                 {"folder.jpg", "Error to load Jpg image folder.jpg"}};
    // A routine that opened a pipe and waited would hang here rather than fail a check, as no
    // process ever writes to these pipes.
    for (const auto& c : cases) {
        const RoutineRun run = run_routine(folder, c.name, 64);
        ASSERT_EQ(run.host.lines.size(), 3u) << c.name;
        EXPECT_EQ(run.host.lines[2], c.third_line);
        ASSERT_EQ(run.host.handed_over.size(), 1u) << c.name;
        EXPECT_TRUE(run.host.handed_over[0].empty()) << c.name;
    }
}

// ---- Failures outside the guarded steps: two lines, no hand-over ----

TEST(RoutineFailure, EdgeBeyondTheLimitsWritesTwoLinesAndHandsNothingOver) {
    ScratchFolder folder;
    folder.write("photo.bmp", test::solid_bmp(4, 4, kRed));
    // The file itself is good, so only the edge can be at fault: zero, negative, and one more than
    // 65535.
    for (const int edge : {0, -1, 65536}) {
        const RoutineRun run = run_routine(folder, "photo.bmp", edge);
        ASSERT_EQ(run.host.lines.size(), 2u) << edge;
        EXPECT_EQ(run.host.lines[1], kProcessImageReportLine);
        // No hand-over at all, unlike a failed load, which hands over one empty picture.
        EXPECT_TRUE(run.host.handed_over.empty()) << edge;
    }
}

TEST(RoutineFailure, FailingHandOverWritesTwoLinesAndReturns) {
    // The override is private here but still runs, because the routine calls it through the
    // ThumbnailHost interface. Logging is inherited and keeps working, so the report can be read
    // afterwards.
    class RefusingHost : public RecordingHost {
        void update_thumbnails(const Picture&) override { throw std::runtime_error("refused"); }
    };
    ScratchFolder folder;
    folder.write("photo.bmp", test::solid_bmp(4, 4, kRed));
    RefusingHost host;
    // The picture loads and the exception comes from the host itself. If it escaped the routine,
    // the test would fail here; instead it must turn into two lines, without the third line that
    // names a file.
    process_image_in_folder(folder.path(), "photo.bmp", 64, host);
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[1], kProcessImageReportLine);
}

// ---- Extensions ----

TEST(Extension, LastDotToTheEndLowerCased) {
    // The result keeps its dot, so a name without a dot gives an empty string while a trailing dot
    // gives a lone dot. Only the last dot counts: archive.JPG.Zip is a .zip file.
    EXPECT_EQ(lowered_extension("Photo.Jpeg"), ".jpeg");
    EXPECT_EQ(lowered_extension("archive.JPG.Zip"), ".zip");
    EXPECT_EQ(lowered_extension("no dot"), "");
    EXPECT_EQ(lowered_extension("trailing."), ".");
    // Bytes that are not ASCII letters stay as they are.
    EXPECT_EQ(lowered_extension("x.\xC3\x89JPG"), ".\xC3\x89jpg");
}

struct ExtensionCase {
    const char* name;
    bool makes_thumbnail;
    friend std::ostream& operator<<(std::ostream& out, const ExtensionCase& c) { return out << c.name; }
};

class ExtensionChoosesReader : public testing::TestWithParam<ExtensionCase> {};

// Every file holds a picture its extension could name, so only the name decides.
TEST_P(ExtensionChoosesReader, LoadsOrStaysSilent) {
    const ExtensionCase& c = GetParam();
    ScratchFolder folder;
    // The content follows the name, with JPEG data for every name that is not a BMP name. A
    // photo.jpe thus holds a picture that would load, and an empty result can only come from its
    // extension.
    const bool bmp_name = names_bmp_file(c.name);
    folder.write(c.name, bmp_name ? test::solid_bmp(40, 30, kRed) : test::solid_jpeg(40, 30, kRed));
    const RoutineRun run = run_routine(folder, c.name, 32);
    EXPECT_EQ(run.host.lines, std::vector<std::string>{});
    // Names that are passed over also get their one hand-over, so a caller can count on it for
    // every file in this table.
    ASSERT_EQ(run.host.handed_over.size(), 1u);
    const Picture& handed = run.host.handed_over[0];
    if (c.makes_thumbnail) {
        // The square is 32 on both sides although the source is 40 x 30; the outcome keeps the
        // size of the source.
        EXPECT_EQ(handed.width(), 32);
        EXPECT_EQ(handed.height(), 32);
        EXPECT_EQ(run.outcome.source_width, 40);
        EXPECT_EQ(run.outcome.source_height, 30);
    } else {
        EXPECT_TRUE(handed.empty());
        EXPECT_FALSE(run.outcome.loaded());
    }
}

// The refused names are near misses. The extension of photo.jpg. is a lone dot, jpg has none, and
// the space in "photo. jpg" belongs to the extension. A bare .jpg counts, as its whole name is the
// extension.
INSTANTIATE_TEST_SUITE_P(Names, ExtensionChoosesReader, testing::Values(
    ExtensionCase{"photo.jpg", true},
    ExtensionCase{"PHOTO.JPG", true},
    ExtensionCase{"Photo.Jpeg", true},
    ExtensionCase{".jpg", true},
    ExtensionCase{"two.dots.jpeg", true},
    ExtensionCase{"scan.bmp", true},
    ExtensionCase{"SCAN.BMP", true},
    ExtensionCase{"archive.jpg.zip", false},
    ExtensionCase{"picture.gif", false},
    ExtensionCase{"jpg", false},
    ExtensionCase{"photo.jpg.", false},
    ExtensionCase{"photo.jpe", false},
    ExtensionCase{"photo.jpgx", false},
    ExtensionCase{"photo. jpg", false}));

// ---- Files that load but give no thumbnail, and files cut short ----

// A picture with a side of 0 holds no pixels: nothing to show, nothing wrong.
TEST(SilentFiles, BmpWithoutPixelsHandsOverNothingAndLogsNothing) {
    // An empty file and a header with a side of 0 are treated alike: the source size is 0, so the
    // outcome does not count as loaded, yet no error is reported.
    const struct {
        const char* name;
        Bytes content;
    } cases[] = {{"empty.bmp", {}},
                 {"no_columns.bmp", test::solid_bmp(0, 5, kRed)},
                 {"no_rows.bmp", test::solid_bmp(5, 0, kRed)}};
    ScratchFolder folder;
    for (const auto& c : cases) {
        folder.write(c.name, c.content);
        const RoutineRun run = run_routine(folder, c.name, 64);
        EXPECT_EQ(run.host.lines, std::vector<std::string>{}) << c.name;
        ASSERT_EQ(run.host.handed_over.size(), 1u) << c.name;
        EXPECT_TRUE(run.host.handed_over[0].empty()) << c.name;
        EXPECT_FALSE(run.outcome.loaded()) << c.name;
    }
}

TEST(SilentFiles, JpegCutInItsPictureDataStillGivesAThumbnail) {
    ScratchFolder folder;
    const Bytes whole = striped_jpeg(160, 120);
    // Keeps the first half of the bytes, so the headers survive and the picture data breaks off.
    // The cast gives the signed offset that iterator arithmetic expects.
    folder.write("cut.jpg", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    const RoutineRun run = run_routine(folder, "cut.jpg", 64);
    EXPECT_EQ(run.host.lines, std::vector<std::string>{});
    ASSERT_EQ(run.host.handed_over.size(), 1u);
    // 160 x 120 fits into 64 as 64 x 48, which leaves 8 white rows above and below. Row 5 is
    // therefore margin and row 10 lies in the picture, near its top, where the data was still
    // whole.
    const Picture& handed = run.host.handed_over[0];
    ASSERT_EQ(handed.width(), 64);
    ASSERT_EQ(handed.height(), 64);
    // The top rows came from real picture data; the square's margin is white.
    EXPECT_NE(handed.pixel(10, 10), kWhite);
    EXPECT_EQ(handed.pixel(10, 5), kWhite);
}

// ---- Placement on the square ----

class PlacedOnTheSquare : public testing::TestWithParam<test::FittingExample> {};

// The square of a run without reports: the picture (`is_picture`) where the
// example places it, white around it.
void expect_placed(const RoutineRun& run, const test::FittingExample& c,
                   const std::function<bool(Rgb)>& is_picture) {
    EXPECT_EQ(run.host.lines, std::vector<std::string>{});
    ASSERT_EQ(run.host.handed_over.size(), 1u);
    const Picture& square = run.host.handed_over[0];
    ASSERT_EQ(square.width(), c.edge);
    ASSERT_EQ(square.height(), c.edge);
    EXPECT_EQ(run.outcome.source_width, c.width);
    EXPECT_EQ(run.outcome.source_height, c.height);
    EXPECT_EQ(run.outcome.fit.width, c.fit.width);
    EXPECT_EQ(run.outcome.fit.height, c.fit.height);
    int wrong = 0;
    for (int y = 0; y < c.edge; ++y) {
        for (int x = 0; x < c.edge; ++x) {
            const bool inside = x >= c.fit.left && x < c.fit.left + c.fit.width && y >= c.fit.top &&
                                y < c.fit.top + c.fit.height;
            const Rgb pixel = square.pixel(x, y);
            if (inside ? !is_picture(pixel) : pixel != kWhite) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(PlacedOnTheSquare, PictureInsideWhiteOutside) {
    const test::FittingExample& c = GetParam();
    ScratchFolder folder;
    folder.write("p.bmp", test::solid_bmp(static_cast<int>(c.width), static_cast<int>(c.height), kRed));
    expect_placed(run_routine(folder, "p.bmp", c.edge), c, [](Rgb pixel) { return pixel == kRed; });
}

// Stored on its side with the tag that asks for a quarter turn, a photograph
// is placed by the sides it is seen with.
TEST_P(PlacedOnTheSquare, TurnedPhotographByItsTurnedSides) {
    const test::FittingExample& c = GetParam();
    ScratchFolder folder;
    folder.write("p.jpg", test::with_app1(test::solid_jpeg(static_cast<int>(c.height), static_cast<int>(c.width), kRed),
                                          test::orientation_exif(test::ByteOrder::Intel, 6)));
    expect_placed(run_routine(folder, "p.jpg", c.edge), c, [](Rgb pixel) { return pixel != kWhite; });
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, PlacedOnTheSquare, testing::ValuesIn(test::kFittingExamples));

// ---- Edges beyond the limits, refused alike by both readers before any
// file is read (the file here does not even exist) ----

struct EdgeCase {
    const char* name;
    ScaledPicture (*read)(const std::string& path, int edge, DecodingTerms& terms);
    int edge;
    friend std::ostream& operator<<(std::ostream& out, const EdgeCase& c) { return out << c.name; }
};

class EdgeBeyondTheLimits : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeBeyondTheLimits, IsRefusedBeforeTheFileIsRead) {
    EXPECT_THROW(GetParam().read("/nonexistent/picture", GetParam().edge, unbounded_terms()), std::out_of_range);
}

// One step outside the limits on each side, so the cases follow when the limits change.
INSTANTIATE_TEST_SUITE_P(Readers, EdgeBeyondTheLimits, testing::Values(
    EdgeCase{"jpeg_below", read_jpeg_scaled, limits::kMinEdge - 1},
    EdgeCase{"jpeg_above", read_jpeg_scaled, limits::kMaxEdge + 1},
    EdgeCase{"bmp_below", read_bmp_scaled, limits::kMinEdge - 1},
    EdgeCase{"bmp_above", read_bmp_scaled, limits::kMaxEdge + 1}),
    test::ParamName{});

}  // namespace
}  // namespace vignettory
