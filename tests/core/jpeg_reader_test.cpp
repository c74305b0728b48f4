// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG reader against libjpeg's own command-line decoder: at full size the
// pixels must be djpeg's, and a thumbnail must pick its rows and columns from
// djpeg's full decode, however many rows the reader skipped on the way.

#include "thumbs/picture/jpeg/jpeg_reader.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "tests/support/byte_files.h"
#include "tests/support/exif_segments.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/param_name.h"
#include "tests/support/picture_printing.h"
#include "tests/support/process_memory.h"
#include "tests/support/scratch_folder.h"

#include "thumbs/picture/jpeg/jpeg_decoder.h"
#include "thumbs/picture/pixels/fitting.h"
#include "thumbs/picture/limits.h"
#include "thumbs/picture/pixels/sampler.h"
#include "thumbs/thumb_sizes.h"

namespace vignettory {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::find_marker;
using test::read_bytes;
using test::write_bytes;

// ---------------------------------------------------------------------------
// Test pictures and files

// Ramps under noise: every row and column differs from its neighbours, so a
// wrong or stale row cannot go unnoticed.
std::uint8_t sample_at(int x, int y, int channel) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(channel) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const int ramp = x * 5 + y * 3 + channel * 70;
    return static_cast<std::uint8_t>((ramp & 0xff) ^ (h & 0x3f));
}

void write_text(const fs::path& path, const std::string& text) { write_bytes(path, test::text_bytes(text)); }

// Reads djpeg's P5 or P6 output (maxval 255, no comments) as full colour.
Picture read_pnm(const fs::path& path) {
    const Bytes bytes = read_bytes(path);
    std::istringstream header(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64)));
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    header >> magic >> width >> height >> maxval;
    if ((magic != "P5" && magic != "P6") || maxval != 255 || width <= 0 || height <= 0) {
        throw std::runtime_error("unexpected PNM header in " + path.string());
    }
    const int channels = magic == "P5" ? 1 : 3;
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    if (bytes.size() < start + static_cast<std::size_t>(width) * height * channels) {
        throw std::runtime_error("short PNM " + path.string());
    }
    Picture picture(width, height);
    const std::uint8_t* p = bytes.data() + start;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, p += channels) {
            picture.set_pixel(x, y, channels == 1 ? Rgb{p[0], p[0], p[0]} : Rgb{p[0], p[1], p[2]});
        }
    }
    return picture;
}

// Runs a shell command; exit status 2 is libjpeg's tools reporting warnings,
// such as data that end early.
void run(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2)) {
        throw std::runtime_error("failed: " + command);
    }
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool libjpeg_tools_present() {
    return std::system("command -v cjpeg >/dev/null 2>&1 && command -v djpeg >/dev/null 2>&1") == 0;
}

// What libjpeg's encoder makes of sample_at() for layouts cjpeg cannot write:
// `stored` is JCS_CMYK, JCS_YCCK (both from CMYK input) or JCS_UNKNOWN (any
// number of components).
void write_jpeg_with_libjpeg(const fs::path& path, int width, int height, int components,
                             J_COLOR_SPACE stored) {
    test::JpegEncoding encoding;
    encoding.given = stored == JCS_UNKNOWN ? JCS_UNKNOWN : JCS_CMYK;
    encoding.stored = stored;
    write_bytes(path, test::encode_jpeg(test::samples_of(width, height, components, sample_at), encoding));
}

// The thumbnail that picking from a full decode gives.
Picture picks_from(const Picture& full, int edge) {
    const Fit fit = fit_to_square(full.width(), full.height(), edge);
    Sampler sampler(full.width(), full.height(), fit.width, fit.height, Sampler::Mode::Pick);
    for (int y = 0; y < full.height(); ++y) {
        sampler.put_row(y, [&](std::int64_t x) { return full.pixel(static_cast<int>(x), y); });
    }
    return sampler.take();
}

// The two plain turns that the eight orientations are made of, written from
// their meaning: a quarter turn clockwise, and a mirror image.
Picture turned_clockwise(const Picture& picture) {
    Picture turned(picture.height(), picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) turned.set_pixel(picture.height() - 1 - y, x, picture.pixel(x, y));
    }
    return turned;
}

Picture mirrored_left_right(const Picture& picture) {
    Picture mirrored(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) mirrored.set_pixel(picture.width() - 1 - x, y, picture.pixel(x, y));
    }
    return mirrored;
}

// What an Orientation tag asks for, as plain turns applied in order.
struct Turn {
    const char* name;
    std::uint16_t tag;
    std::vector<Picture (*)(const Picture&)> steps;
};

void PrintTo(const Turn& turn, std::ostream* out) { *out << turn.name; }

const Turn kTurns[] = {
    {"tag1_as_stored", 1, {}},
    {"tag2_mirrored_left_right", 2, {mirrored_left_right}},
    {"tag3_turned_half_way", 3, {turned_clockwise, turned_clockwise}},
    {"tag4_mirrored_top_bottom", 4, {turned_clockwise, turned_clockwise, mirrored_left_right}},
    {"tag5_transposed", 5, {turned_clockwise, mirrored_left_right}},
    {"tag6_turned_clockwise", 6, {turned_clockwise}},
    {"tag7_transversed", 7, {turned_clockwise, turned_clockwise, turned_clockwise, mirrored_left_right}},
    {"tag8_turned_anticlockwise", 8, {turned_clockwise, turned_clockwise, turned_clockwise}},
};

Picture turned_by(const Turn& turn, Picture picture) {
    for (const auto step : turn.steps) picture = step(picture);
    return picture;
}

// Every edge the program asks for: the six of the size selector, on screens
// of every scale, and all the others between them.
std::vector<int> thumbnail_edges() {
    std::vector<int> edges;
    for (int edge = Thumb_sizes.front(); edge <= Thumb_sizes.back(); ++edge) edges.push_back(edge);
    for (const int edge : Thumb_sizes) {
        for (const double scale : {1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
            const int device_edge = static_cast<int>(std::lround(edge * scale));
            if (device_edge > Thumb_sizes.back()) edges.push_back(device_edge);
        }
    }
    return edges;
}

class JpegTest : public testing::Test {
public:
    void SetUp() override {
        if (libjpeg_tools_present()) return;
        // `make test` installs the tools, so there a missing one is a failure
        // rather than a quietly smaller suite.
        if (std::getenv("VIGNETTORY_REQUIRE_TEST_TOOLS") != nullptr) {
            FAIL() << "cjpeg and djpeg are not installed";
        }
        GTEST_SKIP() << "cjpeg and djpeg are not installed";
    }

    fs::path file(const std::string& name) const { return dir_.file(name); }

    // cjpeg of a width x height picture of sample_at().
    fs::path make_jpeg(const std::string& name, int width, int height, bool grey,
                       const std::string& options) {
        const fs::path jpeg = file(name + ".jpg");
        test::encode_with_cjpeg(test::samples_of(width, height, grey ? 1 : 3, sample_at), options, jpeg);
        return jpeg;
    }

    // The same file with an Exif segment whose Orientation tag is `tag`.
    fs::path tagged(const fs::path& jpeg, std::uint16_t tag, test::ByteOrder order) {
        const fs::path path = file(jpeg.stem().string() + "_tag" + std::to_string(tag) + ".jpg");
        write_bytes(path, test::with_app1(read_bytes(jpeg), test::orientation_exif(order, tag)));
        return path;
    }

    // djpeg's full-size decode with the reader's settings: accurate integer
    // IDCT, and greyscale quantised to 236 levels (a one-component file always
    // gets the one-pass quantiser, with Floyd-Steinberg dithering).
    Picture djpeg(const fs::path& jpeg, bool grey) {
        const fs::path out = file(jpeg.stem().string() + "_djpeg.pnm");
        run(std::string("djpeg -dct int ") + (grey ? "-colors 236 " : "") + "-pnm -outfile " +
            quoted(out) + " " + quoted(jpeg) + " 2>/dev/null");
        return read_pnm(out);
    }

private:
    test::ScratchFolder dir_;
};

// ---------------------------------------------------------------------------
// Pixels against djpeg

struct Layout {
    const char* name;
    bool grey;
    const char* cjpeg_options;
    int width;
    int height;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class JpegLayouts : public JpegTest, public testing::WithParamInterface<Layout> {
protected:
    int longer_side() const { return std::max(GetParam().width, GetParam().height); }

    // Edges that shrink a little and a lot (so that whole groups of rows are
    // skipped), keep the size, and enlarge.
    std::vector<int> edges() const {
        return {1, 5, 24, 64, longer_side() - 1, longer_side(), longer_side() * 2 + 1};
    }
};

TEST_P(JpegLayouts, FullSizeIsDjpegsDecode) {
    const Layout& layout = GetParam();
    const fs::path jpeg = make_jpeg("picture", layout.width, layout.height, layout.grey,
                                    layout.cjpeg_options);
    const ScaledPicture result = read_jpeg_scaled(jpeg, longer_side());
    EXPECT_EQ(result.source_width, layout.width);
    EXPECT_EQ(result.source_height, layout.height);
    EXPECT_TRUE(test::same_pixels(result.picture, djpeg(jpeg, layout.grey)));
}

TEST_P(JpegLayouts, ThumbnailsPickFromTheFullDecode) {
    const Layout& layout = GetParam();
    const fs::path jpeg = make_jpeg("picture", layout.width, layout.height, layout.grey,
                                    layout.cjpeg_options);
    const Picture full = djpeg(jpeg, layout.grey);
    for (const int edge : edges()) {
        SCOPED_TRACE("edge " + std::to_string(edge));
        EXPECT_TRUE(test::same_pixels(read_jpeg_scaled(jpeg, edge).picture, picks_from(full, edge)));
    }
}

// Turned pictures read their picked rows and columns from other places of
// the stored one, in every layout's row skipping.
TEST_P(JpegLayouts, TurnedThumbnailsPickFromTheTurnedFullDecode) {
    const Layout& layout = GetParam();
    const fs::path jpeg = make_jpeg("picture", layout.width, layout.height, layout.grey,
                                    layout.cjpeg_options);
    const Picture full = djpeg(jpeg, layout.grey);
    for (const Turn& turn : {kTurns[5], kTurns[6], kTurns[2]}) {
        const fs::path turned_file = tagged(jpeg, turn.tag, test::ByteOrder::Intel);
        const Picture turned = turned_by(turn, full);
        for (const int edge : edges()) {
            SCOPED_TRACE(std::string(turn.name) + ", edge " + std::to_string(edge));
            EXPECT_TRUE(test::same_pixels(read_jpeg_scaled(turned_file, edge).picture, picks_from(turned, edge)));
        }
    }
}

// Data that end inside the compressed picture: libjpeg's source ends them with
// an end-of-picture marker and a warning, and the picture is what its error
// recovery gives, the same as djpeg shows.
TEST_P(JpegLayouts, DataCutOffMidScanGiveWhatLibjpegRecovers) {
    const Layout& layout = GetParam();
    const fs::path whole = make_jpeg("whole", layout.width, layout.height, layout.grey,
                                     layout.cjpeg_options);
    Bytes bytes = read_bytes(whole);
    const std::size_t first_scan = find_marker(bytes, 0xda);
    bytes.resize(first_scan + (bytes.size() - first_scan) * 3 / 5);
    const fs::path cut = file("cut.jpg");
    write_bytes(cut, bytes);

    const Picture full = djpeg(cut, layout.grey);
    for (const int edge : edges()) {
        SCOPED_TRACE("edge " + std::to_string(edge));
        EXPECT_TRUE(test::same_pixels(read_jpeg_scaled(cut, edge).picture, picks_from(full, edge)));
    }
}

// Heights well above a group of 16 rows, so that thumbnails skip whole groups;
// odd sides, so that the last group and column are partial.
INSTANTIATE_TEST_SUITE_P(Subsamplings, JpegLayouts, testing::Values(
    Layout{"c444_baseline", false, "-sample 1x1", 97, 203},
    Layout{"c444_progressive", false, "-sample 1x1 -progressive", 203, 97},
    Layout{"c422_baseline", false, "-sample 2x1", 131, 211},
    Layout{"c422_progressive", false, "-sample 2x1 -progressive", 211, 131},
    Layout{"c420_baseline", false, "-sample 2x2", 123, 245},
    Layout{"c420_progressive", false, "-sample 2x2 -progressive", 245, 123},
    Layout{"c440_baseline", false, "-sample 1x2", 77, 251},
    Layout{"c440_progressive", false, "-sample 1x2 -progressive", 251, 77},
    Layout{"c411_baseline", false, "-sample 4x1", 149, 233},
    Layout{"c411_progressive", false, "-sample 4x1 -progressive", 233, 149},
    Layout{"c410_baseline", false, "-sample 4x2", 157, 229},
    Layout{"c410_progressive", false, "-sample 4x2 -progressive", 229, 157},
    Layout{"c420_arithmetic_restarts", false, "-sample 2x2 -arithmetic -restart 1", 139, 199},
    Layout{"c420_tiny", false, "-sample 2x2", 3, 2},
    Layout{"grey_baseline", true, "", 113, 227},
    Layout{"grey_progressive", true, "-progressive", 227, 113},
    Layout{"grey_one_row", true, "", 61, 1}),
    test::ParamName{});

struct FourComponents {
    const char* name;
    J_COLOR_SPACE stored;
};

class JpegInk : public JpegTest, public testing::WithParamInterface<FourComponents> {};

// Four-component files are decoded, inverted CMYK turned into red, green and
// blue the way djpeg shows it.
TEST_P(JpegInk, DecodedAsDjpegShowsThem) {
    const fs::path jpeg = file("ink.jpg");
    write_jpeg_with_libjpeg(jpeg, 67, 45, 4, GetParam().stored);
    const Picture full = djpeg(jpeg, false);
    for (const int edge : {67, 20}) {
        SCOPED_TRACE("edge " + std::to_string(edge));
        EXPECT_TRUE(test::same_pixels(read_jpeg_scaled(jpeg, edge).picture, picks_from(full, edge)));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, JpegInk, testing::Values(
    FourComponents{"cmyk", JCS_CMYK}, FourComponents{"ycck", JCS_YCCK}),
    test::ParamName{});

TEST_F(JpegTest, GreyIsQuantisedToAtMost236Greys) {
    // A ramp through all 256 levels, stored almost losslessly.
    const fs::path jpeg = file("ramp.jpg");
    test::encode_with_cjpeg(
        test::samples_of(256, 16, 1, [](int x, int, int) { return static_cast<std::uint8_t>(x); }),
        "-quality 100", jpeg);

    const Picture picture = read_jpeg_scaled(jpeg, 256).picture;
    std::set<int> greys;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb pixel = picture.pixel(x, y);
            ASSERT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b);
            greys.insert(pixel.r);
        }
    }
    EXPECT_LE(greys.size(), 236u);
    EXPECT_GT(greys.size(), 200u);  // quantised, not flattened
}

// ---------------------------------------------------------------------------
// Photographs turned as their Exif Orientation tag says: the thumbnail is
// djpeg's full decode turned, then fitted by its turned sides.

class JpegOrientations : public JpegTest, public testing::WithParamInterface<Turn> {};

TEST_P(JpegOrientations, ThumbnailIsTheTurnedFullDecodeFitted) {
    const Turn& turn = GetParam();
    // Wider than high, and no two rows or columns alike, so that every turn
    // and mirror image shows. Even sides, so that many target pixels' centres
    // fall on a border between two source pixels, where picking from the
    // stored picture and then turning would pick the neighbour.
    const fs::path jpeg = make_jpeg("stored", 48, 30, false, "-sample 2x2");
    const Picture turned = turned_by(turn, djpeg(jpeg, false));
    for (const auto order : {test::ByteOrder::Intel, test::ByteOrder::Motorola}) {
        SCOPED_TRACE(order == test::ByteOrder::Intel ? "intel" : "motorola");
        const fs::path turned_file = tagged(jpeg, turn.tag, order);
        const ScaledPicture full_size = read_jpeg_scaled(turned_file, 48);
        EXPECT_EQ(full_size.source_width, turned.width());
        EXPECT_EQ(full_size.source_height, turned.height());
        EXPECT_TRUE(test::same_pixels(full_size.picture, turned));
        for (const int edge : thumbnail_edges()) {
            SCOPED_TRACE("edge " + std::to_string(edge));
            const ScaledPicture result = read_jpeg_scaled(turned_file, edge);
            ASSERT_TRUE(test::same_pixels(result.picture, picks_from(turned, edge)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, JpegOrientations, testing::ValuesIn(kTurns), test::ParamName{});

// Only the first APP1 segment with Exif data counts, wherever other APP1
// segments (XMP) stand before it.
TEST_F(JpegTest, FirstExifSegmentCounts) {
    const fs::path jpeg = make_jpeg("stored", 21, 13, false, "");
    Bytes bytes = test::with_app1(read_bytes(jpeg), test::orientation_exif(test::ByteOrder::Intel, 3));
    bytes = test::with_app1(bytes, test::orientation_exif(test::ByteOrder::Motorola, 6));
    bytes = test::with_app1(bytes, test::text_bytes("http://ns.adobe.com/xap/1.0/"));
    const fs::path path = file("two_exif.jpg");
    write_bytes(path, bytes);
    EXPECT_TRUE(test::same_pixels(read_jpeg_scaled(path, 21).picture, turned_clockwise(djpeg(jpeg, false))));
}

// Some writers store the tag as one SLONG; other readers turn such files.
TEST_F(JpegTest, OrientationStoredAsSignedLongTurns) {
    const fs::path jpeg = make_jpeg("stored", 21, 13, false, "");
    const Picture turned = turned_clockwise(djpeg(jpeg, false));
    for (const auto order : {test::ByteOrder::Intel, test::ByteOrder::Motorola}) {
        SCOPED_TRACE(order == test::ByteOrder::Intel ? "intel" : "motorola");
        const fs::path path = file("signed_long.jpg");
        write_bytes(path, test::with_app1(read_bytes(jpeg), test::orientation_exif(order, 6, test::kSignedLong)));
        const ScaledPicture result = read_jpeg_scaled(path, 21);
        EXPECT_EQ(result.source_width, 13);
        EXPECT_TRUE(test::same_pixels(result.picture, turned));
    }
}

// ---------------------------------------------------------------------------
// Pictures whose shorter side fits to 0: nothing of them shows, but they are
// decoded all the same, so that a file libjpeg cannot decode fails the load.

struct ThinPicture {
    const char* name;
    int width;
    int height;
    const char* cjpeg_options;
    int edge;
    // Breaks the file in a way that only decoding finds, or leaves it whole.
    std::function<void(Bytes&)> damage;
};

void PrintTo(const ThinPicture& thin, std::ostream* out) { *out << thin.name; }

class JpegThinPictures : public JpegTest, public testing::WithParamInterface<ThinPicture> {};

TEST_P(JpegThinPictures, AreDecodedThoughNothingOfThemShows) {
    const ThinPicture& thin = GetParam();
    const Fit fit = fit_to_square(thin.width, thin.height, thin.edge);
    ASSERT_TRUE(fit.width == 0 || fit.height == 0);
    Bytes bytes = read_bytes(make_jpeg("thin", thin.width, thin.height, false, thin.cjpeg_options));
    if (thin.damage) thin.damage(bytes);
    const fs::path path = file("damaged.jpg");
    write_bytes(path, bytes);
    if (thin.damage) {
        EXPECT_THROW(read_jpeg_scaled(path, thin.edge), LoadError);
        return;
    }
    const ScaledPicture result = read_jpeg_scaled(path, thin.edge);
    EXPECT_EQ(result.source_width, thin.width);
    EXPECT_EQ(result.source_height, thin.height);
    EXPECT_EQ(result.fit.width, fit.width);
    EXPECT_EQ(result.fit.height, fit.height);
    EXPECT_TRUE(result.picture.empty());
}

// The second scan's successive-approximation bits beyond what any scan may use.
void break_second_scan(Bytes& jpeg) {
    const std::size_t second_scan = find_marker(jpeg, 0xda, find_marker(jpeg, 0xda) + 2);
    const std::size_t components = jpeg[second_scan + 4];
    jpeg[second_scan + 4 + 1 + 2 * components + 2] = 0x0e;
}

// A restart interval whose segment claims 3 bytes, where it always has 4,
// between the compressed data and the end of the picture.
void add_bogus_length_after_the_data(Bytes& jpeg) {
    jpeg.insert(jpeg.end() - 2, {0xff, 0xdd, 0x00, 0x03, 0x00});
}

INSTANTIATE_TEST_SUITE_P(Shapes, JpegThinPictures, testing::Values(
    ThinPicture{"wide_whole", 1000, 3, "", 24, {}},
    ThinPicture{"tall_progressive_whole", 3, 1000, "-progressive", 24, {}},
    ThinPicture{"tall_without_quantisation_tables", 1, 103, "", 64,
                [](Bytes& jpeg) { jpeg = test::without_jpeg_segments(jpeg, 0xdb); }},
    ThinPicture{"wide_with_a_bogus_marker_length", 5125, 70, "", 64, add_bogus_length_after_the_data},
    ThinPicture{"wide_progressive_with_a_broken_second_scan", 600, 10, "-progressive", 24,
                break_second_scan}),
    test::ParamName{});

TEST_F(JpegTest, ThinPictureOfAnUnsupportedLayoutFails) {
    const fs::path jpeg = file("long.jpg");
    write_jpeg_with_libjpeg(jpeg, 1000, 3, 2, JCS_UNKNOWN);
    EXPECT_THROW(read_jpeg_scaled(jpeg, 24), LoadError);
}

// ---------------------------------------------------------------------------
// Start-of-scan byte pairs that are no scans: in other data a file carries
// (metadata segments, a video or preview appended after the picture's end)
// they are common. Enough of them here to go past the work budget for this
// picture if each counted as a scan; the picture must decode as it does
// without them.

constexpr int kFalseScanPairs = 10000;

Bytes false_scan_pairs() {
    Bytes pairs;
    for (int i = 0; i < kFalseScanPairs; ++i) pairs.insert(pairs.end(), {0xff, 0xda});
    return pairs;
}

struct CarriedData {
    const char* name;
    std::function<Bytes(const Bytes& jpeg)> carry;
};

void PrintTo(const CarriedData& carried, std::ostream* out) { *out << carried.name; }

class JpegCarriedData : public JpegTest, public testing::WithParamInterface<CarriedData> {};

TEST_P(JpegCarriedData, DecodesAsWithoutIt) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    // 4:4:4: three components of 80 x 60 blocks.
    static_assert(std::int64_t{3} * (kWidth / 8) * (kHeight / 8) * kFalseScanPairs >
                  limits::kMaxJpegScanBlocks);
    const fs::path plain = make_jpeg("plain", kWidth, kHeight, false, "-sample 1x1 -progressive");
    const fs::path carrying = file("carrying.jpg");
    write_bytes(carrying, GetParam().carry(read_bytes(plain)));
    for (const int edge : {64, kWidth}) {
        SCOPED_TRACE("edge " + std::to_string(edge));
        EXPECT_TRUE(test::same_pixels(read_jpeg_scaled(carrying, edge).picture, read_jpeg_scaled(plain, edge).picture));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, JpegCarriedData, testing::Values(
    CarriedData{"data_after_the_end", [](const Bytes& jpeg) {
        Bytes bytes = jpeg;
        const Bytes pairs = false_scan_pairs();
        bytes.insert(bytes.end(), pairs.begin(), pairs.end());
        return bytes;
    }},
    CarriedData{"pairs_inside_an_application_segment", [](const Bytes& jpeg) {
        const Bytes pairs = false_scan_pairs();
        const std::size_t length = pairs.size() + 2;
        Bytes bytes(jpeg.begin(), jpeg.begin() + 2);
        bytes.insert(bytes.end(), {0xff, 0xe2, static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length & 0xff)});
        bytes.insert(bytes.end(), pairs.begin(), pairs.end());
        bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
        return bytes;
    }}),
    test::ParamName{});

// ---------------------------------------------------------------------------
// Files that fail

struct BadFile {
    const char* name;
    std::function<void(JpegTest&, const fs::path&)> make;
};

void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class JpegFailures : public JpegTest, public testing::WithParamInterface<BadFile> {};

TEST_P(JpegFailures, FailTheLoad) {
    const fs::path path = file("bad.jpg");
    GetParam().make(*this, path);
    EXPECT_THROW(read_jpeg_scaled(path, 64), LoadError);
}

Bytes small_jpeg(JpegTest& test, const std::string& options) {
    return read_bytes(test.make_jpeg("small", 16, 16, false, options));
}

INSTANTIATE_TEST_SUITE_P(Files, JpegFailures, testing::Values(
    BadFile{"empty", [](JpegTest&, const fs::path& path) { write_text(path, ""); }},
    BadFile{"text", [](JpegTest&, const fs::path& path) {
        write_text(path, "This is a note, not a picture.\n");
    }},
    BadFile{"missing", [](JpegTest&, const fs::path&) {}},
    BadFile{"directory", [](JpegTest&, const fs::path& path) { fs::create_directory(path); }},
    BadFile{"fifo", [](JpegTest&, const fs::path& path) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }},
    BadFile{"cut_inside_header", [](JpegTest& test, const fs::path& path) {
        Bytes bytes = small_jpeg(test, "");
        bytes.resize(find_marker(bytes, 0xc0) + 4);
        write_bytes(path, bytes);
    }},
    BadFile{"two_components", [](JpegTest&, const fs::path& path) {
        write_jpeg_with_libjpeg(path, 40, 30, 2, JCS_UNKNOWN);
    }},
    // A broken table after the last row: a full decode fails there, and so
    // must a thumbnail that needs none of the rows near it.
    BadFile{"broken_table_after_the_picture", [](JpegTest& test, const fs::path& path) {
        Bytes bytes = small_jpeg(test, "");
        bytes.resize(bytes.size() - 2);  // the end-of-picture marker
        bytes.insert(bytes.end(), {0xff, 0xc4, 0x00, 0x03, 0x00, 0xff, 0xd9});
        write_bytes(path, bytes);
    }},
    BadFile{"turned_with_a_broken_table_after_the_picture", [](JpegTest& test, const fs::path& path) {
        Bytes bytes = test::with_app1(small_jpeg(test, ""), test::orientation_exif(test::ByteOrder::Intel, 6));
        bytes.resize(bytes.size() - 2);
        bytes.insert(bytes.end(), {0xff, 0xc4, 0x00, 0x03, 0x00, 0xff, 0xd9});
        write_bytes(path, bytes);
    }},
    BadFile{"exif_segment_alone", [](JpegTest&, const fs::path& path) {
        write_bytes(path, test::with_app1({0xff, 0xd8}, test::orientation_exif(test::ByteOrder::Intel, 6)));
    }},
    BadFile{"cut_inside_the_exif_segment", [](JpegTest& test, const fs::path& path) {
        Bytes bytes = test::with_app1(small_jpeg(test, ""), test::orientation_exif(test::ByteOrder::Intel, 6));
        bytes.resize(2 + 4 + 12);
        write_bytes(path, bytes);
    }},
    // A file too large to read whole: it fails before anything is allocated
    // for it (sparse, so it takes no room on disk).
    BadFile{"larger_than_the_limit", [](JpegTest& test, const fs::path& path) {
        write_bytes(path, small_jpeg(test, ""));
        fs::resize_file(path, static_cast<std::uintmax_t>(limits::kMaxJpegFileBytes) + 1);
    }},
    // Hostile: a few hundred bytes that claim a progressive 65500 x 65500
    // picture, whose coefficients alone would take gigabytes.
    BadFile{"progressive_65500_square", [](JpegTest& test, const fs::path& path) {
        write_bytes(path, test::with_claimed_size(small_jpeg(test, "-progressive"), 65500, 65500));
    }},
    // Hostile: thousands of scans, each one more pass over the picture.
    BadFile{"thousands_of_scans", [](JpegTest& test, const fs::path& path) {
        write_bytes(path, test::with_scan_count(small_jpeg(test, "-progressive"), 3000));
    }},
    // Hostile: a hundred scans over a claimed 18000 x 18000 picture, well
    // under the scan limit, but each scan a pass over 931 MB of coefficients.
    BadFile{"hundred_scans_over_a_huge_claim", [](JpegTest& test, const fs::path& path) {
        const Bytes huge = test::with_claimed_size(small_jpeg(test, "-progressive"), 18000, 18000);
        write_bytes(path, test::with_scan_count(huge, 100));
    }}),
    test::ParamName{});

// A baseline file needs no buffer for the whole picture, so a huge claim with
// almost no data is decoded as libjpeg recovers it; only the picked rows cost.
TEST_F(JpegTest, HugeBaselineClaimWithFewBytesGivesAThumbnail) {
    const Bytes bytes = read_bytes(make_jpeg("small", 16, 16, false, ""));
    const fs::path path = file("huge.jpg");
    write_bytes(path, test::with_claimed_size(bytes, 65500, 65500));
    const ScaledPicture result = read_jpeg_scaled(path, 24);
    EXPECT_EQ(result.source_width, 65500);
    EXPECT_EQ(result.picture.width(), 24);
    EXPECT_EQ(result.picture.height(), 24);
}

// ---------------------------------------------------------------------------
// Large files of several scans: their coefficients in memory of their own

// 258 blocks a side: 8.1 MiB of coefficients for a component at full
// resolution, past limits::kHugePagesFrom; at 4:2:0 the chroma
// components' 2 MiB stay with libjpeg, beside the luma's own.
constexpr int kLargeSide = 258 * 8;
constexpr std::int64_t kLargeComponentBytes = std::int64_t{258} * 258 * 64 * 2;
static_assert(kLargeComponentBytes >= limits::kHugePagesFrom);
static_assert(kLargeComponentBytes / 4 < limits::kHugePagesFrom);

struct LargeLayout {
    const char* name;
    bool grey;
    const char* cjpeg_options;
    int own_arrays;  // components whose coefficients get memory of their own
};

void PrintTo(const LargeLayout& layout, std::ostream* out) { *out << layout.name; }

class JpegLargeProgressive : public JpegTest, public testing::WithParamInterface<LargeLayout> {
protected:
    fs::path make_large(const std::string& name) {
        return make_jpeg(name, kLargeSide, kLargeSide, GetParam().grey, GetParam().cjpeg_options);
    }
};

TEST_P(JpegLargeProgressive, FullSizeIsDjpegsDecode) {
    const fs::path jpeg = make_large("large");
    EXPECT_TRUE(test::same_pixels(read_jpeg_scaled(jpeg, kLargeSide).picture, djpeg(jpeg, GetParam().grey)));
}

TEST_P(JpegLargeProgressive, DataCutOffMidScanGiveWhatLibjpegRecovers) {
    Bytes bytes = read_bytes(make_large("whole"));
    const std::size_t first_scan = find_marker(bytes, 0xda);
    bytes.resize(first_scan + (bytes.size() - first_scan) / 2);
    const fs::path cut = file("cut.jpg");
    write_bytes(cut, bytes);
    EXPECT_TRUE(test::same_pixels(read_jpeg_scaled(cut, kLargeSide).picture, djpeg(cut, GetParam().grey)));
}

// Giving a few hundred megabytes back in small pages holds every other
// thread's mapping of memory up for a long time: large coefficient arrays
// lie in memory advised to use huge pages, which goes when the picture is
// done, before its decoder does.
TEST_P(JpegLargeProgressive, CoefficientsLieInHugePageMemoryUntilThePictureIsDone) {
    if (!fs::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "this kernel has no huge pages for processes";
    }
    const Bytes bytes = read_bytes(make_large("large"));
    const std::int64_t before = test::huge_page_advised_bytes();
    if (before < 0) GTEST_SKIP() << "/proc/self/smaps cannot be read";

    JpegDecoder decoder(bytes);
    decoder.start();
    const std::int64_t advised = test::huge_page_advised_bytes() - before;
    EXPECT_GE(advised, GetParam().own_arrays * kLargeComponentBytes);
    EXPECT_LT(advised, (GetParam().own_arrays + 1) * kLargeComponentBytes);
    std::vector<std::uint8_t> row(decoder.row_bytes());
    while (decoder.next_row() < decoder.height()) decoder.read_row(row);
    decoder.finish();
    EXPECT_EQ(test::huge_page_advised_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, JpegLargeProgressive, testing::Values(
    LargeLayout{"c444", false, "-sample 1x1 -progressive", 3},
    LargeLayout{"c420_luma_own_chroma_libjpegs", false, "-sample 2x2 -progressive", 1},
    LargeLayout{"grey", true, "-progressive", 1}),
    test::ParamName{});

}  // namespace
}  // namespace vignettory
