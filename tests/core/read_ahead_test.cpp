#include "thumbs/picture/read_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bound_socket.h"
#include "tests/support/byte_files.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

using test::ScratchFolder;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// Every file is a regular file of the size given (1 MiB unless told).
class RecordingRequests : public ReadAheadRequests {
public:
    std::int64_t ask(const std::string& path, std::int64_t max_bytes) override {
        const auto size = sizes.find(path);
        const std::int64_t bytes = std::min(size == sizes.end() ? kMiB : size->second, max_bytes);
        asked.emplace_back(path, bytes);
        return bytes;
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> result;
        for (const auto& request : asked) result.push_back(request.first);
        return result;
    }

    std::map<std::string, std::int64_t> sizes;
    std::vector<std::pair<std::string, std::int64_t>> asked;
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

// ---- The system's requests ----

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

    const SystemCase cases[] = {
        {"photo.jpg", 1 << 20, 3000}, {"photo.jpg", 1000, 1000}, {"link.jpg", 1 << 20, 3000},
        {"empty.jpg", 1 << 20, 0},    {"pipe.jpg", 1 << 20, 0},  {"pipe-link.jpg", 1 << 20, 0},
        {"null.jpg", 1 << 20, 0},     {"folder.jpg", 1 << 20, 0}, {"socket.jpg", 1 << 20, 0},
        {"gone.jpg", 1 << 20, 0}};
    SystemReadAhead system;
    for (const SystemCase& c : cases) {
        errno = EILSEQ;
        EXPECT_EQ(system.ask(folder.file(c.name), c.max_bytes), c.expected) << c.name;
        EXPECT_EQ(errno, EILSEQ) << c.name;
    }
}

}  // namespace
}  // namespace vignettory
