// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/stress/stress_folders.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "tests/support/bmp_files.h"
#include "tests/support/jpeg_files.h"

namespace vignettory::stress {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::read_bytes;
using test::text_bytes;
using test::write_bytes;

// Builds the folder tree on disk that the windows are pointed at, and takes the vanishing folder
// away and back during the run. The constructor's order matters: the hostile files are derived
// from the first photograph and from small_jpeg_, which make_small_files fills. make_vanishing
// reuses those same bytes, so it needs no encoding when a round asks for the folder again.
constexpr int kVanishingFiles = 60;

}  // namespace

StressFolders::StressFolders(int small_files) : root_(folder_.path()) {
    make_photographs();
    make_small_files(small_files);
    make_hostile_files();
    fs::create_directories(empty());
}

void StressFolders::make_vanishing() const {
    // A folder that still stands is left as it is, so repeated calls do not rewrite its files.
    if (fs::exists(vanishing())) return;
    fs::create_directories(vanishing());
    for (int i = 0; i < kVanishingFiles; ++i) {
        write_bytes(vanishing() + "vanishing_" + std::to_string(i) + ".jpg", small_jpeg_);
    }
}

void StressFolders::remove_vanishing() const {
    // The error_code overload reports failures here instead of throwing, which matters because
    // Round's destructor calls this. Removing a folder that is already gone is no error.
    std::error_code ignored;
    fs::remove_all(vanishing(), ignored);
}

bool StressFolders::may_fail(const std::string& name) const {
    // Goes by prefix alone, so the files written by make_hostile_files and make_vanishing must
    // keep theirs.
    return name.starts_with("hostile_") || name.starts_with("vanishing_");
}

void StressFolders::make_photographs() {
    fs::create_directories(photographs());
    const struct {
        int width, height;
        bool progressive;
    } pictures[] = {{640, 480, false}, {1200, 800, true}, {480, 1600, false},
                    {1024, 768, true}, {333, 251, false}, {2000, 1500, false}};
    int number = 0;
    for (const auto& p : pictures) {
        // Numbered in table order, so photo_0.jpg is the 640 by 480 non-progressive picture that
        // make_hostile_files reads.
        test::write_synthetic_jpeg(photographs() + "photo_" + std::to_string(number++) + ".jpg", p.width, p.height,
                                   p.progressive);
    }
    write_bytes(photographs() + "notes.txt", text_bytes("not a picture\n"));
}

void StressFolders::make_small_files(int count) {
    fs::create_directories(small());
    // Encoded once outside small/ and removed after reading, so that folder holds exactly count
    // files.
    const std::string seed_path = root_ + "small.jpg";
    test::write_synthetic_jpeg(seed_path, 24, 16, false);
    small_jpeg_ = read_bytes(seed_path);
    fs::remove(seed_path);
    for (int i = 0; i < count; ++i) {
        const std::string name = "small_" + std::to_string(i);
        // Every fifth file is text: a count of 2000 gives 1600 .jpg and 400 .txt files.
        if (i % 5 == 4) {
            write_bytes(small() + name + ".txt", text_bytes(name));
        } else {
            write_bytes(small() + name + ".jpg", small_jpeg_);
        }
    }
}

void StressFolders::make_hostile_files() {
    fs::create_directories(hostile());
    const std::string h = hostile() + "hostile_";
    const Bytes photo = read_bytes(photographs() + "photo_0.jpg");
    write_bytes(h + "text.jpg", text_bytes("just some text\n"));
    write_bytes(h + "empty.jpg", Bytes{});
    // Keeps the first 200 bytes, so the photograph must be at least that long.
    write_bytes(h + "truncated.jpg", Bytes(photo.begin(), photo.begin() + 200));
    write_bytes(h + "huge_claim.jpg", test::with_claimed_size(photo, 65000, 65000));
    write_bytes(h + "huge_claim.bmp", test::huge_claim_bmp());
    write_bytes(h + "jpeg_named.bmp", photo);
    write_bytes(h + "text.bmp", text_bytes("BM but nothing else"));
    ::mkfifo((h + "fifo.jpg").c_str(), 0600);
    fs::create_symlink("/dev/null", h + "null.bmp");
    fs::create_directories(h + "folder.jpg");
    write_bytes(h + "zz_after.jpg", small_jpeg_);  // a good one among them
}

}  // namespace vignettory::stress
