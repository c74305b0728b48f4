// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line probe, run as a separate program on files made here.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bmp_files.h"
#include "tests/support/bound_socket.h"
#include "tests/support/byte_files.h"
#include "tests/support/colours.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/picture_printing.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/making/thumbnail_routine.h"

namespace vignettory {
namespace {

using test::kRed;
using test::ScratchFolder;

struct ProbeRun {
    int exit_status = -1;
    std::string out;
    std::string err;
};

std::string read_text(const std::string& path) {
    const test::Bytes bytes = test::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the probe in `folder` with `arguments` (shell words; the tests' names
// need no quoting), under `runner` when one is given.
ProbeRun run_probe(const ScratchFolder& folder, const std::string& arguments,
                   const std::string& runner = "") {
    const std::string out = folder.path() + "stdout.txt";
    const std::string err = folder.path() + "stderr.txt";
    const std::string command = "cd '" + folder.path() + "' && " + runner + " '" PROBE_PATH "' " + arguments +
                                " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ProbeRun run;
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    run.out = read_text(out);
    run.err = read_text(err);
    return run;
}

TEST(Probe, PrintsSizesAndWritesThumbnails) {
    ScratchFolder folder;
    folder.write("wide.bmp", test::solid_bmp(400, 300, kRed));
    folder.write("notes.jpg", test::text_bytes("not a picture\n"));
    folder.write("readme.txt", test::text_bytes("text\n"));
    ASSERT_EQ(std::system(("mkdir '" + folder.path() + "out'").c_str()), 0);

    const ProbeRun run = run_probe(folder, "--edge 100 --out out ./wide.bmp notes.jpg readme.txt");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out,
              "./wide.bmp\t400 x 300 -> 100 x 75\n"
              "notes.jpg\tnone\n"
              "readme.txt\tnone\n");
    // The routine's report for notes.jpg; its first line is the system's text.
    const std::string tail = std::string(kProcessImageReportLine) + "\nError to load Jpg image notes.jpg\n";
    ASSERT_GE(run.err.size(), tail.size());
    EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3);

    const std::string ppm = read_text(folder.path() + "out/wide.bmp.ppm");
    const std::string header = "P6\n100 100\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 100 * 100 * 3);
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    const auto pixel = [&](int x, int y) {
        const std::size_t at = header.size() + (static_cast<std::size_t>(y) * 100 + x) * 3;
        return Rgb{static_cast<std::uint8_t>(ppm[at]), static_cast<std::uint8_t>(ppm[at + 1]),
                   static_cast<std::uint8_t>(ppm[at + 2])};
    };
    EXPECT_EQ(pixel(50, 11), kWhite);
    EXPECT_EQ(pixel(50, 12), kRed);
    EXPECT_EQ(pixel(50, 86), kRed);
    EXPECT_EQ(pixel(50, 87), kWhite);
    EXPECT_FALSE(std::ifstream(folder.path() + "out/notes.jpg.ppm").good());
    EXPECT_FALSE(std::ifstream(folder.path() + "out/readme.txt.ppm").good());
}

TEST(Probe, DefaultEdgeIs64) {
    ScratchFolder folder;
    folder.write("tall.jpg", test::solid_jpeg(30, 40, kRed));
    const ProbeRun run = run_probe(folder, "tall.jpg");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "tall.jpg\t30 x 40 -> 48 x 64\n");
    EXPECT_EQ(run.err, "");
}

TEST(Probe, WrongArgumentsGiveUsageAndStatus2) {
    ScratchFolder folder;
    folder.write("a.bmp", test::solid_bmp(2, 2, kRed));
    for (const char* arguments : {"", "--edge 64", "--edge 0 a.bmp", "--edge 65536 a.bmp",
                                  "--edge 6x a.bmp", "--edge", "--out missing a.bmp",
                                  "--size 3 a.bmp"}) {
        const ProbeRun run = run_probe(folder, arguments);
        EXPECT_EQ(run.exit_status, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_EQ(run.err.rfind("usage: ", 0), 0u) << arguments;
    }
}


std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Opening a FIFO, a socket or a device can have effects of its own, so such a
// file named like a picture is refused without being opened, and so is a
// folder; strace watches every open of the probe. The same holds when the
// next files are read ahead, which also opens no file whose name no reader
// would open, and changes nothing that is printed or logged. A regular
// picture beside them shows that the trace does see the opens.
class ProbeOpens : public testing::TestWithParam<bool> {};

TEST_P(ProbeOpens, SpecialFilesNamedLikePicturesAreNeverOpened) {
    const bool read_ahead = GetParam();
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        FAIL() << "strace is needed: install it (make deps does)";
    }
    ScratchFolder folder;
    folder.write("real.jpg", test::solid_jpeg(8, 8, kRed));
    folder.write("notes.txt", test::text_bytes("text\n"));
    ASSERT_EQ(::mkfifo((folder.path() + "fifo.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo.jpg", (folder.path() + "link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder.path() + "null.bmp").c_str()), 0);
    ASSERT_EQ(::mkdir((folder.path() + "folder.jpg").c_str(), 0700), 0);
    const test::BoundSocket socket_file(folder.path() + "socket.jpg");

    // Leak checking stops the world with ptrace, which strace already holds.
    const ProbeRun run = run_probe(
        folder,
        std::string("--edge 32 ") + (read_ahead ? "--read-ahead " : "") +
            "real.jpg fifo.jpg socket.jpg null.bmp folder.jpg link.jpg notes.txt",
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat,creat -o trace.txt");

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out,
              "real.jpg\t8 x 8 -> 32 x 32\n"
              "fifo.jpg\tnone\n"
              "socket.jpg\tnone\n"
              "null.bmp\tnone\n"
              "folder.jpg\tnone\n"
              "link.jpg\tnone\n"
              "notes.txt\tnone\n");
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    const char* third_lines[] = {"Error to load Jpg image fifo.jpg", "Error to load Jpg image socket.jpg",
                                 "Error to load BMP file null.bmp", "Error to load Jpg image folder.jpg",
                                 "Error to load Jpg image link.jpg"};
    ASSERT_EQ(lines.size(), 3 * std::size(third_lines)) << run.err;
    for (std::size_t i = 0; i < std::size(third_lines); ++i) {
        EXPECT_EQ(lines[3 * i + 1], kProcessImageReportLine);
        EXPECT_EQ(lines[3 * i + 2], third_lines[i]);
    }

    const std::string trace = read_text(folder.path() + "trace.txt");
    // Read ahead, then read.
    EXPECT_EQ(count_of(trace, "real.jpg\""), read_ahead ? 2u : 1u) << trace;
    for (const char* name : {"fifo.jpg", "socket.jpg", "null.bmp", "/dev/null", "folder.jpg", "link.jpg",
                             "notes.txt"}) {
        EXPECT_EQ(trace.find(name), std::string::npos) << name << " was opened:\n" << trace;
    }
}

INSTANTIATE_TEST_SUITE_P(ReadingAhead, ProbeOpens, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param_info) {
                             return param_info.param ? "with_read_ahead" : "without";
                         });

}  // namespace
}  // namespace vignettory
