// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails kept across visits of a folder: an unchanged file's square comes
// back from memory, a changed or failed one is made again, and the memory
// bound evicts the square used least recently.

#include "thumbs/making/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bmp_files.h"
#include "tests/support/byte_files.h"
#include "tests/support/colours.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/param_name.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/making/cached_thumbnail.h"
#include "thumbs/picture/pixels/packed_picture.h"
#include "thumbs/picture/pixels/picture.h"
#include "thumbs/making/thumbnail_routine.h"

namespace vignettory {
namespace {

using test::ScratchFolder;

constexpr int kEdge = 64;

// Every call the routine makes, in order; squares by their address, so that
// a square taken from memory shows as the very one kept.
class RecordingHost : public PackedThumbnailHost {
public:
    void send_log_message(const std::string& text) override { calls.push_back("log " + text); }
    void update_thumbnails(const Picture& thumb_bitmap) override {
        calls.push_back("picture " + std::to_string(thumb_bitmap.width()) + "x" +
                        std::to_string(thumb_bitmap.height()));
    }
    void update_packed_thumbnail(std::shared_ptr<const PackedPicture> square) override {
        calls.push_back("square");
        squares.push_back(std::move(square));
    }

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<const PackedPicture>> squares;
};

// A cache that keeps what a test has only just written.
std::unique_ptr<ThumbnailCache> settled_cache(std::int64_t max_bytes = 1 << 20) {
    return std::make_unique<ThumbnailCache>(max_bytes, std::chrono::nanoseconds(0));
}

RecordingHost visit(ThumbnailCache& cache, const ScratchFolder& folder, const std::string& name,
                    int edge = kEdge) {
    RecordingHost host;
    process_image_in_folder(&cache, folder.path(), name, edge, host);
    return host;
}

void set_modification_time(const std::string& path, std::int64_t seconds) {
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
        ASSERT_EQ(first.calls, std::vector<std::string>{"square"});
        EXPECT_EQ(second.calls, first.calls);
        ASSERT_EQ(second.squares.size(), 1u);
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
        folder.write(name, test::solid_bmp(41, 30, test::kRed));
        break;
    case Change::times:
        set_modification_time(path, 1'000'000'000);
        break;
    case Change::replaced_by_rename: {
        // Same bytes, same size, same modification time: only the file differs.
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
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
    folder.write("notes.jpg", test::text_bytes("not a picture\n"));
    const auto cache = settled_cache();
    const RecordingHost first = visit(*cache, folder, "notes.jpg");
    const RecordingHost second = visit(*cache, folder, "notes.jpg");
    ASSERT_EQ(first.calls.size(), 4u);  // three report lines, then the empty hand-over
    EXPECT_EQ(first.calls.back(), "picture 0x0");
    EXPECT_EQ(second.calls, first.calls);
    EXPECT_EQ(cache->count(), 0u);
}

// A routine that makes the square and writes a line to the log on the way,
// as a reader does that reports what it could not read but still shows the rest.
ThumbnailOutcome routine_writing_a_line(const std::string& folder_path, const std::string& file_name,
                                        int thumb_size, ThumbnailHost& host, DecodingTerms& terms) {
    host.send_log_message("read with a warning");
    return process_image_in_folder(folder_path, file_name, thumb_size, host, terms);
}

TEST(ThumbnailCache, SquareWhoseMakingWroteALineIsNotKept) {
    ScratchFolder folder;
    folder.write("picture.bmp", test::solid_bmp(40, 30, test::kRed));
    const auto cache = settled_cache();
    const std::vector<std::string> expected = {"log read with a warning", "square"};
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
    ASSERT_EQ(::link(bmp.c_str(), folder.file("picture.jpg").c_str()), 0);
    const auto cache = settled_cache();
    const RecordingHost as_bmp = visit(*cache, folder, "picture.bmp");
    ASSERT_EQ(as_bmp.calls, std::vector<std::string>{"square"});
    const RecordingHost as_jpeg = visit(*cache, folder, "picture.jpg");
    EXPECT_EQ(as_jpeg.calls.back(), "picture 0x0");
    EXPECT_EQ(as_jpeg.calls.size(), 4u);
    const RecordingHost larger = visit(*cache, folder, "picture.bmp", kEdge + 1);
    ASSERT_EQ(larger.squares.size(), 1u);
    EXPECT_EQ(larger.squares[0]->edge, kEdge + 1);
}

TEST(ThumbnailCache, JustChangedFileIsShownButNotKept) {
    ScratchFolder folder;
    folder.write("picture.bmp", test::solid_bmp(40, 30, test::kRed));
    ThumbnailCache cache;
    EXPECT_EQ(visit(cache, folder, "picture.bmp").calls, std::vector<std::string>{"square"});
    EXPECT_EQ(cache.count(), 0u);
}

// ---- The memory bound ----

std::shared_ptr<const PackedPicture> packed_square(Rgb colour) {
    PicturePacker packer;
    return std::make_shared<const PackedPicture>(packer.pack(Picture(kEdge, kEdge, colour)));
}

ThumbnailKey key_of(std::uint64_t inode) {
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
        const auto probe = settled_cache();
        probe->keep(key_of(1), square, now);
        cost = probe->bytes();
    }
    ASSERT_GT(cost, 0);
    const auto cache = settled_cache(2 * cost + cost / 2);
    cache->keep(key_of(1), square, now);
    cache->keep(key_of(2), square, now);
    ASSERT_NE(cache->find(key_of(1)), nullptr);  // 1 is now used more recently than 2
    cache->keep(key_of(3), square, now);
    EXPECT_NE(cache->find(key_of(1)), nullptr);
    EXPECT_EQ(cache->find(key_of(2)), nullptr);
    EXPECT_NE(cache->find(key_of(3)), nullptr);
    EXPECT_EQ(cache->count(), 2u);
    EXPECT_LE(cache->bytes(), cache->max_bytes());
}

TEST(ThumbnailCache, SquareLargerThanTheBoundIsNotKept) {
    const auto square = packed_square(test::kRed);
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
    const auto cache = settled_cache(16 * static_cast<std::int64_t>(squares[0]->stored_bytes()));
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint64_t round = 0; round < 2000; ++round) {
                const std::uint64_t inode = (round * 7 + static_cast<std::uint64_t>(t)) % kKeys;
                const auto& square = squares[inode % 2];
                if (const auto found = cache->find(key_of(inode)); found && found != square) wrong = true;
                cache->keep(key_of(inode), square, std::chrono::system_clock::now());
                if (cache->bytes() > cache->max_bytes()) wrong = true;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(wrong);
    EXPECT_GT(cache->count(), 0u);
}

}  // namespace
}  // namespace vignettory
