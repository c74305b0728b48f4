// SPDX-License-Identifier: GPL-3.0-or-later
// vignettory-thumbnail-bench: what a thumbnail costs next to a full decode.
//
//   vignettory-thumbnail-bench [--repeat N] [--bmp-count N] [--min-megapixels N]
//                              [--no-large] [--verbose] FOLDER
//
// Every JPEG of at least N megapixels (default 1) under FOLDER (baseline or
// progressive, by its frame header) and every BMP (or, when there are none,
// BMPs that djpeg makes from a few of the baseline JPEGs) is measured side by
// side, file by file: the thumbnail at
// edges 64 and 200, made by the program's own routine in this process, and a
// full decode, `djpeg -dct int -outfile /dev/null FILE` in a process of its
// own (for a BMP, reading the whole file, the least any full decode costs).
// Each figure is the best of N runs. Then the probe's time and peak memory on
// a 12000 x 9000 JPEG made here (baseline and progressive, with each Exif
// orientation tag), and on hostile
// files whose headers promise far more than they hold.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "bench/child_process.h"
#include "bench/measures.h"
#include "tests/support/bmp_files.h"
#include "tests/support/byte_files.h"
#include "tests/support/exif_segments.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/numbers.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/picture/files/file_extension.h"
#include "thumbs/making/thumbnail_routine.h"

namespace {

namespace fs = std::filesystem;
using namespace vignettory;
using namespace vignettory::bench;
using namespace vignettory::test;

// The verbose line in measure_collection prints entries 0 and 1 under the fixed labels thumb64 and
// thumb200, so a change of order or value here needs the same change there.
constexpr int kEdges[] = {64, 200};

struct Options {
    int repeat = 1;
    int bmp_count = 6;
    int min_megapixels = 1;
    bool large = true;
    bool verbose = false;
    std::string folder;
};

// Zero and negative numbers are refused like unreadable text. measure_collection relies on this:
// with at least one run, its starting values are always replaced by real times.
std::optional<int> positive_number(const char* text) {
    const std::optional<int> value = parse_number<int>(text);
    if (!value || *value < 1) return std::nullopt;
    return value;
}

// Options and the folder may come in any order, and a repeated option keeps its last value. An
// unknown option, a second folder or a bad number gives nullopt, which main answers with the usage
// text.
std::optional<Options> parse_arguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // With no value after it, such an option fails the `i + 1 < argc` test, falls through to
        // the last branch because it starts with a dash, and is refused.
        if ((argument == "--repeat" || argument == "--bmp-count" || argument == "--min-megapixels") &&
            i + 1 < argc) {
            const std::optional<int> value = positive_number(argv[++i]);
            if (!value) return std::nullopt;
            (argument == "--repeat"      ? options.repeat
             : argument == "--bmp-count" ? options.bmp_count
                                         : options.min_megapixels) = *value;
        } else if (argument == "--no-large") {
            options.large = false;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (options.folder.empty() && !argument.starts_with("-")) {
            options.folder = argument;
        } else {
            return std::nullopt;
        }
    }
    if (options.folder.empty()) return std::nullopt;
    return options;
}

// Drops the text of log messages but counts them, which is how thumbnail_seconds learns that the
// routine reported something.
class SilentHost : public ThumbnailHost {
public:
    void send_log_message(const std::string&) override { ++lines; }
    void update_thumbnails(const Picture&) override {}
    int lines = 0;
};

// The order of the enumerators is the order of the rows in the results table, since Kind is the
// first half of the map key there.
enum class Kind { Baseline, Progressive, Bmp };

const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::Baseline: return "baseline JPEG";
    case Kind::Progressive: return "progressive JPEG";
    case Kind::Bmp: return "BMP";
    }
    return "";
}

struct Sample {
    std::string path;
    Kind kind;
};

// Baseline or progressive by the first frame header; nothing for the others
// (lossless, arithmetic-coded, or no JPEG at all) and for pictures of fewer
// than `min_pixels`, where starting djpeg would cost more than decoding.
std::optional<Kind> jpeg_kind(const std::string& path, std::int64_t min_pixels) {
    const Bytes jpeg = read_bytes(path);
    try {
        const std::size_t frame = frame_header_offset(jpeg);
        // `frame` is the offset of the 0xFF before the marker. The last byte read below is at
        // frame + 8, so a header cut short of that is turned away first.
        if (frame + 9 > jpeg.size()) return std::nullopt;
        // Height comes before width, each as two bytes with the high one first: 0x23 0x28 gives
        // 0x23 << 8 | 0x28 = 9000.
        const std::int64_t height = jpeg[frame + 5] << 8 | jpeg[frame + 6];
        const std::int64_t width = jpeg[frame + 7] << 8 | jpeg[frame + 8];
        // The product needs 64 bits: 65500 x 65500 is 4,290,250,000, more than a 32-bit int holds.
        if (width * height < min_pixels) return std::nullopt;
        const std::uint8_t marker = jpeg[frame + 1];
        // 0xC1, extended sequential Huffman coding, is counted with baseline because it too is
        // decoded in sequence, without progressive refinement.
        if (marker == 0xC0 || marker == 0xC1) return Kind::Baseline;
        if (marker == 0xC2) return Kind::Progressive;
    } catch (const std::runtime_error&) {
    }
    // Reached for other frame types and after a runtime_error from the header search, so a broken
    // JPEG is left out of the samples without ending the walk.
    return std::nullopt;
}

// Walks the folder and its subfolders and picks files by name first. Only JPEGs are opened here,
// and `min_pixels` applies only to them; a BMP of any size is taken. An error in the walk itself
// is thrown on to main.
std::vector<Sample> find_pictures(const std::string& folder, std::int64_t min_pixels) {
    std::vector<Sample> samples;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        if (names_bmp_file(name)) {
            samples.push_back({path, Kind::Bmp});
        } else if (names_jpeg_file(name)) {
            if (const std::optional<Kind> kind = jpeg_kind(path, min_pixels)) {
                samples.push_back({path, *kind});
            }
        }
    }
    // Directory order is unspecified. Sorting makes the output, and the choice of JPEGs in
    // add_converted_bmps, the same from run to run on an unchanged folder.
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.path < b.path; });
    return samples;
}

// BMPs made by djpeg from baseline JPEGs spread over the list.
void add_converted_bmps(std::vector<Sample>& samples, int count, const ScratchFolder& scratch) {
    // Holds copies of the paths, as the push_back below may reallocate `samples` and would leave
    // references into it dangling.
    std::vector<std::string> sources;
    for (const Sample& sample : samples) {
        if (sample.kind == Kind::Baseline) sources.push_back(sample.path);
    }
    // With no baseline JPEG this is 0, the loop is skipped and the division by `picked` is never
    // reached.
    const std::size_t picked = std::min(sources.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < picked; ++i) {
        // Spreads the picks evenly: with 10 sources and 6 picks the indexes are 0, 1, 3, 5, 6 and
        // 8. As `picked` never exceeds the number of sources, none is taken twice.
        const std::string& source = sources[i * sources.size() / picked];
        const std::string target = scratch.file("converted" + std::to_string(i) + ".bmp");
        // A source that djpeg fails on is skipped without a replacement, so fewer than `count`
        // BMPs may be added.
        if (run_child({"djpeg", "-bmp", "-outfile", target, source}).exit_status == 0) {
            samples.push_back({target, Kind::Bmp});
        }
    }
}

// Times one in-process call for one edge. The clock is read before the note is written, so the
// console output is not part of the figure, and a run that logged an error still returns its time.
double thumbnail_seconds(const std::string& path, int edge) {
    const fs::path file(path);
    SilentHost host;
    const auto start = std::chrono::steady_clock::now();
    // parent_path() yields the folder without its closing slash, so one is added before the folder
    // and the name are passed separately.
    process_image_in_folder(file.parent_path().string() + "/", file.filename().string(), edge, host);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (host.lines != 0) std::cerr << "note: " << path << " logged an error at edge " << edge << '\n';
    return seconds;
}

// For a JPEG the time is that of the djpeg child; for a BMP it is the time of one read in this
// process. An empty BMP gives 0, which measure_collection keeps out of the ratios.
double full_decode_seconds(const Sample& sample) {
    if (sample.kind != Kind::Bmp) {
        return run_child({"djpeg", "-dct", "int", "-outfile", "/dev/null", sample.path}).seconds;
    }
    const auto start = std::chrono::steady_clock::now();
    const Bytes whole = read_bytes(sample.path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return whole.empty() ? 0 : seconds;
}

// Sums for one kind and edge, in seconds, built from each file's best times. `ratios` holds
// thumbnail time over full time per file, for the median.
struct Measured {
    double thumbnail_total = 0;
    double full_total = 0;
    std::vector<double> ratios;
};

void measure_collection(const std::vector<Sample>& samples, const Options& options) {
    std::map<std::pair<Kind, int>, Measured> results;
    for (const Sample& sample : samples) {
        // Both sides read the file from the page cache, not from the disk.
        read_bytes(sample.path);
        // 1e9 seconds stands for "no run yet"; the first real time replaces it. Keeping the
        // minimum drops runs slowed by other work on the machine.
        double full = 1e9;
        double thumbs[std::size(kEdges)];
        std::fill(std::begin(thumbs), std::end(thumbs), 1e9);
        for (int run = 0; run < options.repeat; ++run) {
            full = std::min(full, full_decode_seconds(sample));
            for (std::size_t e = 0; e < std::size(kEdges); ++e) {
                thumbs[e] = std::min(thumbs[e], thumbnail_seconds(sample.path, kEdges[e]));
            }
        }
        for (std::size_t e = 0; e < std::size(kEdges); ++e) {
            // The first use of a key creates a zeroed entry. The file's full time is added once
            // for each edge, so the rows of one kind repeat the same full total and must not be
            // summed.
            Measured& m = results[{sample.kind, kEdges[e]}];
            m.thumbnail_total += thumbs[e];
            m.full_total += full;
            // Avoids dividing by zero. A thumbnail of 5 ms against a full decode of 50 ms adds
            // 0.1.
            if (full > 0) m.ratios.push_back(thumbs[e] / full);
        }
        if (options.verbose) {
            std::printf("  %-17s full %8.1f ms  thumb64 %8.1f ms  thumb200 %8.1f ms  %s\n",
                        kind_name(sample.kind), full * 1e3, thumbs[0] * 1e3, thumbs[1] * 1e3,
                        sample.path.c_str());
        }
    }
    std::printf("\n%-17s %5s %6s %13s %13s %13s\n", "kind", "edge", "files", "thumbnail ms",
                "full ms", "median ratio");
    // The map yields rows by kind and then by rising edge. The files column is the number of
    // ratios collected.
    for (const auto& [key, m] : results) {
        std::printf("%-17s %5d %6zu %13.1f %13.1f %13.3f\n", kind_name(key.first), key.second,
                    m.ratios.size(), m.thumbnail_total * 1e3, m.full_total * 1e3, median(m.ratios));
    }
    std::printf("(full: djpeg -dct int -outfile /dev/null, one process per file; for BMP, "
                "reading the whole file)\n");
}

// The link names the running binary whatever the working directory or argv[0], which lets
// measured() start this program again. It exists only where Linux's /proc is mounted.
std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

// The probe is expected in the same directory as this binary, not looked up on PATH.
std::string probe_path() {
    return (fs::path(self_path()).parent_path() / "vignettory-thumb").string();
}

// Time and peak memory of one run, stdout into `out`.
ChildRun measured(const ScratchFolder& scratch, const std::vector<std::string>& arguments,
                  const std::string& out = "/dev/null") {
    // Every call uses the same figures.txt, so measured runs must follow one another and not
    // overlap.
    return run_measured(self_path(), arguments, out, scratch.file("figures.txt"));
}

// Returns what follows the first tab of the first line, or the whole line when it has no tab:
// "a<tab>b c" gives "b c". An empty file gives an empty string.
std::string first_line(const std::string& path) {
    const Bytes text = read_bytes(path);
    std::string line(text.begin(), text.end());
    line = line.substr(0, line.find('\n'));
    const std::size_t tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

void report_child(const char* label, const ChildRun& run, const std::string& result = {}) {
    std::printf("  %-52s %9.1f ms %9.1f MiB  %s\n", label, run.seconds * 1e3, static_cast<double>(run.peak_kib) / 1024.0,
                result.c_str());
}

// The Exif orientation tags each large file is measured with: every one for
// the streamed baseline file, whose memory would grow with a turn that held
// the picture, and none and a quarter turn for the progressive one.
std::vector<std::uint16_t> large_file_tags(bool progressive) {
    if (progressive) return {1, 6};
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

void measure_large_files(const ScratchFolder& scratch) {
    std::printf("\nprobe on 12000 x 9000 JPEGs made here (time, peak resident memory)\n");
    const std::string probe = probe_path();
    const std::string out = scratch.file("probe.out");
    for (const bool progressive : {false, true}) {
        const std::string stored = scratch.file(progressive ? "large_progressive.jpg" : "large_baseline.jpg");
        write_synthetic_jpeg(stored, 12000, 9000, progressive);
        const std::string kind = progressive ? "progressive" : "baseline";
        std::printf(" %s, %.1f MB\n", kind.c_str(), static_cast<double>(fs::file_size(stored)) / 1e6);
        report_child("djpeg -dct int -outfile /dev/null",
                     measured(scratch, {"djpeg", "-dct", "int", "-outfile", "/dev/null", stored}));
        const std::string path = scratch.file("large_tagged.jpg");
        for (const std::uint16_t tag : large_file_tags(progressive)) {
            write_bytes(path, with_app1(read_bytes(stored), orientation_exif(ByteOrder::Intel, tag)));
            for (const int edge : kEdges) {
                const std::string label =
                    "orientation " + std::to_string(tag) + ", vignettory-thumb --edge " + std::to_string(edge);
                const ChildRun run = measured(scratch, {probe, "--edge", std::to_string(edge), path}, out);
                report_child(label.c_str(), run, first_line(out));
            }
        }
        fs::remove(path);
        fs::remove(stored);
    }
}

void measure_hostile_files(const ScratchFolder& scratch) {
    std::printf("\nprobe on hostile files (time, peak resident memory, result)\n");
    // Small, so that the hostile files hold a few hundred bytes of data.
    const Samples seed = samples_of(16, 16, 3, [](int x, int y, int channel) {
        // A fixed formula that gives varied samples, the same on each run. The remainder is at
        // most 250 and so fits a byte: x = 0, y = 1, channel 0 gives 48 * 37 % 251 = 19.
        return static_cast<std::uint8_t>(((y * 16 + x) * 3 + channel) * 37 % 251);
    });
    // Each call overwrites seed.jpg and returns its bytes, so the results stay independent of one
    // another.
    const auto small_jpeg = [&](bool progressive) {
        const std::string path = scratch.file("seed.jpg");
        encode_with_cjpeg(seed, progressive ? "-progressive" : "-baseline", path);
        return read_bytes(path);
    };
    // All the contents are built before the loop below, so making them adds nothing to the
    // measured times.
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {
        {"bmp_2e9_x_2e9.bmp", huge_claim_bmp()},
        {"baseline_65500_x_65500.jpg", with_claimed_size(small_jpeg(false), 65500, 65500)},
        {"progressive_65500_x_65500.jpg", with_claimed_size(small_jpeg(true), 65500, 65500)},
        {"progressive_4000_x_4000_5000_scans.jpg",
         with_scan_count(with_claimed_size(small_jpeg(true), 4000, 4000), 5000)},
        {"progressive_18000_x_18000_5000_scans.jpg",
         with_scan_count(with_claimed_size(small_jpeg(true), 18000, 18000), 5000)},
    };
    const std::string probe = probe_path();
    const std::string out = scratch.file("probe.out");
    for (const auto& file : files) {
        const std::string path = scratch.file(file.name);
        write_bytes(path, file.bytes);
        const ChildRun run = measured(scratch, {probe, "--edge", "200", path}, out);
        // The label carries the file's real size in bytes, to be set against the dimensions in its
        // name.
        const std::string label = std::string(file.name) + " (" + std::to_string(file.bytes.size()) + " B)";
        report_child(label.c_str(), run, first_line(out));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before parse_arguments, which does not know this option. In this mode the
    // process only runs and measures another command.
    if (argc > 1 && std::string(argv[1]) == kMeasureChildOption) return run_measuring_child(argc, argv);
    const std::optional<Options> options = parse_arguments(argc, argv);
    if (!options) {
        std::cerr << "usage: vignettory-thumbnail-bench [--repeat N] [--bmp-count N] "
                     "[--min-megapixels N] [--no-large] [--verbose] FOLDER\n";
        return 2;
    }
    try {
        // Holds the converted BMPs as well as the files made later, so it has to outlive all the
        // measuring below.
        const ScratchFolder scratch;
        // The megapixel count is widened before multiplying: 3000 * 1000000 would overflow a
        // 32-bit int.
        std::vector<Sample> samples =
            find_pictures(options->folder, std::int64_t{options->min_megapixels} * 1000000);
        const bool has_bmp = std::any_of(samples.begin(), samples.end(),
                                         [](const Sample& s) { return s.kind == Kind::Bmp; });
        if (!has_bmp) add_converted_bmps(samples, options->bmp_count, scratch);
        measure_collection(samples, *options);
        if (options->large) measure_large_files(scratch);
        // Runs even with --no-large, which skips only the large pictures.
        measure_hostile_files(scratch);
    } catch (const std::exception& error) {
        std::cerr << "vignettory-thumbnail-bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
