// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails kept across visits of a folder: an unchanged file's square comes
// back from memory, a changed or failed one is made again, a file on another
// medium is never taken for one seen before, and the memory bound evicts the
// square used least recently.

#include "thumbs/making/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bmp_files.h"
#include "tests/support/byte_files.h"
#include "tests/support/colours.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/loop_media.h"
#include "tests/support/param_name.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/making/cached_thumbnail.h"
#include "thumbs/making/picture_readers.h"
#include "thumbs/making/thumbnail_routine.h"
#include "thumbs/picture/files/file_identity.h"
#include "thumbs/picture/files/regular_file.h"
#include "thumbs/picture/pixels/packed_picture.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory {
namespace {

using test::ScratchFolder;

// Used both for visits and for the hand-made keys and squares, so a key built by key_of() or
// full_key() has the edge of what packed_square() makes.
constexpr int kEdge = 64;

// Every call the routine makes, in order; squares by their address, so that
// a square taken from memory shows as the very one kept.
class RecordingHost : public PackedThumbnailHost {
public:
    // Log lines and hand-overs go into one list, so comparing two visits' calls compares their
    // order as well as their content.
    void send_log_message(const std::string& text) override { calls.push_back("log " + text); }
    void update_thumbnails(const Picture& thumb_bitmap) override {
        calls.push_back("picture " + std::to_string(thumb_bitmap.width()) + "x" +
                        std::to_string(thumb_bitmap.height()));
    }
    // Holding the pointer keeps the square alive after the cache has dropped it. Its address
    // therefore can't be reused by a later square, and two equal addresses do mean the same
    // square.
    void update_packed_thumbnail(std::shared_ptr<const PackedPicture> square) override {
        calls.push_back("square");
        squares.push_back(std::move(square));
    }

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<const PackedPicture>> squares;
};

// A cache that keeps what a test has only just written.
std::unique_ptr<ThumbnailCache> settled_cache(std::int64_t max_bytes = 1 << 20) {
    // The zero duration lifts the wait that a default-built cache puts on fresh files. Without it,
    // the files and keys made a moment ago would not be kept, as JustChangedFileIsShownButNotKept
    // shows.
    return std::make_unique<ThumbnailCache>(max_bytes, std::chrono::nanoseconds(0));
}

// Each visit gets a host of its own, so the calls and squares returned belong to that visit alone,
// while the cache passed in carries over from one visit to the next.
RecordingHost visit(ThumbnailCache& cache, const std::string& folder_path, const std::string& name,
                    int edge = kEdge) {
    RecordingHost host;
    process_image_in_folder(&cache, folder_path, name, edge, host);
    return host;
}

RecordingHost visit(ThumbnailCache& cache, const ScratchFolder& folder, const std::string& name,
                    int edge = kEdge) {
    return visit(cache, folder.path(), name, edge);
}

void set_modification_time(const std::string& path, std::int64_t seconds) {
    // utimensat() takes the access time first and the modification time second. The file's change
    // time can't be set this way: the kernel moves it to the present, so it changes along with
    // these two.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ThumbnailCache, UnchangedFileGivesTheKeptSquareAndTheSameCalls) {
    for (const std::string name : {"red.bmp", "red.jpg"}) {
        SCOPED_TRACE(name);
        ScratchFolder folder;
        folder.write(name, name.ends_with(".bmp") ? test::solid_bmp(40, 30, test::kRed)
                                                  : test::solid_jpeg(40, 30, test::kRed));
        const auto cache = settled_cache();
        const RecordingHost first = visit(*cache, folder, name);
        const RecordingHost second = visit(*cache, folder, name);
        // The first visit has to succeed with nothing logged; otherwise the comparison below could
        // pass with two equal failures.
        ASSERT_EQ(first.calls, std::vector<std::string>{"square"});
        EXPECT_EQ(second.calls, first.calls);
        ASSERT_EQ(second.squares.size(), 1u);
        // Addresses are compared, not pixels: a square made afresh from the same file would look
        // the same but lie elsewhere.
        EXPECT_EQ(second.squares[0], first.squares[0]);
    }
}

// ---- A file changed between two visits is read again ----

enum class Change { size, times, replaced_by_rename };

struct ChangeCase {
    const char* name;
    Change change;
    friend std::ostream& operator<<(std::ostream& out, const ChangeCase& c) { return out << c.name; }
};

void change_file(const ScratchFolder& folder, const std::string& name, Change change) {
    const std::string path = folder.file(name);
    switch (change) {
    case Change::size:
        // One column more than the 40 first written. Rewriting the file moves its times too, so
        // this case doesn't test the size on its own; the "size" row of the KeyField tests does.
        folder.write(name, test::solid_bmp(41, 30, test::kRed));
        break;
    case Change::times:
        // A moment far before the test runs, so it can't equal the time the file was written. The
        // file's content and inode stay as they were.
        set_modification_time(path, 1'000'000'000);
        break;
    case Change::replaced_by_rename: {
        // Same bytes, same size, same modification time: only the file differs.
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        // The copy is made while the original still exists, so the two can't share an inode
        // number. After the rename, the old name leads to the new inode.
        const std::string other = folder.write("other.tmp", test::read_bytes(path));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        break;
    }
    }
}

class ChangedFile : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedFile, IsReadAgain) {
    ScratchFolder folder;
    folder.write("picture.bmp", test::solid_bmp(40, 30, test::kRed));
    const auto cache = settled_cache();
    const RecordingHost first = visit(*cache, folder, "picture.bmp");
    change_file(folder, "picture.bmp", GetParam().change);
    const RecordingHost second = visit(*cache, folder, "picture.bmp");
    ASSERT_EQ(first.squares.size(), 1u);
    ASSERT_EQ(second.squares.size(), 1u);
    // `first` still owns its square here, so a difference in address can't be hidden by memory
    // being used again.
    EXPECT_NE(second.squares[0], first.squares[0]);
    // And kept as it is now.
    EXPECT_EQ(visit(*cache, folder, "picture.bmp").squares.at(0), second.squares[0]);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedFile, testing::Values(
    ChangeCase{"size", Change::size},
    ChangeCase{"times", Change::times},
    ChangeCase{"replaced_by_rename", Change::replaced_by_rename}),
    test::ParamName());

TEST(ThumbnailCache, FailedFileIsTriedAgainEveryTime) {
    ScratchFolder folder;
    // The name picks the JPEG reader and the text is no JPEG, so the failure comes from the
    // content of a file that exists and opens.
    folder.write("notes.jpg", test::text_bytes("not a picture\n"));
    const auto cache = settled_cache();
    const RecordingHost first = visit(*cache, folder, "notes.jpg");
    const RecordingHost second = visit(*cache, folder, "notes.jpg");
    ASSERT_EQ(first.calls.size(), 4u);  // three report lines, then the empty hand-over
    EXPECT_EQ(first.calls.back(), "picture 0x0");
    EXPECT_EQ(second.calls, first.calls);
    // Equal calls alone would also fit a failure that had been remembered; the count shows that
    // nothing was stored.
    EXPECT_EQ(cache->count(), 0u);
}

// A routine that makes the square and writes a line to the log on the way,
// as a reader does that reports what it could not read but still shows the rest.
ThumbnailOutcome routine_writing_a_line(const std::string& folder_path, const std::string& file_name,
                                        int thumb_size, ThumbnailHost& host, DecodingTerms& terms) {
    host.send_log_message("read with a warning");
    // This overload knows nothing of the cache. The line above and the hand-over both go through
    // the host passed in, which is where the cached overload can notice that something was logged.
    return process_image_in_folder(folder_path, file_name, thumb_size, host, terms);
}

TEST(ThumbnailCache, SquareWhoseMakingWroteALineIsNotKept) {
    ScratchFolder folder;
    folder.write("picture.bmp", test::solid_bmp(40, 30, test::kRed));
    const auto cache = settled_cache();
    const std::vector<std::string> expected = {"log read with a warning", "square"};
    // The second pass is the one that matters: had the square been kept, it would come back as
    // "square" alone and the warning would be lost.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        RecordingHost host;
        process_image_in_folder(cache.get(), folder.path(), "picture.bmp", kEdge, host, routine_writing_a_line);
        EXPECT_EQ(host.calls, expected);
        EXPECT_EQ(cache->count(), 0u);
    }
}

// The same file through another name is read by the reader that name picks,
// and at another edge it is made again.
TEST(ThumbnailCache, ReaderAndEdgeArePartOfTheKey) {
    ScratchFolder folder;
    const std::string bmp = folder.write("picture.bmp", test::solid_bmp(40, 30, test::kRed));
    // A hard link gives one inode two names, so identity, size and times agree and only the reader
    // differs. Linking changes the file's change time, so it has to come before the first visit,
    // or the two names would be seen with different identities.
    ASSERT_EQ(::link(bmp.c_str(), folder.file("picture.jpg").c_str()), 0);
    const auto cache = settled_cache();
    const RecordingHost as_bmp = visit(*cache, folder, "picture.bmp");
    ASSERT_EQ(as_bmp.calls, std::vector<std::string>{"square"});
    const RecordingHost as_jpeg = visit(*cache, folder, "picture.jpg");
    // The JPEG reader fails on BMP bytes. If the key left out the reader, the square kept for
    // picture.bmp would be found and the call would be "square".
    EXPECT_EQ(as_jpeg.calls.back(), "picture 0x0");
    EXPECT_EQ(as_jpeg.calls.size(), 4u);
    const RecordingHost larger = visit(*cache, folder, "picture.bmp", kEdge + 1);
    ASSERT_EQ(larger.squares.size(), 1u);
    EXPECT_EQ(larger.squares[0]->edge, kEdge + 1);
}

TEST(ThumbnailCache, JustChangedFileIsShownButNotKept) {
    ScratchFolder folder;
    folder.write("picture.bmp", test::solid_bmp(40, 30, test::kRed));
    // Built with its defaults, unlike the other caches here. A file written twice within one tick
    // of the file system's clock can show the same times for both contents, so a fresh file's
    // identity doesn't yet prove that it is unchanged.
    ThumbnailCache cache;
    EXPECT_EQ(visit(cache, folder, "picture.bmp").calls, std::vector<std::string>{"square"});
    EXPECT_EQ(cache.count(), 0u);
}

// ---- What tells two files apart ----

std::shared_ptr<const PackedPicture> packed_square(Rgb colour) {
    PicturePacker packer;
    return std::make_shared<const PackedPicture>(packer.pack(Picture(kEdge, kEdge, colour)));
}

// Every field of a key set, so that a field changed shows.
ThumbnailKey full_key() {
    ThumbnailKey key;
    // The mount is not 0, so that the "mount" row of the table below, which sets it to 0, is a
    // real change.
    key.file = FileIdentity{.mount = 1, .file_system = 2, .device = 3, .inode = 4, .size = 5,
                            .born_s = 6, .born_ns = 7, .modified_s = 8, .modified_ns = 9,
                            .changed_s = 10, .changed_ns = 11};
    // The reader is picked from the name alone; no such file is needed.
    key.reader = reader_for("picture.jpg");
    key.edge = kEdge;
    return key;
}

struct KeyChange {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(ThumbnailKey&);
    friend std::ostream& operator<<(std::ostream& out, const KeyChange& c) { return out << c.name; }
};

class KeyField : public testing::TestWithParam<KeyChange> {};

TEST_P(KeyField, ChangedFindsNothingKept) {
    const auto cache = settled_cache();
    const ThumbnailKey kept = full_key();
    cache->keep(kept, packed_square(test::kRed), std::chrono::system_clock::now());
    ThumbnailKey other = kept;
    GetParam().change(other);
    EXPECT_FALSE(cache->holds(other));
    EXPECT_EQ(cache->find(other), nullptr);
    // The unchanged key must still be found. This shows that the two misses above come from the
    // changed field, not from keep() having refused the square.
    EXPECT_NE(cache->find(kept), nullptr);
}

// Each row changes one field of full_key() and leaves the rest: "size", for example, turns 5 into
// 6. The rows cover the eleven fields of the identity, the reader and the edge. A field added to
// the key needs a value in full_key() and a row here, as nothing in this test would fail for want
// of them.
INSTANTIATE_TEST_SUITE_P(Fields, KeyField, testing::Values(
    KeyChange{"mount", [](ThumbnailKey& k) { k.file.mount = 0; }},
    KeyChange{"file_system", [](ThumbnailKey& k) { k.file.file_system += 1; }},
    KeyChange{"device", [](ThumbnailKey& k) { k.file.device += 1; }},
    KeyChange{"inode", [](ThumbnailKey& k) { k.file.inode += 1; }},
    KeyChange{"size", [](ThumbnailKey& k) { k.file.size += 1; }},
    KeyChange{"birth_seconds", [](ThumbnailKey& k) { k.file.born_s += 1; }},
    KeyChange{"birth_nanoseconds", [](ThumbnailKey& k) { k.file.born_ns += 1; }},
    KeyChange{"modification_seconds", [](ThumbnailKey& k) { k.file.modified_s += 1; }},
    KeyChange{"modification_nanoseconds", [](ThumbnailKey& k) { k.file.modified_ns += 1; }},
    KeyChange{"change_seconds", [](ThumbnailKey& k) { k.file.changed_s += 1; }},
    KeyChange{"change_nanoseconds", [](ThumbnailKey& k) { k.file.changed_ns += 1; }},
    KeyChange{"reader", [](ThumbnailKey& k) { k.reader = reader_for("picture.bmp"); }},
    KeyChange{"edge", [](ThumbnailKey& k) { k.edge += 1; }}),
    test::ParamName());

// A file looked up by its name has the identity of the same file opened, or
// nothing kept would ever be found.
TEST(FileIdentity, OfTheNameIsThatOfTheOpenFile) {
    ScratchFolder folder;
    const std::string path = folder.write("picture.bmp", test::solid_bmp(4, 4, test::kRed));
    const RegularFile opened(path);
    ASSERT_TRUE(opened.is_open());
    EXPECT_EQ(identify_file(path), opened.identity());
    // A value that looking up a missing file doesn't produce. If identify_file() let its own
    // ENOENT through, the last check would see it, so this tests that errno is left as the caller
    // had it.
    errno = EILSEQ;
    EXPECT_EQ(identify_file(folder.file("missing.bmp")), std::nullopt);
    EXPECT_EQ(errno, EILSEQ);
}

// Folders deeper than the kernel's path limit: their squares are found, and
// a broken file there is reported with the lines it gets anywhere else.
class DeepFolderCache : public testing::TestWithParam<std::size_t> {};

TEST_P(DeepFolderCache, FindsKeptSquaresAndReportsAsElsewhere) {
    const test::Bytes broken = test::text_bytes("not a picture\n");
    ScratchFolder scratch;
    // System calls refuse a path of PATH_MAX bytes or more with ENAMETOOLONG, so a file in here
    // can't be reached by handing over its full path in one piece.
    const test::DeepFolder deep(scratch.path(), GetParam());
    deep.write("picture.bmp", test::solid_bmp(40, 30, test::kRed));
    deep.write("notes.jpg", broken);
    ScratchFolder shallow;
    shallow.write("notes.jpg", broken);
    const auto cache = settled_cache();

    const RecordingHost first = visit(*cache, deep.path(), "picture.bmp");
    const RecordingHost second = visit(*cache, deep.path(), "picture.bmp");
    ASSERT_EQ(first.squares.size(), 1u);
    ASSERT_EQ(second.squares.size(), 1u);
    EXPECT_EQ(second.squares[0], first.squares[0]);

    // The first line of a report is the system's text for an error number. Clearing errno before
    // both visits keeps a value left by earlier calls from making the two reports differ.
    errno = 0;
    const RecordingHost elsewhere = visit(*cache, shallow, "notes.jpg");
    errno = 0;
    const RecordingHost there = visit(*cache, deep.path(), "notes.jpg");
    ASSERT_EQ(elsewhere.calls.size(), 4u);
    // The reports can be compared whole because the file has the same name in both folders and a
    // report names the file without its folder.
    EXPECT_EQ(there.calls, elsewhere.calls);
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepFolderCache,
                         testing::Values(std::size_t{PATH_MAX}, std::size_t{3 * PATH_MAX + 100}),
                         [](const testing::TestParamInfo<std::size_t>& depth) {
                             // Test names may hold only letters, digits and underscores. With a
                             // PATH_MAX of 4096 the two names are at_least_4096_bytes and
                             // at_least_12388_bytes.
                             return "at_least_" + std::to_string(depth.param) + "_bytes";
                         });

// ---- The memory bound ----

ThumbnailKey key_of(std::uint64_t inode) {
    // The other fields keep their defaults, so two such keys differ by inode alone.
    ThumbnailKey key;
    key.file.inode = inode;
    key.edge = kEdge;
    return key;
}

TEST(ThumbnailCache, BoundEvictsTheLeastRecentlyUsed) {
    const auto square = packed_square(test::kRed);
    const auto now = std::chrono::system_clock::now();
    std::int64_t cost = 0;
    {
        // The cost of one entry is measured on a cache of its own, because the cache may count
        // more for an entry than the square's stored bytes.
        const auto probe = settled_cache();
        probe->keep(key_of(1), square, now);
        cost = probe->bytes();
    }
    ASSERT_GT(cost, 0);
    // Room for two entries and a half: at a cost of 100 the bound is 250, so two entries (200) fit
    // and a third (300) forces one out. The same square serves all three keys, so it has to be
    // counted once per entry.
    const auto cache = settled_cache(2 * cost + cost / 2);
    cache->keep(key_of(1), square, now);
    cache->keep(key_of(2), square, now);
    ASSERT_NE(cache->find(key_of(1)), nullptr);  // 1 is now used more recently than 2
    // Entry 2 must go here, though 1 was kept earlier: the lookup above counts as a use. Evicting
    // by age of keeping would drop 1 instead.
    cache->keep(key_of(3), square, now);
    EXPECT_NE(cache->find(key_of(1)), nullptr);
    EXPECT_EQ(cache->find(key_of(2)), nullptr);
    EXPECT_NE(cache->find(key_of(3)), nullptr);
    EXPECT_EQ(cache->count(), 2u);
    EXPECT_LE(cache->bytes(), cache->max_bytes());
}

TEST(ThumbnailCache, SquareLargerThanTheBoundIsNotKept) {
    const auto square = packed_square(test::kRed);
    // The bound equals the stored bytes exactly, yet the square must be refused: what the cache
    // counts for an entry is more than those bytes.
    const auto cache = settled_cache(static_cast<std::int64_t>(square->stored_bytes()));
    cache->keep(key_of(1), square, std::chrono::system_clock::now());
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_EQ(cache->bytes(), 0);
}

// Several threads look squares up and keep them at once; the bound holds
// throughout and every square found is one that was kept for its key.
TEST(ThumbnailCache, ThreadsShareOneCache) {
    constexpr int kThreads = 4;
    constexpr std::uint64_t kKeys = 64;
    const std::vector<std::shared_ptr<const PackedPicture>> squares = {
        packed_square(test::kRed), packed_square(test::kGreen)};
    // Room for about sixteen squares against 64 keys, so that keeping and evicting go on together
    // for the whole run.
    const auto cache = settled_cache(16 * static_cast<std::int64_t>(squares[0]->stored_bytes()));
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint64_t round = 0; round < 2000; ++round) {
                // 7 and 64 share no factor, so 64 rounds in a row take a thread through all the
                // keys. The thread number shifts the start: in round 1, thread 0 is at key 7 and
                // thread 3 at key 10.
                const std::uint64_t inode = (round * 7 + static_cast<std::uint64_t>(t)) % kKeys;
                // Even inodes get the red square and odd ones the green, so a square returned for
                // a key of the other parity shows as wrong.
                const auto& square = squares[inode % 2];
                // Finding nothing is no error, since another thread may have evicted the entry.
                // `found` owns a share of the square, so an eviction during the comparison can't
                // free it.
                if (const auto found = cache->find(key_of(inode)); found && found != square) wrong = true;
                cache->keep(key_of(inode), square, std::chrono::system_clock::now());
                // Checked while the other threads are still keeping squares, so going over the
                // bound for a moment counts as a failure too.
                if (cache->bytes() > cache->max_bytes()) wrong = true;
            }
        });
    }
    // The threads use the cache, the squares and the flag by reference, so they must end before
    // the checks below and before those locals are destroyed.
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(wrong);
    EXPECT_GT(cache->count(), 0u);
}

// ---- Media swapped under one device ----

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The colour at the middle of a square, as ffRRGGBB.
std::string middle_of(const PackedPicture& square) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(square.edge) * static_cast<std::size_t>(square.edge));
    PictureUnpacker().unpack(square, pixels.data(), square.edge);
    // Half the edge times edge + 1 is the index of row edge / 2, column edge / 2. For 64 that is
    // 32 * 65 = 2080, the same as 32 * 64 + 32. The middle lies in the picture, clear of the
    // margins around it.
    return hex(pixels[static_cast<std::size_t>(square.edge / 2) * static_cast<std::size_t>(square.edge + 1)]);
}

std::string packed_colour(Rgb colour) {
    // Each channel is widened before it is shifted, and the top byte is set to opaque: red 1,
    // green 2, blue 3 gives ff010203.
    return hex(0xff000000u | std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b);
}

// Two cards made alike, one after the other in one card reader: a file of
// the same name, inode, size and times, a picture of another colour, on file
// systems of the UUIDs given.
struct SwappedCards {
    // Must stay the first member: members are initialised in the order declared, and the paths
    // below are made from it.
    test::ScratchFolder scratch;
    std::string first_image = scratch.file("first.img");
    std::string second_image = scratch.file("second.img");
    std::string mount_point = scratch.file("card");
    test::Bytes second_bytes = test::solid_bmp(40, 30, test::kGreen);

    SwappedCards(const std::string& first_uuid, const std::string& second_uuid) {
        const struct {
            const char* name;
            std::string uuid;
            test::Bytes bytes;
        } cards[] = {{"first", first_uuid, test::solid_bmp(40, 30, test::kRed)},
                     {"second", second_uuid, second_bytes}};
        for (const auto& card : cards) {
            const std::string folder = scratch.file(std::string(card.name) + "/");
            std::filesystem::create_directory(folder);
            test::write_bytes(folder + "card.bmp", card.bytes);
            // Both images are made by the same steps with the same file name and time, from
            // pictures of 40 by 30. What is left to differ is the colour and, if the caller
            // wishes, the UUID.
            test::make_ext4_image(folder, scratch.file(std::string(card.name) + ".img"), 1024, card.uuid,
                                  "card.bmp", 1'700'000'000);
        }
        std::filesystem::create_directory(mount_point);
    }
};

// In a child process of one thread, which alone can have a mount namespace
// of its own: the first card mounted and its picture shown twice, the card
// swapped, the second card's picture shown. What it saw, one item a line.
std::string seen_through_swapped_cards(const SwappedCards& cards, test::LoopDevice& reader) {
    // Has to come before the first mount, so that the mounts are seen by this child alone and
    // vanish with it.
    test::enter_own_mount_namespace();
    const auto cache = settled_cache();
    const std::string folder = cards.mount_point + "/";
    std::string seen;
    // Declared outside the block so that the first square lives until the last comparison; its
    // address can't pass to the second one.
    std::shared_ptr<const PackedPicture> first;
    {
        test::ReadOnlyMount mount(reader.path(), cards.mount_point);
        // at(0) throws when the visit handed over no square. in_child() turns that into a
        // "failed:" line, which the test then shows.
        first = visit(*cache, folder, "card.bmp").squares.at(0);
        seen += "first card " + middle_of(*first) + "\n";
        seen += std::string("first card again kept: ") +
                (visit(*cache, folder, "card.bmp").squares.at(0) == first ? "yes" : "no") + "\n";
        // The first card has to be off the mount point before the medium changes beneath the
        // device.
        mount.unmount();
    }
    // The device stays the same one, so its number agrees for both cards, as do the inode, size
    // and times of the file.
    reader.swap_medium(cards.second_image);
    test::ReadOnlyMount mount(reader.path(), cards.mount_point);
    // Proves that the swap took place. Without this line, a reader still showing the first card
    // could be mistaken for a fault of the cache.
    seen += std::string("second card's bytes: ") +
            (test::read_bytes(folder + "card.bmp") == cards.second_bytes ? "yes" : "no") + "\n";
    const std::shared_ptr<const PackedPicture> second = visit(*cache, folder, "card.bmp").squares.at(0);
    seen += "second card " + middle_of(*second) + "\n";
    seen += std::string("second card kept: ") + (second == first ? "yes" : "no") + "\n";
    return seen;
}

std::string in_child(const std::function<std::string()>& work) {
    int out[2];
    // Close-on-exec keeps programs started by the work from holding the pipe open, which would
    // leave the parent waiting for its end.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    const pid_t child = ::fork();
    if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
    // The child never returns from this branch. It leaves by _exit(), so the objects copied from
    // the parent, such as the scratch folder, aren't destroyed a second time and the test runner
    // doesn't go on in two processes.
    if (child == 0) {
        ::close(out[0]);
        std::string text;
        try {
            // An exception must not climb out into the child's copy of the test runner, so its
            // text becomes the result instead.
            text = work();
        } catch (const std::exception& failure) {
            text = std::string("failed: ") + failure.what() + "\n";
        }
        const char* at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            // write() may take fewer bytes than it is offered, so the loop goes on from where the
            // last call stopped. On failure it gives up, and the parent sees a text cut short.
            const ssize_t written = ::write(out[1], at, left);
            if (written <= 0) break;
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    // The parent has closed its writing end by now. With that end open, read() would never report
    // the end of the text, and the loop below would hang.
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    // The wait comes after reading to the end: a child whose text overfills the pipe blocks until
    // someone reads, so waiting first could lock up both processes.
    int status = 0;
    ::waitpid(child, &status, 0);
    // The added line matches nothing the test expects, so a crash fails the test even if the full
    // text had already arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "child ended abnormally\n";
    return text;
}

// Whether statx() gives each mount an id of its own (Linux 6.8 and later).
bool kernel_numbers_mounts() {
    constexpr unsigned int kUniqueMountId = 0x00004000U;  // STATX_MNT_ID_UNIQUE, which older headers lack
    struct statx info {};
    // Success of the call isn't enough: a kernel that doesn't know the flag may ignore it, and
    // only the returned mask tells whether the field was filled.
    return ::statx(AT_FDCWD, "/", 0, kUniqueMountId, &info) == 0 && (info.stx_mask & kUniqueMountId) != 0;
}

struct CardsCase {
    const char* name;
    const char* second_uuid;
    friend std::ostream& operator<<(std::ostream& out, const CardsCase& c) { return out << c.name; }
};

constexpr char kFirstUuid[] = "9b7c3d5e-0000-4000-8000-000000000001";

class SwappedCard : public testing::TestWithParam<CardsCase> {};

TEST_P(SwappedCard, ShowsItsOwnPicture) {
    if (const std::string missing = test::loop_media_missing(); !missing.empty()) GTEST_SKIP() << missing;
    // The conversion to a string makes this compare characters; two plain pointers would be
    // compared by address.
    const bool same_file_system_id = GetParam().second_uuid == std::string(kFirstUuid);
    // Cloned cards agree in all but their mount, and an ordinary mount id can be given out again
    // after an unmount. Only ids that are never reused tell the two apart, so without them this
    // case can't pass.
    if (same_file_system_id && !kernel_numbers_mounts()) {
        GTEST_SKIP() << "this kernel numbers no mounts, and nothing else tells cloned cards apart";
    }
    // Declared before the reader and therefore destroyed after it, so the image files outlast the
    // loop device that uses them.
    const SwappedCards cards(kFirstUuid, GetParam().second_uuid);
    // Optional, so that the device can be made inside the try block and still live until the child
    // has finished.
    std::optional<test::LoopDevice> reader;
    try {
        reader.emplace(cards.first_image);
    } catch (const std::system_error& failure) {
        GTEST_SKIP() << "no loop device: " << failure.what();
    }
    const std::string seen = in_child([&] { return seen_through_swapped_cards(cards, *reader); });
    // The whole account is compared at once, so a missing item, a "failed:" line or an abnormal
    // end of the child fails the test and appears in its message.
    const std::string expected = "first card " + packed_colour(test::kRed) + "\n" +
                                 "first card again kept: yes\n"
                                 "second card's bytes: yes\n"
                                 "second card " + packed_colour(test::kGreen) + "\n" +
                                 "second card kept: no\n";
    EXPECT_EQ(seen, expected);
}

// Cards formatted apart have file systems of different ids; a card cloned
// from another keeps its id.
INSTANTIATE_TEST_SUITE_P(Cards, SwappedCard, testing::Values(
    CardsCase{"formatted_apart", "9b7c3d5e-0000-4000-8000-000000000002"},
    CardsCase{"cloned", kFirstUuid}),
    test::ParamName());

}  // namespace
}  // namespace vignettory
