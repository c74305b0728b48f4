// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/read_ahead.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bmp_files.h"
#include "tests/support/bound_socket.h"
#include "tests/support/byte_files.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/picture/bmp/bmp_reader.h"
#include "thumbs/picture/limits.h"
#include "thumbs/picture/files/picture_file.h"

namespace vignettory {
namespace {

using test::ScratchFolder;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// Every file is a regular file of the size given (1 MiB unless told), whose
// reader reads all of it. The headers of those in `uncached` are not in the
// cache when they are first asked for without waiting.
class RecordingRequests : public ReadAheadRequests {
public:
    AskedBytes ask(const std::string& path, const PictureReader&, int edge, std::int64_t max_bytes,
                   bool may_wait) override {
        const auto size = sizes.find(path);
        const std::int64_t bytes = std::min(size == sizes.end() ? kMiB : size->second, max_bytes);
        const bool headers_cached = may_wait || uncached.erase(path) == 0;
        const AskedBytes result = headers_cached ? AskedBytes{bytes, true}
                                                 : AskedBytes{std::min(bytes, limits::kReadAheadHeaderBytes), false};
        asked.emplace_back(path, result.bytes);
        waited.push_back(may_wait);
        edges.push_back(edge);
        return result;
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> result;
        for (const auto& request : asked) result.push_back(request.first);
        return result;
    }

    std::map<std::string, std::int64_t> sizes;
    std::set<std::string> uncached;
    std::vector<std::pair<std::string, std::int64_t>> asked;
    std::vector<bool> waited;
    std::vector<int> edges;
};

ReadAhead listed(RecordingRequests& requests, const std::vector<std::string>& names) {
    ReadAhead read_ahead("/card/", requests);
    for (const std::string& name : names) read_ahead.add(name);
    return read_ahead;
}

TEST(ReadAhead, AsksForTheCurrentPictureThenThoseAfterItInListOrder) {
    RecordingRequests requests;
    ReadAhead read_ahead =
        listed(requests, {"a.jpg", "notes.txt", "B.BMP", "c.Jpeg", "d.gif", "archive.jpg.zip", "README"});
    read_ahead.before_decoding("a.jpg");
    EXPECT_EQ(requests.paths(), (std::vector<std::string>{"/card/a.jpg", "/card/B.BMP", "/card/c.Jpeg"}));

    // Nothing is asked twice, and a name no reader opens asks for nothing.
    for (const char* name : {"notes.txt", "B.BMP", "c.Jpeg", "d.gif", "README"}) {
        read_ahead.before_decoding(name);
    }
    EXPECT_EQ(requests.asked.size(), 3u);
}

// Only the picture about to be decoded may wait for its headers; one whose
// headers were not cached yet is asked for again, whole, on the next picture.
TEST(ReadAhead, HeadersNotCachedYetAreAskedForAgainOnTheNextPicture) {
    RecordingRequests requests;
    requests.uncached = {"/card/b.bmp", "/card/c.bmp"};
    ReadAhead read_ahead("/card/", requests, 64);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) read_ahead.add(name);
    read_ahead.before_decoding("a.bmp");
    read_ahead.before_decoding("b.bmp");
    read_ahead.before_decoding("c.bmp");
    EXPECT_EQ(requests.paths(), (std::vector<std::string>{"/card/a.bmp", "/card/b.bmp", "/card/c.bmp",
                                                          "/card/d.bmp", "/card/b.bmp", "/card/c.bmp"}));
    EXPECT_EQ(requests.waited, (std::vector<bool>{true, false, false, false, true, false}));
    EXPECT_EQ(requests.asked[1].second, limits::kReadAheadHeaderBytes);
    EXPECT_EQ(requests.asked[5].second, kMiB);
    EXPECT_EQ(requests.edges, std::vector<int>(6, 64));
}

TEST(ReadAhead, ANameThatWasNotListedAsksForNothing) {
    RecordingRequests requests;
    ReadAhead read_ahead = listed(requests, {"a.jpg", "b.jpg"});
    read_ahead.before_decoding("elsewhere.jpg");
    EXPECT_TRUE(requests.asked.empty());
}

// The first picture met in the middle of the list asks for itself first, so
// that its own reading is not queued behind the pictures after it.
TEST(ReadAhead, StartingLaterAsksForThatPictureFirst) {
    RecordingRequests requests;
    ReadAhead read_ahead = listed(requests, {"a.jpg", "b.jpg", "c.jpg"});
    read_ahead.before_decoding("b.jpg");
    EXPECT_EQ(requests.paths(), (std::vector<std::string>{"/card/b.jpg", "/card/c.jpg"}));
}

struct BoundCase {
    const char* name;
    std::int64_t file_size;      // of every file of a folder of 40
    std::vector<std::int64_t> expected;  // bytes asked, the current file first
    friend std::ostream& operator<<(std::ostream& out, const BoundCase& c) { return out << c.name; }
};

class ReadAheadBounds : public testing::TestWithParam<BoundCase> {};

TEST_P(ReadAheadBounds, StopAtTheFirstLimitReached) {
    const BoundCase& c = GetParam();
    RecordingRequests requests;
    ReadAhead read_ahead("/card/", requests);
    for (int i = 0; i < 40; ++i) {
        const std::string name = std::string("p").append(std::to_string(i)).append(".jpg");
        read_ahead.add(name);
        requests.sizes["/card/" + name] = c.file_size;
    }
    read_ahead.before_decoding("p0.jpg");
    std::vector<std::int64_t> bytes;
    for (const auto& request : requests.asked) bytes.push_back(request.second);
    EXPECT_EQ(bytes, c.expected);
}

std::vector<std::int64_t> repeated(std::size_t count, std::int64_t bytes) {
    return std::vector<std::int64_t>(count, bytes);
}

std::vector<std::int64_t> followed_by(std::vector<std::int64_t> first, std::int64_t last) {
    first.push_back(last);
    return first;
}

static_assert(limits::kReadAheadBytes == 64 * kMiB && limits::kReadAheadFileBytes == 16 * kMiB &&
                  limits::kReadAheadFiles == 16,
              "the cases below are worked out for these limits");

INSTANTIATE_TEST_SUITE_P(Limits, ReadAheadBounds, testing::Values(
    // Small files: the count bounds it, the current one and 16 after it.
    BoundCase{"small files", 1000, repeated(17, 1000)},
    // 10 MiB files: 60 MiB after the current one, then the last 4 MiB of room
    // go to the first part of the next one.
    BoundCase{"the byte budget", 10 * kMiB, followed_by(repeated(7, 10 * kMiB), 4 * kMiB)},
    // A huge file is asked for only in its first part.
    BoundCase{"huge files", 1 << 30, repeated(5, 16 * kMiB)}));

TEST(ReadAhead, MovingOnAsksForWhatTheBudgetFreed) {
    RecordingRequests requests;
    ReadAhead read_ahead("/card/", requests);
    for (int i = 0; i < 12; ++i) {
        const std::string name = std::string("p").append(std::to_string(i)).append(".jpg");
        read_ahead.add(name);
        requests.sizes["/card/" + name] = 10 * kMiB;
    }
    read_ahead.before_decoding("p0.jpg");  // p0 whole, p1 to p6, 4 MiB of p7
    ASSERT_EQ(requests.asked.size(), 8u);
    read_ahead.before_decoding("p1.jpg");  // p2 to p6 and p7's part: 54 MiB, so p8 whole
    ASSERT_EQ(requests.asked.size(), 9u);
    EXPECT_EQ(requests.asked[8], std::make_pair(std::string("/card/p8.jpg"), 10 * kMiB));
    read_ahead.before_decoding("p2.jpg");  // 54 MiB again, so p9 whole
    ASSERT_EQ(requests.asked.size(), 10u);
    EXPECT_EQ(requests.asked[9].first, "/card/p9.jpg");
}

// ---- What is kept ----

// Heap bytes in use, or -1 where an allocator of a sanitizer keeps its own
// count.
std::int64_t heap_in_use() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

class AskingNothing : public ReadAheadRequests {
public:
    AskedBytes ask(const std::string&, const PictureReader&, int, std::int64_t, bool) override { return {}; }
};

// Each name is kept once, in one buffer, and dropped once the worker is past
// it: 12-character names cost 20 bytes each with their list position, old
// std::string copies 32 and more.
TEST(ReadAhead, KeepsOneCompactCopyOfTheNamesAheadOnly) {
    {
        const std::int64_t before = heap_in_use();
        const std::vector<char> probe(1 << 20, 1);
        if (heap_in_use() - before < (1 << 20)) GTEST_SKIP() << "this allocator does not tell its heap";
    }
    constexpr int kNames = 200000;
    std::vector<std::string> names;
    names.reserve(kNames);
    char name[16];
    for (int i = 0; i < kNames; ++i) {
        std::snprintf(name, sizeof name, "p%07d.jpg", i);  // 12 characters
        names.emplace_back(name);
    }
    AskingNothing requests;
    const std::int64_t before = heap_in_use();
    ReadAhead read_ahead("/card/", requests, 64);
    for (const std::string& listed : names) read_ahead.add(listed);
    read_ahead.before_decoding(names[kNames / 2]);
    EXPECT_LT(heap_in_use() - before, std::int64_t{kNames / 2} * 24) << "half the names left";
    read_ahead.before_decoding(names.back());
    EXPECT_LT(heap_in_use() - before, 64 * 1024) << "only the last one left";
}

// ---- The system's requests ----

TEST(AskInPieces, StopsAtThePieceTheSystemRefuses) {
    static int calls = 0;
    static int refused_call = 0;
    const Advise advise = [](int, std::int64_t, std::int64_t) { return ++calls == refused_call ? EINVAL : 0; };
    ReadPlan plan;
    plan.add(0, 300 * 1024);
    plan.add(kMiB, kMiB + 10);
    const std::int64_t piece = limits::kReadAheadPiece;
    static_assert(limits::kReadAheadPiece == 128 * 1024, "the cases below cut 300 KiB into 128 + 128 + 44");
    const std::pair<int, std::int64_t> cases[] = {
        {0, 300 * 1024 + 10}, {1, 0}, {3, 2 * piece}, {4, 300 * 1024}};
    for (const auto& [refused, expected] : cases) {
        calls = 0;
        refused_call = refused;
        EXPECT_EQ(ask_in_pieces(-1, plan, advise), expected) << "refused call " << refused;
    }
}

struct SystemCase {
    const char* name;
    std::int64_t max_bytes;
    std::int64_t expected;
};

TEST(SystemReadAhead, AsksOnlyForRegularFilesAndKeepsErrno) {
    ScratchFolder folder;
    folder.write("photo.jpg", test::Bytes(3000, 7));
    folder.write("empty.jpg", test::Bytes());
    ASSERT_EQ(::symlink("photo.jpg", folder.file("link.jpg").c_str()), 0);
    ASSERT_EQ(::mkfifo(folder.file("pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("pipe.jpg", folder.file("pipe-link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", folder.file("null.jpg").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.file("folder.jpg").c_str(), 0700), 0);
    const test::BoundSocket socket_file(folder.file("socket.jpg"));
    // Over the reader's limit, so refused before any read: a sparse file.
    folder.write("huge.jpg", test::Bytes(10, 7));
    ASSERT_EQ(::truncate(folder.file("huge.jpg").c_str(), static_cast<off_t>(limits::kMaxJpegFileBytes + 1)), 0);
    folder.write("broken.bmp", test::Bytes{'B', 'M', 1, 2});

    const SystemCase cases[] = {
        {"photo.jpg", 1 << 20, 3000}, {"photo.jpg", 1000, 1000}, {"link.jpg", 1 << 20, 3000},
        {"empty.jpg", 1 << 20, 0},    {"pipe.jpg", 1 << 20, 0},  {"pipe-link.jpg", 1 << 20, 0},
        {"null.jpg", 1 << 20, 0},     {"folder.jpg", 1 << 20, 0}, {"socket.jpg", 1 << 20, 0},
        {"gone.jpg", 1 << 20, 0},     {"huge.jpg", 1 << 20, 0},  {"broken.bmp", 1 << 20, 0}};
    SystemReadAhead system;
    for (const SystemCase& c : cases) {
        errno = EILSEQ;
        const AskedBytes asked = system.ask(folder.file(c.name), *reader_for(c.name), 64, c.max_bytes, true);
        EXPECT_EQ(asked.bytes, c.expected) << c.name;
        EXPECT_TRUE(asked.complete) << c.name;
        EXPECT_EQ(errno, EILSEQ) << c.name;
    }
}

// A BMP: its headers and the rows the fit picks, far less than the file.
TEST(SystemReadAhead, AsksForWhatTheBmpReaderReads) {
    ScratchFolder folder;
    const std::string path = folder.write("wide.bmp", test::solid_bmp(1500, 1000, {1, 2, 3}));
    SystemReadAhead system;
    const std::int64_t planned = bmp_read_plan(PictureFile(path), 64).bytes();
    EXPECT_LT(planned * 20, PictureFile(path).size());
    EXPECT_EQ(system.ask(path, *reader_for("wide.bmp"), 64, kMiB, true).bytes, planned);
    EXPECT_EQ(system.ask(path, *reader_for("wide.bmp"), 64, 100, true).bytes, 100);
}

// Without waiting, headers that are not in the cache are only asked for.
TEST(SystemReadAhead, AsksForTheHeadersFirstWhereTheyAreNotCached) {
    ScratchFolder folder;
    const std::string path = folder.write("cold.bmp", test::solid_bmp(1500, 1000, {1, 2, 3}));
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::fsync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    SystemReadAhead system;
    const AskedBytes cold = system.ask(path, *reader_for("cold.bmp"), 64, kMiB, false);
    if (cold.complete) GTEST_SKIP() << "this file system keeps the file cached or cannot tell";
    EXPECT_EQ(cold.bytes, limits::kReadAheadHeaderBytes);
    EXPECT_TRUE(system.ask(path, *reader_for("cold.bmp"), 64, kMiB, true).complete);
}

// Whether the file system of `path` reads without waiting, so can tell what
// it holds in its cache.
bool reads_without_waiting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::uint8_t byte = 0;
    iovec piece{&byte, 1};
    const bool supported = ::preadv2(fd, &piece, 1, 0, RWF_NOWAIT) >= 0 || errno == EAGAIN;
    ::close(fd);
    return supported;
}

// A file system that cannot tell what is cached (tmpfs here; removable and
// remote media alike) is never read ahead waiting: only the headers are asked
// for, until the file is the one decoded next.
TEST(SystemReadAhead, AsksForTheHeadersFirstWhereTheFileSystemCannotTell) {
    ScratchFolder folder(test::memory_backed_folder());
    const std::string path = folder.write("shared.bmp", test::solid_bmp(1500, 1000, {1, 2, 3}));
    if (reads_without_waiting(path)) GTEST_SKIP() << "this file system reads without waiting";
    EXPECT_THROW(
        {
            std::uint8_t byte = 0;
            PictureFile(path, PictureFile::Reads::cached_only).read_at(0, std::span(&byte, 1));
        },
        NotCached);
    SystemReadAhead system;
    const AskedBytes ahead = system.ask(path, *reader_for("shared.bmp"), 64, kMiB, false);
    EXPECT_FALSE(ahead.complete);
    EXPECT_EQ(ahead.bytes, limits::kReadAheadHeaderBytes);
    EXPECT_TRUE(system.ask(path, *reader_for("shared.bmp"), 64, kMiB, true).complete);
}

}  // namespace
}  // namespace vignettory
