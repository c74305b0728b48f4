// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/directory_search.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <map>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/byte_files.h"
#include "tests/support/scratch_folder.h"

namespace vignettory {
namespace {

namespace fs = std::filesystem;

// 0xe9 would open a three-byte sequence in UTF-8, but a blank follows it, and 0xff occurs nowhere
// in UTF-8, so the name comes through intact only where it is carried as raw bytes.
const std::string kNonUtf8 = "caf\xe9 \xff";  // Latin-1 bytes, not UTF-8

// A folder holding one entry of every kind the tree and the worker meet.
class DirectorySearchTest : public testing::Test {
protected:
    // Four of the entries count as folders ("sub", ".hidden-sub", kNonUtf8, "link-to-folder") and
    // six do not. The tests below spell out these names and counts, so an entry added here has to
    // be added there too.
    void SetUp() override {
        folder_ = scratch_.file("folder") + "/";
        fs::create_directory(folder_);
        fs::create_directory(folder_ + "sub");
        fs::create_directory(folder_ + ".hidden-sub");
        fs::create_directory(folder_ + kNonUtf8);
        for (const std::string name : {"picture.jpg", ".hidden-file", "no-extension"}) {
            test::write_bytes(folder_ + name, test::text_bytes("x"));
        }
        test::write_bytes(folder_ + kNonUtf8 + ".bmp", test::text_bytes("x"));
        // Links are judged by what they lead to: this one must count as a folder, the next one as
        // a non-folder, and the dangling one, which has no target to ask, as a non-folder.
        fs::create_directory_symlink(scratch_.path(), folder_ + "link-to-folder");
        fs::create_symlink(folder_ + "picture.jpg", folder_ + "link-to-file");
        fs::create_symlink(folder_ + "gone", folder_ + "dangling-link");
    }

    // Name and kind of every entry, in the order the search gives them, in
    // the root collation's order unless told otherwise.
    static std::vector<DirectoryEntry> list(const std::string& path, DirectorySearch::Wanted wanted,
                                            DirectorySearch::Options options = {.stop_asked = {},
                                                                                .collation_locale = ""}) {
        std::vector<DirectoryEntry> entries;
        DirectorySearch search(path, wanted, std::move(options));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function has one to return. A search that did not start gives nothing from next(), so
        // the loop still ends.
        EXPECT_TRUE(search.started());
        while (auto entry = search.next()) entries.push_back(*entry);
        EXPECT_FALSE(search.failed());
        // The end of the entries must leave errno at 0; it is not cleared beforehand here, so the
        // search has to see to that itself.
        EXPECT_EQ(errno, 0);
        return entries;
    }

    static std::vector<std::string> names_of(const std::vector<DirectoryEntry>& entries) {
        std::vector<std::string> names;
        for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
        return names;
    }

    // The names as readdir yields them, "." and ".." left out.
    static std::vector<std::string> readdir_order(const std::string& path) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(path.c_str());
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
        return names;
    }

    test::ScratchFolder scratch_;
    // Ends in a slash, so an entry's path is made by appending its name.
    std::string folder_;
};

TEST_F(DirectorySearchTest, ReportsEveryEntryInNaturalOrderWithItsKind) {
    const std::vector<DirectoryEntry> entries = list(folder_, DirectorySearch::Wanted::everything);
    // The kinds go into a map so that they are checked apart from the order. A name reported twice
    // would vanish in the map but still shows in the list of names.
    std::map<std::string, bool> is_folder;
    for (const DirectoryEntry& entry : entries) is_folder[entry.name] = entry.is_folder;
    // Folders are not grouped apart from files: ".hidden-sub" stands among the files and "sub"
    // comes last. A name that begins another goes first, as kNonUtf8 before kNonUtf8 + ".bmp".
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{
        ".hidden-file", ".hidden-sub", kNonUtf8, kNonUtf8 + ".bmp", "dangling-link", "link-to-file",
        "link-to-folder", "no-extension", "picture.jpg", "sub"}));
    EXPECT_EQ(is_folder, (std::map<std::string, bool>{
        {"sub", true}, {".hidden-sub", true}, {kNonUtf8, true}, {"link-to-folder", true},
        {"picture.jpg", false}, {".hidden-file", false}, {"no-extension", false},
        {kNonUtf8 + ".bmp", false}, {"link-to-file", false}, {"dangling-link", false}}));
}

// The file system's own order is no order a person looks for: ext4 lists by
// a hash of the name, tmpfs newest first, FAT by slot. Made in a scrambled
// order, the folder still comes out in the order a file manager shows.
TEST_F(DirectorySearchTest, ComesInNaturalOrderWhateverOrderTheFolderWasMadeIn) {
    // Digits compare by value and case does not part names: 2, 9, 10, 42, 42, 100 in the IMG
    // group, with the zero-padded 0042 ahead of the plain 42. The German collation puts the umlaut
    // with A, ahead of D.
    const std::vector<std::string> shown = {
        "\xc3\x84lteres.jpg", "DSC_0002.JPG", "DSC_0010.JPG", "DSC_0021.JPG", "DSC_0100.JPG", "DSC_0101.JPG",
        "IMG_2.jpg", "img_9.jpg", "IMG_10.jpg", "IMG_0042.JPG", "IMG_42.jpg", "IMG_100.jpg",
        "photo.jpg", "Photo (2).jpg", "photo (10).jpg",
        "trip 9.bmp", "Trip 10.bmp", "trip 11.bmp",
        "Zebra.jpg"};
    for (const std::string& base : {std::string("/dev/shm"), fs::temp_directory_path().string()}) {
        if (!fs::is_directory(base)) continue;
        const test::ScratchFolder scratch(base);
        // With 19 names and a step of 7 the indices run 0, 7, 14, 2, 9 and so on, and meet each
        // name once because 7 and 19 share no factor. A list whose length is a multiple of 7 would
        // repeat some names and leave others out.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Every seventh name in turn, round the list: a fixed scramble.
            test::write_bytes(scratch.file(shown[(i * 7) % shown.size()]), test::text_bytes("x"));
        }
        // Guards the test's own worth: if readdir already gave the expected order, the comparison
        // below would pass without any sorting.
        ASSERT_NE(readdir_order(scratch.path()), shown) << base << " lists in order by itself";
        EXPECT_EQ(names_of(list(scratch.path(), DirectorySearch::Wanted::non_folders,
                                {.stop_asked = {}, .collation_locale = "de_DE"})),
                  shown)
            << base;
    }
}

TEST_F(DirectorySearchTest, AStopWhileTheFolderIsReadEndsItWithNothing) {
    // With 0 the first question is answered yes; with 3 the first three are answered no and the
    // fourth yes. Even then next() must give nothing, not the entries read so far.
    for (const int asks_before_the_stop : {0, 3}) {
        // Declared ahead of the search because the callback holds a reference to it. The
        // comparison is true for one question only, so the search has to remember the stop for
        // stopped() to report it.
        int asked = 0;
        DirectorySearch search(folder_, DirectorySearch::Wanted::everything,
                               {.stop_asked = [&] { return asked++ == asks_before_the_stop; },
                                .collation_locale = ""});
        EXPECT_FALSE(search.next().has_value()) << asks_before_the_stop;
        EXPECT_TRUE(search.stopped()) << asks_before_the_stop;
        EXPECT_FALSE(search.failed());
    }
    // The counterpart: a callback that is asked but never says stop must not cost any entries.
    DirectorySearch search(folder_, DirectorySearch::Wanted::everything,
                           {.stop_asked = [] { return false; }, .collation_locale = ""});
    EXPECT_TRUE(search.next().has_value());
    EXPECT_FALSE(search.stopped());
}

TEST_F(DirectorySearchTest, GivesOnlyWhatIsWanted) {
    std::vector<std::string> folders, others;
    for (const DirectoryEntry& entry : list(folder_, DirectorySearch::Wanted::folders)) {
        EXPECT_TRUE(entry.is_folder) << entry.name;
        folders.push_back(entry.name);
    }
    for (const DirectoryEntry& entry : list(folder_, DirectorySearch::Wanted::non_folders)) {
        EXPECT_FALSE(entry.is_folder) << entry.name;
        others.push_back(entry.name);
    }
    // The loops above would pass on empty lists, so the counts prove that nothing was left out.
    EXPECT_EQ(folders.size(), 4u);
    EXPECT_EQ(others.size(), 6u);
}

TEST_F(DirectorySearchTest, NamesAreBytesThatOpenTheSameEntryAgain) {
    // Without this flag the test would pass if the name came back altered, since the loop would
    // then skip every entry.
    bool found_folder = false;
    for (const DirectoryEntry& entry : list(folder_, DirectorySearch::Wanted::folders)) {
        if (entry.name != kNonUtf8) continue;
        found_folder = true;
        EXPECT_TRUE(DirectorySearch(folder_ + entry.name + "/", DirectorySearch::Wanted::everything).started());
    }
    EXPECT_TRUE(found_folder);
    bool found_file = false;
    for (const DirectoryEntry& entry : list(folder_, DirectorySearch::Wanted::non_folders)) {
        if (entry.name != kNonUtf8 + ".bmp") continue;
        found_file = true;
        std::ifstream file(folder_ + entry.name);
        EXPECT_TRUE(file.good());
    }
    EXPECT_TRUE(found_file);
}

TEST_F(DirectorySearchTest, EmptyFolderEndsAtOnceWithoutFailing) {
    // readdir yields "." and ".." even in an empty folder, so an empty result also shows that both
    // are left out.
    EXPECT_TRUE(list(folder_ + "sub/", DirectorySearch::Wanted::everything).empty());
}

struct NotStartedCase {
    const char* what;
    std::string path_in_root;  // "" for the empty path
    int expected_errno;
};

class SearchThatCannotStart : public DirectorySearchTest,
                              public testing::WithParamInterface<NotStartedCase> {};

TEST_P(SearchThatCannotStart, SaysSoAndLeavesErrno) {
    const NotStartedCase& c = GetParam();
    // The empty path must stay empty: prefixed with folder_ it would name a folder that exists,
    // and the search would start.
    const std::string path = c.path_in_root.empty() ? "" : folder_ + c.path_in_root;
    // Cleared first, so the value checked below must come from the constructor. It is checked
    // before next() is called, which might change it.
    errno = 0;
    DirectorySearch search(path, DirectorySearch::Wanted::everything);
    EXPECT_FALSE(search.started()) << c.what;
    EXPECT_EQ(errno, c.expected_errno) << c.what;
    EXPECT_FALSE(search.next().has_value());
}

INSTANTIATE_TEST_SUITE_P(Paths, SearchThatCannotStart, testing::Values(
    NotStartedCase{"missing folder", "missing/", ENOENT},
    NotStartedCase{"a file in place of a folder", "picture.jpg/", ENOTDIR},
    NotStartedCase{"a file named without the slash", "picture.jpg", ENOTDIR},
    NotStartedCase{"the storage root's empty path", "", ENOENT}));

// Runs `check` on a thread of its own whose permission checks bind, root's
// too: capabilities belong to a thread, so that thread drops the two that
// override file permissions and the rest of the process keeps them.
void with_file_permissions_binding(const std::function<void()>& check) {
    // The join makes the call synchronous, so the references captured by the thread and by `check`
    // stay valid.
    std::thread([&check] {
        // The pid 0 names the calling thread. Version 3 of the interface spreads the capability
        // bits over the array of structs below.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        // Reads the present sets first, so that the later call changes two effective bits and
        // hands back the rest as they were. An ASSERT that fails here leaves the lambda before
        // `check` runs.
        ASSERT_EQ(::syscall(SYS_capget, &header, data), 0) << std::strerror(errno);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        ASSERT_EQ(::syscall(SYS_capset, &header, data), 0) << std::strerror(errno);
        check();
    }).join();
}

TEST_F(DirectorySearchTest, FolderWithoutPermissionDoesNotStart) {
    fs::permissions(folder_ + "sub", fs::perms::none);
    // Run as root without this, the search would open the folder in spite of its mode.
    with_file_permissions_binding([this] {
        DirectorySearch search(folder_ + "sub/", DirectorySearch::Wanted::everything);
        EXPECT_FALSE(search.started());
        // errno belongs to a thread, so it has to be read in here; the test's own thread would not
        // see it.
        EXPECT_EQ(errno, EACCES);
    });
    // Gives the owner access again, so that the tree can be walked when it is cleared away.
    fs::permissions(folder_ + "sub", fs::perms::owner_all);
}

TEST_F(DirectorySearchTest, ClosingKeepsErrnoForTheErrorReport) {
    {
        // The inner block ends the search's life while errno holds EILSEQ, so the check after it
        // sees what the destructor left. The next() call first makes sure that the search has
        // really been in use.
        DirectorySearch search(folder_, DirectorySearch::Wanted::everything);
        ASSERT_TRUE(search.next().has_value());
        errno = EILSEQ;
    }
    EXPECT_EQ(errno, EILSEQ);
}

}  // namespace
}  // namespace vignettory
