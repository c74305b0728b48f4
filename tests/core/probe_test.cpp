// The command-line probe, run as a separate program on files made here.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/thumbnail_fixtures.h"
#include "thumbs/picture/thumbnail_routine.h"

namespace vignettory {
namespace {

using test::kRed;
using test::TempFolder;

struct ProbeRun {
    int exit_status = -1;
    std::string out;
    std::string err;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the probe in `folder` with `arguments` (shell words; the tests' names
// need no quoting).
ProbeRun run_probe(const TempFolder& folder, const std::string& arguments) {
    const std::string out = folder.path() + "stdout.txt";
    const std::string err = folder.path() + "stderr.txt";
    const std::string command = "cd '" + folder.path() + "' && '" PROBE_PATH "' " + arguments +
                                " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ProbeRun run;
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    run.out = read_text(out);
    run.err = read_text(err);
    return run;
}

TEST(Probe, PrintsSizesAndWritesThumbnails) {
    TempFolder folder;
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
    TempFolder folder;
    folder.write("tall.jpg", test::solid_jpeg(30, 40, kRed));
    const ProbeRun run = run_probe(folder, "tall.jpg");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "tall.jpg\t30 x 40 -> 48 x 64\n");
    EXPECT_EQ(run.err, "");
}

TEST(Probe, WrongArgumentsGiveUsageAndStatus2) {
    TempFolder folder;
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

}  // namespace
}  // namespace vignettory
