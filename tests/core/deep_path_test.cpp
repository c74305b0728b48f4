// SPDX-License-Identifier: GPL-3.0-or-later
// Folders deeper than the kernel's path limit: listed, looked at and their
// files opened through the path alone, as the tree and the worker name them.

#include "platform/core/deep_path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/directory_search.h"
#include "tests/support/byte_files.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/picture/files/regular_file.h"

namespace vignettory {
namespace {

// Checks that listing, folder probes, file opening and stat work on paths around and beyond
// PATH_MAX. The fixture builds a folder at least as deep as the parameter, holding one subfolder
// and one file, and each parameterised test reaches them by full path. Failures matter as much as
// successes: errno must match what a plain system call would give.
const test::Bytes kContent = test::text_bytes("twelve bytes");

// How deep, as the length of the deepest folder's path: one piece, just past
// the limit, and several pieces.
class DeepFolderTest : public testing::TestWithParam<std::size_t> {
protected:
    DeepFolderTest() : deep_(scratch_.path(), GetParam()) {
        deep_.make_folder("sub");
        deep_.write("picture.bmp", kContent);
    }

    // Declared before deep_, because members are built in this order and deep_ needs the scratch
    // path; destruction runs the other way round.
    test::ScratchFolder scratch_;
    test::DeepFolder deep_;
};

TEST_P(DeepFolderTest, IsListedWithItsEntries) {
    // Without this length the test could pass on a path that never reaches the depth it is meant
    // to cover.
    ASSERT_GE(deep_.path().size(), GetParam());
    DirectorySearch search(deep_.path(), DirectorySearch::Wanted::everything);
    ASSERT_TRUE(search.started()) << std::strerror(errno);
    std::vector<std::string> names;
    while (const std::optional<DirectoryEntry> entry = search.next()) {
        names.push_back(entry->name + (entry->is_folder ? "/" : ""));
    }
    EXPECT_FALSE(search.failed());
    // Directory entries come in no fixed order, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"picture.bmp", "sub/"}));
}

TEST_P(DeepFolderTest, IsKnownForAFolder) {
    EXPECT_TRUE(DirectorySearch::folder_exists(deep_.path()));
    EXPECT_TRUE(DirectorySearch::folder_exists(deep_.path() + "sub/"));
    // A marker value that these lookups would not produce themselves: finding it afterwards shows
    // that a false answer leaves the caller's errno alone.
    errno = EILSEQ;
    EXPECT_FALSE(DirectorySearch::folder_exists(deep_.path() + "picture.bmp"));
    EXPECT_FALSE(DirectorySearch::folder_exists(deep_.path() + "missing/"));
    EXPECT_EQ(errno, EILSEQ);
}

TEST_P(DeepFolderTest, FilesOpenAndFailuresKeepTheirErrno) {
    const RegularFile file(deep_.path() + "picture.bmp");
    ASSERT_TRUE(file.is_open()) << std::strerror(errno);
    EXPECT_EQ(file.size(), static_cast<std::int64_t>(kContent.size()));

    const RegularFile missing(deep_.path() + "missing.bmp");
    EXPECT_EQ(missing.failure(), RegularFile::Failure::cannot_stat);
    EXPECT_EQ(errno, ENOENT);
    const RegularFile folder(deep_.path() + "sub");
    EXPECT_EQ(folder.failure(), RegularFile::Failure::not_regular);
}

TEST_P(DeepFolderTest, AMissingFolderOnTheWayFailsAsTheOrdinaryCallWould) {
    std::string path = deep_.path();
    // A name in the first piece that is not there.
    path[scratch_.path().size()] = 'e';
    errno = 0;
    EXPECT_EQ(open_deep(path + "picture.bmp", O_RDONLY | O_CLOEXEC), -1);
    EXPECT_EQ(errno, ENOENT);
    struct stat info {};
    errno = 0;
    // The trailing slash demands a folder, but the name before it is a regular file, hence ENOTDIR
    // rather than ENOENT.
    EXPECT_FALSE(stat_deep(deep_.path() + "picture.bmp/", info));
    EXPECT_EQ(errno, ENOTDIR);
}

// PATH_MAX counts the terminating null, so a path of exactly that length is already too long for
// one call. With 4096, the depths are 2048, 4096 and 12388.
INSTANTIATE_TEST_SUITE_P(Depths, DeepFolderTest,
                         testing::Values(std::size_t{PATH_MAX / 2}, std::size_t{PATH_MAX},
                                         std::size_t{3 * PATH_MAX + 100}),
                         [](const testing::TestParamInfo<std::size_t>& depth) {
                             return "at_least_" + std::to_string(depth.param) + "_bytes";
                         });

TEST(DeepPath, ANameLongerThanTheLimitIsRefused) {
    // One name of PATH_MAX + 10 characters has no slash inside it to split at, so going piece by
    // piece cannot help.
    const std::string path = "/tmp/" + std::string(PATH_MAX + 10, 'n');
    errno = 0;
    EXPECT_EQ(open_deep(path, O_RDONLY | O_CLOEXEC), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

}  // namespace
}  // namespace vignettory
