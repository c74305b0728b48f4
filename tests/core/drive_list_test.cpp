// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/drive_list.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/byte_files.h"
#include "tests/support/scratch_folder.h"

namespace vignettory {

// Stands in Drive's own namespace, outside the unnamed one, because std::vector's comparison finds
// it through its argument's namespace. The tests compare whole vectors of drives with it.
bool operator==(const Drive& a, const Drive& b) {
    return a.caption == b.caption && a.path == b.path;
}

// GoogleTest finds this by the same lookup and prints a readable drive when a comparison fails, in
// place of raw bytes.
void PrintTo(const Drive& drive, std::ostream* out) {
    *out << "{\"" << drive.caption << "\", \"" << drive.path << "\"}";
}

namespace {

namespace fs = std::filesystem;

// A mount table of the test's own and a by-label folder whose links lead to
// /dev/sdz2 ("My Home", relative link, as udev makes them) and to /dev/sdz3
// ("ÉTÉ", absolute link).
class DriveListTest : public testing::Test {
protected:
    // Only the paths and the label links are set up here; the mount table itself is written by
    // drives_for, so a test that needs it unreadable just points elsewhere.
    void SetUp() override {
        folder_ = scratch_.path();
        sources_.mountinfo = (folder_ / "mountinfo").string();
        sources_.labels_folder = (folder_ / "by-label").string();
        fs::create_directory(sources_.labels_folder);
        // As many ".." as the labels folder lies deep, to reach "/".
        const fs::path labels = sources_.labels_folder;
        // For a labels folder /tmp/x/by-label the loop skips the leading "/" and adds one ".."
        // each for "tmp", "x" and "by-label", giving ../../../dev/sdz2, which leads to /dev/sdz2
        // from inside that folder.
        fs::path up;
        for (auto part = ++labels.begin(); part != labels.end(); ++part) up /= "..";
        // The file name holds the four characters \x20 where the label has a blank, and the list
        // must decode them. The device need not exist, since a link can be made to a missing
        // target.
        fs::create_symlink(up / "dev" / "sdz2", folder_ / "by-label" / "My\\x20Home");
        fs::create_symlink("/dev/sdz3", folder_ / "by-label" / "\xc3\x89T\xc3\x89");
    }

    // Replaces the whole table on each call, so one test can try several tables in turn.
    std::vector<Drive> drives_for(const std::string& lines) {
        test::write_bytes(sources_.mountinfo, test::text_bytes(lines));
        return list_drives(sources_);
    }

    test::ScratchFolder scratch_;
    fs::path folder_;
    DriveSources sources_;
};

// The fields that decide the cases are the fourth, the folder within the file system that is
// mounted, the fifth, the mount point, and the two after the dash, type and source.
const std::string kRoot = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n";
// The brackets are empty because no label link leads to /dev/vda. The path of the root stays a
// single slash, while other drives get one appended.
const Drive kRootDrive{"/ []", "/"};

struct DriveCase {
    const char* what;
    std::string lines;                // after the root's line
    std::vector<Drive> after_root;    // expected drives besides "/ []"
};

class DriveRule : public DriveListTest, public testing::WithParamInterface<DriveCase> {};

TEST_P(DriveRule, ShowsWhatHoldsUserFiles) {
    // The root's line is put before each case's lines, so its drive is expected even where the
    // case itself adds none.
    std::vector<Drive> expected{kRootDrive};
    for (const Drive& drive : GetParam().after_root) expected.push_back(drive);
    EXPECT_EQ(drives_for(kRoot + GetParam().lines), expected) << GetParam().what;
}

// Captions take three forms: mount point and bracketed label for a local disk, mount point alone
// under /media and /run/media, mount point and source for a share. Labels and sources are
// lower-cased, mount points are not. Octal escapes are decoded: \040 to a blank, \134 to a
// backslash, \011 to a tab. The btrfs subvolume is shown although its fourth field is not "/" and
// the root has the same source; the ext4 rows with either trait are dropped. Where two mounts
// share a point the later one decides, so /mnt/y disappears under its tmpfs.
INSTANTIATE_TEST_SUITE_P(MountTable, DriveRule, testing::Values(
    DriveCase{"local disk with a label with a blank",
              "30 27 8:2 / /home rw - ext4 /dev/sdz2 rw\n", {{"/home [my home]", "/home/"}}},
    DriveCase{"a label lower-cased beyond ASCII",
              "30 27 8:3 / /data rw - ext4 /dev/sdz3 rw\n", {{"/data [\xc3\xa9t\xc3\xa9]", "/data/"}}},
    DriveCase{"local disk without a label",
              "30 27 8:4 / /mnt/disk rw - xfs /dev/sdz4 rw\n", {{"/mnt/disk []", "/mnt/disk/"}}},
    DriveCase{"USB stick with a blank in its mount point",
              "40 27 8:17 / /run/media/ann/USB\\040STICK rw,nosuid - vfat /dev/sdy1 rw\n",
              {{"/run/media/ann/USB STICK", "/run/media/ann/USB STICK/"}}},
    DriveCase{"medium under /media",
              "41 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n", {{"/media/cdrom", "/media/cdrom/"}}},
    DriveCase{"nfs", "50 27 0:50 / /mnt/nas rw - nfs4 Server:/Export rw\n",
              {{"/mnt/nas server:/export", "/mnt/nas/"}}},
    DriveCase{"cifs", "51 27 0:51 / /mnt/share rw - cifs //NAS/Share rw\n",
              {{"/mnt/share //nas/share", "/mnt/share/"}}},
    DriveCase{"sshfs", "52 27 0:52 / /mnt/ssh rw - fuse.sshfs ann@Host:/data rw\n",
              {{"/mnt/ssh ann@host:/data", "/mnt/ssh/"}}},
    DriveCase{"escaped mount point",
              "53 27 8:5 / /mnt/a\\134b\\011c rw - ext4 /dev/sdz5 rw\n", {{"/mnt/a\\b\tc []", "/mnt/a\\b\tc/"}}},
    DriveCase{"btrfs subvolume",
              "54 27 0:40 /@home /home rw - btrfs /dev/vda rw,subvol=/@home\n", {{"/home []", "/home/"}}},
    DriveCase{"snap squashfs",
              "60 27 7:0 / /snap/core/123 ro - squashfs /dev/loop0 ro\n", {}},
    DriveCase{"loop squashfs elsewhere", "61 27 7:1 / /mnt/img ro - squashfs /dev/loop1 ro\n", {}},
    DriveCase{"tmpfs", "62 27 0:60 / /mnt/scratch rw - tmpfs tmpfs rw\n", {}},
    DriveCase{"device filesystem", "63 27 0:6 / /mnt/dev rw - devtmpfs udev rw\n", {}},
    DriveCase{"overlay off the root", "64 27 0:61 / /mnt/ov rw - overlay overlay rw\n", {}},
    DriveCase{"bind mount", "65 27 8:2 /srv/data /mnt/data rw - ext4 /dev/sdz2 rw\n", {}},
    DriveCase{"second mount of a source already shown",
              "66 27 254:0 / /mnt/again rw - ext4 /dev/vda rw\n", {}},
    DriveCase{"system places",
              "70 27 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
              "71 27 8:6 / /var/lib/docker rw - ext4 /dev/sdz6 rw\n"
              "72 27 8:7 / /run/user/1000/x rw - ext4 /dev/sdz7 rw\n"
              "73 27 8:8 / /usr rw - ext4 /dev/sdz8 rw\n"
              "74 27 8:9 / /tmp rw - ext4 /dev/sdz9 rw\n",
              {}},
    DriveCase{"a place that only begins like a system one",
              "75 27 8:10 / /users rw - ext4 /dev/sdz10 rw\n", {{"/users []", "/users/"}}},
    DriveCase{"hidden folder", "76 27 8:11 / /home/ann/.cache/x rw - ext4 /dev/sdz11 rw\n", {}},
    DriveCase{"neither a device nor a share", "77 27 0:70 / /mnt/fuse rw - fuse.rclone remote: rw\n", {}},
    DriveCase{"hidden by a later mount on the same point",
              "80 27 8:12 / /mnt/x rw - ext4 /dev/sdz12 rw\n"
              "81 80 8:13 / /mnt/x rw - ext4 /dev/sdz13 rw\n"
              "82 27 8:14 / /mnt/y rw - ext4 /dev/sdz14 rw\n"
              "83 82 0:71 / /mnt/y rw - tmpfs tmpfs rw\n",
              {{"/mnt/x []", "/mnt/x/"}}},
    DriveCase{"a line the parser cannot read",
              "this is no mount\n84 27 8:15 / /mnt/z rw - ext4 /dev/sdz15 rw\n",
              {{"/mnt/z []", "/mnt/z/"}}}),
    [](const testing::TestParamInfo<DriveCase>& row) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique, so two descriptions must differ in more than punctuation: "local disk without a
        // label" becomes local_disk_without_a_label.
        std::string name = row.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(DriveListTest, RootIsShownWhateverItIsAndComesFirst) {
    // An overlay is dropped elsewhere, as the /mnt/ov case shows, but at "/" it is kept and
    // captioned like a local disk. These tables leave out kRoot, so the root's drive comes from
    // the line given or, in the last one, from none at all.
    EXPECT_EQ(drives_for("20 1 0:30 / / rw - overlay overlay rw\n"), std::vector<Drive>{kRootDrive});
    EXPECT_EQ(drives_for("20 1 0:30 / / rw - nfs Srv:/Root rw\n"),
              (std::vector<Drive>{{"/ srv:/root", "/"}}));
    // A table that does not list the root at all, as in a chroot.
    EXPECT_EQ(drives_for("30 1 8:2 / /home rw - ext4 /dev/sdz2 rw\n"),
              (std::vector<Drive>{kRootDrive, {"/home [my home]", "/home/"}}));
}

TEST_F(DriveListTest, OrderIsByMountPointByteByByte) {
    // The root stands last in the table and must still come first. B is 0x42, a is 0x61 and the
    // accented letter begins with 0xc3, so they come in that order; a comparison that ignored case
    // would put a before B.
    const std::vector<Drive> drives = drives_for(
        "90 27 8:20 / /mnt/\xc3\xa9 rw - ext4 /dev/sdw1 rw\n"
        "91 27 8:21 / /mnt/a rw - ext4 /dev/sdw2 rw\n"
        "92 27 8:22 / /mnt/B rw - ext4 /dev/sdw3 rw\n"
        "93 27 8:23 / /home rw - ext4 /dev/sdz2 rw\n" + kRoot);
    std::vector<std::string> paths;
    for (const Drive& drive : drives) paths.push_back(drive.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/home/", "/mnt/B/", "/mnt/a/", "/mnt/\xc3\xa9/"}));
}

TEST_F(DriveListTest, MissingLabelsFolderLeavesTheBracketsEmpty) {
    // The same mount gets "[my home]" when the folder is there. Its absence costs the labels only
    // and is no failure, unlike an unreadable mount table.
    sources_.labels_folder = (folder_ / "no-such-folder").string();
    EXPECT_EQ(drives_for(kRoot + "30 27 8:2 / /home rw - ext4 /dev/sdz2 rw\n"),
              (std::vector<Drive>{kRootDrive, {"/home []", "/home/"}}));
}

TEST_F(DriveListTest, UnreadableTableFailsWithItsErrno) {
    sources_.mountinfo = (folder_ / "no-such-table").string();
    // Cleared so that ENOENT can only come from the call. Both the exception's code and errno must
    // carry it, which is why the test catches the exception by hand.
    errno = 0;
    try {
        list_drives(sources_);
        // FAIL returns from the test rather than throwing, so the handler below does not see it.
        FAIL() << "no failure";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code().value(), ENOENT);
        EXPECT_EQ(errno, ENOENT);
    }
}

TEST(DriveListOfThisMachine, BeginsWithTheRoot) {
    // Reads the real system, so only what holds on any machine is checked: the root comes first,
    // and its caption starts with "/ " whether a label or a share's source follows. The ASSERT
    // protects front(), which is undefined on an empty vector.
    const std::vector<Drive> drives = list_drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().path, "/");
    EXPECT_EQ(drives.front().caption.substr(0, 2), "/ ");
}

}  // namespace
}  // namespace vignettory
